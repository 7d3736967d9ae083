#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the download tests, plain or with TLS. Each request
// is answered from a table of path prefixes; the raw request targets are recorded.
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

struct TestResponse {
    enum Mode {
        Whole,       // the body with its Content-Length
        CloseEarly   // announces the body's length, sends half of it and closes
    };
    int status = 200;
    QByteArray body;
    Mode mode = Whole;
};

class TestHttpServer : public QTcpServer {
    Q_OBJECT

public:
    // With TLS, the server presents the test certificate for 127.0.0.1.
    explicit TestHttpServer(bool tls);
    quint16 start();   // listens on 127.0.0.1 on a free port
    QString address() const;   // "https://127.0.0.1:port" or "http://..."

    void route(const QByteArray& pathPrefix, const TestResponse& response);
    QList<QByteArray> targets;   // request targets in arrival order, byte for byte
    QList<QByteArray> requests;  // whole request heads

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void answer(class QSslSocket* socket, const QByteArray& head);

    bool tls_;
    QList<QPair<QByteArray, TestResponse>> routes_;
    QSslCertificate certificate_;
    QSslKey key_;
};

// The test certificate authority that signed the server's certificate.
QList<QSslCertificate> testCaCertificates();

// A loopback port on which nothing listens, held while the object lives: a socket bound to it
// but not listening, so that connections are refused and no other server of a parallel test can
// take the port in the meantime (a port merely closed again could be).
class RefusedPort {
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;
    quint16 port() const { return port_; }   // 0 when no port could be held

private:
    int fd_ = -1;
    quint16 port_ = 0;
};
