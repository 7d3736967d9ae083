// Second half of the main window's construction: file-name strings, settings records, the two
// workers, the settings and image windows, and the connections between them and the window.
#include <QLineEdit>
#include <QMetaType>
#include <QProgressBar>

#include "datatab.h"
#include "integrationwindow.h"
#include "archiveclient.h"
#include "outputwindow.h"
#include "plotmoments.h"
#include "plotspectrogram.h"
#include "plotwindow.h"
#include "threadmoments.h"
#include "threadspectro.h"
#include "vodozirizora.h"
#include "window.h"

// Allocates the file-name strings and the settings records with their defaults. It must run before
// makeChildWindows, which reads the plot sizes from myPML and the output file name from
// userFileOut.
void Window::makeRecords() {
    userFileOrlix1 = new QString;
    userFileOrlix2 = new QString;
    userFilePotential = new QString;
    userFileAuxGSE = new QString;
    userFileMagField = new QString;
    // The same default output name as SettingsValues::outFile.
    userFileOut = new QString(QStringLiteral("moments.cef"));
    userDirOut = new QString;

    myWML = new sWML;
    myWML->n = myWML->v = myWML->t = true;

    myPML = new sPML;
    myPML->on = myPML->n = myPML->v = myPML->t = true;
    myPML->plotTitle = QStringLiteral("Moments Plot");
    // The moments plot is 680 by 700 and the spectrogram 800 by 400. These sizes create the image
    // windows, and the spectrogram sizes are also passed to the spectrogram worker.
    myPML->plotWidth = 680.0;
    myPML->plotHeight = 700.0;
    myPML->plotWidthSpectro = 800.0;
    myPML->plotHeightSpectro = 400.0;
    myPML->saveToFile = false;
    myPML->plotFileName = QStringLiteral("moments.png");
    myPML->includeSpectrogram = true;
    myPML->spectroEmin = 1.0;
    myPML->spectroEmax = 30000.0;
    myPML->spectroCmin = 1e-06;
    myPML->spectroCmax = 1e-03;

    myParams = new momCalcParams;
    myParams->potentialOffset1 = 1.0;
    myParams->potentialOffset2 = 0.0;
    myParams->potentialOffset2Units = 0;

    // Lets QImage values travel in queued signals such as thePlot, which cross from the worker
    // threads to this window.
    qRegisterMetaType<QImage>("QImage");
}

// Creates the two workers without a parent and connects their reports to the window's slots.
// progressBar must already exist, because the moments worker's progress is wired straight into it.
void Window::makeWorkers() {
    calculationThread = new calculateMomentsThread(nullptr);
    calculationThread->setObjectName(QStringLiteral("calculationThread"));
    connect(calculationThread, &calculateMomentsThread::returnedMessage, this, &Window::displayMessage);
    // Both start and finish refresh the status bar; the slot itself decides whether the text
    // changes.
    connect(calculationThread, &QThread::finished, this, &Window::slotUpdateStatusBar);
    connect(calculationThread, &QThread::started, this, &Window::slotUpdateStatusBar);
    connect(calculationThread, &calculateMomentsThread::currentlyDoing, this, &Window::slotUpdateStatusBarProgress);
    connect(calculationThread, &calculateMomentsThread::thePlot, this, &Window::displayMomentsPlotImage);
    connect(calculationThread->vodozIrizora, &VodozIrizora::progress, progressBar, &QProgressBar::setValue);

    // The spectrogram worker reports its outcome through returnedStatus, which carries only a
    // status code.
    spectrogramThread = new generateSpectrogramThread(nullptr);
    spectrogramThread->setObjectName(QStringLiteral("spectrogramThread"));
    connect(spectrogramThread, &generateSpectrogramThread::thePlot, this, &Window::displaySpectrogramPlotImage);
    connect(spectrogramThread, &QThread::started, this, &Window::slotUpdateStatusBarSpectro);
    connect(spectrogramThread, &generateSpectrogramThread::returnedStatus, this, &Window::displayMessageSpectro);
}

// Creates the settings and image windows as parentless top-level windows and fills the output file
// edit from userFileOut.
void Window::makeChildWindows() {
    integrationWindow = new IntegrationWindow(nullptr);
    integrationWindow->setObjectName(QStringLiteral("integrationWindow"));
    outputWindow = new OutputWindow(nullptr);
    outputWindow->setObjectName(QStringLiteral("outputWindow"));
    plotWindow = new PlotWindow(nullptr);
    plotWindow->setObjectName(QStringLiteral("plotWindow"));
    // The plot window's "Save as..." asks its question about replacing a file as the window does.
    plotWindow->confirmReplace = [this](QWidget* parent, const QString& path) {
        // Returns false, so no file is replaced, when the window has no replace prompt set.
        return prompts.confirmReplace && prompts.confirmReplace(parent, path);
    };
    momentsWindow = new PlotMoments(static_cast<int>(myPML->plotWidth), static_cast<int>(myPML->plotHeight), nullptr);
    momentsWindow->setObjectName(QStringLiteral("momentsWindow"));
    spectrogramWindow = new PlotSpectrogram(static_cast<int>(myPML->plotWidthSpectro),
                                            static_cast<int>(myPML->plotHeightSpectro), nullptr);
    spectrogramWindow->setObjectName(QStringLiteral("spectrogramWindow"));
    outputWindow->outputFileEdit->setText(*userFileOut);
}

// Must follow makeChildWindows and the data tab's construction, because it dereferences
// plotWindow, outputWindow and dataTabPage.
void Window::connectChildWindows() {
    connect(plotWindow, &PlotWindow::remakeMomentsPlot, this, &Window::generateMomentsPlotOnly);
    connect(plotWindow, &PlotWindow::makeSpectrogramPlot, this, &Window::makeSpectrogram);
    connect(dataTabPage->http, &ArchiveClient::requestFinished, this, &Window::httpRequestFinished);
    connect(dataTabPage->http, &ArchiveClient::requestStarted, this, &Window::httpRequestStarted);
    connect(dataTabPage->http, &ArchiveClient::done, this, &Window::downloadHandler);
    connect(dataTabPage, &DataTab::downloadAborted, this, &Window::downloadAborted);
    connect(outputWindow->outputDirectoryEdit, &QLineEdit::textChanged, this, &Window::slotModifiedOutputDir);
}

// Each edit in the output folder field is copied into the data tab straight away.
void Window::slotModifiedOutputDir(QString in) { dataTabPage->userDirOut = in; }
