#pragma once
// The HTTP client of the download: GET requests on the archive's server, one reply body written
// into a given device, with the phases reported as signals (request started, request finished,
// all requests done). Redirects are not followed. HTTPS certificates are checked.
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

class ArchiveClient : public QObject {
    Q_OBJECT

public:
    enum class Failure {
        None,
        BadAddress,   // the configured address is not usable
        Network,      // no connection, early close, timeout and the like
        Tls,          // the server's certificate does not verify
        HttpStatus,   // the server answered with an error status (the body was still written)
        LocalWrite,   // the body could not be written to its device
        TooLarge      // the announced body does not fit into the space allowed
    };

    explicit ArchiveClient(QObject* parent = nullptr);

    // Reads the archive's address from the per-user store (see archivesettings.h). Returns false,
    // with the reason in *why, when it is not usable; no request is sent then.
    bool configure(QString* why = nullptr);
    QUrl server() const { return server_; }

    // Queues a GET of `pathAndQuery` (already percent-encoded, starting with "/") on the server,
    // the body going into `to`. A body announced larger than `maxBytes` (when >= 0) is refused.
    // Returns the request's identifier, or -1 when no server is configured.
    int get(const QString& pathAndQuery, QIODevice* to, qint64 maxBytes = -1);
    bool hasPendingRequests() const { return reply_ != nullptr; }
    void abort();

    // Outcome of the last request. The text never quotes the request's address.
    Failure failure() const { return failure_; }
    QString failureText() const { return failureText_; }
    int httpStatus() const { return httpStatus_; }

    // Further certificate authorities trusted besides the system's (used by the tests).
    void addCaCertificates(const QList<QSslCertificate>& certificates);

signals:
    void requestStarted(int id);
    void requestFinished(int id, bool error);
    void done(bool error);

private slots:
    void onReadyRead();
    void onFinished();

private:
    void setFailure(Failure failure, const QString& text);
    void refuse(Failure failure, const QString& text);   // records the failure and aborts

    QNetworkAccessManager* manager_;
    QNetworkReply* reply_ = nullptr;
    QIODevice* device_ = nullptr;
    QUrl server_;
    QList<QSslCertificate> extraCa_;
    qint64 maxBytes_ = -1;
    qint64 received_ = 0;
    QString sslErrorText_;
    int lastId_ = 0;
    int currentId_ = 0;
    Failure failure_ = Failure::None;
    QString failureText_;
    int httpStatus_ = 0;
};
