#pragma once
#include <atomic>
#include <thread>

namespace testsupport {

// A TCP relay on 127.0.0.1 to a local port, standing for the network between the program and
// its server. freeze() makes it go silent as a hung server or a cut cable does: sessions stay
// open and nothing more crosses, new calls are taken but never answered.
class Relay {
public:
    explicit Relay(int targetPort);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    int port() const { return port_; }
    void freeze() { frozen_ = true; }
    // Connections the relay took after it froze: each is a new connect the client waits on.
    int callsWhileFrozen() const { return callsWhileFrozen_; }

private:
    void run();

    int target_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> frozen_{false};
    std::atomic<int> callsWhileFrozen_{0};
    std::thread thread_;
};

}   // namespace testsupport
