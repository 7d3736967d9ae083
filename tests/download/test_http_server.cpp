#include "test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QHostAddress>
#include <QSslSocket>

#include <cctype>

namespace {

QByteArray fixture(const char* name)
{
    // VZ_FIXTURE_DIR is a string literal joined at compile time; a missing or unreadable file
    // yields an empty array.
    QFile file(QStringLiteral(VZ_FIXTURE_DIR "/tls/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Codes without a listed phrase still get a syntactically complete status line.
    default: return "Status";
    }
}

}  // namespace

QList<QSslCertificate> testCaCertificates()
{
    return QSslCertificate::fromData(fixture("ca.pem"));
}

TestHttpServer::TestHttpServer(bool tls) : tls_(tls)
{
    if (tls_) {
        certificate_ = QSslCertificate(fixture("server.pem"));
        key_ = QSslKey(fixture("server.key"), QSsl::Ec);
    }
}

quint16 TestHttpServer::start()
{
    // Port 0 lets the system pick a free port; if listen fails, serverPort returns 0.
    listen(QHostAddress::LocalHost, 0);
    return serverPort();
}

QString TestHttpServer::address() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(serverPort());
}

void TestHttpServer::route(const QByteArray& pathPrefix, const TestResponse& response)
{
    // Routes stay in insertion order and answer takes the first matching prefix, so a short prefix
    // added early shadows longer ones added later.
    routes_.append({pathPrefix, response});
}

void TestHttpServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // One buffer per connection, on the heap because the lambda below outlives this call; the
    // destroyed handler frees it with the socket.
    auto* buffer = new QByteArray;
    connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        // Not a request line (a TLS hello on the plain server, say): hang up, as servers do.
        if (!buffer->isEmpty() && !std::isupper(static_cast<unsigned char>(buffer->at(0)))) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        // Bytes after the blank line stay in the buffer for a following request.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer->left(end);
        // The extra 4 removes the "\r\n\r\n" itself.
        buffer->remove(0, end + 4);
        answer(socket, head);
    });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    if (tls_) {
        socket->setLocalCertificate(certificate_);
        socket->setPrivateKey(key_);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->startServerEncryption();
    }
}

void TestHttpServer::answer(QSslSocket* socket, const QByteArray& head)
{
    requests.append(head);
    // For "GET /a/b?x HTTP/1.1" the target is "/a/b?x"; value(1) gives an empty target when the
    // line has no space.
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = requestLine.value(1);
    targets.append(target);
    TestResponse response{404, "not here"};
    for (const auto& [prefix, r] : routes_)
        if (target.startsWith(prefix)) {
            response = r;
            break;
        }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) +
                     "\r\nContent-Length: " + QByteArray::number(response.body.size()) +
                     "\r\nContent-Type: application/octet-stream\r\n";
    // Every 302 points to the same fixed path, whatever the route.
    if (response.status == 302)
        out += "Location: /elsewhere\r\n";
    if (response.mode == TestResponse::CloseEarly) {
        // For a 10-byte body, Content-Length says 10 but only 5 bytes follow before the close.
        out += "Connection: close\r\n\r\n" + response.body.left(response.body.size() / 2);
        socket->write(out);
        socket->flush();
        // disconnectFromHost lets pending writes go out before closing, so the half body still
        // reaches the client.
        socket->disconnectFromHost();
        return;
    }
    out += "\r\n" + response.body;
    socket->write(out);
}

RefusedPort::RefusedPort()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // When bind or getsockname fails, port_ stays 0, but a created descriptor is still held and
    // closed by the destructor.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

RefusedPort::~RefusedPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}
