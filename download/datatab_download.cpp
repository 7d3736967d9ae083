// The download tab's part of a download: starting it, reading the reply, fetching the archive
// and unpacking it.
#include "datatab.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryFile>

#include "archiveclient.h"
#include "archivesettings.h"
#include "download.h"
#include "misc.h"
#include "replylink.h"
#include "unzip.h"

namespace {

// The query reply is an HTML page: a larger one is not a reply of the archive.
constexpr qint64 kMaxReplyBytes = 64LL * 1024 * 1024;

// The lowest "DataNNN" (000 to 999) under `base` (the working folder when empty) under which
// nothing exists yet; empty when all are taken.
QString freeDataFolder(const QString& base)
{
    // Tries Data000 to Data999 in order; n = 7 gives "Data007".
    for (int n = 0; n <= 999; ++n) {
        QString name = QStringLiteral("Data%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!base.isEmpty())
            name.prepend(base + QLatin1Char('/'));
        // QFileInfo::exists follows links, so a dangling link reports false; the isSymLink check
        // keeps such a name from being chosen.
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
    return {};
}

}  // namespace

bool DataTab::accountEntered()
{
    // Each field needs at least two characters; anything shorter counts as not entered.
    return authPass->text().size() >= 2 && authUser->text().size() >= 2;
}

void DataTab::errorBox(const QStringList& theMessage)
{
    // The first string is the main text and the second the informative text; an empty list gives a
    // box with no text.
    QMessageBox box;
    box.setIcon(QMessageBox::Critical);
    if (!theMessage.isEmpty())
        box.setText(theMessage.at(0));
    if (theMessage.size() > 1)
        box.setInformativeText(theMessage.at(1));
    box.exec();
}

// A download step failed: the phase goes back to idle (the main window shows "Download failed"),
// then the box tells why.
void DataTab::fail(const QStringList& theMessage)
{
    // Emitted before the modal box, so the phase is idle again and "Download failed" is shown
    // while the box waits.
    emit downloadAborted();
    errorBox(theMessage);
}

void DataTab::setPhase(int phase)
{
    downloadTracker = phase;
    downloadData->setEnabled(phase == -1);
}

void DataTab::downloadEnded()
{
    setPhase(-1);
}

void DataTab::slotAvailableData()
{
    if (!accountEntered())
        errorBox({tr("Authentication Error                    "),
                  tr("You must set a ZUD username and password")});
}

void DataTab::slotDownloadData()
{
    // Any phase other than -1 means a download is running.
    if (downloadTracker != -1)
        return;   // one download at a time
    if (!accountEntered()) {
        errorBox({tr("Authentication Error                    "),
                  tr("You must set a ZUD username and password")});
        return;
    }
    // Built from the edits' shown text, e.g. with the defaults
    // "2000-01-01T00:00:00Z/2000-01-01T23:59:59Z".
    const QString timeRange = stDateEdit->text() + QLatin1Char('T') + stTimeEdit->text() +
                              QLatin1String("Z/") + spDateEdit->text() + QLatin1Char('T') +
                              spTimeEdit->text() + QLatin1Char('Z');
    QString query;
    const int ret = downloadDataPrep(dataScn->currentText(), dataOrlix1->currentText(),
                                     dataOrlix2->currentText(), dataPotential->currentText(),
                                     dataAuxGSE->currentText(), dataMagField->currentText(), timeRange,
                                     authUser->text(), authPass->text(), &query);
    // Anything other than 100 stops the download; the phase is still idle, so the signal changes
    // only what the main window shows.
    if (ret != 100) {
        errorBox({statusText(ret)});
        emit downloadAborted();
        return;
    }
    QString why;
    // Checked before setPhase(0), so an unusable address leaves no download running.
    if (!http->configure(&why)) {
        fail({tr("The archive's address is not usable"),
              why + QLatin1Char(' ') + tr("Set it under the key %1 of the stored settings.")
                                            .arg(QLatin1String(kArchiveAddressKey))});
        return;
    }
    setPhase(0);
    if (!qfileTemp->open()) {
        fail({tr("Unable to write temporary file [html]")});
        return;
    }
    // Empties the reply file in case it already holds data.
    qfileTemp->resize(0);
    // The reply is limited to kMaxReplyBytes; -1 means no server is set up.
    if (http->get(query, qfileTemp, kMaxReplyBytes) < 0)
        fail({tr("Unable to get a valid response from the ZUD")});
}

DownloadStep DataTab::requestsDone(bool error)
{
    DownloadStep step;
    if (downloadTracker == 0) {
        qfileTemp->close();
        const ArchiveClient::Failure failure = http->failure();
        // An error status still goes on, because the body was written and is read for the
        // archive's answer.
        if (failure != ArchiveClient::Failure::None && failure != ArchiveClient::Failure::HttpStatus) {
            // Nothing usable arrived; the reply's body is not read (an error status is).
            renewReplyFile();
            fail({failure == ArchiveClient::Failure::Tls ? tr("Unable to make a secure connection to the ZUD")
                                                          : tr("Unable to get a valid response from the ZUD"),
                  http->failureText()});
            step.state = DownloadStep::Failed;
            return step;
        }
        setPhase(1);
        downloadActualData();
        // downloadActualData may fail, which puts the tracker back to -1, so the state is taken
        // from the tracker.
        step.state = downloadTracker == 1 ? DownloadStep::Fetching : DownloadStep::Failed;
        return step;
    }
    // Idle: a done() with no download running, e.g. after the phase was already reset.
    if (downloadTracker != 1)
        return step;

    if (downloadFile)
        downloadFile->close();
    // Unlike the reply phase, any failure here, an error status included, discards the partial
    // archive.
    if (error || http->failure() != ArchiveClient::Failure::None) {
        if (downloadFile)
            downloadFile->remove();
        fail({tr("Unable to download the archive from the ZUD"), http->failureText()});
        step.state = DownloadStep::Failed;
        return step;
    }
    QString why;
    if (extractFiles(&why) != 100) {
        fail({tr("Unable to unpack the archive"), why});
        step.state = DownloadStep::Failed;
        return step;
    }
    if (filesDownloaded->isEmpty()) {
        fail({tr("The archive holds no data files"),
              tr("No file matches ZUD_Download_*/C*/*.cef in %1.").arg(QDir::toNativeSeparators(dataDirectory))});
        step.state = DownloadStep::Failed;
        return step;
    }
    setPhase(-1);
    step.state = DownloadStep::Finished;
    step.handOver = planHandOver(*filesDownloaded);
    return step;
}

void DataTab::downloadActualData()
{
    // requestsDone closed the reply file, so it is opened again and rewound before reading.
    if (!qfileTemp->open() || !qfileTemp->seek(0)) {
        fail({tr("Unable to open temporary file [html]")});
        return;
    }
    const QByteArray reply = qfileTemp->readAll();
    const bool statusError = http->failure() == ArchiveClient::Failure::HttpStatus;
    // Read before renewReplyFile, which deletes the file and its data.
    const QString statusText = http->failureText();
    qfileTemp->close();
    renewReplyFile();

    const ReplyLink link = findArchiveLink(reply, http->server());
    if (link.outcome == ReplyLink::Refused) {
        fail({tr("ZUD error"), tr("Check your username and password")});
        return;
    }
    if (link.outcome != ReplyLink::Ok) {
        fail(statusError ? QStringList{tr("Unable to get a valid response from the ZUD"), statusText}
                         : QStringList{tr("Unable to get a valid response from the ZUD")});
        return;
    }
    // An empty userDirOut puts the folder under the working folder; mkdir also fails if the name
    // was taken after the search.
    dataDirectory = freeDataFolder(userDirOut);
    if (dataDirectory.isEmpty() || !QDir().mkdir(dataDirectory)) {
        fail({tr("Unable to make a data directory")});
        return;
    }
    // The archive file of an earlier download is deleted before the new one is made.
    delete downloadFile;
    downloadFile = new QFile(dataDirectory + QLatin1String("/data.zip"), this);
    if (!downloadFile->open(QIODevice::WriteOnly)) {
        fail({tr("Unable to write temporary file [zip]")});
        return;
    }
    // The archive may take what is free on the disk, no more.
    const qint64 available = QStorageInfo(dataDirectory).bytesAvailable();
    // A negative value from QStorageInfo becomes -1, which sets no size limit.
    if (http->get(link.path, downloadFile, available >= 0 ? available : -1) < 0) {
        downloadFile->remove();
        fail({tr("Unable to download the archive from the ZUD")});
    }
}

int DataTab::extractFiles(QString* why)
{
    // Without downloadFile the name is rebuilt from dataDirectory.
    const QString archive = downloadFile ? downloadFile->fileName() : dataDirectory + QLatin1String("/data.zip");
    if (downloadFile)
        downloadFile->close();
    const int ret = decompress(archive, dataDirectory, why);
    // The list is cleared even on failure, so files from an earlier download are not reported
    // again.
    filesDownloaded->clear();
    if (ret == 100)
        extract_files(dataDirectory, filesDownloaded);
    // The archive is removed whether or not it unpacked.
    QFile::remove(archive);
    return ret;
}

void DataTab::reportNotPlaced(const HandOver& handOver)
{
    if (handOver.notPlaced.isEmpty())
        return;
    QStringList names;
    for (const QString& path : handOver.notPlaced)
        names.append(QDir::toNativeSeparators(QDir(dataDirectory).relativeFilePath(path)));
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    // %n takes the plural form that matches the number of names.
    box.setText(tr("%n downloaded file(s) were not placed in the input files", nullptr,
                   static_cast<int>(names.size())));
    box.setInformativeText(tr("They remain in %1:\n%2")
                               .arg(QDir::toNativeSeparators(dataDirectory), names.join(QLatin1Char('\n'))));
    box.exec();
}

QString downloadPhaseText(int phase)
{
    if (phase == 0)
        return DataTab::tr("Sent request to ZUD, waiting for response...");
    if (phase == 1)
        return DataTab::tr("Downloading files from ZUD...");
    return {};
}

QString downloadFailedText()
{
    return DataTab::tr("Download failed");
}

QString downloadCompleteText()
{
    return DataTab::tr("Download complete");
}
