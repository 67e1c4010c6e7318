// A TCP relay in front of a server that can be made silent: once frozen it passes nothing on and takes no new
// connection, as a stopped server whose kernel still completes the handshake, or a line that drops everything.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace testing_support {

class FreezingRelay {
public:
    explicit FreezingRelay(int serverPort) : serverPort_(serverPort) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 16);
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~FreezingRelay() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
        ::close(listen_);
    }
    int Port() const { return port_; }
    void Freeze() { frozen_ = true; }
    // Only the connections open now go silent (a firewall or NAT that dropped their state): new ones still pass.
    // Their sockets stay open, so nothing tells the client that the line is gone.
    void FreezeOpen() { freezeOpen_ = true; }

private:
    int Connect() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(serverPort_));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void Run() {
        while (!stop_) {
            if (frozen_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            if (freezeOpen_.exchange(false)) frozenCount_ = fds_.size();
            std::vector<pollfd> p{{listen_, POLLIN, 0}};
            for (std::size_t k = 0; k < fds_.size(); ++k) p.push_back({k < frozenCount_ ? -1 : fds_[k], POLLIN, 0});
            if (::poll(p.data(), p.size(), 20) <= 0) continue;
            if (p[0].revents & POLLIN) {
                const int client = ::accept(listen_, nullptr, nullptr);
                const int server = Connect();
                if (client >= 0 && server >= 0) {
                    fds_.push_back(client);
                    fds_.push_back(server);
                } else {
                    if (client >= 0) ::close(client);
                    if (server >= 0) ::close(server);
                }
            }
            char buf[65536];
            for (std::size_t i = 1; i < p.size(); ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const std::size_t k = i - 1;
                const int to = fds_[k ^ 1];  // client and server stand side by side
                const ssize_t got = ::recv(p[i].fd, buf, sizeof buf, 0);
                if (got > 0) {
                    ::send(to, buf, static_cast<std::size_t>(got), MSG_NOSIGNAL);
                } else {  // that side ended: so does the other, and the pair is polled no more
                    ::close(fds_[k]);
                    fds_[k] = -1;
                    if (to >= 0) ::shutdown(to, SHUT_WR);
                }
            }
        }
    }

    int serverPort_;
    int listen_ = -1;
    int port_ = 0;
    std::vector<int> fds_;
    std::atomic<bool> frozen_{false};
    std::atomic<bool> freezeOpen_{false};
    std::size_t frozenCount_ = 0;  // the first pairs, frozen by FreezeOpen
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
