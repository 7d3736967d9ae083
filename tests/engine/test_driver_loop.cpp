// The driver's spin loop on generated sets whose records are edited one value at a time: status
// columns and the five filters, progress, the field's 1 s match and its fill value, the
// spin-axis intervals, two-sensor records, potential samples of spins that write nothing, and
// which columns a record holds.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <cmath>

#include "driver_fixture.h"
#include "timeutil.h"
#include "real_data.h"

using namespace drivertest;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Position of the first value of the variable whose name begins with `prefix` among the
// comma-separated values of one data record.
int valueOffset(const QString& path, const char* prefix) {
    ReadFile f;
    if (f.open(path) != 100) return -1;
    f.readHeader();
    int offset = 0;
    for (int i = 0; i < f.getNumVariables(); ++i) {
        if (f.getVariableName(i).startsWith(QLatin1String(prefix))) {
            f.close();
            return offset;
        }
        int count = 1;
        for (int d = 0; d < f.getVariableDimension(i); ++d) count *= f.getVariableSize(i, d);
        offset += count;
    }
    f.close();
    return -1;
}

// Data lines of a CEF file (one record a line) and the text around them.
struct CefText {
    QByteArray head, tail;
    QList<QByteArray> records;
};

CefText splitCef(const QString& path) {
    const QByteArray text = readAll(path);
    const qsizetype until = text.indexOf("DATA_UNTIL");
    const qsizetype dataStart = text.indexOf('\n', until) + 1;
    const qsizetype end = text.indexOf("END_OF_DATA", dataStart);
    CefText c;
    c.head = text.left(dataStart);
    c.tail = text.mid(end);
    c.records = text.mid(dataStart, end - dataStart).trimmed().split('\n');
    return c;
}

// Replaces value `element` of variable `prefix` in record `record` (0-based).
void setValue(const QString& path, int record, const char* prefix, int element, const QByteArray& value) {
    const int at = valueOffset(path, prefix);
    ASSERT_GE(at, 0) << prefix;
    CefText c = splitCef(path);
    ASSERT_LT(record, c.records.size());
    QList<QByteArray> fields = c.records[record].split(',');
    const int k = at + element;
    ASSERT_LT(k, fields.size() - 1) << "the last value keeps its record marker";
    fields[k] = " " + value;
    c.records[record] = fields.join(',');
    writeAll(path, c.head + c.records.join('\n') + '\n' + c.tail);
}

// Replaces every data record of a file.
void setRecords(const QString& path, const QList<QByteArray>& records) {
    CefText c = splitCef(path);
    QByteArray text = c.head;
    for (const QByteArray& r : records) text += r + '\n';
    writeAll(path, text + c.tail);
}

using Filters = std::array<bool, 5>;  // quality, EFW, WHI, count statistics, datastream

RunResult runWith(const Inputs& in, const RunSettings& s, const Filters& f, const QString& out,
                  bool guiOnOff = true) {
    VodozIrizora driver;
    RunResult r;
    QObject::connect(&driver, &VodozIrizora::progress, [&r](int p) { r.progress.push_back(p); });
    const QByteArray o1 = QFile::encodeName(in.orlix1), o2 = QFile::encodeName(in.orlix2),
                     p = QFile::encodeName(in.potential), a = QFile::encodeName(in.aux),
                     b = QFile::encodeName(in.field), o = QFile::encodeName(out);
    r.status = driver.run_calc(0, !in.orlix1.isEmpty(), !in.orlix2.isEmpty(),
                               s.usePotential && !in.potential.isEmpty(), !in.field.isEmpty(),
                               !in.aux.isEmpty(), o1.constData(), o2.constData(), p.constData(),
                               a.constData(), b.constData(), s.sensorCombination, s.coordinateSystem,
                               s.wml, sPML(), s.offset1, s.offset2, s.offset2units, s.energyStatus,
                               s.energyScpType, s.energyType, s.energyLow, s.energyHigh, s.polarStatus,
                               s.polarLow, s.polarHigh, f[0], f[1], f[2], f[3], f[4], o.constData(),
                               &r.records, guiOnOff);
    return r;
}

