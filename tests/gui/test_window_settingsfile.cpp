// Settings files from the window: written, loaded back into a fresh window, run by the batch;
// each attribute written and read on its own; files with elements missing or values out of
// range; where and how the writer puts the file.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QXmlStreamReader>

#include <tuple>

#include "datatab.h"
#include "window_test_support.h"

using namespace windowtest;

namespace {

// Drives a Window through its widgets, found by object name with need and find, and reads its
// state through WindowTestAccess. The fixture's rec_ supplies the names the save and open dialogs
// return and the answer to a replace question, and it collects the message boxes shown. The
// helpers read and write files in the work folder, split a settings text into element/attribute
// pairs, diff two such maps, and set one attribute in a text by a line-bound pattern.
// setEverything moves every row off its built value, and runToEnd starts a moments run and waits
// for its report.
QByteArray readAll(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives an empty array, so it compares unequal to any written
    // text instead of failing here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    // A fatal assertion here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A moments file without the line that records when it was made.
QByteArray withoutGenerationDate(QByteArray text) {
    // The ENTRY line carries the generation time, which differs between two runs. Dropping it lets
    // the window's and the batch's moments files be compared byte for byte. The pattern is static,
    // so it is built once.
    static const QRegularExpression date(QStringLiteral("ENTRY = \\d{4}-\\d\\d-\\d\\dT[0-9:.]+Z\\n"));
    return QString::fromUtf8(text).remove(date).toUtf8();
}

void expectSame(const SettingsValues& a, const SettingsValues& b) {
    // Compares the full written texts, so every written field counts and a mismatch shows as a
    // text difference.
    EXPECT_EQ(settingsFileText(a), settingsFileText(b));
}

// Every row of a settings file set away from its built value, on the example data.
void setEverything(const QString& outDir) {
    const Examples e = examples();
    need<QLineEdit>("editFileOrlix1")->setText(e.orlix1);
    need<QLineEdit>("editFileOrlix2")->setText(e.orlix2);
    need<QLineEdit>("editFilePotential")->setText(e.potential);
    need<QLineEdit>("editFileAuxGSE")->setText(e.aux);
    need<QLineEdit>("editFileMagField")->setText(e.fgm);
    need<QComboBox>("sensorCombiSelect")->setCurrentText(QStringLiteral("TL1L2B"));
    need<QComboBox>("coordSelect")->setCurrentText(QStringLiteral("SR2"));
    need<QLineEdit>("potentialOffset1")->setText(QStringLiteral("2"));
    need<QLineEdit>("potentialOffset2")->setText(QStringLiteral("1"));
    need<QComboBox>("potentialOffset2Units")->setCurrentIndex(1);
    need<QLineEdit>("outputDirectoryEdit")->setText(outDir);
    need<QLineEdit>("outputFileEdit")->setText(QStringLiteral("moments.cef"));
    // Six include switches are turned on, and T, which is on in the built values, is turned off.
    for (const char* name : {"inclOutQ", "inclOutP", "inclOutVpara", "inclOutB", "inclOutScP", "inclOutJ"})
        need<QCheckBox>(name)->setChecked(true);
    need<QCheckBox>("inclOutT")->setChecked(false);
    need<QCheckBox>("filterDataStream")->setChecked(true);
    need<QGroupBox>("energyIntGroup")->setChecked(true);
    need<QCheckBox>("energyIntType")->setChecked(true);
    need<QLineEdit>("energyLowEdit")->setText(QStringLiteral("10"));
    need<QLineEdit>("energyHighEdit")->setText(QStringLiteral("20000"));
    need<QGroupBox>("polarIntGroup")->setChecked(false);
    need<QLineEdit>("polarLowEdit")->setText(QStringLiteral("2"));
    need<QLineEdit>("polarHighEdit")->setText(QStringLiteral("10"));
    need<QDateTimeEdit>("stDateEdit")->setDate(QDate(2016, 2, 29));  // a later year than the archive's first
    need<QDateTimeEdit>("stTimeEdit")->setTime(QTime(12, 30, 5));
    need<QDateTimeEdit>("spDateEdit")->setDate(QDate(2016, 3, 1));
    need<QDateTimeEdit>("spTimeEdit")->setTime(QTime(23, 59, 59));
    need<QComboBox>("dataScn")->setCurrentIndex(2);
    need<QComboBox>("dataOrlix1")->setCurrentIndex(1);
    need<QComboBox>("dataOrlix2")->setCurrentIndex(6);
    need<QComboBox>("dataPotential")->setCurrentIndex(1);
    need<QComboBox>("dataAuxGSE")->setCurrentIndex(1);
    need<QComboBox>("dataMagField")->setCurrentIndex(1);
}

// Every attribute of a settings text, keyed "element/attribute".
QMap<QString, QString> attributesOf(const QByteArray& text) {
    // A later attribute with the same key would replace an earlier one; each element appears once
    // in a settings file.
    QMap<QString, QString> all;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        // Only start elements carry attributes; every other token is skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        for (const QXmlStreamAttribute& a : xml.attributes())
            all.insert(xml.name().toString() + QLatin1Char('/') + a.name().toString(), a.value().toString());
    }
    // Checked after the loop: a text that stops parsing still yields the attributes read up to
    // that point.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return all;
}

// The attributes of `after` that differ from `before` (present in only one of them included).
QMap<QString, QString> changed(const QMap<QString, QString>& before, const QMap<QString, QString>& after) {
    // A key missing from before compares as (absent). For example, before {a=1} and after {a=1,
    // b=2} give {b=2}, and the reverse gives {b=(absent)}.
    QMap<QString, QString> diff;
    for (auto it = after.begin(); it != after.end(); ++it)
        if (before.value(it.key(), QStringLiteral("(absent)")) != it.value()) diff.insert(it.key(), it.value());
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key())) diff.insert(it.key(), QStringLiteral("(absent)"));
    return diff;
}

