#pragma once
// The download tab: time range, spacecraft, products and archive account, and the state of the
// download in progress (phase, reply file, archive file, data folder, extracted files).
#include <QDate>
#include <QStringList>
#include <QWidget>

#include "handover.h"

class QComboBox;
class QDateTimeEdit;
class QFile;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTemporaryFile;
class ArchiveClient;

// What the end of a step of the exchange leaves to the main window.
struct DownloadStep {
    enum State {
        Idle,       // no download was running: nothing happened
        Fetching,   // the reply was read and the archive fetch has started
        Failed,     // the download failed; downloadAborted() was emitted and the box shown
        Finished    // the archive is unpacked: hand the files over, then say "Download complete"
    };
    State state = Idle;
    HandOver handOver;
};

class DataTab : public QWidget {
    Q_OBJECT

public:
    explicit DataTab(QWidget* parent = nullptr);
    ~DataTab() override;

    QSpinBox* stYearSpinBox;
    QSpinBox* stDoySpinBox;
    QDateTimeEdit* stDateEdit;
    QDateTimeEdit* stTimeEdit;
    QSpinBox* spYearSpinBox;
    QSpinBox* spDoySpinBox;
    QDateTimeEdit* spDateEdit;
    QDateTimeEdit* spTimeEdit;
    QComboBox* dataScn;
    QComboBox* dataOrlix1;
    QComboBox* dataOrlix2;
    QComboBox* dataPotential;
    QComboBox* dataAuxGSE;
    QComboBox* dataMagField;
    QLineEdit* authUser;
    QLineEdit* authPass;
    QPushButton* downloadData;
    QPushButton* availableData;
    QPushButton* copyTimeDate;

    ArchiveClient* http;               // the HTTP client of every download; child of the tab
    QFile* downloadFile = nullptr;     // receives the ZIP archive of the current download
    int downloadTracker = -1;          // -1 idle, 0 waiting for the reply, 1 receiving the archive
    QTemporaryFile* qfileTemp = nullptr;  // receives the reply, in the system's temporary folder
    QString* qfileOrlix1;
    QString* qfileOrlix2;
    QString* qfilePotential;
    QString* qfileFGM;
    QString* qfileGSE;
    QStringList* filesDownloaded;      // data files of the last download, in listing order
    QString userDirOut;                // folder under which the data folders are made
    QString dataDirectory;             // data folder of the current download

    // Reads the query reply and starts the archive fetch (phase 1).
    void downloadActualData();
    // Unpacks the archive into dataDirectory and lists its data files into filesDownloaded.
    // Returns 100, or a negative code with the reason in *why.
    int extractFiles(QString* why = nullptr);

    // The end of all pending requests (the client's done(bool)): moves the phase on. The main
    // window's handler calls this and, for Finished, hands the files over.
    DownloadStep requestsDone(bool error);
    // Tells the user which downloaded files found no place in the input-files tab (no box when
    // every file was placed).
    void reportNotPlaced(const HandOver& handOver);

signals:
    void downloadAborted();

private slots:
    void copyStartToStop();
    void modifiedStartDoy(int doy);
    void modifiedStopDoy(int doy);
    void modifiedStartDate(const QDate& startDate);
    void modifiedStopDate(const QDate& stopDate);
    void modifiedStartYear(int year);
    void modifiedStopYear(int year);
    void slotDownloadData();
    void slotAvailableData();
    void downloadEnded();

private:
    void errorBox(const QStringList& theMessage);
    void fail(const QStringList& theMessage);
    bool accountEntered();
    // Moves the download to `phase`; "&Download" is enabled exactly while the phase is idle.
    void setPhase(int phase);
    // Replaces the reply file by a fresh one, not yet opened; deleting the old one removes it.
    void renewReplyFile();
};

// Status-bar texts of the download.
QString downloadPhaseText(int phase);   // "Sent request to ZUD...", "Downloading files..." or ""
QString downloadFailedText();           // "Download failed"
QString downloadCompleteText();         // "Download complete"
