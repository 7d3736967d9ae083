// Jobs started from the window on the bundled example data: a calculation with its phases and
// image, the checks that refuse a run, spectrograms, the two "Save as..." buttons with the
// question before they replace a file, and quitting while a job runs.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>

#include "filestab.h"
#include "misc.h"
#include "plotmoments.h"
#include "plotspectrogram.h"
#include "plotwindow.h"
#include "window_test_support.h"

using namespace windowtest;

namespace {

void setFiles(const QString& o1, const QString& o2, const QString& pot, const QString& aux, const QString& fgm) {
    need<QLineEdit>("editFileOrlix1")->setText(o1);
    need<QLineEdit>("editFileOrlix2")->setText(o2);
    need<QLineEdit>("editFilePotential")->setText(pot);
    need<QLineEdit>("editFileAuxGSE")->setText(aux);
    need<QLineEdit>("editFileMagField")->setText(fgm);
}

void setExamples(const QString& outDir) {
    const Examples e = examples();
    setFiles(e.orlix1, e.orlix2, e.potential, e.aux, e.fgm);
    need<QComboBox>("sensorCombiSelect")->setCurrentText(QStringLiteral("TL1L2B"));
    need<QComboBox>("coordSelect")->setCurrentText(QStringLiteral("GSE"));
    need<QLineEdit>("outputDirectoryEdit")->setText(outDir);
}

bool isPng(const QString& path) {
    QImageReader r(path);
    return r.format() == "png" && !r.read().isNull();
}

}  // namespace

