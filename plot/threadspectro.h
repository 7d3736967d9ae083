#pragma once
// generateSpectrogramThread: runs one spectrogram away from the window thread. The window sets
// the fields while the thread is not running and starts it; run() reports only through the
// signals thePlot (on success) and then returnedStatus (always).
#include <QImage>
#include <QString>

#include "jobthread.h"

class generateSpectrogramThread : public JobThread {
    Q_OBJECT

public:
    explicit generateSpectrogramThread(QObject* parent = nullptr);
    ~generateSpectrogramThread() override;

    // Units code of the units text chosen in the plot settings window: 0 phase space density,
    // 2 differential number flux, otherwise 1 (differential energy flux).
    static int unitsCode(const QString& units);

    double yMin = 0.0;
    double yMax = 0.0;
    double cMin = 0.0;
    double cMax = 0.0;
    int plotHeight = 0;
    int plotWidth = 0;
    QString units;
    QString filePotential;
    QString fileOrlix1;
    QString fileOrlix2;
    QString fileToSave;
    double scpOff1 = 0.0;
    double scpOff2 = 0.0;
    int scpOff2units = 0;
    int spectroPolars = 0;
    int spectroEnergy = 0;
    int spectroSensors = 0;
    QImage spectroQImage;  // the image of the last run

signals:
    void thePlot(const QImage& image);
    void returnedStatus(int status);

protected:
    void run() override;
};