// A run into a FIFO, which gets every record as it is written, also from a run that fails with
// -22 because not one record holds a moment (a regular file is then left as it was). The FIFO
// is opened for reading first, with room for the whole moments file, so the run never waits; the
// records it got are kept in the regular file `copy` for reading back.
RunResult runIntoFifo(const Inputs& in, const RunSettings& s, const QString& fifo, const QString& copy) {
    FifoReader reader(fifo);
    if (!reader.isOpen()) return {};
    const RunResult r = runWith(in, s, {}, fifo);
    writeAll(copy, reader.drain());
    return r;
}

vzgen::Output generated(const QTemporaryDir& dir, int spins, bool pitch = false) {
    vzgen::Config c = smallConfig();
    c.spins = spins;
    if (pitch) {
        c.writePitch = true;
        c.writeTiru = c.writeKova = false;
    }
    vzgen::Output g;
    EXPECT_EQ(vzgen::generate(c, dir.path(), &g), QString());
    return g;
}

int asInt(const Row& row, const char* name) { return static_cast<int>(row.get(name)); }

TEST(DriverLoopStatus, SecondFileReplacesFilterStatusOnlyWhenPositiveAndCombinedColumns) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 5);
    struct C { int tiruQua, kovaQua; bool filled; int tiruEfw, kovaEfw, efw; int tiruEcl, kovaEcl, ecl; };
    const C cases[] = {
        {0, 3, true, 1, 2, 2, 1, 1, 1},       // second file 3 replaces first 0; KOVA wins
        {2, 0, true, 1, 0, 1, 0, 0, 0},       // second 0 leaves first 2
        {2, -1, true, 0, -1, 0, -1, 0, 0},    // second -1 leaves first 2
        {0, -1, false, -1, -1, -1, -1, -1, -1},
        {-1, 0, false, -1, 3, 3, 0, 1, 1},    // eclipse filters nothing
    };
    for (int k = 0; k < 5; ++k) {
        setValue(g.tiru, k, "Status_Quality__", 0, QByteArray::number(cases[k].tiruQua));
        setValue(g.kova, k, "Status_Quality__", 0, QByteArray::number(cases[k].kovaQua));
        setValue(g.tiru, k, "Status_InterferenceFromEFW__", 0, QByteArray::number(cases[k].tiruEfw));
        setValue(g.kova, k, "Status_InterferenceFromEFW__", 0, QByteArray::number(cases[k].kovaEfw));
        setValue(g.tiru, k, "Status_Eclipse__", 0, QByteArray::number(cases[k].tiruEcl));
        setValue(g.kova, k, "Status_Eclipse__", 0, QByteArray::number(cases[k].kovaEcl));
    }
    RunSettings s;
    s.sensorCombination = 2;
    const QString out = dir.filePath("m.cef");
    const RunResult r = runWith({g.tiru, g.kova, {}, {}, {}}, s, {true, false, false, false, false}, out);
    ASSERT_EQ(r.status, 100);
    const std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(rows.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const C& c = cases[k];
        const Row& row = rows[static_cast<std::size_t>(k)];
        EXPECT_EQ(isFill(row.get("Data_Density")), c.filled);
        EXPECT_EQ(isFill(row.get("Data_Velocity", 1)), c.filled);
        // Status columns as read, whatever the filter did.
        EXPECT_EQ(asInt(row, "Status_Quality_TIRU"), c.tiruQua);
        EXPECT_EQ(asInt(row, "Status_Quality_KOVA"), c.kovaQua);
        EXPECT_EQ(asInt(row, "Status_InterferenceFromEFW"), c.efw);
        EXPECT_EQ(asInt(row, "Status_Eclipse"), c.ecl);
        EXPECT_EQ(asInt(row, "Status_CountStats_TIRU"), 0);
    }
}