// `text` with one attribute of one element set to `value`.
QByteArray withAttribute(const QByteArray& text, const QString& element, const QString& attr, const QString& value) {
    // Group 1 is the tag, the rest of its line and the attribute name with its opening quote;
    // group 2 is the closing quote. The space in front of the name keeps type from matching inside
    // scp_type, and \b keeps the element name from matching a longer one. The pattern never
    // crosses a line feed, so it relies on one element a line.
    const QRegularExpression re(QStringLiteral("(<%1\\b[^\\n]*? %2=\")[^\"]*(\")").arg(element, attr));
    QString s = QString::fromUtf8(text);
    // A misspelt element or attribute fails here instead of silently returning the text unchanged.
    EXPECT_TRUE(re.match(s).hasMatch()) << element.toStdString() << "/" << attr.toStdString();
    // The value goes into the replacement as it is, so a quote in it would end the attribute
    // early.
    return s.replace(re, QStringLiteral("\\1%1\\2").arg(value)).toUtf8();
}

// Formats a map as key=value pairs for failure messages.
std::string describe(const QMap<QString, QString>& m) {
    QStringList parts;
    for (auto it = m.begin(); it != m.end(); ++it) parts << it.key() + QLatin1Char('=') + it.value();
    return parts.join(QLatin1Char(' ')).toStdString();
}

bool runToEnd(Window& w) {
    calculateMomentsThread* calc = WindowTestAccess::calc(w);
    // The spy is set up before the click so the first report of the run is caught.
    QSignalSpy reported(calc, &calculateMomentsThread::returnedMessage);
    QTest::mouseClick(need<QPushButton>("generateMomentsAction"), Qt::LeftButton);
    // Waits until a report has arrived and the thread has also stopped.
    const bool ok = waitFor([&] { return !reported.isEmpty() && !calc->isRunning(); });
    // The predicate never holds, so this only lets the short wait run out before the files are
    // read.
    waitFor([] { return false; }, 50);
    // A run counts as finished only when its first report carries 100 as its first argument.
    return ok && reported[0][0].toInt() == 100;
}

}  // namespace

