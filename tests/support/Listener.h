// A listener on the loopback address that keeps every byte any client sends
// it: the address a page would send what it read to. It also counts the
// connections made, also those that send nothing.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace vt {

class Listener {
public:
    Listener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        for (int c : clients_) close(c);
        if (fd_ >= 0) close(fd_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int Port() const { return port_; }
    // Takes new connections and what they sent since the last call.
    const std::string& Received() {
        for (int c; (c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) clients_.push_back(c);
        char buf[4096];
        for (int c : clients_)
            for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) received_.append(buf, static_cast<size_t>(n));
        return received_;
    }
    // The connections taken so far.
    size_t Connections() {
        Received();
        return clients_.size();
    }

private:
    int fd_ = -1, port_ = 0;
    std::vector<int> clients_;
    std::string received_;
};

// A UDP socket on the loopback address, on a given port (the stream
// listener's, so that one address serves both), that keeps every datagram.
class DatagramListener {
public:
    explicit DatagramListener(int port) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~DatagramListener() {
        if (fd_ >= 0) close(fd_);
    }
    DatagramListener(const DatagramListener&) = delete;
    DatagramListener& operator=(const DatagramListener&) = delete;
    bool Bound() const { return bound_; }
    // The datagrams received so far.
    size_t Count() {
        char buf[65536];
        for (ssize_t n; (n = recv(fd_, buf, sizeof buf, 0)) >= 0;) received_.emplace_back(buf, static_cast<size_t>(n));
        return received_.size();
    }
    const std::vector<std::string>& Received() {
        Count();
        return received_;
    }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::vector<std::string> received_;
};

}   // namespace vt