TEST(DriverLoopStatus, EachFilterFillsOnlyTheSpinsFlaggedByItsOwnStatus) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 6);
    // Spin k carries status k; spin 5 an eclipse.
    const char* statuses[] = {"Status_Quality__", "Status_InterferenceFromEFW__",
                              "Status_InterferenceFromWHI__", "Status_CountStats__",
                              "Status_DatastreamErrors__", "Status_Eclipse__"};
    for (int k = 0; k < 6; ++k) setValue(g.tiru, k, statuses[k], 0, "1");
    RunSettings s;
    s.sensorCombination = 2;
    for (int f = 0; f <= 5; ++f) {
        SCOPED_TRACE(f);
        Filters filters{};
        if (f < 5)
            filters[static_cast<std::size_t>(f)] = true;
        else
            filters = {true, true, true, true, true};
        const QString out = dir.filePath(QStringLiteral("m%1.cef").arg(f));
        ASSERT_EQ(runWith({g.tiru, g.kova, {}, {}, {}}, s, filters, out).status, 100);
        const std::vector<Row> rows = readMoments(out);
        ASSERT_EQ(rows.size(), 6u);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(isFill(rows[static_cast<std::size_t>(k)].get("Data_Density")), f == 5 ? k < 5 : k == f)
                << "spin " << k;
    }
}

// Status values are truncated toward zero; values beyond the int range keep their sign.
TEST(DriverLoopStatus, FloatStatusValuesTruncatedTowardZero) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 4);
    QByteArray text = readAll(g.tiru);
    ASSERT_TRUE(text.contains("VALUE_TYPE      = INT\n  FIELDNAM        = \"Status_Quality\""));
    text.replace("VALUE_TYPE      = INT\n  FIELDNAM        = \"Status_Quality\"",
                 "VALUE_TYPE      = FLOAT\n  FIELDNAM        = \"Status_Quality\"");
    writeAll(g.tiru, text);
    struct C { const char* value; int column; bool filled; };
    const C cases[] = {{"1.9", 1, true}, {"-0.9", 0, false}, {"1e30", 2147483647, true}, {"-1e30", -2147483647 - 1, false}};
    for (int k = 0; k < 4; ++k) setValue(g.tiru, k, "Status_Quality__", 0, cases[k].value);
    RunSettings s;
    s.sensorCombination = 2;
    const QString out = dir.filePath("m.cef");
    ASSERT_EQ(runWith({g.tiru, g.kova, {}, {}, {}}, s, {true, false, false, false, false}, out).status, 100);
    const std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(rows.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(cases[k].value);
        EXPECT_EQ(rows[static_cast<std::size_t>(k)].get("Status_Quality_TIRU"), cases[k].column);
        EXPECT_EQ(isFill(rows[static_cast<std::size_t>(k)].get("Data_Density")), cases[k].filled);
    }
}

TEST(DriverLoopProgress, TruncatedTowardZeroAndNotClamped) {
    QTemporaryDir dir;
    vzgen::Config c = smallConfig();
    c.spins = 3;
    c.writeKova = c.writePotential = c.writeField = c.writeAux = false;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, dir.path(), &g), QString());
    const QByteArray text = readAll(g.tiru);
    struct C { const char* span; std::vector<int> progress; };
    const C cases[] = {
        // Records at 0, 4 and 8 s: -0.5, 99.5 and 199.5 %.
        {"2004-01-01T12:00:00.020Z/2004-01-01T12:00:04.020Z", {0, 99, 199}},
        {"2004-01-01T12:00:02.010Z/2004-01-01T12:00:06.010Z", {-50, 49, 149}},  // -50.25, 49.75, 149.75
        // A span of no length reports 0 rather than dividing by zero.
        {"2004-01-01T12:00:04.000Z/2004-01-01T12:00:04.000Z", {0, 0, 0}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.span);
        writeAll(g.tiru, QByteArray(text).replace("2004-01-01T11:59:56.000Z/2004-01-01T12:00:16.000Z", c.span));
        const RunResult r = runWith({g.tiru, {}, {}, {}, {}}, RunSettings(), {}, dir.filePath("m.cef"));
        ASSERT_EQ(r.status, 100);
        EXPECT_EQ(r.progress, c.progress);
    }
}

