// The driver's input checks: every failing input with its status code, and nothing written for
// a run that fails; pairing, gaps and time offsets between the files; write failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

#include "driver_fixture.h"
#include "misc.h"
#include "timeutil.h"

using namespace drivertest;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Truncates any file already at `path`. Returning the path lets a call stand wherever an input
// path is expected.
QString writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// A copy of `from` with one text replaced.
QString edited(const QString& from, const QString& to, const QByteArray& before, const QByteArray& after) {
    // QByteArray::replace changes every occurrence; if `before` does not occur, the copy is
    // unchanged.
    QByteArray text = readAll(from);
    text.replace(before, after);
    return writeText(to, text);
}

// A copy of `from` that keeps its header and has no data record.
QString withoutRecords(const QString& from, const QString& to) {
    QByteArray text = readAll(from);
    // The header ends on the line holding DATA_UNTIL, and cutting after its newline keeps that
    // whole line.
    const qsizetype at = text.indexOf("DATA_UNTIL");
    text.truncate(text.indexOf('\n', at) + 1);
    // END_OF_DATA right after the header gives a complete file with zero data records.
    text += "END_OF_DATA\n";
    return writeText(to, text);
}

// Generated sets for spacecraft 1 (all products) and 2, made once for all cases.
class DriverChecks : public ::testing::Test {
protected:
    // One config object is edited between the generate calls, so each set inherits every earlier
    // change that is not reset. The spacecraft goes back to 1 before the pitch set, and the TIRU
    // and KOVA writers are switched back on before the later set.
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        const QString d = dir->path();
        vzgen::Config c = smallConfig();
        c.spins = 3;
        QDir().mkpath(d + "/sc1");
        QDir().mkpath(d + "/sc2");
        QDir().mkpath(d + "/pitch");
        // generate returns an empty string on success and an error text otherwise.
        ASSERT_EQ(vzgen::generate(c, d + "/sc1", &sc1), QString());
        c.spacecraft = 2;
        ASSERT_EQ(vzgen::generate(c, d + "/sc2", &sc2), QString());
        c.spacecraft = 1;
        // The pitch set holds only the two-sensor file, with no separate TIRU or KOVA file.
        c.writePitch = true;
        c.writeTiru = c.writeKova = false;
        ASSERT_EQ(vzgen::generate(c, d + "/pitch", &pitch), QString());
        c.writePitch = false;
        c.writeTiru = c.writeKova = true;
        // This set starts later than the others, so its files do not overlap the span of the other
        // sets' instrument files.
        c.start = QStringLiteral("2004-01-02T12:00:00.000Z");
        QDir().mkpath(d + "/later");
        ASSERT_EQ(vzgen::generate(c, d + "/later", &later), QString());
        // Inputs that are not regular files.
        ASSERT_EQ(::mkfifo(QFile::encodeName(d + "/fifo.cef").constData(), 0600), 0);
        QDir().mkpath(d + "/folder.cef");
    }
    // Deleting the QTemporaryDir removes it together with every generated file.
    static void TearDownTestSuite() { delete dir; }
    static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }

    static QTemporaryDir* dir;
    static vzgen::Output sc1, sc2, pitch, later;
};
QTemporaryDir* DriverChecks::dir = nullptr;
vzgen::Output DriverChecks::sc1, DriverChecks::sc2, DriverChecks::pitch, DriverChecks::later;

// Describes one failing input: the status run must return, the text statusText gives for that
// status, and the edit applied to the default inputs and settings.
struct CheckCase {
    const char* what;
    int expected;
    const char* text;
    std::function<void(Inputs&, RunSettings&)> setup;
};

