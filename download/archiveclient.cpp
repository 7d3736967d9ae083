// The HTTP client of the download: one GET at a time on the configured server.
#include "archiveclient.h"

#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>

#include "archivesettings.h"

namespace {

// A transfer that receives nothing for this long fails instead of holding the download forever.
constexpr int kTransferTimeoutMs = 10 * 60 * 1000;

// A text for a network error that, unlike the reply's own error text, never quotes the address
// (which holds the account's password).
QString networkErrorText(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return ArchiveClient::tr("The archive refused the connection.");
    case QNetworkReply::RemoteHostClosedError:
        return ArchiveClient::tr("The archive closed the connection before the transfer was complete.");
    case QNetworkReply::HostNotFoundError:
        return ArchiveClient::tr("The archive's host was not found.");
    case QNetworkReply::TimeoutError:
    // A transfer timeout set with setTransferTimeout ends the reply with OperationCanceledError.
    // Aborts started by refuse also end with that code, but they have already recorded their own
    // failure text, so this text is not used for them.
    case QNetworkReply::OperationCanceledError:
        return ArchiveClient::tr("The archive did not answer in time.");
    case QNetworkReply::SslHandshakeFailedError:
        return ArchiveClient::tr("The secure connection to the archive could not be made.");
    default:
        return ArchiveClient::tr("The transfer from the archive failed (network error %1).")
            .arg(static_cast<int>(code));
    }
}

}  // namespace

ArchiveClient::ArchiveClient(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this))
{
    // Replies are not deleted automatically; onFinished deletes each one with deleteLater after
    // reading its status.
    manager_->setAutoDeleteReplies(false);
}

bool ArchiveClient::configure(QString* why)
{
    // If the address does not parse, server_ is left invalid, and every get then returns -1 until
    // a later configure succeeds.
    server_ = parseArchiveAddress(archiveAddressText(), why);
    return server_.isValid();
}

void ArchiveClient::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    extraCa_ += certificates;
}

int ArchiveClient::get(const QString& pathAndQuery, QIODevice* to, qint64 maxBytes)
{
    // Returns -1 without starting anything when the client is unconfigured, a request is still
    // running, or there is no target device. Only one GET is ever in flight.
    if (!server_.isValid() || reply_ || !to)
        return -1;
    failure_ = Failure::None;
    failureText_.clear();
    httpStatus_ = 0;
    device_ = to;
    maxBytes_ = maxBytes;
    received_ = 0;

    // Splits the path from the query. For example, "/a/b?x=1" gives path "/a/b" and query "x=1".
    // Without a '?', left(-1) keeps the whole text as the path.
    const qsizetype mark = pathAndQuery.indexOf(QLatin1Char('?'));
    QUrl url = server_;
    url.setPath(pathAndQuery.left(mark), QUrl::TolerantMode);
    if (mark >= 0)
        url.setQuery(pathAndQuery.mid(mark + 1), QUrl::TolerantMode);

    QNetworkRequest request(url);
    // Redirects are not followed, so a 3xx answer arrives as is and is recorded as an HttpStatus
    // failure because it is 300 or more.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(kTransferTimeoutMs);
    if (!extraCa_.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(extraCa_);
        request.setSslConfiguration(tls);
    }

    currentId_ = ++lastId_;
    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &ArchiveClient::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &ArchiveClient::onFinished);
    // Refuses the transfer from the Content-Length header before any body arrives. A negative
    // maxBytes means there is no limit.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (maxBytes_ >= 0 && length.isValid() && length.toLongLong() > maxBytes_)
            refuse(Failure::TooLarge, tr("The archive is larger than the free disk space."));
    });
    connect(reply_, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        // The errors are not ignored: the handshake fails. Keep their text for the box.
        if (!errors.isEmpty())
            sslErrorText_ = errors.first().errorString();
    });
    sslErrorText_.clear();
    const int id = currentId_;
    // The signal is queued, so the caller receives the returned id before requestStarted is
    // delivered.
    QMetaObject::invokeMethod(this, [this, id] { emit requestStarted(id); }, Qt::QueuedConnection);
    return id;
}

void ArchiveClient::abort()
{
    if (reply_)
        refuse(Failure::Network, tr("The transfer was stopped."));
}

// Only the first failure is kept. Aborting the reply still leads to finished, and onFinished
// reports the kept failure.
void ArchiveClient::refuse(Failure failure, const QString& text)
{
    if (failure_ == Failure::None)
        setFailure(failure, text);
    if (reply_)
        reply_->abort();
}

void ArchiveClient::onReadyRead()
{
    if (!reply_ || failure_ != Failure::None)
        return;
    const QByteArray data = reply_->readAll();
    // The limit is checked before writing, so the device never receives more than maxBytes. Any
    // data after a failure is dropped by the check above.
    if (maxBytes_ >= 0 && received_ + data.size() > maxBytes_) {
        refuse(Failure::TooLarge, tr("The archive is larger than the free disk space."));
        return;
    }
    received_ += data.size();
    if (device_->write(data) != data.size())
        refuse(Failure::LocalWrite, tr("The received data could not be written to disk."));
}

void ArchiveClient::onFinished()
{
    // The reply is kept in a local because reply_ is cleared below. Calling onReadyRead first
    // drains data that arrived together with finished.
    QNetworkReply* reply = reply_;
    onReadyRead();
    httpStatus_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (failure_ == Failure::None) {
        if (auto* file = qobject_cast<QFileDevice*>(device_); file && !file->flush())
            setFailure(Failure::LocalWrite, tr("The received data could not be written to disk."));
    }
    if (failure_ == Failure::None) {
        const QNetworkReply::NetworkError code = reply->error();
        // An HTTP status of 300 or more takes precedence over TLS and network errors when choosing
        // the failure text.
        if (httpStatus_ >= 300)
            setFailure(Failure::HttpStatus, tr("The archive answered with HTTP status %1.").arg(httpStatus_));
        else if (code == QNetworkReply::SslHandshakeFailedError || !sslErrorText_.isEmpty())
            setFailure(Failure::Tls, tr("The archive's certificate could not be verified: %1")
                                         .arg(sslErrorText_.isEmpty() ? networkErrorText(code) : sslErrorText_));
        else if (code != QNetworkReply::NoError)
            setFailure(Failure::Network, networkErrorText(code));
    }
    // The request state is cleared before the signals are emitted, so a slot may start the next
    // get immediately.
    reply_ = nullptr;
    device_ = nullptr;
    reply->deleteLater();
    const bool error = failure_ != Failure::None;
    emit requestFinished(currentId_, error);
    emit done(error);
}

void ArchiveClient::setFailure(Failure failure, const QString& text)
{
    failure_ = failure;
    failureText_ = text;
}