TEST(DriverLoopField, MatchedWithinOneSecondNeverMovedBackAndFillPerComponent) {
    QTemporaryDir dir;
    vzgen::Config cfg = smallConfig();
    cfg.spins = 4;  // instrument records at 0, 4, 8 and 12 s
    cfg.writeKova = cfg.writePotential = cfg.writeAux = false;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &g), QString());
    setRecords(g.field, {"2004-01-01T11:59:59.500Z, 1, 2, 3 $",        // 0.5 s early: spin 0
                         "2004-01-01T12:00:06.000Z, 4, 5, 6 $",        // 2 s after spin 1: none
                         "2004-01-01T12:00:08.000Z, 7, -1.0E31, 9 $"});  // spin 2; then the file ends
    const QByteArray original = readAll(g.field);
    constexpr double F = -3.4e38, B = -1e31;
    struct C { const char* fillval; std::array<double, 3> spin2; };
    const C cases[] = {
        {"-1.0E31", {7, F, 9}},  // the component equal to FILLVAL alone becomes fill
        {"9", {7, B, F}},
        {"9abc", {7, B, 9}},     // not a number: the fill value is 0
        {"\"\"", {7, B, 9}},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.fillval);
        QByteArray text = original;
        text.replace("FILLVAL         = -1.0E31", QByteArray("FILLVAL         = ") + c.fillval);
        writeAll(g.field, text);
        const QString out = dir.filePath("m.cef");
        ASSERT_EQ(runWith({g.tiru, {}, {}, {}, g.field}, RunSettings(), {}, out).status, 100);
        const std::vector<Row> rows = readMoments(out);
        ASSERT_EQ(rows.size(), 4u);
        const std::array<double, 3> expected[4] = {{1, 2, 3}, {F, F, F}, c.spin2, {F, F, F}};
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 3; ++i)
                EXPECT_DOUBLE_EQ(rows[static_cast<std::size_t>(k)].get("Data_MagField", i),
                                 expected[k][static_cast<std::size_t>(i)])
                    << "spin " << k << " component " << i;
    }
}

TEST(DriverLoopSpinAxis, IntervalsIncludeBothEndsAndOnlyTheFirstFileIsMatched) {
    QTemporaryDir dir;
    vzgen::Config cfg = smallConfig();
    cfg.spins = 4;
    cfg.writeKova = cfg.writePotential = false;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &g), QString());
    // A record of no width exactly at spin 1, then one valid from 9 s to 11 s.
    setRecords(g.aux, {"2004-01-01T12:00:04.000Z, 0, 87, 132, 82, 102, 83, 103, 84, 104 $",
                       "2004-01-01T12:00:10.000Z, 1, 87, 132, 82, 102, 83, 103, 84, 104 $"});
    RunSettings s;
    s.coordinateSystem = 2;
    const QString out = dir.filePath("m.cef");
    ASSERT_EQ(runWith({g.tiru, {}, {}, g.aux, {}}, s, {}, out).status, 100);
    std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(rows.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(isFill(rows[static_cast<std::size_t>(k)].get("Data_Velocity", 0)), k != 1) << "spin " << k;

    // With only the second instrument file neither the field nor the spin axis is matched.
    ASSERT_EQ(runWith({{}, g.tiru, {}, g.aux, g.field}, s, {}, out).status, 100);
    rows = readMoments(out);
    ASSERT_EQ(rows.size(), 4u);
    for (const Row& row : rows) {
        EXPECT_TRUE(isFill(row.get("Data_MagField", 0)));
        EXPECT_TRUE(isFill(row.get("Data_Velocity", 0)));
        EXPECT_FALSE(isFill(row.get("Data_Density")));
    }
}