// One calculation: the button is off while it runs, the status bar and the progress bar follow
// the phases, the moments file and the image arrive, and the button comes back. A double click
// starts one run.
TEST_F(WindowTest, CalculateRoundTrip) {
    Window w(nullptr);
    w.show();
    setExamples(work());
    QStringList texts;
    QObject::connect(w.statusBar(), &QStatusBar::messageChanged, [&texts](const QString& t) {
        if (!t.isEmpty() && (texts.isEmpty() || texts.last() != t)) texts << t;
    });
    QList<int> progress;
    QObject::connect(need<QProgressBar>("progressBar"), &QProgressBar::valueChanged,
                     [&progress](int v) { progress << v; });
    calculateMomentsThread* calc = WindowTestAccess::calc(w);
    QSignalSpy started(calc, &QThread::started);
    QSignalSpy reported(calc, &calculateMomentsThread::returnedMessage);
    auto* button = need<QPushButton>("generateMomentsAction");

    // Two quick clicks: the second meets a disabled button, a direct request a running worker.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isEnabled());
    w.generateMoments();
    ASSERT_TRUE(waitFor([&] { return !reported.isEmpty() && !calc->isRunning(); }));
    waitFor([] { return false; }, 100);  // let the last queued signals arrive

    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_TRUE(rec_.boxes.isEmpty()) << rec_.boxes.value(0).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(reported[0][0].toInt(), 100);
    const int records = reported[0][2].toInt();
    EXPECT_GT(records, 0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(QFile::exists(work(QStringLiteral("moments.cef"))));
    EXPECT_TRUE(texts.contains(QStringLiteral("Generating moments plot...")));
    EXPECT_EQ(texts.last(), QStringLiteral("Done, written %1 records to the output file").arg(records));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(need<QProgressBar>("progressBar")->value(), -1);  // reset after success
    auto* moments = need<PlotMoments>("momentsWindow");
    EXPECT_TRUE(moments->isVisible());
    EXPECT_FALSE(moments->plot.isNull());
    EXPECT_EQ(moments->size(), QSize(680, 700));
}

// The checks before a run, as a table of inputs and the box each gives. A refused run starts
// nothing; a run the engine refuses shows the engine's text.
TEST_F(WindowTest, ChecksBeforeARun) {
    const Examples e = examples();
    const QString full = work(QStringLiteral("C1_CP_ORX_PITCH_FULL__20040101_V00.cef"));
    const QString missing = work(QStringLiteral("C1_CP_ORX_CP3DRL_PSD__missing.cef"));
    QFile::copy(e.orlix1, full);
    struct Case {
        const char* what;
        QString orlix1, orlix2, pot, aux, fgm;
        const char* sensor;
        const char* coord;
        std::function<void()> tweak;
        QStringList box;  // empty: the run succeeds
        bool started;     // the worker started (the engine then decides)
    };
    const auto pf = [](const char* info) { return QStringList{QStringLiteral("PITCH_FULL has been specified"),
                                                              QLatin1String(info)}; };
    const auto noop = [] {};
    const QList<Case> cases = {
        {"both files, TL1L2B, GSE", e.orlix1, e.orlix2, e.potential, e.aux, e.fgm, "TL1L2B", "GSE", noop, {}, true},
        {"PITCH_FULL with a second file", full, e.orlix2, e.potential, e.aux, e.fgm, "Overlap 2-sec",
         "B-field aligned", noop, pf("Cannot use data from two files"), false},
        {"PITCH_FULL, wrong combination", full, "", e.potential, e.aux, e.fgm, "TIRU", "B-field aligned", noop,
         pf("Invalid sensor combination"), false},
        {"PITCH_FULL, wrong frame", full, "", e.potential, e.aux, e.fgm, "Overlap 2-sec", "GSE", noop,
         pf("Invalid coordinate system"), false},
        {"PITCH_FULL second", e.orlix1, full, e.potential, e.aux, e.fgm, "TL1L2B", "GSE", noop,
         pf("Cannot use data from two files"), false},
        {"offset with a comma", e.orlix1, e.orlix2, e.potential, e.aux, e.fgm, "TL1L2B", "GSE",
         [] { need<QLineEdit>("potentialOffset1")->setText(QStringLiteral("1,5")); },
         {QStringLiteral("Offset is not a number")}, false},
        {"offset of letters, correction off", e.orlix1, e.orlix2, e.potential, e.aux, e.fgm, "TL1L2B", "GSE",
         [] {
             need<QLineEdit>("potentialOffset2")->setText(QStringLiteral("abc"));
             need<QGroupBox>("potentialGroup")->setChecked(false);
         },
         {}, true},
        {"energy limit of letters, restriction on", e.orlix1, e.orlix2, e.potential, e.aux, e.fgm, "TL1L2B", "GSE",
         [] {
             need<QGroupBox>("energyIntGroup")->setChecked(true);
             need<QLineEdit>("energyLowEdit")->setText(QStringLiteral("10"));
             need<QLineEdit>("energyHighEdit")->setText(QStringLiteral("abc"));
         },
         {QStringLiteral("Restricted energy integration: upper limit is not a number")}, false},
        {"empty polar limits, restriction off", e.orlix1, e.orlix2, e.potential, e.aux, e.fgm, "TL1L2B", "GSE",
         [] { need<QLineEdit>("polarLowEdit")->clear(); }, {}, true},
        {"missing instrument file", missing, e.orlix2, e.potential, e.aux, e.fgm, "TL1L2B", "GSE", noop,
         {statusText(-18)}, true},
        {"no instrument file", "", "", e.potential, e.aux, e.fgm, "TL1L2B", "GSE", noop, {statusText(-27)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window w(nullptr);
        rec_.boxes.clear();
        setFiles(c.orlix1, c.orlix2, c.pot, c.aux, c.fgm);
        need<QComboBox>("sensorCombiSelect")->setCurrentText(QLatin1String(c.sensor));
        need<QComboBox>("coordSelect")->setCurrentText(QLatin1String(c.coord));
        need<QLineEdit>("outputDirectoryEdit")->setText(work());
        c.tweak();
        calculateMomentsThread* calc = WindowTestAccess::calc(w);
        QSignalSpy reported(calc, &calculateMomentsThread::returnedMessage);
        QTest::mouseClick(need<QPushButton>("generateMomentsAction"), Qt::LeftButton);
        if (c.started) {
            ASSERT_TRUE(waitFor([&] { return !reported.isEmpty() && !calc->isRunning(); }));
            waitFor([] { return false; }, 50);
        } else {
            EXPECT_FALSE(calc->isRunning());
            EXPECT_TRUE(reported.isEmpty());
        }
        if (c.box.isEmpty()) {
            EXPECT_TRUE(rec_.boxes.isEmpty()) << rec_.boxes.value(0).join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_EQ(rec_.boxes.size(), 1);
            EXPECT_EQ(rec_.boxes[0].value(0), c.box.value(0));
            if (c.box.size() > 1) {
                EXPECT_EQ(rec_.boxes[0].value(1), c.box.value(1));
            }
        }
        EXPECT_TRUE(need<QPushButton>("generateMomentsAction")->isEnabled());
    }
}

// A spectrogram from the plot settings window, the spectrogram and moments "Save as..." paths
// saving real PNG files, and a redraw of a missing moments file reported as a failure.
TEST_F(WindowTest, SpectrogramAndSavedImages) {
    Window w(nullptr);
    w.show();
    setExamples(work());
    auto* plot = need<PlotWindow>("plotWindow");
    generateSpectrogramThread* spectro = WindowTestAccess::spectro(w);
    QSignalSpy done(spectro, &generateSpectrogramThread::returnedStatus);

    QTest::mouseClick(need<QPushButton>("replotSpectro"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return done.size() == 1 && !spectro->isRunning(); }));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(done[0][0].toInt(), 100);
    EXPECT_TRUE(rec_.boxes.isEmpty());
    auto* image = need<PlotSpectrogram>("spectrogramWindow");
    EXPECT_TRUE(image->isVisible());
    EXPECT_FALSE(image->plot.isNull());
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Done"));
    EXPECT_TRUE(need<QPushButton>("replotSpectro")->isEnabled());

    const QString spectroPng = work(QStringLiteral("spectro.png"));
    emit plot->makeSpectrogramPlot(spectroPng);
    ASSERT_TRUE(waitFor([&] { return done.size() == 2 && !spectro->isRunning(); }));
    EXPECT_TRUE(isPng(spectroPng));

    // A redraw before any calculation: the moments file is not there.
    calculateMomentsThread* calc = WindowTestAccess::calc(w);
    QSignalSpy reported(calc, &calculateMomentsThread::returnedMessage);
    QTest::mouseClick(need<QPushButton>("replotMoments"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return reported.size() == 1 && !calc->isRunning(); }));
    waitFor([] { return false; }, 50);
    EXPECT_NE(reported[0][0].toInt(), 100);
    EXPECT_EQ(rec_.boxes.size(), 1);
    rec_.boxes.clear();

    QTest::mouseClick(need<QPushButton>("generateMomentsAction"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return reported.size() == 2 && !calc->isRunning(); }));
    const QString momentsPng = work(QStringLiteral("moments-saved.png"));
    emit plot->remakeMomentsPlot(momentsPng);
    ASSERT_TRUE(waitFor([&] { return reported.size() == 3 && !calc->isRunning(); }));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(reported[2][0].toInt(), 100);
    EXPECT_EQ(reported[2][2].toInt(), -1);
    EXPECT_TRUE(isPng(momentsPng));
    EXPECT_TRUE(WindowTestAccess::pml(w).saveToFile);
    EXPECT_EQ(WindowTestAccess::pml(w).plotFileName, momentsPng);
    EXPECT_TRUE(rec_.boxes.isEmpty());
}