// Written by one window, loaded into a fresh one (every row comes back), and run by the batch
// with "-run": the batch writes the same moments file as the window.
TEST_F(WindowTest, SettingsFileRoundTripAndBatchRun) {
    const QString settings = work(QStringLiteral("run.xml"));
    SettingsValues saved;
    {
        // The first window lives only in this block, so the fresh window below gets its values
        // from the file alone.
        Window w(nullptr);
        setEverything(work());
        saved = WindowTestAccess::settings(w);
        rec_.saveName = work(QStringLiteral("run"));  // ".xml" is added
        QTest::mouseClick(need<QPushButton>("saveCPMAction"), Qt::LeftButton);
        EXPECT_TRUE(rec_.boxes.isEmpty());
    }
    ASSERT_TRUE(QFile::exists(settings));
    // The saved file is exactly the settings text of the window's values.
    EXPECT_EQ(readAll(settings), settingsFileText(saved));
    EXPECT_EQ(saved.begin.year, 2016);
    // The start date set above is the last day of February in a leap year: 31 days of January plus
    // 29 gives day 60.
    EXPECT_EQ(saved.begin.doy, 60);

    Window fresh(nullptr);
    rec_.openName = settings;
    QTest::mouseClick(need<QPushButton>("loadCPMAction"), Qt::LeftButton);
    EXPECT_TRUE(rec_.boxes.isEmpty());
    // Every row comes back: the fresh window's whole settings text equals that of the saved
    // values.
    expectSame(WindowTestAccess::settings(fresh), saved);
    // Loading also hands the output folder to the data tab.
    EXPECT_EQ(need<DataTab>("dataTabPage")->userDirOut, work());

    ASSERT_TRUE(runToEnd(fresh));
    // Renamed so the batch run, which writes moments.cef into the same folder, cannot overwrite
    // the window's result.
    ASSERT_TRUE(QFile::rename(work(QStringLiteral("moments.cef")), work(QStringLiteral("window.cef"))));

    QProcess batch;
    // The batch program path comes from the VZ_BATCH_EXE macro; it gets -run and the saved
    // settings file.
    batch.start(QStringLiteral(VZ_BATCH_EXE), {QStringLiteral("-run"), settings});
    // Allows up to 120 seconds for the batch run.
    ASSERT_TRUE(batch.waitForFinished(120000));
    EXPECT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    const QByteArray fromWindow = withoutGenerationDate(readAll(work(QStringLiteral("window.cef"))));
    // Guards against two empty files comparing equal.
    EXPECT_FALSE(fromWindow.isEmpty());
    EXPECT_EQ(withoutGenerationDate(readAll(work(QStringLiteral("moments.cef")))), fromWindow);
}

