// The HTTP client of the download.
#include "archiveclient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

ArchiveClient::ArchiveClient(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {}
bool ArchiveClient::configure(QString*) { return false; }
int ArchiveClient::get(const QString&, QIODevice*, qint64) { return -1; }
void ArchiveClient::abort() {}
void ArchiveClient::addCaCertificates(const QList<QSslCertificate>& c) { extraCa_ += c; }
void ArchiveClient::onReadyRead() {}
void ArchiveClient::onFinished() {}
void ArchiveClient::setFailure(Failure f, const QString& t) { failure_ = f; failureText_ = t; }
