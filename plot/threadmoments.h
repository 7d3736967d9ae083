#pragma once
// calculateMomentsThread: runs one moments calculation, then the moments plot of its result
// (or the plot alone), in the background for the main window. It reports only through signals,
// which reach receivers on the window's thread queued.
#include <QImage>
#include <QString>

#include "jobthread.h"
#include "vodozirizora_zud.h"

class VodozIrizora;

class calculateMomentsThread : public JobThread {
    Q_OBJECT
public:
    explicit calculateMomentsThread(QObject* parent = nullptr);
    ~calculateMomentsThread() override;

    // Set by the window before every start; they point into the window, which owns them and
    // leaves them untouched while the thread runs.
    QString* fileOrlix1 = nullptr;
    QString* fileOrlix2 = nullptr;
    QString* filePotential = nullptr;
    QString* fileAuxGSE = nullptr;
    QString* fileMagField = nullptr;
    QString* fileOut = nullptr;  // the moments file's name
    QString* dirOut = nullptr;   // its folder; empty: the name alone
    sWML* myWML = nullptr;
    sPML* myPML = nullptr;
    momCalcParams* myParams = nullptr;
    int whatToDo = 1;  // 1: calculate, then plot; 0: plot only

    QImage momentsQImage;                 // the last moments plot made by this thread
    VodozIrizora* vodozIrizora = nullptr;  // the driver, owned

signals:
    // End of every start: status (100 or negative), its text (empty on success), record count
    // (-1 in plot-only mode).
    void returnedMessage(int, QString, int);
    // Stage: 1 when the calculation starts, 2 when the moments plot starts.
    void currentlyDoing(int);
    // A new moments plot image.
    void thePlot(const QImage&);

protected:
    void run() override;
};