TEST_F(DriverChecks, EachFailingInputGivesItsCodeAndWritesNothing) {
    const vzgen::Output& a = sc1;
    const CheckCase cases[] = {
        {"no instrument file", -27, "No valid ORLIX data files specified", [](Inputs& in, RunSettings& s) { in = {}; s.coordinateSystem = 2; }},
        {"GSE without spin axis", -28, "AUX GSE spin-axis angle data is required for the selected coordinate system", [](Inputs& in, RunSettings& s) { in.aux.clear(); s.coordinateSystem = 2; }},
        {"GSM without spin axis", -28, "AUX GSE spin-axis angle data is required for the selected coordinate system", [](Inputs& in, RunSettings& s) { in.aux.clear(); s.coordinateSystem = 4; }},
        {"ISR2 without spin axis", -28, "AUX GSE spin-axis angle data is required for the selected coordinate system", [](Inputs& in, RunSettings& s) { in.aux.clear(); s.coordinateSystem = 6; }},
        {"field aligned, one-sensor files, no spin axis", -28, "AUX GSE spin-axis angle data is required for the selected coordinate system",
         [](Inputs& in, RunSettings& s) { in.aux.clear(); s.coordinateSystem = 3; }},
        // Without the field every vector of the frame would be fill.
        {"field aligned, one-sensor files, no field", -29, "Magnetic field data is required for the selected coordinate system",
         [](Inputs& in, RunSettings& s) { in.field.clear(); s.coordinateSystem = 3; }},
        {"field aligned, one sensor, neither spin axis nor field", -28, "AUX GSE spin-axis angle data is required for the selected coordinate system",
         [](Inputs& in, RunSettings& s) { in.field.clear(); in.aux.clear(); s.coordinateSystem = 3; }},
        {"first file missing", -17, "Failed to open ORLIX data file", [](Inputs& in, RunSettings&) { in.orlix1 = path("none.cef"); }},
        // Only regular files are read: a FIFO would wait for a writer forever.
        {"first file a FIFO", -17, "Failed to open ORLIX data file", [](Inputs& in, RunSettings&) { in.orlix1 = path("fifo.cef"); }},
        {"first file a folder", -17, "Failed to open ORLIX data file", [](Inputs& in, RunSettings&) { in.orlix1 = path("folder.cef"); }},
        {"potential file a FIFO", -19, "Failed to open spacecraft potential file", [](Inputs& in, RunSettings&) { in.potential = path("fifo.cef"); }},
        {"second file missing", -18, "Failed to open ORLIX data file", [](Inputs& in, RunSettings&) { in.orlix2 = path("none.cef"); }},
        {"first file not an instrument file", -1, "Not a valid ORLIX data file", [&](Inputs& in, RunSettings&) { in.orlix1 = a.potential; }},
        {"data units not s^3/km^6", -2, "Not valid ORLIX units for moments calculation",
         [&](Inputs& in, RunSettings&) {
             // A blank inside the quoted unit makes it differ from s^3/km^6, while the file stays
             // readable.
             in.orlix1 = edited(a.tiru, path("units.cef"), "\"s^3/km^6\"", "\"s^3/km^6 \"");
         }},
        {"second file holds both sensors", -36, "A second ORLIX file is not needed since the first file contains both sensors", [](Inputs& in, RunSettings&) { in.orlix2 = pitch.pitch; }},
        {"first file holds both sensors, second given", -36, "A second ORLIX file is not needed since the first file contains both sensors",
         [&](Inputs& in, RunSettings&) { in.orlix1 = pitch.pitch; in.orlix2 = a.tiru; }},
        {"TIRU combination without TIRU file", -31, "TIRU data is required for the requested sensor combination",
         [&](Inputs& in, RunSettings& s) { in.orlix1 = a.kova; in.orlix2.clear(); s.sensorCombination = 0; }},
        {"TIRU combination on a two-sensor file", -31, "TIRU data is required for the requested sensor combination",
         [&](Inputs& in, RunSettings& s) { in.orlix1 = pitch.pitch; in.orlix2.clear(); s.sensorCombination = 0; }},
        {"KOVA combination without KOVA file", -32, "KOVA data is required for the requested sensor combination",
         [](Inputs& in, RunSettings& s) { in.orlix2.clear(); s.sensorCombination = 1; }},
        {"potential file missing", -19, "Failed to open spacecraft potential file", [](Inputs& in, RunSettings&) { in.potential = path("none.cef"); }},
        {"potential file of another kind", -3, "Not a valid potential file", [&](Inputs& in, RunSettings&) { in.potential = a.field; }},
        {"field file missing", -20, "Failed to open magnetic field file", [](Inputs& in, RunSettings&) { in.field = path("none.cef"); }},
        {"field file of another kind", -4, "Not a valid magnetic field file", [&](Inputs& in, RunSettings&) { in.field = a.aux; }},
        {"spin-axis file missing", -21, "Failed to open AUX GSE spin-axis angle file", [](Inputs& in, RunSettings&) { in.aux = path("none.cef"); }},
        {"spin-axis file of another kind", -5, "Not a valid AUX GSE spin-axis angle file", [&](Inputs& in, RunSettings&) { in.aux = a.potential; }},
        {"two TIRU files", -6, "Invalid combination of ORLIX data files",
         [&](Inputs& in, RunSettings&) { in.orlix2 = edited(a.tiru, path("tiru2.cef"), "generated", "copy"); }},
        {"two TIRU files and a potential file that cannot be opened", -19, "Failed to open spacecraft potential file",
         [&](Inputs& in, RunSettings&) {
             // With both faults present, the potential file's open failure (-19) is reported
             // rather than the two-TIRU combination error (-6).
             in.orlix2 = edited(a.tiru, path("tiru2.cef"), "generated", "copy");
             in.potential = path("none.cef");
         }},
        {"instrument files of two spacecraft", -23, "The two ORLIX files are not for the same spacecraft", [](Inputs& in, RunSettings&) { in.orlix2 = sc2.kova; }},
        {"spin-axis file of another spacecraft", -26, "The AUX GSE spin axis file is not for the correct spacecraft",
         [&](Inputs& in, RunSettings&) {
             // Gives the spin-axis file a spacecraft-2 identifier, while the instrument files are
             // for spacecraft 1.
             in.aux = edited(a.aux, path("aux2.cef"), "\"CL_SP_AUX\"", "\"C2_CP_CL_SP_AUX\"");
         }},
        {"field file of another spacecraft", -25, "The magetic field file is not for the correct spacecraft", [](Inputs& in, RunSettings&) { in.field = sc2.field; }},
        {"potential file of another spacecraft", -24, "The spacecraft potential file is not for the correct spacecraft", [](Inputs& in, RunSettings&) { in.potential = sc2.potential; }},
        {"first file without records", -11, "Failed to read a data record from ORLIX data file",
         [&](Inputs& in, RunSettings&) { in.orlix1 = withoutRecords(a.tiru, path("C1_CP_ORX_CP3DRL_PSD_e.cef")); }},
        {"second file without records", -12, "Failed to read a data record from ORLIX data file",
         [&](Inputs& in, RunSettings&) { in.orlix2 = withoutRecords(a.kova, path("C1_CP_ORX_CP3DRH_PSD_e.cef")); }},
        {"potential file without records", -13, "Failed to read a data record from spacecraft potential file",
         [&](Inputs& in, RunSettings&) { in.potential = withoutRecords(a.potential, path("C1_CP_EFW_L3_P_e.cef")); }},
        {"field file without records", -14, "Failed to read a data record from magnetic field file",
         [&](Inputs& in, RunSettings&) { in.field = withoutRecords(a.field, path("C1_CP_FGM_SPIN_e.cef")); }},
        {"spin-axis file without records", -15, "Failed to read a data record from AUX GSE spin-axis angle file",
         [&](Inputs& in, RunSettings&) { in.aux = withoutRecords(a.aux, path("CL_SP_AUX_e.cef")); }},
    };
    // Every case starts from all five spacecraft-1 files, combination 2, frame 2 and the potential
    // in use, and then changes one thing.
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in{a.tiru, a.kova, a.potential, a.aux, a.field};
        RunSettings s;
        s.sensorCombination = 2;
        s.coordinateSystem = 2;
        s.usePotential = true;
        c.setup(in, s);
        // A fresh output folder for each case means the empty-folder check sees only this run.
        QTemporaryDir out;
        const QString outPath = out.filePath(QStringLiteral("moments.cef"));
        const RunResult r = run(in, s, outPath);
        EXPECT_EQ(r.status, c.expected);
        EXPECT_EQ(r.records, -999) << "the count is written only after the spin loop";
        // Hidden files are listed too, so a leftover temporary file also fails the check.
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "nothing written";
        // The status text must match exactly, spelling included.
        EXPECT_EQ(statusText(r.status), QString::fromUtf8(c.text));
    }
}