// The one box a refused number shows: the field as the box names it, then the text given.
static void expectNotANumberBox(const QList<QStringList>& boxes, const char* field, const char* text) {
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].value(0), QStringLiteral("%1 is not a number").arg(QLatin1String(field)));
    EXPECT_TRUE(boxes[0].value(1).startsWith(QStringLiteral("\"%1\"").arg(QLatin1String(text))))
        << boxes[0].value(1).toStdString();
}

// One click of `button` that starts `job` unless a number is refused: with `refusedField`, the
// box naming it and the text, and nothing started; otherwise no box, one start and the job run
// to its end. True when the job ran, so that the caller can check where the numbers went.
static bool clickAndSettle(QPushButton* button, QThread* job, QSignalSpy& started, QSignalSpy& done,
                           QList<QStringList>& boxes, const char* refusedField, const char* text) {
    boxes.clear();
    started.clear();
    done.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    if (refusedField) {
        EXPECT_FALSE(job->isRunning());
        expectNotANumberBox(boxes, refusedField, text);
        EXPECT_EQ(started.size(), 0);
        return false;
    }
    // A refusal shows its box at once; the job's own outcome arrives later.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.value(0).join(QLatin1Char('|')).toStdString();
    if (!boxes.isEmpty()) return false;
    const bool ended = waitFor([&] { return done.size() == 1 && !job->isRunning(); });
    EXPECT_TRUE(ended);
    if (!ended) return false;
    waitFor([] { return false; }, 20);
    EXPECT_EQ(started.size(), 1);
    return true;
}