TEST(DriverLoopTwoSensor, StatusColumnsAndARecordWithAnUnknownSensorMode) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 3, true);
    setValue(g.pitch, 0, "Status_Quality__", 0, "2");
    setValue(g.pitch, 1, "Mode_Sensor__", 0, "3");
    RunSettings s;
    s.sensorCombination = 12;
    s.coordinateSystem = 3;
    const QString out = dir.filePath("m.cef");
    const RunResult r = runWith({g.pitch, {}, {}, {}, {}}, s, {}, out);
    ASSERT_EQ(r.status, 100);
    EXPECT_EQ(r.records, 2 * 16) << "the spin with sensor mode 3 is neither written nor counted";
    const std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(rows.size(), 32u);
    // Sixteen per-azimuth records of spin 0 (quality 2), then sixteen of spin 2, 8 s later.
    double meanFirst = 0.0, meanLast = 0.0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(asInt(row, "Mode_Sensor"), 2);
        EXPECT_EQ(asInt(row, "Status_Quality_TIRU"), i < 16 ? 2 : 0);
        EXPECT_EQ(asInt(row, "Status_Quality_KOVA"), -1);
        EXPECT_EQ(asInt(row, "Status_CountStats_KOVA"), -1);
        EXPECT_EQ(asInt(row, "Status_DatastreamErrors_KOVA"), -1);
        EXPECT_EQ(asInt(row, "Status_CountStats_TIRU"), 0);
        (i < 16 ? meanFirst : meanLast) += qTimeToDec(row.time) * 86400.0 / 16.0;
    }
    EXPECT_NEAR(meanLast - meanFirst, 8.0, 1.0);
}

// The potential samples around a spin that writes nothing still reach the list: a later spin
// without samples of its own interpolates between them and the next ones.
TEST(DriverLoopPotential, SamplesOfASpinThatWritesNothingServeLaterSpins) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 2, true);
    setValue(g.pitch, 0, "Mode_Sensor__", 0, "3");
    // Spin 0 (11:59:58 to 12:00:02) gathers the first sample, spin 1 (12:00:02 to 12:00:06)
    // the second; the first lies before spin 1's window.
    setRecords(g.potential, {"2004-01-01T11:59:52.000Z, -5 $", "2004-01-01T12:00:12.000Z, -5 $"});
    RunSettings s;
    s.sensorCombination = 2;
    s.coordinateSystem = 3;
    s.usePotential = true;
    const QString out = dir.filePath("m.cef");
    ASSERT_EQ(runWith({g.pitch, {}, g.potential, {}, {}}, s, {}, out).status, 100);
    const std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].get("Data_Potential"), 5.0);
}