// One attribute at a time, so that two attributes that trade places or a misspelt name cannot
// hide behind equal values: changing only the widget behind attribute k changes only attribute k
// of the saved file, and a file that differs from the window's only in attribute k changes only
// that widget. The date fields move together as the download tab keeps them in step; the day
// of year decides only when the file's date is not a valid date.
TEST_F(WindowTest, SettingsFileOneAttributeAtATime) {
    Window w(nullptr);
    // The window's own starting values are the base. They are written once to base.xml so each row
    // can restore the window by loading that file.
    const QByteArray baseText = settingsFileText(WindowTestAccess::settings(w));
    const QMap<QString, QString> base = attributesOf(baseText);
    // 61 attributes: 5 each for the begin and end times, 6 data, 5 files, 2 setup, 4 pot_corr, 2
    // output, 19 includes, 5 filters, 5 energy and 3 polar restriction; version has none.
    ASSERT_EQ(base.size(), 61);
    const QString basePath = work(QStringLiteral("base.xml"));
    writeFile(basePath, baseText);

    using Changes = QList<std::pair<const char*, const char*>>;  // further "element/attribute", value
    struct Row {
        const char* element;
        const char* attr;
        const char* value;
        std::function<void()> change;  // the widget change that gives `value`
        Changes alsoChanged;           // attributes that move with it
        Changes alsoInFile;            // further attributes the file needs for the load
    };
    // Each builder returns a closure holding the widget name and value, run later for its row.
    const auto line = [](const char* name, const char* text) {
        return [name, text] { need<QLineEdit>(name)->setText(QLatin1String(text)); };
    };
    const auto index = [](const char* name, int i) { return [name, i] { need<QComboBox>(name)->setCurrentIndex(i); }; };
    const auto item = [](const char* name, const char* text) {
        return [name, text] { need<QComboBox>(name)->setCurrentText(QLatin1String(text)); };
    };
    // The potential, energy and polar switches are group boxes and the rest are check boxes, so a
    // group box of the given name is tried first.
    const auto check = [](const char* name, bool on) {
        return [name, on] {
            if (auto* g = find<QGroupBox>(QLatin1String(name)))
                g->setChecked(on);
            else
                need<QCheckBox>(name)->setChecked(on);
        };
    };
    QList<Row> rows;
    for (const auto& [element, year, doy, date, time] :
         {std::tuple{"begin_time", "stYearSpinBox", "stDoySpinBox", "stDateEdit", "stTimeEdit"},
          std::tuple{"end_time", "spYearSpinBox", "spDoySpinBox", "spDateEdit", "spTimeEdit"}}) {
        const QString e = QLatin1String(element);
        // The first of March 2000 is day 61 of that leap year, so doy moves with month, and the
        // twentieth of January is day 20. Day 45 is the fourteenth of February, so month and day
        // move with doy. The file for that row also sets month to 0, so the date is invalid and
        // doy decides.
        rows << Row{element, "year", "2003", [year] { need<QSpinBox>(year)->setValue(2003); }, {}, {}}
             << Row{element, "month", "3", [date] { need<QDateTimeEdit>(date)->setDate(QDate(2000, 3, 1)); },
                    {{"doy", "61"}}, {}}
             << Row{element, "day", "20", [date] { need<QDateTimeEdit>(date)->setDate(QDate(2000, 1, 20)); },
                    {{"doy", "20"}}, {}}
             << Row{element, "doy", "45", [doy] { need<QSpinBox>(doy)->setValue(45); }, {{"month", "2"}, {"day", "14"}},
                    {{"month", "0"}}}
             << Row{element, "time", "12:34:56", [time] { need<QDateTimeEdit>(time)->setTime(QTime(12, 34, 56)); }, {},
                    {}};
    }
    // Each data combo is set by index, and the saved attribute is that index.
    rows << Row{"data", "scn", "3", index("dataScn", 3), {}, {}}
         << Row{"data", "orlix1", "4", index("dataOrlix1", 4), {}, {}}
         << Row{"data", "orlix2", "7", index("dataOrlix2", 7), {}, {}}
         << Row{"data", "potential", "2", index("dataPotential", 2), {}, {}}
         << Row{"data", "auxGSE", "1", index("dataAuxGSE", 1), {}, {}}
         << Row{"data", "fgmB", "1", index("dataMagField", 1), {}, {}}
         << Row{"files", "orlix1", "/p/one.cef", line("editFileOrlix1", "/p/one.cef"), {}, {}}
         << Row{"files", "orlix2", "/p/two.cef", line("editFileOrlix2", "/p/two.cef"), {}, {}}
         << Row{"files", "potential", "/p/pot.cef", line("editFilePotential", "/p/pot.cef"), {}, {}}
         << Row{"files", "auxGSE", "/p/aux.cef", line("editFileAuxGSE", "/p/aux.cef"), {}, {}}
         << Row{"files", "fgmB", "/p/fgm.cef", line("editFileMagField", "/p/fgm.cef"), {}, {}}
         << Row{"setup", "sensor", "KOVA", item("sensorCombiSelect", "KOVA"), {}, {}}
         << Row{"setup", "coord", "Sensor", item("coordSelect", "Sensor"), {}, {}}
         << Row{"pot_corr", "offset1", "2.5", line("potentialOffset1", "2.5"), {}, {}}
         << Row{"pot_corr", "offset2", "4", line("potentialOffset2", "4"), {}, {}}
         << Row{"pot_corr", "units", "1", index("potentialOffset2Units", 1), {}, {}}
         << Row{"pot_corr", "onoff", "0", check("potentialGroup", false), {}, {}}
         << Row{"output", "out_dir", "/o/dir", line("outputDirectoryEdit", "/o/dir"), {}, {}}
         << Row{"output", "mom_filename", "other.cef", line("outputFileEdit", "other.cef"), {}, {}};
    // The boxes must follow kIncludeNames index by index, as both are indexed by the same i below.
    const char* const includeBoxes[19] = {"inclOutN",     "inclOutV",     "inclOutQ",     "inclOutH",
                                          "inclOutVpara", "inclOutVperp", "inclOutQpara", "inclOutQperp",
                                          "inclOutHpara", "inclOutHperp", "inclOutP",     "inclOutT",
                                          "inclOutTpara", "inclOutTperp", "inclOutJ",     "inclOutJpara",
                                          "inclOutJperp", "inclOutB",     "inclOutScP"};
    for (int i = 0; i < 19; ++i) {
        // Each include is flipped away from its base value, whichever that is.
        const bool built = base.value(QStringLiteral("includes/") + QLatin1String(kIncludeNames[i])) == QLatin1String("1");
        rows << Row{"includes", kIncludeNames[i], built ? "0" : "1", check(includeBoxes[i], !built), {}, {}};
    }
    const char* const filterBoxes[5] = {"filterQUA", "filterWHI", "filterEFW", "filterStats", "filterDataStream"};
    // Every filter is set on; the check at the top of the loop requires each to be off in the
    // base.
    for (int i = 0; i < 5; ++i) rows << Row{"filters", kFilterNames[i], "1", check(filterBoxes[i], true), {}, {}};
    rows << Row{"res_int_en", "state", "1", check("energyIntGroup", true), {}, {}}
         << Row{"res_int_en", "scp_type", "1", check("energyIntSpType", true), {}, {}}
         << Row{"res_int_en", "type", "1", check("energyIntType", true), {}, {}}
         << Row{"res_int_en", "low", "7", line("energyLowEdit", "7"), {}, {}}
         << Row{"res_int_en", "high", "70", line("energyHighEdit", "70"), {}, {}}
         << Row{"res_int_pl", "state", "1", check("polarIntGroup", true), {}, {}}
         << Row{"res_int_pl", "low", "3", line("polarLowEdit", "3"), {}, {}}
         << Row{"res_int_pl", "high", "9", line("polarHighEdit", "9"), {}, {}};
    // One row for each of the 61 attributes.
    ASSERT_EQ(rows.size(), 61);

    const QString path = work(QStringLiteral("one.xml"));
    for (const Row& r : rows) {
        const QString element = QLatin1String(r.element);
        SCOPED_TRACE(element.toStdString() + "/" + r.attr);
        // A row whose value equals the base would prove nothing, so such a row stops the test.
        ASSERT_NE(base.value(element + QLatin1Char('/') + QLatin1String(r.attr)), QLatin1String(r.value));
        QMap<QString, QString> expected{{element + QLatin1Char('/') + QLatin1String(r.attr), QLatin1String(r.value)}};
        for (const auto& [attr, value] : r.alsoChanged)
            expected.insert(element + QLatin1Char('/') + QLatin1String(attr), QLatin1String(value));

        // Written: only the widget changed.
        WindowTestAccess::load(w, basePath);
        ASSERT_EQ(settingsFileText(WindowTestAccess::settings(w)), baseText);
        r.change();
        rec_.saveName = path;
        QTest::mouseClick(need<QPushButton>("saveCPMAction"), Qt::LeftButton);
        // The attributes of the saved file that differ from the base must be exactly the row's
        // attribute plus those that move with it.
        const QMap<QString, QString> written = changed(base, attributesOf(readAll(path)));
        EXPECT_EQ(written, expected) << "written: " << describe(written);

        // Read: only the attribute changed in the file.
        WindowTestAccess::load(w, basePath);
        // Builds a file that differs from the base only in this attribute and any attribute the
        // load needs with it.
        QByteArray text = withAttribute(baseText, element, QLatin1String(r.attr), QLatin1String(r.value));
        for (const auto& [attr, value] : r.alsoInFile)
            text = withAttribute(text, element, QLatin1String(attr), QLatin1String(value));
        writeFile(path, text);
        WindowTestAccess::load(w, path);
        // Read back by writing the window's values as text. The extra file attributes are not
        // expected, since the window keeps a valid date whose month and day follow doy.
        const QMap<QString, QString> read = changed(base, attributesOf(settingsFileText(WindowTestAccess::settings(w))));
        EXPECT_EQ(read, expected) << "read: " << describe(read);
    }
    // No box was shown in any of the rows.
    EXPECT_TRUE(rec_.boxes.isEmpty()) << rec_.boxes.value(0).join(QLatin1Char('|')).toStdString();
}

