#pragma once
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A private MariaDB server that offers TLS, started by scripts/clinic-server on a free port of
// its own and stopped at the end. Its certificates are made here by openssl: a CA and three
// server certificates, of which it offers one at a time.
class TlsServer {
public:
    enum class Certificate {
        Valid,   // signed by the CA, for IP 127.0.0.1 and DNS localhost
        OtherCa,   // the same names, signed by another CA
        WrongHost,   // signed by the CA, for another host name only
    };

    // Fails the test (ADD_FAILURE) when a step fails; started() tells.
    TlsServer();
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool started() const { return started_; }
    int port() const { return port_; }
    // The CA that signs the valid and the wrong-host certificates (PEM), and the other one.
    QString caFile() const;
    QString otherCaFile() const;
    QString folder() const { return dir_.path(); }

    // Offers `which` to every new session from now on (the files swapped, then FLUSH SSL).
    void offer(Certificate which);
    // Runs statements as the server's root, over a plain session.
    void exec(const QString& sql);

private:
    QTemporaryDir dir_;
    int port_ = 0;
    bool started_ = false;
};

}   // namespace testsupport
