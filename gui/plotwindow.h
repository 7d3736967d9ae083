#pragma once
// The "Plot settings" window: the spectrogram settings and its buttons on top, the "Moments plot"
// group below. It draws nothing; it asks the main window for new images through its two signals.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class PlotWindow : public QWidget {
    Q_OBJECT

public:
    explicit PlotWindow(QWidget* parent = nullptr);

    QGroupBox* plotSettingsMoments = nullptr;
    QGroupBox* plotSettingsSpectro = nullptr;
    QPushButton* closePlotWindowButton = nullptr;
    QPushButton* replotMoments = nullptr;
    QPushButton* replotSpectro = nullptr;
    QPushButton* saveAsDefaultsButton = nullptr;
    QPushButton* saveMomentsToFile = nullptr;
    QPushButton* saveSpectroToFile = nullptr;
    QCheckBox* iPlotN = nullptr;
    QCheckBox* iPlotV = nullptr;
    QCheckBox* iPlotQ = nullptr;
    QCheckBox* iPlotH = nullptr;
    QCheckBox* iPlotVpara = nullptr;
    QCheckBox* iPlotVperp = nullptr;
    QCheckBox* iPlotQpara = nullptr;
    QCheckBox* iPlotQperp = nullptr;
    QCheckBox* iPlotHpara = nullptr;
    QCheckBox* iPlotHperp = nullptr;
    QCheckBox* iPlotP = nullptr;
    QCheckBox* iPlotT = nullptr;
    QCheckBox* iPlotTpara = nullptr;
    QCheckBox* iPlotTperp = nullptr;
    QCheckBox* iPlotJ = nullptr;
    QCheckBox* iPlotJpara = nullptr;
    QCheckBox* iPlotJperp = nullptr;
    QCheckBox* iPlotB = nullptr;
    QCheckBox* iPlotS = nullptr;
    QCheckBox* iPlotScP = nullptr;
    QLineEdit* spectroYmin = nullptr;
    QLineEdit* spectroYmax = nullptr;
    QLineEdit* spectroCmin = nullptr;
    QLineEdit* spectroCmax = nullptr;
    QComboBox* spectroUnitsCombo = nullptr;
    QComboBox* spectroAnodesCombo = nullptr;
    QComboBox* spectroEnergyCombo = nullptr;
    QComboBox* spectroSensorCombo = nullptr;

    // The main window calls these when a job of the moments worker (calculation or redraw) or of
    // the spectrogram worker starts (true) and when it reports (false): the buttons that would ask
    // the busy worker for another job are disabled meanwhile.
    void setMomentsJobRunning(bool running);
    void setSpectrogramJobRunning(bool running);

    // Asks for a file name to save a PNG under; the empty text means Cancel. Defaults to the
    // toolkit's modal save-file dialog; tests replace it.
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& filter)>;
    SaveFileChooser chooseSaveFile;
    // Whether an existing file may be replaced, asked when ".png" was added to the chosen name
    // (the dialog asked only about the name typed). Defaults to a modal question box.
    using ReplaceConfirmer = std::function<bool(QWidget* parent, const QString& path)>;
    ReplaceConfirmer confirmReplace;
    // Shows an error (main text, informative text). Defaults to a modal critical message box.
    using ErrorReporter = std::function<void(const QStringList&)>;
    ErrorReporter reportError;

signals:
    void remakeMomentsPlot(QString fileName);
    void makeSpectrogramPlot(QString fileName);

private slots:
    void closePlotWindow();
    void saveAsDefaultsSlot();
    void slotReplotMoments();
    void slotPlotSpectro();
    void slotSaveSpectroToFile();
    void slotSaveMomentsToFile();

private:
    QString choosePngName();
    void updateMomentsButtons();
    void updateSpectroButtons();

    bool momentsJobRunning_ = false;
    bool spectrogramJobRunning_ = false;
};