TEST_F(DriverChecks, OutputThatCannotBeWrittenOrIsAnInput) {
    Inputs in{sc1.tiru, {}, {}, {}, {}};
    RunSettings s;
    // -16 is returned both for a folder that does not exist and, next, for an output path that
    // names an input.
    EXPECT_EQ(run(in, s, path("no/such/folder/moments.cef")).status, -16);
    const QByteArray before = readAll(sc1.tiru);
    EXPECT_EQ(run(in, s, sc1.tiru).status, -16);
    EXPECT_EQ(readAll(sc1.tiru), before) << "the input is left as it was";
    // The output is checked only after the first records have been read.
    const QString empty = withoutRecords(sc1.tiru, path("C1_CP_ORX_CP3DRL_PSD_out.cef"));
    EXPECT_EQ(run({empty, {}, {}, {}, {}}, s, empty).status, -11);
}

TEST_F(DriverChecks, PathsOfAnyLengthAndCharacters) {
    // Two path components of 200 characters each, plus non-ASCII letters and blanks, push the
    // encoded output path past 400 bytes.
    const QString folder = dir->filePath(QString::fromUtf8("p\u00e4th with blanks ") + QString(200, QLatin1Char('x')) +
                                          QLatin1Char('/') + QString(200, QLatin1Char('y')));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString input = folder + QString::fromUtf8("/TIRU \u00f6 \u65e5.cef");
    ASSERT_TRUE(QFile::copy(sc1.tiru, input));
    const QString out = folder + QString::fromUtf8("/m\u00f6ments \u65e5.cef");
    ASSERT_GT(QFile::encodeName(out).size(), 400);
    const RunResult r = run({input, {}, {}, {}, {}}, RunSettings(), out);
    EXPECT_EQ(r.status, 100);
    EXPECT_EQ(static_cast<int>(readMoments(out).size()), r.records);
    // Cutting the encoded input path after the folder and its slash leaves the file name, which
    // must appear in the output header.
    EXPECT_TRUE(readAll(out).contains(QFile::encodeName(input).mid(QFile::encodeName(folder).size() + 1)))
        << "the input file's name in the header";
}

