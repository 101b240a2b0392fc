// Watches what this process and every process it has started or starts send
// on the network: strace follows them all (the browser engine's own side
// runs its network service in this process; its page processes are its
// children) and writes each network call with the socket it goes through.
// Whatever leaves through an internet socket shows there: a packet to any
// address, a query of the system's resolver (glibc's and the engine's own
// both send on a UDP or TCP socket), a TCP connection, and the join of a
// multicast group (the system announces it on the network).
//
// A UDP socket that is connected and sends nothing (the engine asks the
// system this way which local address would reach the network) sends no
// packet and does not count.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Fixture.h"

extern char** environ;

namespace vt {

class NetworkWatch {
public:
    explicit NetworkWatch(std::string log) : log_(std::move(log)) {}
    ~NetworkWatch() { Stop(); }
    NetworkWatch(const NetworkWatch&) = delete;
    NetworkWatch& operator=(const NetworkWatch&) = delete;

    // Attaches strace and waits until it follows every thread of the
    // processes and has seen a datagram this process sends from a new thread;
    // "" when it watches, else why not.
    std::string Start() {
        std::vector<std::string> args = {
            "strace", "-f",  "-qq", "-yy",
            "-s",     "128", "-e",  "trace=connect,sendto,sendmsg,sendmmsg,write,writev,setsockopt",
            "-o",     log_};
        const std::set<int> pids = Family(getpid());
        for (int pid : pids) {
            args.push_back("-p");
            args.push_back(std::to_string(pid));
        }
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&strace_, "strace", nullptr, nullptr, argv.data(), environ) != 0) {
            strace_ = 0;
            return "strace cannot be started (scripts/setup installs it)";
        }
        if (!WaitUntil([&] { return Followed(pids); })) return "strace did not attach to every thread";
        // A datagram from a thread made after the attach, to a socket of our own.
        const int sink = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(sink, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(sink, reinterpret_cast<sockaddr*>(&a), &len);
        std::thread([a] {
            const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sendto(s, kControl, sizeof kControl - 1, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
            close(s);
        }).join();
        const bool seen = WaitUntil([&] { return ReadFile(log_).find(kControl) != std::string::npos; });
        close(sink);
        if (!seen) return "strace does not show what a new thread sends";
        return "";
    }

    // From here on, Sent() looks at new calls only.
    void Mark() { mark_ = ReadFile(log_).size(); }

    // The calls since the mark that sent something on an internet socket,
    // connected one over TCP or joined a multicast group.
    std::vector<std::string> Sent() const {
        static const std::regex sent(
            R"(^\d+ +(((sendto|sendmsg|sendmmsg|write|writev)\(\d+<(UDP|TCP|UDPv6|TCPv6):)|(connect\(\d+<(TCP|TCPv6):)))"
            R"(|(ADD_MEMBERSHIP|JOIN_GROUP))");
        std::vector<std::string> found;
        std::istringstream lines(ReadFile(log_).substr(mark_));
        for (std::string line; std::getline(lines, line);) {
            // Most calls go through the engine's local sockets: a quick look first.
            if (line.find("<UDP") == std::string::npos && line.find("<TCP") == std::string::npos &&
                line.find("_MEMBERSHIP") == std::string::npos && line.find("JOIN_GROUP") == std::string::npos)
                continue;
            if (std::regex_search(line, sent) && line.find(kControl) == std::string::npos) found.push_back(line);
        }
        return found;
    }

    void Stop() {
        if (strace_ <= 0) return;
        kill(strace_, SIGTERM);
        int status = 0;
        waitpid(strace_, &status, 0);
        strace_ = 0;
    }

private:
    static constexpr char kControl[] = "vostrane-network-watch-control";

    // The process and all its descendants.
    static std::set<int> Family(int root) {
        std::set<int> family = {root};
        for (bool grew = true; grew;) {
            grew = false;
            DIR* proc = opendir("/proc");
            if (!proc) break;
            while (dirent* e = readdir(proc)) {
                const int pid = atoi(e->d_name);
                if (pid <= 0 || family.count(pid)) continue;
                // ".../stat": "pid (name) state ppid ..."; the name may hold blanks and ")".
                const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
                const size_t close = stat.rfind(')');
                if (close == std::string::npos) continue;
                int ppid = 0;
                char state = 0;
                if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && family.count(ppid)) {
                    family.insert(pid);
                    grew = true;
                }
            }
            closedir(proc);
        }
        return family;
    }

    // Whether every thread of the processes (those still there) is traced by strace.
    bool Followed(const std::set<int>& pids) const {
        for (int pid : pids) {
            const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
            DIR* dir = opendir(tasks.c_str());
            if (!dir) continue;   // ended meanwhile
            bool all = true;
            while (dirent* e = readdir(dir)) {
                if (e->d_name[0] == '.') continue;
                const std::string status = ReadFile(tasks + "/" + e->d_name + "/status");
                const size_t at = status.find("TracerPid:");
                if (status.empty()) continue;
                if (at == std::string::npos || atoi(status.c_str() + at + 10) != strace_) all = false;
            }
            closedir(dir);
            if (!all) return false;
        }
        return true;
    }

    std::string log_;
    pid_t strace_ = 0;
    size_t mark_ = 0;
};

}   // namespace vt
