// A server that goes silent under the program (stopped, or a line that drops everything): the call waiting for it
// ends within the bound as a lost connection and the program moves on, while a long statement of a server that
// answers runs to its end. The silence is a relay in front of the private server that stops passing anything on
// and takes no new connection, as a stopped server whose kernel still completes the handshake.
#include "platform/server_watch.h"
#include "platform/sql.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using testing_support::ScratchDatabase;

namespace {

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
            std::vector<pollfd> p{{listen_, POLLIN, 0}};
            for (int fd : fds_) p.push_back({fd, POLLIN, 0});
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
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class SilentServer : public ::testing::Test {
protected:
    // Short times, so the test waits seconds, not the program's bound.
    SilentServer() { sql::SetWatchTimes(1, 1); }
    ~SilentServer() override { sql::SetWatchTimes(0, 0); }
    sql::ConnectParams Through(const QString& hosts) {
        sql::ConnectParams p = db.Params();
        p.host = hosts;
        p.socket.clear();
        return p;
    }
    double SecondsSince(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    ScratchDatabase db{ScratchDatabase::Empty};
    FreezingRelay relay{db.Params().port};
    QString relayed = QStringLiteral("127.0.0.1:%1").arg(relay.Port());
    QString direct = QStringLiteral("127.0.0.1:%1").arg(db.Params().port);
};

TEST_F(SilentServer, AChangeOnASilentServerEndsAsALostConnectionAndALongStatementRunsOn) {
    // A statement that runs past the probes of a server that answers them is not cut.
    EXPECT_EQ(db.Conn().Open(QStringLiteral("select sleep(4) as `s`"))->AsInteger(0), 0);

    db.Conn().Execute(QStringLiteral("create table `t` (`id` int primary key) engine=InnoDB"));
    sql::Connection c;
    c.Connect(Through(relayed));
    std::chrono::steady_clock::time_point frozen;
    try {
        sql::RunTransaction(c, [&](sql::Connection& t) {
            t.Execute(QStringLiteral("insert into `t` values (1)"));
            relay.Freeze();
            frozen = std::chrono::steady_clock::now();
            t.Execute(QStringLiteral("insert into `t` values (2)"));
        });
        FAIL() << "the change went through a silent server";
    } catch (const sql::Error& e) {
        EXPECT_TRUE(sql::IsConnectionLoss(e.Code())) << e.Code();
        EXPECT_EQ(e.Message(), QStringLiteral("сервер %1 не отвечает").arg(relayed));
        EXPECT_LT(SecondsSince(frozen), sql::kGiveUpSeconds);
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(db.Conn().Open(QStringLiteral("select count(*) from `t`"))->AsInteger(0), 0);
}

TEST_F(SilentServer, AReadOnASilentServerIsSentToTheNextServer) {
    sql::Connection c;
    c.Connect(Through(relayed + u',' + direct));
    ASSERT_EQ(c.ServerName(), relayed);
    relay.Freeze();
    const auto frozen = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Open(QStringLiteral("select database()"))->AsString(0), db.Name());
    EXPECT_LT(SecondsSince(frozen), sql::kGiveUpSeconds);
    EXPECT_EQ(c.ServerName(), direct);
}

}  // namespace