TEST_F(DriverChecks, AcceptedCombinationsOfInputs) {
    // status defaults to 100; only the case expecting -22 sets it.
    struct C { const char* what; Inputs in; int frame; int combination; int status = 100; };
    const C cases[] = {
        // The two-sensor product is field-aligned already: no spin axis needed.
        {"pitch-angle file, field aligned, no spin axis", {pitch.pitch, {}, {}, {}, {}}, 3, 12},
        {"spin-axis file with only the second instrument file", {{}, sc1.kova, {}, sc1.aux, {}}, 0, -1},
        // "CL_SP_AUX" names no spacecraft: it takes the first instrument file's.
        {"spin-axis file CL_SP_AUX with spacecraft 2", {sc2.tiru, sc2.kova, {}, sc2.aux, sc2.field}, 2, 2},
        {"potential file known by its logical source",
         {sc1.tiru, sc1.kova,
          edited(sc1.potential, path("C1_logical_source.cef"),
                 "START_META     = DATASET_ID\n   ENTRY       = \"C1_CP_EFW_L3_P\"",
                 "START_META     = LOGICAL_SOURCE\n   ENTRY       = \"C1_CP_EFW_L3_P\"\n"
                 "END_META       = LOGICAL_SOURCE\nSTART_META     = DATASET_ID\n   ENTRY       = \"\""),
          sc1.aux, {}},
         2, 2},
        {"EFW level-2 potential file",
         {sc1.tiru, sc1.kova, edited(sc1.potential, path("C1_CP_EFW_L2_P.cef"), "EFW_L3_P", "EFW_L2_P"), sc1.aux, {}},
         2, 2},
        // Optional files are not required to overlap the instrument files in time; without a
        // potential for any spin, though, no record holds a moment.
        {"optional files of another day", {sc1.tiru, sc1.kova, later.potential, later.aux, later.field}, 2, 2, -22},
        {"field and spin-axis files of another day", {sc1.tiru, sc1.kova, {}, later.aux, later.field}, 2, 2},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        RunSettings s;
        s.coordinateSystem = c.frame;
        s.sensorCombination = c.combination;
        s.usePotential = true;
        QTemporaryDir out;
        const RunResult r = run(c.in, s, out.filePath("m.cef"));
        EXPECT_EQ(r.status, c.status);
        // A run that returns -22 for lack of potential still counts its records.
        if (c.status == 100) {
            EXPECT_GT(r.records, 0);
        } else {
            // gaps.input[2] counts the potential file's fill records.
            EXPECT_EQ(r.gaps.records, r.gaps.input[2].fillRecords) << "every record lacks the potential";
            EXPECT_GT(r.gaps.records, 0);
        }
    }
}

