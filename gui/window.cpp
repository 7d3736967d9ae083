// The main window's own widgets: tabs, potential correction, command buttons, set-up choice,
// title and status bar; then the objects it owns (window_wiring.cpp).
#include "window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "datatab.h"
#include "filestab.h"
#include "integrationwindow.h"
#include "outputwindow.h"
#include "plotmoments.h"
#include "plotspectrogram.h"
#include "plotwindow.h"
#include "replacequestion.h"
#include "threadmoments.h"
#include "threadspectro.h"

// Starts at 0; nothing in this file reads or changes it.
int defaultFontSize = 0;

namespace {

// Name filter shared by the open and save dialogs, so both list only files ending in .xml.
const QString kSettingsFilter = QStringLiteral("VODOZirizora files (*.xml)");

// Sets the object name and hands back the same pointer, so a widget can be made, named and stored
// in one expression; the name is what findChild looks widgets up by.
template <typename T>
T* named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

// Shared setup for the seven command buttons: fixed width, tooltip, and auto-default off, which
// only the Calculate button turns back on.
QPushButton* commandButton(const char* name, const QString& text, int width, const QString& tip) {
    auto* b = named(new QPushButton(text), name);
    b->setFixedWidth(width);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The toolkit-backed prompts: the file dialogs return an empty string on Cancel, which the
// settings-file callers read as no choice.
WindowPrompts WindowPrompts::dialogs() {
    WindowPrompts p;
    p.openSettingsFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), kSettingsFilter);
    };
    p.saveSettingsFile = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, QString(), QString(), kSettingsFilter);
    };
    p.confirmReplace = askReplaceFile;
    p.errorBox = [](const QStringList& texts) {
        QMessageBox box;  // no parent: modal for the whole application
        box.setIcon(QMessageBox::Critical);
        // value(0) yields an empty main text for an empty list instead of failing; only a second
        // entry becomes informative text, and any further entries are not shown.
        box.setText(texts.value(0));
        if (texts.size() > 1) box.setInformativeText(texts.at(1));
        box.exec();
    };
    return p;
}

// Built on first call and kept for the program's life; each Window copies it in its constructor,
// so later edits reach only windows made afterwards.
WindowPrompts& Window::defaultPrompts() {
    static WindowPrompts prompts = WindowPrompts::dialogs();
    return prompts;
}

// The order matters: the widgets exist before the records, workers and child windows are made and
// wired, the stored defaults are then applied to the child windows' boxes, and only after that is
// a settings file named on the command line loaded, so its values override the stored defaults. A
// null or empty fileToLoad loads nothing.
Window::Window(char* fileToLoad) : QMainWindow(nullptr), prompts(defaultPrompts()) {
    buildTabs();
    QGroupBox* potential = buildPotentialGroup();
    QGroupBox* fileGroup = buildCommandButtons();
    QGroupBox* setupGroup = buildSetupGroup();

    auto* w = named(new QWidget, "w");
    setCentralWidget(w);
    setWindowTitle(QStringLiteral("VODOZirizora ZUD %1").arg(QLatin1String(kProgramVersion)));

    // Tabs on top; below them the potential group and the set-up group share a row with a stretch
    // between, so extra width opens up the middle; the command buttons run along the bottom.
    auto* layout = new QVBoxLayout;
    layout->addWidget(tabWidget);
    auto* layoutH1 = new QHBoxLayout;
    layoutH1->addWidget(potential);
    layoutH1->addStretch(1);
    layoutH1->addWidget(setupGroup);
    layout->addLayout(layoutH1);
    layout->addWidget(fileGroup);
    w->setLayout(layout);

    buildStatusBar();

    // Second half: the objects the window owns, their connections, defaults and settings file.
    makeRecords();
    makeWorkers();
    makeChildWindows();
    connectChildWindows();
    loadSettings();
    // Command-line bytes are decoded with the local 8-bit encoding.
    const QString name = fileToLoad ? QString::fromLocal8Bit(fileToLoad) : QString();
    if (!name.isEmpty()) loadCPMonly(name);
}

void Window::buildTabs() {
    tabWidget = named(new QTabWidget, "tabWidget");
    filesTabPage = named(new FilesTab, "filesTabPage");
    dataTabPage = named(new DataTab, "dataTabPage");
    // Tab indices 0 and 1 used for the tooltips below follow this addTab order.
    tabWidget->addTab(filesTabPage, QStringLiteral("Input files"));
    tabWidget->addTab(dataTabPage, QStringLiteral("Download data"));
    tabWidget->setTabToolTip(0, QStringLiteral("Specify input CDF or CEF files"));
    tabWidget->setTabToolTip(1, QStringLiteral("Download all required data from the ZUD"));
}