TEST(DriverLoopColumns, SwitchesAndCombinationsWithoutEnergyRegions) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 2);
    // Every moment switch off and every magnitude switch on: the nine leading and the nine
    // status columns only.
    RunSettings s;
    s.sensorCombination = 2;
    s.wml = sWML();
    sWML& w = s.wml;
    w.v_mag = w.q_mag = w.h_mag = w.vpara_mag = w.vperp_mag = w.qpara_mag = w.qperp_mag = true;
    w.hpara_mag = w.hperp_mag = w.j_mag = w.jpara_mag = w.jperp_mag = true;
    const QString out = dir.filePath("m.cef");
    ASSERT_EQ(runWith({g.tiru, g.kova, {}, {}, {}}, s, {}, out).status, 100);
    ReadFile f;
    ASSERT_EQ(f.open(out), 100);
    f.readHeader();
    QStringList names;
    for (int i = 0; i < f.getNumVariables(); ++i) names << f.getVariableName(i).section(QStringLiteral("__"), 0, 0);
    f.close();
    EXPECT_EQ(names, (QStringList{"time_tags", "time_tags_DeltaLower", "time_tags_DeltaUpper", "Mode_Sensor",
                                  "Mode_SweepMode_KOVA", "Mode_SweepMode_TIRU", "Mode_TopRegionSensor",
                                  "Mode_OverlapRegionSensor", "Mode_BottomRegionSensor", "Status_Quality_KOVA",
                                  "Status_CountStats_KOVA", "Status_DatastreamErrors_KOVA", "Status_Quality_TIRU",
                                  "Status_CountStats_TIRU", "Status_DatastreamErrors_TIRU",
                                  "Status_InterferenceFromEFW", "Status_InterferenceFromWHI", "Status_Eclipse"}));
    ASSERT_EQ(readMoments(out).size(), 2u);

    // Combinations without energy regions integrate nothing: the records are written, all fill,
    // so the run has no moment to give (-22) and the earlier moments file stays as it was.
    const QByteArray earlier = readAll(out);
    for (int combination : {4, 5, 8, 9}) {
        SCOPED_TRACE(combination);
        RunSettings all;
        all.sensorCombination = combination;
        const RunResult failed = runWith({g.tiru, g.kova, {}, {}, {}}, all, {}, out);
        EXPECT_EQ(failed.status, -22);
        EXPECT_EQ(failed.records, 0);
        EXPECT_EQ(readAll(out), earlier);
        const QString copy = dir.filePath(QStringLiteral("fill%1.cef").arg(combination));
        ASSERT_EQ(runIntoFifo({g.tiru, g.kova, {}, {}, {}}, all, dir.filePath("m.fifo"), copy).status, -22);
        const std::vector<Row> rows = readMoments(copy);
        ASSERT_EQ(rows.size(), 2u);
        for (const Row& row : rows) {
            EXPECT_TRUE(isFill(row.get("Data_Density")));
            EXPECT_TRUE(isFill(row.get("Data_Temperature")));
            EXPECT_TRUE(isFill(row.get("Data_Pressure", 8)));
            EXPECT_EQ(asInt(row, "Mode_Sensor"), 2);
        }
    }
}

// The header's time span is the union of the two instrument files' spans, texts unchanged.
TEST(DriverHeader, TimeSpanOfTwoInstrumentFiles) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 2);
    const QByteArray original = "2004-01-01T11:59:56.000Z/2004-01-01T12:00:12.000Z";
    const QByteArray early = "2004-01-01T09:30:00.000Z/2004-01-01T10:30:00.000Z";
    const QByteArray late = "2004-01-01T10:00:00.000Z/2004-01-01T11:00:00.000Z";
    const QByteArray tiruText = readAll(g.tiru), kovaText = readAll(g.kova);
    ASSERT_TRUE(tiruText.contains(original));
    for (const bool tiruEarly : {true, false}) {
        SCOPED_TRACE(tiruEarly);
        writeAll(g.tiru, QByteArray(tiruText).replace(original, tiruEarly ? early : late));
        writeAll(g.kova, QByteArray(kovaText).replace(original, tiruEarly ? late : early));
        RunSettings s;
        s.sensorCombination = 2;
        const QString out = dir.filePath("m.cef");
        ASSERT_EQ(runWith({g.tiru, g.kova, {}, {}, {}}, s, {}, out).status, 100);
        EXPECT_TRUE(readAll(out).contains("ENTRY = 2004-01-01T09:30:00.000Z/2004-01-01T11:00:00.000Z"));
    }
}