// Pairing within 1 s, gaps in either instrument file, the field's 1 s match and the spin-axis
// intervals, with a TIRU and a KOVA file whose records are offset in time.
TEST(DriverPairing, GapsAndOffsetsBetweenTheFiles) {
    QTemporaryDir dir;
    vzgen::Config c = smallConfig();
    c.spins = 14;
    // KOVA records come 0.9 s after TIRU's, within the 1 s pairing window.
    c.kovaOffsetSeconds = 0.9;
    // Spin 2 lacks TIRU, and spins 5 and 6 lack KOVA.
    c.tiruGaps = {2};
    c.kovaGaps = {5, 6};
    // Field records 0.4 s off still match their spins; spin 9 has no field record.
    c.fieldOffsetSeconds = 0.4;
    c.fieldGaps = {9};
    c.scPotential = 4.0;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, dir.path(), &g), QString());
    RunSettings s;
    s.sensorCombination = 2;
    s.coordinateSystem = 2;
    s.usePotential = true;
    const QString out = dir.filePath("m.cef");
    const RunResult r = run({g.tiru, g.kova, g.potential, g.aux, g.field}, s, out);
    ASSERT_EQ(r.status, 100);
    const std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(r.records, 11);  // 14 spins less the three that one of the files lacks
    ASSERT_EQ(rows.size(), 11u);
    // Expected density and velocity come from the generator in GSE, the frame that
    // coordinateSystem 2 selects in the check cases.
    const vzgen::Truth t = vzgen::truthGse(c);
    int fieldFills = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time.toStdString());
        // The spin index is the record time's seconds since the generator start, divided by the 4
        // s spin and rounded.
        const int spin = static_cast<int>(std::lround(
            (qTimeToDec(row.time) - qTimeToDec(QStringLiteral("2004-01-01T12:00:00.000Z"))) * 86400.0 / 4.0));
        EXPECT_NE(spin, 2);
        EXPECT_NE(spin, 5);
        EXPECT_NE(spin, 6);
        EXPECT_EQ(static_cast<int>(row.get("Mode_Sensor")), 2);
        EXPECT_NEAR(row.get("Data_Density"), t.n, 0.03 * t.n);
        EXPECT_NEAR(row.get("Data_Velocity", 0), t.v[0], 15.0);
        EXPECT_NEAR(row.get("Data_Potential"), 4.0, 1e-3);
        const bool fieldMissing = isFill(row.get("Data_MagField", 0));
        // Only spin 9 lacks the field. Its parallel temperature is fill as well, while its density
        // and velocity are still checked like every other row's.
        EXPECT_EQ(fieldMissing, spin == 9);
        EXPECT_EQ(isFill(row.get("Data_Temperature_ComponentParallelToMagField")), spin == 9);
        fieldFills += fieldMissing;
    }
    EXPECT_EQ(fieldFills, 1);
    // One progress value per pass, rising to the end of the span.
    ASSERT_FALSE(r.progress.empty());
    // Progress never falls and ends at no more than 100.
    for (std::size_t i = 1; i < r.progress.size(); ++i) EXPECT_GE(r.progress[i], r.progress[i - 1]);
    EXPECT_LE(r.progress.back(), 100);
}

