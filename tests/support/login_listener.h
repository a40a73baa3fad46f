#pragma once
#include <QByteArray>
#include <atomic>
#include <thread>

namespace testsupport {

// A listener on 127.0.0.1 that plays the server's side of a login, as far as a server that
// wants the password can: its greeting (protocol 10, offering mysql_native_password), then, to
// the client's answer, a switch to the login method `method`. It keeps every byte the first
// client sends until that client hangs up.
class LoginListener {
public:
    explicit LoginListener(const QByteArray& method);
    ~LoginListener();
    LoginListener(const LoginListener&) = delete;
    LoginListener& operator=(const LoginListener&) = delete;

    int port() const { return port_; }
    // Once the client has hung up: whether the switch went out, and what the client sent.
    bool switched();
    QByteArray received();

private:
    void run();
    void finish();

    QByteArray method_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    bool switched_ = false;
    QByteArray received_;
    std::thread thread_;
};

}   // namespace testsupport
