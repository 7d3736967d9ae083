// The download tab's part of a download: starting it, reading the reply, fetching and unpacking.
#include "datatab.h"

void DataTab::slotDownloadData() {}
void DataTab::slotAvailableData() {}
void DataTab::downloadEnded() {}
void DataTab::downloadActualData() {}
int DataTab::extractFiles(QString*) { return -34; }
DownloadStep DataTab::requestsDone(bool) { return {}; }
void DataTab::reportNotPlaced(const HandOver&) {}
void DataTab::errorBox(const QStringList&) {}
void DataTab::fail(const QStringList&) {}
bool DataTab::accountEntered() { return false; }

QString downloadPhaseText(int phase)
{
    if (phase == 0)
        return DataTab::tr("Sent request to ZUD, waiting for response...");
    if (phase == 1)
        return DataTab::tr("Downloading files from ZUD...");
    return {};
}
QString downloadFailedText() { return DataTab::tr("Download failed"); }
QString downloadCompleteText() { return DataTab::tr("Download complete"); }