QGroupBox* Window::buildPotentialGroup() {
    potentialGroup = named(new QGroupBox(QStringLiteral("Spacecraft potential correction / photoelectron removal")),
                           "potentialGroup");
    // A checkable group that starts checked; its check state is what generateMomentsDo reads as
    // the correction being on.
    potentialGroup->setCheckable(true);
    potentialGroup->setChecked(true);
    potentialGroup->setToolTip(QStringLiteral("Spacecraft potential correction on/off"));

    const QString tip1 =
        QStringLiteral("The difference between the EFW probe potential and the spacecraft potential; usually 1-2 eV");
    potentialOffset1 = named(new QLineEdit(QStringLiteral("1.0")), "potentialOffset1");
    potentialOffset1->setAlignment(Qt::AlignRight);
    potentialOffset1->setFixedWidth(40);
    potentialOffset1->setToolTip(tip1);
    auto* potentialOffset1Label = named(new QLabel(QStringLiteral("Offset")), "potentialOffset1Label");
    potentialOffset1Label->setBuddy(potentialOffset1);
    potentialOffset1Label->setToolTip(tip1);
    auto* potentialOffset1Units = named(new QLabel(QStringLiteral("eV")), "potentialOffset1Units");
    potentialOffset1Units->setBuddy(potentialOffset1);

    potentialOffset2 = named(new QLineEdit(QStringLiteral("0")), "potentialOffset2");
    potentialOffset2->setAlignment(Qt::AlignRight);
    potentialOffset2->setFixedWidth(40);
    potentialOffset2->setToolTip(QStringLiteral(
        "Increase the low energy cutoff of the energy integration relative to the spacecraft potential"));
    auto* potentialOffset2Label = named(new QLabel(QStringLiteral("Low energy cutoff offset")), "potentialOffset2Label");
    potentialOffset2Label->setBuddy(potentialOffset2);
    potentialOffset2Label->setToolTip(QStringLiteral(
        "Increases the low energy cutoff of the energy integration relative to the spacecraft potential"));
    // Item order is meaningful: applySettings selects by index, and generateMomentsDo maps the
    // text bins to 0 and anything else to 1.
    potentialOffset2Units = named(new QComboBox, "potentialOffset2Units");
    potentialOffset2Units->addItems({QStringLiteral("bins"), QStringLiteral("eV")});
    potentialOffset2Units->setFixedWidth(60);
    potentialOffset2Units->setToolTip(QStringLiteral("Select units for the low energy cutoff offset"));

    auto* layout = new QHBoxLayout;
    layout->addWidget(potentialOffset1Label);
    layout->addWidget(potentialOffset1);
    layout->addWidget(potentialOffset1Units);
    layout->addSpacing(7);
    layout->addWidget(potentialOffset2Label);
    layout->addWidget(potentialOffset2);
    layout->addWidget(potentialOffset2Units);
    potentialGroup->setLayout(layout);
    return potentialGroup;
}

QGroupBox* Window::buildCommandButtons() {
    auto* fileGroup = named(new QGroupBox, "fileGroup");
    generateMomentsAction =
        commandButton("generateMomentsAction", QStringLiteral("&Calculate"), 100, QStringLiteral("Calculate moments"));
    generateMomentsAction->setAutoDefault(true);
    connect(generateMomentsAction, &QPushButton::clicked, this, &Window::generateMoments);
    integrationAction =
        commandButton("integrationAction", QStringLiteral("&Integration"), 100, QStringLiteral("Integration settings"));
    connect(integrationAction, &QPushButton::clicked, this, &Window::displayIntegration);
    outputAction = commandButton("outputAction", QStringLiteral("&Output"), 100, QStringLiteral("Output settings"));
    connect(outputAction, &QPushButton::clicked, this, &Window::displayOutput);
    spectroViewerAction =
        commandButton("spectroViewerAction", QStringLiteral("&Plots"), 100, QStringLiteral("Plot settings"));
    connect(spectroViewerAction, &QPushButton::clicked, this, &Window::displayPlot);
    loadCPMAction =
        commandButton("loadCPMAction", QStringLiteral("&Load"), 80, QStringLiteral("Load settings from a file"));
    connect(loadCPMAction, &QPushButton::clicked, this, &Window::loadCPM);
    saveCPMAction = commandButton("saveCPMAction", QStringLiteral("&Save"), 80, QStringLiteral("Save settings to a file"));
    connect(saveCPMAction, &QPushButton::clicked, this, &Window::saveCPM);
    quitAction = commandButton("quitAction", QStringLiteral("&Quit"), 80, QStringLiteral("Quit"));
    // Through close(), so that a running job is waited for before the event loop ends.
    connect(quitAction, &QPushButton::clicked, this, &Window::close);

    auto* layout = new QHBoxLayout;
    // The array order is the left-to-right order; a stretch goes before every button but the
    // first, so Calculate sits at the left edge and the gaps share the spare width evenly.
    const QPushButton* buttons[] = {generateMomentsAction, integrationAction, outputAction, spectroViewerAction,
                                    loadCPMAction,         saveCPMAction,     quitAction};
    for (const QPushButton* b : buttons) {
        if (b != generateMomentsAction) layout->addStretch(1);
        // The array holds const pointers, but addWidget takes a non-const one.
        layout->addWidget(const_cast<QPushButton*>(b));
    }
    fileGroup->setLayout(layout);
    return fileGroup;
}

