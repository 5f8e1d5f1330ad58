/*
 * Runs a TcpRelay between a plain socket client and a small echo server, to check its delays and
 * its dropped commit answers. The client connects to the relay's port, and the relay passes the
 * bytes on to the server's. Each test closes its client and lets the relay go out of scope before
 * the server, whose destructor waits for its thread.
 */
#include "TcpRelay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

/// A loopback server that answers each message with "ok:" and the message, once per connection read.
class EchoServer {
public:
    // The port is left at 0, so the kernel picks a free one and getsockname reads it back.
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns.
    EchoServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            // One connection is accepted for the server's whole life; its loop ends when the other
            // side closes or recv fails.
            const int fd = ::accept(listener_, nullptr, nullptr);
            char buffer[256];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                received_ += std::string(buffer, std::size_t(n));
                const std::string answer = "ok:" + std::string(buffer, std::size_t(n));
                ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            ::close(fd);
        });
    }
    // The join returns only after the accepted connection has ended, so a test that never connects
    // would hang here.
    ~EchoServer() {
        thread_.join();
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    /// What the server read; only once its connection ended.
    const std::string& received() const { return received_; }

private:
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::string received_;
    std::thread thread_;
};

int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// A closed connection or an error gives an empty string, which is how a dropped answer shows.
std::string ask(int fd, const std::string& message) {
    ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

TEST(TcpRelayTest, DelaysEachDirection) {
    EchoServer server;
    {
        fixtures::TcpRelay relay("127.0.0.1", server.port(), {30ms, 20ms});
        const int fd = connectTo(relay.port());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ask(fd, "ping"), "ok:ping");
        // 30 ms there and 20 ms back make at least 50 ms. No upper bound is checked, so a slow
        // machine does not fail the test.
        EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
        ::close(fd);
    }
}

TEST(TcpRelayTest, DropsTheAnswerToACommitAfterTheServerRanIt) {
    EchoServer server;
    {
        fixtures::TcpRelay relay("127.0.0.1", server.port());
        const int fd = connectTo(relay.port());
        EXPECT_EQ(ask(fd, "begin"), "ok:begin");
        relay.dropAfterCommit(true);
        // The word "commit" sits inside a longer message, as it would within a protocol packet,
        // and must still be noticed.
        EXPECT_EQ(ask(fd, "xcommity"), ""); // closed without the answer
        EXPECT_EQ(relay.commitsDropped(), 1);
        ::close(fd);
    }
    // The server did read the commit, so only the answer was lost, not the work.
    EXPECT_EQ(server.received(), "beginxcommity");
}

} // namespace