TEST(DriverPairing, RecordsMoreThanOneSecondApartNeverPair) {
    QTemporaryDir dir;
    vzgen::Config c = smallConfig();
    c.spins = 3;
    // 1.2 s is beyond the 1 s pairing window, so no TIRU record finds a KOVA partner.
    c.kovaOffsetSeconds = 1.2;
    // Without optional files, pairing alone decides the outcome.
    c.writePotential = c.writeField = c.writeAux = false;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, dir.path(), &g), QString());
    RunSettings s;
    s.sensorCombination = 2;
    const QString out = dir.filePath("m.cef");
    // No record: an earlier moments file of that name is left as it was, and nothing is added.
    writeText(out, "earlier result\n");
    const RunResult r = run({g.tiru, g.kova, {}, {}, {}}, s, out);
    EXPECT_EQ(r.status, -22);
    EXPECT_EQ(r.records, 0);
    EXPECT_EQ(readAll(out), QByteArray("earlier result\n"));
    // No temporary file with .moments in its name may be left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".moments")), QStringList());
}

TEST(DriverOutput, WriteFailureFailsTheRunAndLeavesNoFile) {
    QTemporaryDir dir;
    vzgen::Config c = smallConfig();
    c.spins = 40;
    c.writeKova = c.writePotential = c.writeField = false;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, dir.path(), &g), QString());
    QDir().mkpath(dir.filePath("out"));
    const QString out = dir.filePath("out/m.cef");

    // Files larger than 20 kB cannot be written while the limit holds.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered and the hard limit stays, so the old soft value can be set
    // back afterwards.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    RunSettings s;
    s.coordinateSystem = 2;
    const RunResult r = run({g.tiru, {}, {}, g.aux, {}}, s, out);
    // The limit is restored right after the run and before any check, so the second run and later
    // tests write without it.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(r.status, kStatusOutputWriteFailed);
    EXPECT_EQ(statusText(r.status), QStringLiteral("Failed to write moments output file"));
    // A failed write leaves neither the output file nor a temporary file behind.
    EXPECT_TRUE(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // The same run without the limit succeeds and replaces nothing else.
    EXPECT_EQ(run({g.tiru, {}, {}, g.aux, {}}, s, out).status, 100);
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{"m.cef"});
}

}  // namespace

