// Stop (F4) on a running script as the user waits for it, with the machine
// quiet and with several hundred unrelated processes running (sleep), which
// a user's desktop often has. The whole program runs (main bar, a script
// window, the real perl); the script forks a few children of its own and
// loops. A pinger thread asks the main bar, through the window-message
// channel a second start uses, whether it is the program's window, one
// question every millisecond, and times each answer: the window cannot
// answer while the interface thread is held, so the longest answer around
// Stop is the hold, measured from outside. Figures, medians over the runs
// (and the largest):
//   key holds      from the key until the event loop serves the next event;
//   ping           the longest answer of the pinger from the key until every
//                  process of the run has gone;
//   to gone        from the key until every process of the run has gone.
// The figure to read is the ratio between the loaded and the quiet lines:
// Stop must not grow with the machine.
//
//   QT_QPA_PLATFORM=offscreen build-bench/bin/bench_stop [--runs N] [--others N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "BenchProgram.h"
#include "platform/win/Windows.h"
#include "run/ProcessTable.h"
#include "scriptwin/Commands.h"
#include "scriptwin/MF_Cod.h"
#include "shell/MF_Start.h"

extern char** environ;

namespace {

using bench::PrivateFolders;

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The pinger: one question a millisecond, each answer's time kept with the
// moment it was asked.
class Pinger {
public:
    Pinger() : thread_([this] { Run(); }) {}
    ~Pinger() {
        stop_ = true;
        thread_.join();
    }
    // The longest answer to a question asked from `from` on and answered by `to`.
    double Longest(double from, double to) {
        std::lock_guard<std::mutex> lock(mutex_);
        double longest = 0;
        for (const auto& [asked, took] : answers_)
            if (asked + took >= from && asked <= to) longest = std::max(longest, took);
        return longest;
    }
    bool Answered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return found_ > 0;
    }

private:
    void Run() {
        while (!stop_) {
            const double asked = Now();
            const bool found = static_cast<bool>(FindWindowA("TMF_Start", "Vostrane"));
            const double took = Now() - asked;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                answers_.emplace_back(asked, took);
                if (found) ++found_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::pair<double, double>> answers_;
    int found_ = 0;
    std::thread thread_;
};

// Runs the event loop until the condition holds (or 30 s pass).
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

bool Gone(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!in || !std::getline(in, line)) return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z';
}

std::vector<long> Pids(const std::string& file) {
    std::vector<long> pids;
    std::ifstream in(file);
    for (long pid; in >> pid;) pids.push_back(pid);
    return pids;
}

struct Figures {
    std::vector<double> hold, ping, gone;
};

// One run: F9, the script and its four children running, then F4.
bool StopOnce(int k, const std::string& pidFile, Pinger& pinger, Figures& f) {
    std::remove(pidFile.c_str());
    MF_Start->ToolButton17Click(nullptr);
    if (!WaitFor([&] { return Pids(pidFile).size() >= 5; })) return false;
    const std::vector<long> run = Pids(pidFile);
    const double t0 = Now();
    MF_Start->ToolButton21Click(nullptr);
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    while (!served) QApplication::processEvents(QEventLoop::AllEvents, 1);
    const double held = Now() - t0;
    if (!WaitFor([&] { return std::all_of(run.begin(), run.end(), Gone); })) return false;
    const double goneAt = Now();
    // A last answer to cover the end.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    f.hold.push_back(held);
    f.ping.push_back(pinger.Longest(t0, goneAt));
    f.gone.push_back(goneAt - t0);
    return true;
}

// The processes on the machine now.
int ProcessCount() {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc"))
        if (std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0]))) ++count;
    return count;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

void Row(const char* what, const std::vector<double>& quiet, const std::vector<double>& loaded) {
    std::printf("%-12s quiet %8.1f ms (max %8.1f)   loaded %8.1f ms (max %8.1f)   ratio %.2f\n", what, Median(quiet),
                Max(quiet), Median(loaded), Max(loaded), Median(quiet) > 0 ? Median(loaded) / Median(quiet) : 0.0);
}

}   // namespace

int main(int argc, char** argv) {
    int runs = 7, others = 500;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--others")) others = std::max(0, std::atoi(argv[i + 1]));
    }
    PrivateFolders folders;
    int boxes = 0;
    bench::StartProgram(argv, &boxes);
    MF_Start->PerlExe = "/usr/bin/perl";

    const std::string pidFile = folders.root + "/run.pids";
    // The script and each child write their id; all of them loop.
    const std::string script =
        "#!/usr/bin/perl\n"
        "sub say_pid { open(my $f, '>>', '" +
        pidFile +
        "') or die; print $f \"$$\\n\"; close $f }\n"
        "for (1 .. 4) { if (fork() == 0) { say_pid(); 1 while 1 } }\n"
        "say_pid(); 1 while 1;\n";
    if (!NewScriptWindow("stop.pl", script)) return 1;
    const int k = CurrentSlot();
    Pinger pinger;
    if (!WaitFor([&] { return pinger.Answered(); })) {
        std::fprintf(stderr, "the main bar does not answer on its message channel\n");
        return 1;
    }

    Figures quiet, loaded;
    const int before = ProcessCount();
    for (int i = 0; i < runs; ++i)
        if (!StopOnce(k, pidFile, pinger, quiet)) return 1;

    // The unrelated processes: sleep, started here, not below the program.
    std::vector<pid_t> sleepers;
    for (int i = 0; i < others; ++i) {
        pid_t pid = 0;
        char sleepArg[] = "600";
        char name[] = "sleep";
        char* args[] = {name, sleepArg, nullptr};
        if (posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, args, environ) == 0) sleepers.push_back(pid);
    }
    const int loadedCount = ProcessCount();
    for (int i = 0; i < runs; ++i)
        if (!StopOnce(k, pidFile, pinger, loaded)) break;
    for (pid_t pid : sleepers) kill(pid, SIGKILL);
    for (pid_t pid : sleepers) waitpid(pid, nullptr, 0);

    std::printf(
        "Stop on a script with four children, %d runs: quiet (%d processes on the machine) and loaded (%zu "
        "more: %d)\n",
        runs, before, sleepers.size(), loadedCount);
    Row("key holds", quiet.hold, loaded.hold);
    Row("ping", quiet.ping, loaded.ping);
    Row("to gone", quiet.gone, loaded.gone);
    if (boxes) std::printf("%d message boxes were shown (see above)\n", boxes);

    ScriptWindow(k)->Close();
    bench::EndProgram();
    return 0;
}