QGroupBox* Window::buildSetupGroup() {
    auto* setupGroup = named(new QGroupBox(QStringLiteral("Sensor setup / coordinate system")), "setupGroup");
    sensorCombiSelect = named(new QComboBox, "sensorCombiSelect");
    // These texts, and those of coordSelect, are passed to getSensorCombination and
    // getCoordinateSystem, and a settings file selects them by exact, case-sensitive match, so
    // renaming an item changes both.
    sensorCombiSelect->addItems({"TIRU", "KOVA", "TH1H2B", "TL1L2B", "L1L2B", "H1H2B", "TL1L2", "TH1H2", "H1H2", "L1L2",
                                 "Overlap 2-sec"});
    coordSelect = named(new QComboBox, "coordSelect");
    coordSelect->addItems({"GSE", "Spacecraft", "Sensor", "SR2", "ISR2", "B-field aligned"});
    for (QComboBox* c : {sensorCombiSelect, coordSelect}) {
        c->setFixedWidth(120);
        // Capping the count at the items just added keeps any further item from being inserted;
        // both lists start at their first item.
        c->setMaxCount(c->count());
        c->setCurrentIndex(0);
    }
    sensorCombiSelect->setToolTip(QStringLiteral("Select the required sensor combination"));
    coordSelect->setToolTip(QStringLiteral("Select the required coordinate system"));
    auto* layout = new QHBoxLayout;
    layout->addWidget(sensorCombiSelect);
    layout->addStretch(1);
    layout->addWidget(coordSelect);
    setupGroup->setLayout(layout);
    return setupGroup;
}

void Window::buildStatusBar() {
    statusBar()->showMessage(QString());
    progressBar = named(new QProgressBar, "progressBar");
    progressBar->setFixedWidth(250);
    // Half the status bar's height as it is at build time, fixed from then on.
    progressBar->setFixedHeight(statusBar()->height() / 2);
    statusBar()->addPermanentWidget(progressBar, 0);
    progressBar->reset();
}

// finishJobs runs before any delete, so no worker is still reading the records or strings freed
// below.
Window::~Window() {
    finishJobs();
    // What the window made without a parent goes with it, workers first (their records and
    // strings stay valid until they have ended).
    delete calculationThread;
    delete spectrogramThread;
    delete integrationWindow;
    delete outputWindow;
    delete plotWindow;
    delete momentsWindow;
    delete spectrogramWindow;
    delete myWML;
    delete myPML;
    delete myParams;
    // The seven path strings are deleted here; the moments worker holds their addresses, which is
    // why they go after the workers.
    for (QString* s : {userFileOrlix1, userFileOrlix2, userFilePotential, userFileAuxGSE, userFileMagField,
                       userFileOut, userDirOut})
        delete s;
}

void Window::finishJobs() {
    // The null checks let this run even if the workers were never made; nothing waits when neither
    // job is running.
    const bool running = (calculationThread && calculationThread->isRunning()) ||
                         (spectrogramThread && spectrogramThread->isRunning());
    if (!running) return;
    // Neither worker can be interrupted part-way: the moments file appears only once complete,
    // and an image is saved in one piece, so waiting leaves no partial file.
    statusBar()->showMessage(QStringLiteral("Waiting for the running job to end..."));
    // wait() has no time limit and blocks the GUI thread until the job returns.
    if (calculationThread) calculationThread->wait();
    if (spectrogramThread) spectrogramThread->wait();
}

void Window::closeEvent(QCloseEvent* event) {
    // Set first, so that a report arriving while finishJobs waits is not shown.
    closing_ = true;
    // The settings and image windows are deleted in the destructor, not here, so they are hidden
    // along with the main window before the wait.
    for (QWidget* w : std::initializer_list<QWidget*>{integrationWindow, outputWindow, plotWindow, momentsWindow,
                                                      spectrogramWindow})
        if (w) w->hide();
    hide();
    finishJobs();
    event->accept();
    // Ends the event loop even though the window itself is only hidden, not yet destroyed.
    QCoreApplication::quit();
}