namespace {

// Spins whose values cannot be computed soundly are left out rather than written with
// undefined inputs: a record announcing more azimuth bins than a spin record holds, and the
// 2-second mode on one-sensor files (it needs the azimuth tables of a two-sensor record).
TEST_F(DriverChecks, SpinsThatCannotBeComputedAreLeftOut) {
    // Changes the announced azimuth count in each record from 16 to 80.
    const QString tooWide = edited(sc1.tiru, path("C1_CP_ORX_CP3DRL_PSD_wide.cef"), ", 16, 12, 33, ", ", 80, 12, 33, ");
    RunSettings s;
    QTemporaryDir out;
    EXPECT_EQ(run({tooWide, {}, {}, {}, {}}, s, out.filePath("a.cef")).status, -22);
    // Combination 12 on the one-sensor files returns -22 and writes no record.
    s.sensorCombination = 12;
    const RunResult r = run({sc1.tiru, sc1.kova, {}, {}, {}}, s, out.filePath("b.cef"));
    EXPECT_EQ(r.status, -22);
    EXPECT_EQ(r.records, 0);
}

// A copy of the generated two-sensor file (16 azimuth bins) whose records carry `modeSensor`
// and whose azimuth tables of one sensor (0 TIRU, 1 KOVA) keep only their first values: the
// bin centres `keep[0]`, the lower deltas `keep[1]`, the upper deltas `keep[2]`. A table of 0
// values is renamed (with all its values kept) so that the file lacks it.
QString withAzimuthTables(const QString& from, const QString& to, int modeSensor, int sensor, const int (&keep)[3]) {
    // Each azimuth table holds 16 values per data line.
    constexpr int kBins = 16;
    constexpr int kFirstTable = 25;  // field of the first TIRU bin centre in a data line
    // These are the suffixes of the three tables: bin centres, lower deltas and upper deltas.
    static const char* const kNames[3] = {"", "_DeltaLower", "_DeltaUpper"};
    const QByteArray text = readAll(from);
    // The data lines begin right after the DATA_UNTIL line.
    const qsizetype dataStart = text.indexOf('\n', text.indexOf("DATA_UNTIL")) + 1;
    QByteArray head = text.left(dataStart);
    for (int t = 0; t < 3; ++t) {
        const QByteArray name = QByteArray("Sweep_Azimuth_Overlap_") + (sensor == 0 ? "TIRU" : "KOVA") + kNames[t] + "__";
        const qsizetype at = head.indexOf("START_VARIABLE    = " + name);
        // The SIZES line is searched for after the variable's start. Its first 20 characters are
        // exactly SIZES, the padding and "= 16", so the replace below changes only the count.
        const qsizetype sizes = head.indexOf("SIZES           = 16", at);
        EXPECT_TRUE(at > 0 && sizes > at) << name.constData();
        // name.mid(5) drops "Sweep", so the header names the table Swept_Azimuth_..., while its
        // values stay in every data line.
        if (keep[t] == 0)
            head.replace(name, "Swept" + name.mid(5));
        else
            head.replace(sizes, 20, "SIZES           = " + QByteArray::number(keep[t]));
    }
    QByteArray out = head;
    for (const QByteArray& line : text.mid(dataStart).split('\n')) {
        if (line.isEmpty()) continue;
        if (line.startsWith("END_OF_DATA")) {
            out += line + '\n';
            continue;
        }
        QList<QByteArray> fields = line.split(',');
        // Field 4 of each data line is overwritten with the requested Mode_Sensor.
        fields[4] = " " + QByteArray::number(modeSensor);
        // Back to front, so that the earlier tables keep their places.
        for (int t = 2; t >= 0; --t) {
            // A table's values start at kFirstTable + (3 * sensor + t) * 16, and its last 16 -
            // kept values are removed. For KOVA's centres kept at 10, that removes fields 83 to
            // 88.
            const int kept = keep[t] == 0 ? kBins : keep[t];  // a renamed table keeps its values
            fields.remove(kFirstTable + (3 * sensor + t) * kBins + kept, kBins - kept);
        }
        out += fields.join(',') + '\n';
    }
    return writeText(to, out);
}

// The 2-second mode writes one record per azimuth bin of a spin, each stamped with a time from
// the azimuth table of the sensor that times the spin (TIRU for Mode_Sensor 0 and 1, KOVA for
// 2): no record for a bin that table has no time for.
TEST_F(DriverChecks, TwoSecondModeWritesOneRecordPerAzimuthTime) {
    struct C {
        const char* what;
        int modeSensor, sensor;
        int keep[3];
        int perSpin;
    };
    // Records per spin follow the shortest of the timing sensor's three tables, and none are
    // written if one of them is renamed away. The other sensor's tables do not change the count.
    const C cases[] = {
        {"whole tables", 0, 0, {16, 16, 16}, 16},
        {"TIRU times the spin: its short tables", 0, 0, {10, 10, 10}, 10},
        {"Mode_Sensor 1: TIRU's short tables", 1, 0, {10, 10, 10}, 10},
        {"KOVA times the spin: its short tables", 2, 1, {10, 10, 10}, 10},
        {"short tables of the sensor that does not time the spin", 0, 1, {10, 10, 10}, 16},
        {"one value left", 2, 1, {1, 1, 1}, 1},
        {"lower deltas shorter than the bin centres", 0, 0, {16, 10, 16}, 10},
        {"upper deltas shorter than the bin centres", 2, 1, {16, 16, 12}, 12},
        {"TIRU's bin centres unreadable", 0, 0, {0, 16, 16}, 0},
        {"KOVA's lower deltas unreadable", 2, 1, {16, 0, 16}, 0},
        {"KOVA's upper deltas unreadable", 2, 1, {16, 16, 0}, 0},
    };
    const int spins = 3;
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = withAzimuthTables(pitch.pitch, path("C1_CP_ORX_PITCH_3D_PSD_azimuths.cef"), c.modeSensor,
                                               c.sensor, c.keep);
        RunSettings s;
        s.sensorCombination = 12;
        s.coordinateSystem = 3;
        QTemporaryDir out;
        const RunResult r = run({file, {}, {}, {}, {}}, s, out.filePath("m.cef"));
        // A run that writes no record at all returns -22.
        EXPECT_EQ(r.status, c.perSpin > 0 ? 100 : -22);
        EXPECT_EQ(r.records, spins * c.perSpin);
        const std::vector<Row> rows = readMoments(out.filePath("m.cef"));
        EXPECT_EQ(static_cast<int>(rows.size()), spins * c.perSpin);
        for (const Row& row : rows) EXPECT_FALSE(isFill(row.get("Data_Density"))) << row.time.toStdString();
    }
}

}  // namespace

