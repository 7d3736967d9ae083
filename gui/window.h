#pragma once
// The main window of the window application: the input-files and download tabs, the potential
// correction, the sensor and coordinate-system choice, the command buttons and the status bar.
// It owns the three settings windows, the two image windows and the two background workers,
// starts calculations and spectrograms and shows their outcome.
#include <QImage>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

#include "vodozirizora_zud.h"
#include "window_settings.h"

class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class DataTab;
class FilesTab;
class IntegrationWindow;
class OutputWindow;
class PlotMoments;
class PlotSpectrogram;
class PlotWindow;
class calculateMomentsThread;
class generateSpectrogramThread;

// Point size of the application's default font, set by the program entry before the window is
// built.
extern int defaultFontSize;

// The window's questions to the user. Each defaults to the toolkit's modal dialog; tests replace
// them so that nothing blocks.
struct WindowPrompts {
    // A settings file to open or to save to; the empty text means Cancel.
    std::function<QString(QWidget* parent)> openSettingsFile;
    std::function<QString(QWidget* parent)> saveSettingsFile;
    // Whether an existing file may be replaced.
    std::function<bool(QWidget* parent, const QString& path)> confirmReplace;
    // A modal critical box: main text, then the informative text when given.
    std::function<void(const QStringList& texts)> errorBox;

    static WindowPrompts dialogs();
};

class Window : public QMainWindow {
    Q_OBJECT

public:
    explicit Window(char* fileToLoad);
    ~Window() override;

    // The prompts every window made from now on starts with (the toolkit's dialogs until changed).
    static WindowPrompts& defaultPrompts();
    WindowPrompts prompts;

    void generateMomentsDo(int whatToDo, QString fileNameSave);

public slots:
    void loadCPM();
    void saveCPM();
    void generateMoments();
    void generateMomentsPlotOnly(QString fileNameSave);
    void displayMessage(int returnCode, QString message, int numRecords);
    void displayMessageSpectro(int returnCode);
    void httpRequestFinished(int requestId, bool error);
    void httpRequestStarted(int requestId);
    void downloadHandler(bool error);
    void downloadAborted();
    void slotModifiedOutputDir(QString in);

protected:
    // Closing waits for a running job (its records stay valid and no partial file is left) and
    // closes the settings and image windows, so that the program ends.
    void closeEvent(QCloseEvent* event) override;

private:
    friend struct WindowTestAccess;

    void errorBox(QStringList theMessage);
    void loadCPMonly(QString name);
    void loadSettings();

    // Construction steps.
    void buildTabs();
    QGroupBox* buildPotentialGroup();
    QGroupBox* buildCommandButtons();
    QGroupBox* buildSetupGroup();
    void buildStatusBar();
    void makeRecords();
    void makeWorkers();
    void makeChildWindows();
    void connectChildWindows();

    // Settings-file steps.
    SettingsValues currentSettings() const;
    void applySettings(const SettingsLoad& load, QStringList* notTaken);
    // Ends both background jobs before the window goes away.
    void finishJobs();

    QString* userFileOrlix1 = nullptr;
    QString* userFileOrlix2 = nullptr;
    QString* userFilePotential = nullptr;
    QString* userFileAuxGSE = nullptr;
    QString* userFileMagField = nullptr;
    QString* userFileOut = nullptr;
    QString* userDirOut = nullptr;
    QTabWidget* tabWidget = nullptr;
    FilesTab* filesTabPage = nullptr;
    DataTab* dataTabPage = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* generateMomentsAction = nullptr;
    QPushButton* integrationAction = nullptr;
    QPushButton* outputAction = nullptr;
    QPushButton* spectroViewerAction = nullptr;
    QPushButton* loadCPMAction = nullptr;
    QPushButton* saveCPMAction = nullptr;
    QPushButton* quitAction = nullptr;
    calculateMomentsThread* calculationThread = nullptr;
    generateSpectrogramThread* spectrogramThread = nullptr;
    IntegrationWindow* integrationWindow = nullptr;
    OutputWindow* outputWindow = nullptr;
    PlotWindow* plotWindow = nullptr;
    PlotMoments* momentsWindow = nullptr;
    PlotSpectrogram* spectrogramWindow = nullptr;
    QLineEdit* potentialOffset1 = nullptr;
    QLineEdit* potentialOffset2 = nullptr;
    QComboBox* potentialOffset2Units = nullptr;
    QComboBox* sensorCombiSelect = nullptr;
    QComboBox* coordSelect = nullptr;
    sWML* myWML = nullptr;
    sPML* myPML = nullptr;
    momCalcParams* myParams = nullptr;
    QGroupBox* potentialGroup = nullptr;

    bool closing_ = false;  // set once the window is closing: late job reports are not shown

private slots:
    void slotUpdateStatusBar();
    void slotUpdateStatusBarSpectro();
    void slotUpdateStatusBarProgress(int iMessage);
    void displayIntegration();
    void displayOutput();
    void displayPlot();
    void displayMomentsPlotImage(const QImage& image);
    void displaySpectrogramPlotImage(const QImage& image);
    void makeSpectrogram(QString saveFileName);
};