// The calculation's number checks: each edit alone holding no number gives the box naming it
// and starts nothing while the calculation uses it (its group checked); with its group unchecked,
// and for a redraw of the moments plot, the edit is not looked at. Without input files a run
// that starts ends at once with the engine's own error.
TEST_F(WindowTest, CalculateNumberChecks) {
    Window w(nullptr);
    need<QLineEdit>("outputDirectoryEdit")->setText(work());  // no moments file to redraw
    calculateMomentsThread* calc = WindowTestAccess::calc(w);
    QSignalSpy started(calc, &QThread::started);
    QSignalSpy done(calc, &calculateMomentsThread::returnedMessage);
    struct Edit {
        const char* name;
        const char* field;  // as the box names it
        const char* good;   // a value of its own, so that crossed edits show
        const char* group;  // the switch under which the calculation uses it
        double momCalcParams::*param;
    };
    const Edit edits[] = {
        {"potentialOffset1", "Offset", "1.5", "potentialGroup", &momCalcParams::potentialOffset1},
        {"potentialOffset2", "Low energy cutoff offset", " 3 ", "potentialGroup", &momCalcParams::potentialOffset2},
        {"energyLowEdit", "Restricted energy integration: lower limit", "10", "energyIntGroup",
         &momCalcParams::energyRestrictLow},
        {"energyHighEdit", "Restricted energy integration: upper limit", "2e3", "energyIntGroup",
         &momCalcParams::energyRestrictHigh},
        {"polarLowEdit", "Restricted polar integration: lower limit", "2", "polarIntGroup",
         &momCalcParams::polarRestrictLow},
        {"polarHighEdit", "Restricted polar integration: upper limit", "11", "polarIntGroup",
         &momCalcParams::polarRestrictHigh},
    };
    struct Case {
        const Edit* bad;  // null: every edit good
        const char* text;
        bool used;       // its group checked (every other group is)
        int whatToDo;    // 1 calculate, 0 redraw the moments plot
    };
    QList<Case> cases = {{nullptr, "", true, 1}, {nullptr, "", true, 0}};
    for (const Edit& e : edits) {
        for (const char* text : {"1,5", "abc", "", "inf"})
            for (const bool used : {true, false}) cases << Case{&e, text, used, 1};
        cases << Case{&e, "abc", true, 0};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bad ? c.bad->name : "all good") << " '" << c.text << "' used "
                                        << c.used << " whatToDo " << c.whatToDo);
        for (const Edit& e : edits) {
            need<QLineEdit>(e.name)->setText(QLatin1String(e.good));
            need<QGroupBox>(e.group)->setChecked(true);
        }
        if (c.bad) {
            need<QLineEdit>(c.bad->name)->setText(QLatin1String(c.text));
            need<QGroupBox>(c.bad->group)->setChecked(c.used);
        }
        const bool refused = c.bad && c.used && c.whatToDo == 1;
        auto* button = need<QPushButton>(c.whatToDo == 1 ? "generateMomentsAction" : "replotMoments");
        if (clickAndSettle(button, calc, started, done, rec_.boxes, refused ? c.bad->field : nullptr, c.text)) {
            // Each edit's number reached its own field; one that is not used and holds no number, 0.
            for (const Edit& e : edits)
                EXPECT_EQ(WindowTestAccess::params(w).*e.param,
                          editNumber(need<QLineEdit>(e.name)->text()).value_or(0.0)) << e.name;
        }
        EXPECT_TRUE(need<QPushButton>("generateMomentsAction")->isEnabled());
    }
}