namespace {

// A copy of a CEF file whose data lines pass through `edit` (dropped when it returns nothing).
QString withRecords(const QString& from, const QString& to, const std::function<QByteArray(const QByteArray&)>& edit) {
    const QByteArray text = readAll(from);
    const qsizetype start = text.indexOf('\n', text.indexOf("DATA_UNTIL")) + 1;
    QByteArray out = text.left(start);
    for (const QByteArray& line : text.mid(start).split('\n')) {
        // END_OF_DATA passes through unedited. Empty lines, and lines that the edit empties, are
        // dropped.
        const QByteArray kept = line.startsWith("END_OF_DATA") ? line : edit(line);
        if (!line.isEmpty() && !kept.isEmpty()) out += kept + '\n';
    }
    return writeText(to, out);
}

}  // namespace

TEST_F(DriverChecks, GapsOfTheInputsAreCountedForTheCaller) {
    // The potential ends early, the field has a damaged time tag, the second instrument file is
    // cut inside its last record.
    const QString pot = withRecords(sc1.potential, path("C1_CP_EFW_L3_P_gap.cef"), [](const QByteArray& l) {
        // Data lines begin with the time tag, and their first 19 characters compare as text in
        // time order. Only potential records before the cut time are kept.
        return l.left(19) < "2004-01-01T12:00:07" ? l : QByteArray();
    });
    const QString field = withRecords(sc1.field, path("C1_CP_FGM_SPIN_gap.cef"), [](const QByteArray& l) {
        // An x in the fifth character of one record's time tag keeps that tag from being read as a
        // time.
        return l.startsWith("2004-01-01T12:00:04") ? QByteArray(l).replace(4, 1, "x") : l;
    });
    const QString kova = path("C1_CP_ORX_CP3DRH_PSD_cut.cef");
    {
        const QByteArray text = readAll(sc1.kova);
        // The file keeps 300 bytes past the start of one later record's time tag, so it ends
        // inside that record.
        writeText(kova, text.left(text.indexOf("2004-01-01T12:00:08") + 300));
    }
    RunSettings s;
    s.sensorCombination = 2;
    s.coordinateSystem = 2;
    s.usePotential = true;
    QTemporaryDir out;
    const RunResult r = run({sc1.tiru, kova, pot, sc1.aux, field}, s, out.filePath("m.cef"));
    ASSERT_EQ(r.status, 100);
    // Both written records come from spins up to KOVA's last whole record.
    EXPECT_EQ(r.records, 2);
    EXPECT_EQ(r.gaps.records, 2);
    // In gaps.input, these checks use index 0 for the first instrument file, 1 for the second, 2
    // for the potential and 3 for the field.
    const InputGaps& p = r.gaps.input[2];
    EXPECT_EQ(p.fillRecords, 1);
    EXPECT_EQ(p.firstFill, QStringLiteral("2004-01-01T12:00:04.000Z"));
    EXPECT_EQ(p.lastFill, p.firstFill);
    // The damaged tag is skipped and counted, and the spin it would have served gets a field fill.
    EXPECT_EQ(r.gaps.input[3].skippedTimeTags, 1);
    EXPECT_EQ(r.gaps.input[3].fillRecords, 1) << "no field for the spin whose field record was skipped";
    EXPECT_EQ(r.gaps.input[4].fillRecords, 0);
    EXPECT_TRUE(r.gaps.input[1].endedInsideRecord);
    EXPECT_EQ(r.gaps.input[1].lastTime, QStringLiteral("2004-01-01T12:00:04.000Z"));
    EXPECT_FALSE(r.gaps.input[0].endedInsideRecord);
    // Only one of the two written records lacks moments.
    EXPECT_EQ(r.gaps.recordsWithoutMoments, 1);
}
