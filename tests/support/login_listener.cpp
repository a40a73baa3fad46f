#include "support/login_listener.h"
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

QByteArray packet(const QByteArray& payload, char sequence)
{
    QByteArray p;
    const auto n = quint32(payload.size());
    p += char(n & 0xff);
    p += char((n >> 8) & 0xff);
    p += char((n >> 16) & 0xff);
    p += sequence;
    return p + payload;
}

QByteArray little(quint32 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char((v >> (8 * i)) & 0xff);
    return b;
}

QByteArray greeting()
{
    // protocol 41, secure connection, plugin login, multi statements and results; no TLS
    const quint32 caps = 0x1 | 0x4 | 0x8 | 0x200 | 0x2000 | 0x8000 | 0x10000 | 0x20000 | 0x80000;
    QByteArray g;
    g += char(10);
    g += QByteArray("5.7.44-listener") + '\0';
    g += little(77, 4);   // session id
    g += QByteArray("abcdefgh");   // the challenge, first part
    g += '\0';
    g += little(caps & 0xffff, 2);
    g += char(0x21);   // utf8_general_ci
    g += little(0x0002, 2);   // autocommit
    g += little(caps >> 16, 2);
    g += char(21);   // challenge length with its end
    g += QByteArray(10, '\0');
    g += QByteArray("ijklmnopqrst") + '\0';   // the challenge, second part
    g += QByteArray("mysql_native_password") + '\0';
    return packet(g, 0);
}

// Reads what is there within `ms` (or until the client hangs up); false on end of stream.
bool readSome(int fd, QByteArray& into, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return true;
    char buf[4096];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0)
        return false;
    into.append(buf, n);
    return true;
}

}   // namespace

LoginListener::LoginListener(const QByteArray& method) : method_(method)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0
        || ::pipe(wake_) != 0)
        throw std::runtime_error("login listener: cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

LoginListener::~LoginListener()
{
    finish();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void LoginListener::finish()
{
    if (!thread_.joinable())
        return;
    const char stop = 0;
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
}

bool LoginListener::switched()
{
    finish();
    return switched_;
}

QByteArray LoginListener::received()
{
    finish();
    return received_;
}

void LoginListener::run()
{
    pollfd fds[2] = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[0].revents || !(fds[1].revents & POLLIN))
        return;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0)
        return;
    const QByteArray hello = greeting();
    if (::send(client, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) != hello.size()) {
        ::close(client);
        return;
    }
    // the client's answer to the greeting: one packet, whose length its header gives
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline
           && (received_.size() < 4
               || received_.size() < 4 + (uchar(received_[0]) | uchar(received_[1]) << 8 | uchar(received_[2]) << 16)))
        open = readSome(client, received_, 100);
    if (open) {
        // the switch: the method's name and a new challenge
        const QByteArray change = packet(char(0xfe) + method_ + '\0' + QByteArray("uvwxyzABCDEFGHIJKLMN") + '\0', 2);
        switched_ = ::send(client, change.constData(), size_t(change.size()), MSG_NOSIGNAL) == change.size();
        // whatever comes next, until the client hangs up (or the test ends)
        while (open && std::chrono::steady_clock::now() < deadline) {
            pollfd p[2] = {{wake_[0], POLLIN, 0}, {client, POLLIN, 0}};
            if (::poll(p, 2, 1000) < 0)
                break;
            if (p[1].revents)
                open = readSome(client, received_, 0);
            else if (p[0].revents)
                break;
        }
    }
    ::close(client);
}

}   // namespace testsupport