// Files with elements missing or values the widgets do not offer load as the load table says;
// a file that is no settings document changes nothing. Each case starts from a window whose
// rows were all changed by a complete file.
TEST_F(WindowTest, LoadTable) {
    Window w(nullptr);
    setEverything(work());
    // The base is the window after setEverything, and its complete file is the starting point of
    // every case.
    const SettingsValues base = WindowTestAccess::settings(w);
    const QByteArray full = settingsFileText(base);
    // Drops the whole line of one element, which needs the one-element-a-line layout.
    const auto without = [&full](const char* element) {
        return QString::fromUtf8(full).remove(QRegularExpression(QStringLiteral(" <%1 [^\\n]*\\n").arg(QLatin1String(element)))).toUtf8();
    };
    // Replaces every occurrence. For the root name both the opening and closing tags change, while
    // the doctype, spelt differently, is left alone.
    const auto replaced = [&full](const char* from, const char* to) {
        return QByteArray(full).replace(from, to);
    };
    struct Case {
        const char* what;
        QByteArray text;
        std::function<void(SettingsValues&)> expect;  // changes from `base`
        const char* box;                              // main text of the box, or none
        const char* boxDetail;
    };
    // Dropping an element resets only its own rows. The polar line is removed as the literal text
    // setEverything produced. Only the begin time has doy 60, so changing it shows that a valid
    // date decides. An index or set-up the widgets do not offer keeps the earlier choice and is
    // listed in one box. Text that is not a settings document changes nothing and gives an
    // unable-to-load box.
    const QList<Case> cases = {
        {"complete", full, [](SettingsValues&) {}, nullptr, nullptr},
        {"no files", without("files"),
         [](SettingsValues& v) { v.fileOrlix1 = v.fileOrlix2 = v.filePotential = v.fileAuxGSE = v.fileMagField = QString(); },
         nullptr, nullptr},
        {"no pot_corr", without("pot_corr"),
         [](SettingsValues& v) {
             // Without pot_corr the unit index falls back to 0 and the switch to off; both offset
             // texts keep what the complete file set.
             v.offset2Units = 0;
             v.potentialOn = false;
         },
         nullptr, nullptr},
        {"no restrictions", without("res_int_en").replace(" <res_int_pl state=\"0\" low=\"2\" high=\"10\"/>\n", ""),
         [](SettingsValues& v) { v.energyScpType = false; }, nullptr, nullptr},
        {"no output", without("output"), [](SettingsValues& v) { v.outDir = v.outFile = QString(); }, nullptr, nullptr},
        {"no begin_time", without("begin_time"),
         [](SettingsValues& v) {
             // Without begin_time the date falls back to year 1900 with month, day and doy 1; the
             // time stays.
             v.begin.year = 1900;
             v.begin.month = v.begin.day = v.begin.doy = 1;
         },
         nullptr, nullptr},
        {"date decides over doy", replaced("doy=\"60\"", "doy=\"1\""), [](SettingsValues&) {}, nullptr, nullptr},
        {"spacecraft index 7", replaced("scn=\"2\"", "scn=\"7\""), [](SettingsValues&) {},
         "Some values of the settings file were not taken", "Spacecraft: 7"},
        {"unit index 5", replaced("units=\"1\"", "units=\"5\""), [](SettingsValues&) {},
         "Some values of the settings file were not taken", "Low energy cutoff offset units: 5"},
        {"set-up not offered", replaced("sensor=\"TL1L2B\" coord=\"SR2\"", "sensor=\"TL1H1B\" coord=\"gse\""),
         [](SettingsValues&) {}, "Some values of the settings file were not taken", "Sensor combination: \"TL1H1B\""},
        {"not XML", "plain text", [](SettingsValues&) {}, "Unable to load settings file", "XML"},
        {"cut off", full.left(full.indexOf("<includes")), [](SettingsValues&) {}, "Unable to load settings file",
         "XML"},
        {"other root", replaced("vodozirizora>", "settings>"), [](SettingsValues&) {},
         "Unable to load settings file", "\"settings\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty box list and loads an empty name first. It then resets
        // the window from the complete file.
        rec_.boxes.clear();
        WindowTestAccess::load(w, QString());  // an empty name changes nothing
        const QString path = work(QStringLiteral("case.xml"));
        writeFile(path, full);
        WindowTestAccess::load(w, path);  // start from the complete file
        ASSERT_TRUE(rec_.boxes.isEmpty());
        // The same path is overwritten with the case text and loaded.
        writeFile(path, c.text);
        WindowTestAccess::load(w, path);
        // The expected values are the base with the case's changes applied.
        SettingsValues expected = base;
        c.expect(expected);
        expectSame(WindowTestAccess::settings(w), expected);
        // Either one box with the expected main text and detail, or none at all.
        if (c.box) {
            ASSERT_EQ(rec_.boxes.size(), 1);
            EXPECT_EQ(rec_.boxes[0].value(0), QLatin1String(c.box));
            EXPECT_TRUE(rec_.boxes[0].value(1).contains(QLatin1String(c.boxDetail))) << rec_.boxes[0].value(1).toStdString();
        } else {
            EXPECT_TRUE(rec_.boxes.isEmpty()) << rec_.boxes.value(0).join(QLatin1Char('|')).toStdString();
        }
    }
    // A file that does not open changes nothing and says nothing.
    rec_.boxes.clear();
    WindowTestAccess::load(w, work(QStringLiteral("absent.xml")));
    EXPECT_TRUE(rec_.boxes.isEmpty());
    // The last case left the window at the base, so this also shows the failed open changed
    // nothing.
    expectSame(WindowTestAccess::settings(w), base);
}

// Where "&Save" writes: ".xml" added (asking before it replaces a file of that name), a
// symbolic link kept and its target written, a failure reported.
TEST_F(WindowTest, SaveWritesCompletelyOrReports) {
    Window w(nullptr);
    const QByteArray text = settingsFileText(WindowTestAccess::settings(w));
    // Sets the name the save dialog returns, then clicks Save.
    const auto save = [this](const QString& name) {
        rec_.saveName = name;
        QTest::mouseClick(need<QPushButton>("saveCPMAction"), Qt::LeftButton);
    };

    save(QString());  // cancelled
    // Nothing is written.
    EXPECT_TRUE(QDir(work()).entryList(QDir::Files).isEmpty());

    // The ending check is case-sensitive, so a.XML gets .xml added. No file of that name exists,
    // so nothing is asked.
    save(work(QStringLiteral("a.XML")));
    EXPECT_EQ(readAll(work(QStringLiteral("a.XML.xml"))), text);
    EXPECT_EQ(rec_.replaceAsked.size(), 0);

    writeFile(work(QStringLiteral("b.xml")), "keep");
    rec_.replace = false;
    // b.xml exists and replacing is refused: the question names the full path and the file keeps
    // its text.
    save(work(QStringLiteral("b")));
    EXPECT_EQ(rec_.replaceAsked, QStringList{work(QStringLiteral("b.xml"))});
    EXPECT_EQ(readAll(work(QStringLiteral("b.xml"))), QByteArray("keep"));
    rec_.replace = true;
    // Allowed this time, so the file is replaced.
    save(work(QStringLiteral("b")));
    EXPECT_EQ(readAll(work(QStringLiteral("b.xml"))), text);

    // The dialog itself asked about a name that ends in ".xml".
    rec_.replaceAsked.clear();
    save(work(QStringLiteral("b.xml")));
    EXPECT_TRUE(rec_.replaceAsked.isEmpty());

    QDir(work()).mkdir(QStringLiteral("real"));
    writeFile(work(QStringLiteral("real/target.xml")), "old");
    // link.xml is a symbolic link to a file in the real folder.
    ASSERT_TRUE(QFile::link(work(QStringLiteral("real/target.xml")), work(QStringLiteral("link.xml"))));
    save(work(QStringLiteral("link.xml")));
    // Saving through the link leaves it a link and writes its target.
    EXPECT_TRUE(QFileInfo(work(QStringLiteral("link.xml"))).isSymLink());
    EXPECT_EQ(readAll(work(QStringLiteral("real/target.xml"))), text);

    EXPECT_TRUE(rec_.boxes.isEmpty());
    QDir(work()).mkdir(QStringLiteral("folder.xml"));
    // A folder path that does not exist and a name that is a folder both make the write fail.
    const QString failures[] = {work(QStringLiteral("no/such/folder/c.xml")), work(QStringLiteral("folder.xml"))};
    for (const QString& name : failures) {
        rec_.boxes.clear();
        rec_.replace = true;
        save(name);
        // Each failure gives exactly one box whose detail begins with the permissions question.
        ASSERT_EQ(rec_.boxes.size(), 1) << name.toStdString();
        EXPECT_EQ(rec_.boxes[0].value(0), QStringLiteral("Unable to save file"));
        EXPECT_TRUE(rec_.boxes[0].value(1).startsWith(QStringLiteral("Check write permissions?")));
    }
    // No folders are made along the missing path.
    EXPECT_FALSE(QFile::exists(work(QStringLiteral("no"))));
    // Three .xml files remain: a.XML.xml, b.xml and link.xml. folder.xml is a folder, and c.xml
    // was never made.
    EXPECT_EQ(QDir(work()).entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::System).size(), 3);
}
