/*
 * Forwards TCP connections from a loopback port that the system picks to a fixed loopback port, on
 * a thread of its own, and can be told to stop forwarding without closing anything. The
 * constructor sets up the listener and a wake pipe before it starts run(). The destructor writes
 * to the pipe so that run() leaves its loop, and it joins the thread before closing the
 * descriptors that run() polls. frozen_ and callsWhileFrozen_ are shared between the threads, and
 * both are atomic.
 */
#include "support/relay.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

Relay::Relay(int targetPort) : target_(targetPort)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind picks a free one, which getsockname then
    // reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0
        || ::pipe(wake_) != 0)
        throw std::runtime_error("relay: cannot listen");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

Relay::~Relay()
{
    const char stop = 0;
    (void)!::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void Relay::run()
{
    std::vector<std::pair<int, int>> links;   // client side, server side
    std::vector<int> silent;   // calls taken while frozen
    for (;;) {
        // Index 0 is the wake pipe and index 1 the listener. From index 2 on, each link adds its
        // client side and then its server side, so fds[2 + 2k] and fds[3 + 2k] belong to links[k].
        // While frozen, no link is polled, so their data stays unread.
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        if (!frozen_)
            for (const auto& [client, server] : links) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
        // A failed poll, such as an interrupted one, just starts the next round.
        if (::poll(fds.data(), fds.size(), 100) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept(listener_, nullptr, nullptr);
            // Calls accepted while frozen are counted and held open with no upstream connection,
            // so the caller never gets an answer.
            if (client >= 0 && frozen_) {
                ++callsWhileFrozen_;
                silent.push_back(client);
            } else if (client >= 0) {
                const int server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(static_cast<uint16_t>(target_));
                if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    links.emplace_back(client, server);
                } else {
                    ::close(client);
                    if (server >= 0)
                        ::close(server);
                }
            }
        }
        if (frozen_)
            continue;
        char buf[16384];
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            // Example: i = 5 maps to links[1], and because (5 - 2) is odd, to its server side.
            auto& link = links[(i - 2) / 2];
            if (link.first < 0)
                continue;
            const bool fromClient = (i - 2) % 2 == 0;
            const int from = fromClient ? link.first : link.second;
            const int to = fromClient ? link.second : link.first;
            const ssize_t n = ::recv(from, buf, sizeof buf, 0);
            // An end of stream, a read error or a send that does not take all n bytes ends the
            // link: the other side's write half is shut down and both sockets are closed.
            // MSG_NOSIGNAL keeps a send to a closed peer from raising SIGPIPE.
            if (n <= 0 || ::send(to, buf, size_t(n), MSG_NOSIGNAL) != n) {
                ::shutdown(to, SHUT_WR);
                link.first = link.second = -1;   // closed below
                ::close(from);
                ::close(to);
            }
        }
        // Closed links are removed only after the loop, because the loop maps fds indexes to link
        // positions and erasing earlier would shift them.
        std::erase_if(links, [](const auto& l) { return l.first < 0; });
    }
    for (const auto& [client, server] : links) {
        ::close(client);
        ::close(server);
    }
    for (int s : silent)
        ::close(s);
}

}   // namespace testsupport