// Combination -1 with a single file runs as that file's sensor, header included; a batch run
// ends with its closing line on standard output when it wrote records.
TEST(DriverHeader, CombinationFromTheSingleFileAndClosingLine) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 3);
    const QString out = dir.filePath("m.cef");
    const auto headerOf = [&](int combination) {
        RunSettings s;
        s.sensorCombination = combination;
        EXPECT_EQ(runWith({g.kova, {}, {}, {}, {}}, s, {}, out).status, 100);
        QByteArray text = readAll(out);
        text.truncate(text.indexOf("DATA_UNTIL"));
        const qsizetype date = text.indexOf("GENERATION_DATE");
        return text.left(date) + text.mid(text.indexOf("END_META", date));
    };
    const QByteArray asKova = headerOf(1);
    EXPECT_TRUE(asKova.contains("KOVA"));
    EXPECT_EQ(headerOf(-1), asKova);

    testing::internal::CaptureStdout();
    const RunResult r = runWith({g.kova, {}, {}, {}, {}}, RunSettings(), {}, out, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Done, written 3 records to the output file.\n");
    EXPECT_EQ(r.status, 100);

    // KOVA records shifted by 1.5 s never pair with the TIRU records.
    QByteArray kova = readAll(g.kova);
    kova.replace(":00.000Z,", ":01.500Z,").replace(":04.000Z,", ":05.500Z,").replace(":08.000Z,", ":09.500Z,");
    writeAll(g.kova, kova);
    RunSettings both;
    both.sensorCombination = 2;
    testing::internal::CaptureStdout();
    const RunResult none = runWith({g.tiru, g.kova, {}, {}, {}}, both, {}, out, false);
    // No record: no closing line, only the caller's error.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(none.status, -22);
    EXPECT_EQ(none.records, 0);
}

TEST(DriverLoopPairing, TheLoopStopsWithTheShorterFile) {
    QTemporaryDir dir;
    const vzgen::Output g = generated(dir, 4);
    for (const bool kovaShort : {true, false}) {
        SCOPED_TRACE(kovaShort);
        const QString shortened = kovaShort ? g.kova : g.tiru;
        const QByteArray before = readAll(shortened);
        setRecords(shortened, splitCef(shortened).records.mid(0, 2));
        RunSettings s;
        s.sensorCombination = 2;
        const QString out = dir.filePath("m.cef");
        const RunResult r = runWith({g.tiru, g.kova, {}, {}, {}}, s, {}, out);
        EXPECT_EQ(r.status, 100);
        EXPECT_EQ(r.records, 2);
        EXPECT_EQ(r.progress.size(), 2u) << "one progress value per pass";
        writeAll(shortened, before);
    }
}

// One spin from 11:59:58 to 12:00:02 with samples 0 V at 11:59:58.1 and -8 V at 12:00:00.1: the
// bins holding a sample take it, the bins between lie on the line joining them, the bins after
// the last sample are fill. TIRU has 16 bins (average of nine valid bins -36.7 / 9), KOVA 8 (five
// valid bins, -21.8 / 5); the record carries the negated TIRU average when TIRU is there. The fill
// bins leave the spin without moments, so the run fails (-22) and only a FIFO gets the record.
TEST(DriverLoopPotential, SpinAverageOfEachSensorsBins) {
    QTemporaryDir dir;
    vzgen::Config c = smallConfig();
    c.spins = 1;
    c.kova.numA = 8;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, dir.path(), &g), QString());
    setRecords(g.potential, {"2004-01-01T11:59:58.100Z, 0 $", "2004-01-01T12:00:00.100Z, -8 $"});
    struct C { const char* what; Inputs in; int combination; double expected; };
    const C cases[] = {
        {"TIRU and KOVA", {g.tiru, g.kova, g.potential, {}, {}}, 2, 36.7 / 9.0},
        {"KOVA alone", {g.kova, {}, g.potential, {}, {}}, -1, 21.8 / 5.0},
        {"TIRU alone", {g.tiru, {}, g.potential, {}, {}}, -1, 36.7 / 9.0},
    };
    for (const C& k : cases) {
        SCOPED_TRACE(k.what);
        RunSettings s;
        s.sensorCombination = k.combination;
        s.usePotential = true;
        const QString out = dir.filePath("m.cef");
        ASSERT_EQ(runIntoFifo(k.in, s, dir.filePath("m.fifo"), out).status, -22);
        const std::vector<Row> rows = readMoments(out);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_NEAR(rows[0].get("Data_Potential"), k.expected, 1e-4);
    }
}

