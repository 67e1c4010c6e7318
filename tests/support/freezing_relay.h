// A TCP relay in front of a server that can be made silent: once frozen it passes nothing on and takes no new
// connection, as a stopped server whose kernel still completes the handshake, or a line that drops everything.
// It can also let one connection go dead at its next COMMIT, before or after the server has it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <string>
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
    // The next COMMIT a client sends (a query of that word alone) is the last thing its connection passes: with
    // Request it never reaches the server, with Answer the server has it and its answer is dropped. Nothing more
    // passes either way, and the sockets stay open, as a line that went dead at that moment.
    enum class CommitLoss { None, Request, Answer };
    void LoseNextCommit(CommitLoss how) { commitLoss_ = how; }
    // The COMMITs lost so far.
    int CommitsLost() const { return commitsLost_; }

private:
    // Follows the packets a client sends ([3-byte length][sequence][payload]) across the chunks they come in.
    struct PacketReader {
        int headHave = 0;
        unsigned char head[4]{};
        std::size_t left = 0;  // payload bytes of the current packet still to come
        std::string start;     // its first payload bytes
        // The offsets [begin, end) in the chunk of a COMMIT query that ends in it; false when none does.
        bool FindCommit(const char* chunk, std::size_t size, std::size_t& begin, std::size_t& end) {
            std::size_t packetBegin = 0;
            for (std::size_t i = 0; i < size; ++i) {
                if (headHave < 4) {
                    if (headHave == 0) packetBegin = i;
                    head[headHave++] = static_cast<unsigned char>(chunk[i]);
                    if (headHave < 4) continue;
                    left = head[0] | (head[1] << 8) | (head[2] << 16);
                    start.clear();
                    if (left == 0) headHave = 0;
                    continue;
                }
                if (start.size() < 8) start += static_cast<char>(std::tolower(static_cast<unsigned char>(chunk[i])));
                if (--left > 0) continue;
                headHave = 0;
                if (start == std::string("\x03" "commit")) {
                    begin = packetBegin;
                    end = i + 1;
                    return true;
                }
            }
            return false;
        }
    };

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
            if (freezeOpen_.exchange(false)) frozenPairs_.assign(frozenPairs_.size(), true);
            std::vector<pollfd> p{{listen_, POLLIN, 0}};
            for (std::size_t k = 0; k < fds_.size(); ++k) p.push_back({frozenPairs_[k / 2] ? -1 : fds_[k], POLLIN, 0});
            if (::poll(p.data(), p.size(), 20) <= 0) continue;
            if (p[0].revents & POLLIN) {
                const int client = ::accept(listen_, nullptr, nullptr);
                const int server = Connect();
                if (client >= 0 && server >= 0) {
                    fds_.push_back(client);
                    fds_.push_back(server);
                    frozenPairs_.push_back(false);
                    readers_.emplace_back();
                } else {
                    if (client >= 0) ::close(client);
                    if (server >= 0) ::close(server);
                }
            }
            char buf[65536];
            for (std::size_t i = 1; i < p.size(); ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const std::size_t k = i - 1;
                if (frozenPairs_[k / 2]) continue;
                const int to = fds_[k ^ 1];  // client and server stand side by side, the client first
                const ssize_t got = ::recv(p[i].fd, buf, sizeof buf, 0);
                if (got > 0) {
                    std::size_t pass = static_cast<std::size_t>(got), begin = 0, end = 0;
                    const CommitLoss loss = commitLoss_.load();
                    if (k % 2 == 0 && readers_[k / 2].FindCommit(buf, pass, begin, end) && loss != CommitLoss::None) {
                        commitLoss_ = CommitLoss::None;
                        pass = loss == CommitLoss::Request ? begin : end;
                        frozenPairs_[k / 2] = true;
                        ++commitsLost_;
                    }
                    if (pass > 0) ::send(to, buf, pass, MSG_NOSIGNAL);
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
    std::vector<bool> frozenPairs_;  // by pair: passes nothing more (FreezeOpen, a lost COMMIT)
    std::vector<PacketReader> readers_;  // by pair: the client's packets
    std::atomic<CommitLoss> commitLoss_{CommitLoss::None};
    std::atomic<int> commitsLost_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
