#pragma once
// The "Output settings" window: output directory, moments file name, the quantities the moments
// file holds and the spin filters. "&Save as defaults" stores the 24 check states.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

class OutputWindow : public QWidget {
    Q_OBJECT

public:
    explicit OutputWindow(QWidget* parent = nullptr);
    ~OutputWindow() override;

    QCheckBox* inclOutN = nullptr;
    QCheckBox* inclOutV = nullptr;
    QCheckBox* inclOutQ = nullptr;
    QCheckBox* inclOutH = nullptr;
    QCheckBox* inclOutVpara = nullptr;
    QCheckBox* inclOutVperp = nullptr;
    QCheckBox* inclOutQpara = nullptr;
    QCheckBox* inclOutQperp = nullptr;
    QCheckBox* inclOutHpara = nullptr;
    QCheckBox* inclOutHperp = nullptr;
    QCheckBox* inclOutP = nullptr;
    QCheckBox* inclOutT = nullptr;
    QCheckBox* inclOutTpara = nullptr;
    QCheckBox* inclOutTperp = nullptr;
    QCheckBox* inclOutB = nullptr;
    QCheckBox* inclOutScP = nullptr;
    QCheckBox* inclOutJ = nullptr;
    QCheckBox* inclOutJpara = nullptr;
    QCheckBox* inclOutJperp = nullptr;
    QCheckBox* filterQUA = nullptr;
    QCheckBox* filterEFW = nullptr;
    QCheckBox* filterWHI = nullptr;
    QCheckBox* filterStats = nullptr;
    QCheckBox* filterDataStream = nullptr;
    QPushButton* saveAsDefaultsButton = nullptr;
    QPushButton* closeOutputButton = nullptr;
    QPushButton* selectAllMoments = nullptr;
    QPushButton* selectAllFilters = nullptr;
    QLineEdit* outputDirectoryEdit = nullptr;
    QLineEdit* outputFileEdit = nullptr;
    QString* currentOutputDirectory = nullptr;  // where the directory dialog opens next

    // Asks for an existing directory, starting at startDir; the empty text means Cancel.
    // Defaults to the toolkit's modal directory dialog; tests replace it.
    using DirectoryChooser = std::function<QString(QWidget* parent, const QString& startDir)>;
    DirectoryChooser chooseDirectory;
    // Shows an error (main text, informative text). Defaults to a modal critical message box.
    using ErrorReporter = std::function<void(const QStringList&)>;
    ErrorReporter reportError;

private slots:
    void closeOutputWindow();
    void slotSelectOutputDirectory();
    void saveAsDefaultsSlot();
    void slotSelectAllMoments();
    void slotSelectAllFilters();
};