// Archive files as inputs: generated instrument files placed in time against a real potential
// file and a real field file.
QString realFile(const char* name) {
    return QStringLiteral(VZ_SHARED_DATA_DIR "/real/cef/") + QLatin1String(name);
}

// The real potential file holds -4.040 V at 12:00:10, -4.242 V at 12:00:14, -4.105 V at 12:00:18
// and -3.892 V at 12:00:22. Spin 11.1 s to 15.1 s in 16 bins of 0.25 s: bins 0 to 10 on the
// line from 10 s to 14 s (their mean at 12.475 s: -4.1649875), bin 11 holds the 14 s sample,
// bins 12 to 15 on the line from 14 s to 18 s (mean at 14.6 s: -4.22145). The next spin, 15.1 s
// to 19.1 s, likewise: 11 x -4.15723125, -4.105 and 4 x -4.07305. The record holds the negated
// average.
TEST(DriverRealInputs, PotentialFromAnArchiveFile) {
    VZ_REQUIRE_REAL_DATA();
    QTemporaryDir dir;
    vzgen::Config c = smallConfig();
    c.start = QStringLiteral("2001-02-01T12:00:13.100Z");
    c.spins = 2;
    c.writeKova = c.writePotential = c.writeField = c.writeAux = false;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, dir.path(), &g), QString());
    RunSettings s;
    s.usePotential = true;
    const QString out = dir.filePath("m.cef");
    ASSERT_EQ(runWith({g.tiru, {}, realFile("C1_CP_EFW_L3_P__20010201_120000_20010201_120100_V110503.cef"), {}, {}},
                      s, {}, out)
                  .status,
              100);
    const std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[0].get("Data_Potential"), (11 * 4.1649875 + 4.242 + 4 * 4.22145) / 16.0, 1e-5);
    EXPECT_NEAR(rows[1].get("Data_Potential"), (11 * 4.15723125 + 4.105 + 4 * 4.07305) / 16.0, 1e-5);
}

// The real field file's records lie 4.01 s apart from 21:16:10.814; spins from 21:16:14.5 meet
// the second record and the following ones within 1 s, the first one is passed over.
TEST(DriverRealInputs, FieldFromAnArchiveFile) {
    VZ_REQUIRE_REAL_DATA();
    QTemporaryDir dir;
    vzgen::Config c = smallConfig();
    c.start = QStringLiteral("2001-07-06T21:16:14.500Z");
    c.spacecraft = 4;
    c.spins = 4;
    c.writeKova = c.writePotential = c.writeField = c.writeAux = false;
    vzgen::Output g;
    ASSERT_EQ(vzgen::generate(c, dir.path(), &g), QString());
    const QString out = dir.filePath("m.cef");
    ASSERT_EQ(runWith({g.tiru, {}, {}, {}, realFile("C4_CP_FGM_SPIN__20010706_211607_20010709_062406_V01.cef")},
                      RunSettings(), {}, out)
                  .status,
              100);
    const std::vector<Row> rows = readMoments(out);
    ASSERT_EQ(rows.size(), 4u);
    const double expected[4][3] = {{-305.330, -516.387, 29.011},
                                   {-306.086, -516.000, 28.401},
                                   {-306.568, -515.810, 27.701},
                                   {-306.862, -515.674, 26.963}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rows[static_cast<std::size_t>(k)].get("Data_MagField", i), expected[k][i], 1e-3)
                << "spin " << k << " component " << i;
}

}  // namespace