// The spectrogram's number checks: each edit alone holding no number gives the box naming it
// and starts nothing; the offsets count only when the energy mode uses the potential. Without
// input files a spectrogram that starts ends at once with the builder's own error.
TEST_F(WindowTest, SpectrogramNumberChecks) {
    Window w(nullptr);
    generateSpectrogramThread* spectro = WindowTestAccess::spectro(w);
    QSignalSpy started(spectro, &QThread::started);
    QSignalSpy done(spectro, &generateSpectrogramThread::returnedStatus);
    struct Edit {
        const char* name;
        const char* field;  // as the box names it
        const char* good;   // a value of its own, so that crossed edits show
        bool offset;        // used only when the energy mode uses the potential
        double generateSpectrogramThread::*value;
    };
    const Edit edits[] = {
        {"spectroYmin", "Y-axis limits: lower", "1", false, &generateSpectrogramThread::yMin},
        {"spectroYmax", "Y-axis limits: upper", "26000", false, &generateSpectrogramThread::yMax},
        {"spectroCmin", "Colour scale: lower", "1e-06", false, &generateSpectrogramThread::cMin},
        {"spectroCmax", "Colour scale: upper", " 1e-03 ", false, &generateSpectrogramThread::cMax},
        {"potentialOffset1", "Offset", "1.5", true, &generateSpectrogramThread::scpOff1},
        {"potentialOffset2", "Low energy cutoff offset", "3", true, &generateSpectrogramThread::scpOff2},
    };
    struct Case {
        const Edit* bad;  // null: every edit good
        const char* text;
        int energyMode;  // 0 all bins, 1 above the potential, 2 potential corrected
    };
    QList<Case> cases = {{nullptr, "", 0}, {nullptr, "", 2}};
    for (const Edit& e : edits)
        for (const char* text : {"1,5", "abc", "", "inf"})
            for (const int mode : {0, 1, 2})
                if (e.offset || mode == 0) cases << Case{&e, text, mode};
    auto* plotButton = need<QPushButton>("replotSpectro");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.bad ? c.bad->name : "all good") << " '" << c.text << "' mode "
                                        << c.energyMode);
        for (const Edit& e : edits) need<QLineEdit>(e.name)->setText(QLatin1String(e.good));
        if (c.bad) need<QLineEdit>(c.bad->name)->setText(QLatin1String(c.text));
        need<QComboBox>("spectroEnergyCombo")->setCurrentIndex(c.energyMode);
        const bool refused = c.bad && (!c.bad->offset || c.energyMode != 0);
        if (clickAndSettle(plotButton, spectro, started, done, rec_.boxes, refused ? c.bad->field : nullptr, c.text)) {
            // Each edit's number reached its own field (the offsets at single precision); an
            // offset that is not used and holds no number, 0.
            for (const Edit& e : edits) {
                double expected = editNumber(need<QLineEdit>(e.name)->text()).value_or(0.0);
                if (e.offset) expected = static_cast<double>(static_cast<float>(expected));
                EXPECT_EQ(spectro->*e.value, expected) << e.name;
            }
        }
        EXPECT_TRUE(plotButton->isEnabled());
    }
}

// The two "Save as..." buttons with a name typed without ".png": an existing file of the added
// name is replaced only after the window asked and the user agreed; "No" leaves it as it was.
// A name the dialog saw itself, and a new name, are not asked about.
TEST_F(WindowTest, SaveAsAsksBeforeReplacingAnAddedPng) {
    Window w(nullptr);
    setExamples(work());
    auto* plot = need<PlotWindow>("plotWindow");
    QString typed;
    plot->chooseSaveFile = [&typed](QWidget*, const QString&) { return typed; };
    generateSpectrogramThread* spectro = WindowTestAccess::spectro(w);
    QSignalSpy spectroDone(spectro, &generateSpectrogramThread::returnedStatus);
    calculateMomentsThread* calc = WindowTestAccess::calc(w);
    QSignalSpy momentsDone(calc, &calculateMomentsThread::returnedMessage);
    QTest::mouseClick(need<QPushButton>("generateMomentsAction"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return momentsDone.size() == 1 && !calc->isRunning(); }));

    struct Button {
        const char* name;
        QSignalSpy* done;
        std::function<bool()> running;
    };
    const Button buttons[] = {
        {"saveSpectroToFile", &spectroDone, [spectro] { return spectro->isRunning(); }},
        {"saveMomentsToFile", &momentsDone, [calc] { return calc->isRunning(); }},
    };
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.name);
        const QString png = work(QLatin1String(b.name) + QStringLiteral(".png"));
        QFile::remove(png);
        {
            QFile f(png);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        const auto click = [&](const QString& name, bool replace) {
            typed = name;
            rec_.replace = replace;
            rec_.replaceAsked.clear();
            const qsizetype before = b.done->size();
            QTest::mouseClick(need<QPushButton>(b.name), Qt::LeftButton);
            EXPECT_TRUE(waitFor([&] { return b.done->size() == before + 1 && !b.running(); }));
            waitFor([] { return false; }, 50);
        };
        const auto bytes = [&png] {
            QFile f(png);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        click(work(QLatin1String(b.name)), false);
        EXPECT_EQ(rec_.replaceAsked, QStringList{png});
        EXPECT_EQ(bytes(), QByteArray("keep"));

        click(work(QLatin1String(b.name)), true);
        EXPECT_EQ(rec_.replaceAsked, QStringList{png});
        EXPECT_TRUE(isPng(png));

        // Named with ".png": the dialog asked itself.
        {
            QFile f(png);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        click(png, false);
        EXPECT_TRUE(rec_.replaceAsked.isEmpty());
        EXPECT_TRUE(isPng(png));

        // No file of the added name: nothing to ask.
        QFile::remove(png);
        click(work(QLatin1String(b.name)), false);
        EXPECT_TRUE(rec_.replaceAsked.isEmpty());
        EXPECT_TRUE(isPng(png));
    }
    EXPECT_TRUE(rec_.boxes.isEmpty()) << rec_.boxes.value(0).join(QLatin1Char('|')).toStdString();
}

// While the moments worker runs, the plot window's redraw and save buttons are off; a request
// that still arrives is dropped.
TEST_F(WindowTest, PlotButtonsOffWhileTheWorkerRuns) {
    Window w(nullptr);
    setExamples(work());
    calculateMomentsThread* calc = WindowTestAccess::calc(w);
    QSignalSpy reported(calc, &calculateMomentsThread::returnedMessage);
    QSignalSpy started(calc, &QThread::started);
    QTest::mouseClick(need<QPushButton>("generateMomentsAction"), Qt::LeftButton);
    EXPECT_FALSE(need<QPushButton>("replotMoments")->isEnabled());
    EXPECT_FALSE(need<QPushButton>("saveMomentsToFile")->isEnabled());
    w.generateMomentsDo(0, QString());  // dropped while running
    ASSERT_TRUE(waitFor([&] { return reported.size() == 1 && !calc->isRunning(); }));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(need<QPushButton>("replotMoments")->isEnabled());
    EXPECT_TRUE(need<QPushButton>("saveMomentsToFile")->isEnabled());
}

// "&Quit" during a calculation waits for it: the moments file is complete, no temporary file is
// left, and the late report shows no box.
TEST_F(WindowTest, QuitDuringACalculationLeavesACompleteFile) {
    Window w(nullptr);
    w.show();
    setExamples(work());
    calculateMomentsThread* calc = WindowTestAccess::calc(w);
    QTest::mouseClick(need<QPushButton>("generateMomentsAction"), Qt::LeftButton);
    QTest::mouseClick(need<QPushButton>("quitAction"), Qt::LeftButton);
    EXPECT_FALSE(calc->isRunning());
    EXPECT_FALSE(w.isVisible());
    QFile f(work(QStringLiteral("moments.cef")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().trimmed().endsWith("End_of_Data"));
    EXPECT_EQ(QDir(work()).entryList(QDir::Files), QStringList{QStringLiteral("moments.cef")});
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(rec_.boxes.isEmpty());
}
