// Moments file writer: whole files against hand-written golden files, number text, header
// texts built from the inputs, and failures (unopenable path, full disk).
#include "writecef.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

// Golden files live under the fixture folder that VZ_FIXTURE_DIR names at build time.
QString goldenPath(const char* name)
{
    return QStringLiteral(VZ_FIXTURE_DIR "/golden/") + QLatin1String(name);
}

// On failure, the returned text names the path, so a missing golden file shows up in the byte
// comparison instead of matching an empty output.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read ") + path.toUtf8() + ">";
    return f.readAll();
}

// Reports the first differing line, which is far more useful than two dumps of 500 lines.
::testing::AssertionResult sameBytes(const QByteArray& expected, const QByteArray& actual)
{
    if (expected == actual)
        return ::testing::AssertionSuccess();
    // Lines are split on line feeds only. The reported line number is 1-based, and the shorter
    // side shows <end of file> for lines it lacks.
    const QList<QByteArray> e = expected.split('\n');
    const QList<QByteArray> a = actual.split('\n');
    for (qsizetype i = 0; i < std::max(e.size(), a.size()); ++i) {
        const QByteArray el = i < e.size() ? e[i] : QByteArray("<end of file>");
        const QByteArray al = i < a.size() ? a[i] : QByteArray("<end of file>");
        if (el != al)
            return ::testing::AssertionFailure() << "line " << (i + 1) << "\n  expected: [" << el.constData()
                                                 << "]\n  actual:   [" << al.constData() << "]";
    }
    return ::testing::AssertionFailure() << "files differ";
}

// The 19 output switches that select variable blocks and record columns.
struct Quantities
{
    bool n = false, v = false, vpara = false, vperp = false, q = false, qpara = false, qperp = false;
    bool h = false, hpara = false, hperp = false, p = false, t = false, tpara = false, tperp = false;
    bool j = false, jpara = false, jperp = false, b = false, scp = false;
};

// Turns on all 19 switches, scp included.
Quantities allQuantities()
{
    Quantities s;
    for (bool* f : {&s.n, &s.v, &s.vpara, &s.vperp, &s.q, &s.qpara, &s.qperp, &s.h, &s.hpara, &s.hperp, &s.p,
                    &s.t, &s.tpara, &s.tperp, &s.j, &s.jpara, &s.jperp, &s.b, &s.scp})
        *f = true;
    return s;
}

// Moment blocks in column order: switch, block writer, values per record (the potential is
// written separately as a float).
struct MomentBlock
{
    // Member pointers let one table drive both the header blocks and the record columns, so the
    // two keep the same order.
    bool Quantities::*on;
    int (WriteCef::*writer)();
    int size;
};

// Eighteen blocks in column order: the vectors have 3 values, pressure has 9 and the scalars have
// 1. The potential (scp) is missing from the table because it is a single float written after the
// moments.
const MomentBlock kMomentBlocks[] = {
    {&Quantities::n, &WriteCef::writeDensityMeta, 1},
    {&Quantities::v, &WriteCef::writeVelocityMeta, 3},
    {&Quantities::vpara, &WriteCef::writeVelocityParaMeta, 3},
    {&Quantities::vperp, &WriteCef::writeVelocityPerpMeta, 3},
    {&Quantities::q, &WriteCef::writeEnergyFluxMeta, 3},
    {&Quantities::qpara, &WriteCef::writeEnergyFluxParaMeta, 3},
    {&Quantities::qperp, &WriteCef::writeEnergyFluxPerpMeta, 3},
    {&Quantities::h, &WriteCef::writeHeatFluxMeta, 3},
    {&Quantities::hpara, &WriteCef::writeHeatFluxParaMeta, 3},
    {&Quantities::hperp, &WriteCef::writeHeatFluxPerpMeta, 3},
    {&Quantities::p, &WriteCef::writePressureMeta, 9},
    {&Quantities::t, &WriteCef::writeTempMeta, 1},
    {&Quantities::tpara, &WriteCef::writeTempParaMeta, 1},
    {&Quantities::tperp, &WriteCef::writeTempPerpMeta, 1},
    {&Quantities::j, &WriteCef::writeCurrentMeta, 3},
    {&Quantities::jpara, &WriteCef::writeCurrentParaMeta, 3},
    {&Quantities::jperp, &WriteCef::writeCurrentPerpMeta, 3},
    {&Quantities::b, &WriteCef::writeMagFieldMeta, 3},
};

// One data record. Its fields are written in this order: time, the two deltas, six modes, the
// moments, the potential when scp is on, then nine statuses.
struct Record
{
    const char* time;
    float deltaLower, deltaUpper;
    int modes[6];
    std::vector<double> moments; // every present moment value, in column order
    float potential;             // written only when scp is on
    int status[9];
};

struct InputFile
{
    const char* item;
    const char* path;
};

// Inputs to one golden run. Identifiers, setup values and restriction limits go to the header
// calls, quantities select blocks and columns, and records become the data lines.
struct RunConfig
{
    const char* golden;
    int coord;
    const char* observatory;
    const char* start;
    const char* end;
    const char* id1;
    const char* id2;
    int sensorCombination;
    std::vector<InputFile> inputs;
    double offset1, offset2;
    int offset2Units;
    bool usePotential;
    int enStatus, enType, enScpType;
    double enLow, enHigh;
    int plStatus;
    double plLow, plHigh;
    Quantities quantities;
    std::vector<Record> records;
};

// Lets gtest print a failing parameter by its golden file name instead of its bytes.
void PrintTo(const RunConfig& c, std::ostream* os)
{
    *os << c.golden;
}

// The header names this fixed path instead of the temporary file, so FILE_NAME and LOGICAL_FILE_ID
// are the same on every machine.
constexpr char kOutputPathText[] = "/home/user/run/moments.cef";

// Calls the writer as a calculation run does; returns the result of close().
int writeRun(const RunConfig& c, const QString& path)
{
    // The generation time is pinned so that GENERATION_DATE matches the golden file. Without it,
    // the UTC clock is used.
    WriteCef w(c.coord);
    w.setGenerationTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    // Returning -1 here, not the writer's -100, marks a failure of the harness itself.
    if (w.open(path) != 100)
        return -1;
    w.writeInitial();
    w.writeFileName(QString::fromLatin1(kOutputPathText));
    w.writeMetaStatic();
    w.writeObservatory(QString::fromUtf8(c.observatory));
    w.writeExperiment();
    w.writeGenerationDate();
    w.writeMetaDatasetVersion();
    w.writeMetaLogicalFileId(QString::fromLatin1(kOutputPathText));
    w.writeMetaVersionNumber(1);
    w.writeMetaFileTimeSpan(QString::fromLatin1(c.start), QString::fromLatin1(c.end));
    // The moments setup comes before any moment block, because the blocks' FIELDNAM texts are
    // built from it.
    w.writeMetaMomentsSetup(QString::fromLatin1(c.id1), QString::fromLatin1(c.id2), c.sensorCombination);
    for (const InputFile& f : c.inputs)
        w.writeMetaFileUsed(QString::fromLatin1(f.item), QString::fromUtf8(f.path));
    w.writeMetaSetupPotential(c.offset1, c.offset2, c.offset2Units, c.usePotential);
    w.writeMetaSetupRestrInt(c.enStatus, c.enType, c.enScpType, c.enLow, c.enHigh, c.plStatus, c.plLow,
                             c.plHigh);
    w.writeTimeTagsMeta();
    w.writeUsefulInfoHeader();
    // Header blocks are written in table order, and the record loop below walks the same table.
    for (const MomentBlock& b : kMomentBlocks)
        if (c.quantities.*b.on)
            (w.*b.writer)();
    if (c.quantities.scp)
        w.writePotentialMeta();
    w.writeMetaStatusVariables();
    w.beginData();
    for (const Record& r : c.records) {
        w.writeDataVariable(QString::fromLatin1(r.time));
        w.writeDataVariable(1, &r.deltaLower);
        w.writeDataVariable(1, &r.deltaUpper);
        for (const int& m : r.modes)
            w.writeDataVariable(1, &m);
        // at walks through r.moments. A record with too few values stops the run with -1 instead
        // of reading past the vector, and leftover values fail the check after the loop.
        std::size_t at = 0;
        for (const MomentBlock& b : kMomentBlocks)
            if (c.quantities.*b.on) {
                EXPECT_LE(at + std::size_t(b.size), r.moments.size()) << "record of " << c.golden;
                if (at + std::size_t(b.size) > r.moments.size())
                    return -1;
                w.writeDataVariable(b.size, r.moments.data() + at);
                at += std::size_t(b.size);
            }
        EXPECT_EQ(at, r.moments.size()) << "record of " << c.golden;
        if (c.quantities.scp)
            w.writeDataVariable(1, &r.potential);
        for (const int& s : r.status)
            w.writeDataVariable(1, &s);
        // Ends the line with the blank and $ marker seen in the smaller tests below.
        w.endCurrentDataRecord();
    }
    // endData writes the End_of_Data line, and close returns the writer's final status, including
    // any failed write.
    w.endData();
    return w.close();
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<RunConfig> runConfigs()
{
    std::vector<RunConfig> runs;
    {
        // One low-energy file in GSE with the default quantities (density, velocity, temperature).
        RunConfig c{};
        c.golden = "single_tiru_gse.cef";
        c.coord = 2;
        c.observatory = "Cluster-1";
        c.start = "2003-03-01T12:00:00.000Z";
        c.end = "2003-03-01T13:00:00.000Z";
        c.id1 = "C1_CP_ORX_CP3DRL_PSD";
        c.id2 = "";
        c.sensorCombination = 0;
        c.inputs = {{"INPUT_FILE_ORLIX_1", "/data/zud/C1_CP_ORX_CP3DRL_PSD__20030301_120000_20030301_130000_V070101.cef"},
                    {"INPUT_FILE_POTENTIAL", "/data/zud/C1_CP_EFW_L3_P__20030301_120000_20030301_130000_V070101.cef"}};
        c.offset1 = 2.5;
        c.offset2 = 3;
        c.offset2Units = 0;
        c.usePotential = true;
        c.enStatus = 0;
        c.plStatus = 0;
        c.quantities.n = c.quantities.v = c.quantities.t = true;
        // With n, v and t on, each record holds 1 + 3 + 1 = 5 moment values. The NaN and infinity
        // of the second record are written as the -3.4e+38 fill, and 123456.7 appears as 123457
        // with six significant digits.
        c.records = {
            {"2003-03-01T12:00:02.000Z", 2.0f, 2.0f, {1, -1, 1, -1, -1, 1}, {1.523449, 123456.7, -0.00001, 0.0, 2.5},
             0.0f, {-1, -1, -1, 0, 0, 0, 0, 0, 0}},
            {"2003-03-01T12:00:06.000Z", 2.0f, 2.0f, {1, -1, 1, -1, -1, 1}, {-3.4e38, kNaN, kInf, 1e6, 0.0001},
             0.0f, {-1, -1, -1, 0, 0, 0, 0, 0, 0}},
        };
        runs.push_back(c);
    }
    {
        // Both instrument files, every quantity, instrument frame, every restriction on.
        RunConfig c{};
        c.golden = "both_all_instrument.cef";
        c.coord = 0;
        c.observatory = "Cluster-3";
        c.start = "2003-03-01T00:00:00.000Z";
        c.end = "2003-03-02T00:00:00.000Z";
        c.id1 = "C3_CP_ORX_CP3DRL_PSD";
        c.id2 = "C3_CP_ORX_CP3DRH_PSD";
        c.sensorCombination = 2;
        c.inputs = {{"INPUT_FILE_ORLIX_1", "/d/C3_CP_ORX_CP3DRL_PSD__20030301_000000_20030302_000000_V070101.cef"},
                    {"INPUT_FILE_ORLIX_2", "relative/dir/C3_CP_ORX_CP3DRH_PSD__20030301_000000_20030302_000000_V070101.cef"},
                    {"INPUT_FILE_POTENTIAL", "C3_CP_EFW_L3_P.cef"},
                    {"INPUT_FILE_AUX_GSE", "C:\\data\\CL_SP_AUX.cef"},
                    {"INPUT_FILE_MAG_FIELD", "/data/fgm/"}};
        c.offset1 = 1.25;
        c.offset2 = 0.5;
        c.offset2Units = 1;
        c.usePotential = true;
        c.enStatus = 1;
        c.enType = 1;
        c.enScpType = 1;
        c.enLow = 10.5;
        c.enHigh = 25000;
        c.plStatus = 1;
        c.plLow = 3.9;
        c.plHigh = 12.2;
        c.quantities = allQuantities();
        // All 18 blocks are on, so the record carries 52 moment values: four scalars, thirteen
        // 3-vectors and the 9 pressure values. The 6.5 potential follows, since scp is on.
        c.records = {{"2003-03-01T00:00:04.000Z", 2.0f, 1.999f, {2, 3, 1, 0, 2, 1},
                      {12.3456789, 1, 2, 3, -4.5, 0, 4.5, 7, 8, 9, 0.1, 0.2, 0.3, 1e-7, -2e-7, 3e-4, 10, 20, 30,
                       100, 200, 300, -1, -2, -3, 0.5, 0.25, 0.125, 11, 12, 13, 21, 22, 23, 31, 32, 33, 1.5, 1.25,
                       1.75, 1e-9, 2e-9, 3e-9, -1e-9, 0, 1e-9, 4e-10, 5e-10, 6e-10, 12.5, -7.25, 3.125},
                      6.5f, {0, 1, 2, 3, 4, 5, 6, 7, 8}}};
        runs.push_back(c);
    }
    {
        // Only the second (high-energy) file, spacecraft frame, correction off, no record at all.
        RunConfig c{};
        c.golden = "kova_only_spacecraft.cef";
        c.coord = 1;
        c.observatory = "Cluster-4";
        c.start = "2004-07-14T22:00:00.000Z";
        c.end = "2004-07-14T23:30:00.000Z";
        c.id1 = "";
        c.id2 = "C4_CP_ORX_CP3DRH_PSD";
        c.sensorCombination = 1;
        c.inputs = {{"INPUT_FILE_ORLIX_2", "/data/C4_CP_ORX_CP3DRH_PSD.cef"}};
        c.offset1 = 7;
        c.offset2 = 8;
        c.usePotential = false;
        c.enStatus = 1;
        c.enType = 0;
        c.enScpType = 0;
        c.enLow = 0.00001;
        c.enHigh = 1234567;
        c.plStatus = 2;
        c.quantities.n = c.quantities.v = true;
        // With no records, the golden file checks the header and an empty data section.
        runs.push_back(c);
    }
    {
        // Pitch-angle product: fixed title whatever the combination; despun frame.
        RunConfig c{};
        c.golden = "pitch_full_sr2.cef";
        c.coord = 5;
        c.observatory = "Cluster-2";
        c.start = "2001-02-03T04:05:06.789Z";
        c.end = "2001-02-03T05:00:00.000Z";
        c.id1 = "C2_CP_ORX_PITCH_FULL";
        c.id2 = "";
        // Combination 12 has no title text, but the pitch identifier gives the fixed 2-sec title
        // anyway.
        c.sensorCombination = 12;
        c.inputs = {{"INPUT_FILE_ORLIX_1", "C2_CP_ORX_PITCH_FULL__20010203_V01.cef"},
                    {"INPUT_FILE_MAG_FIELD", "/fgm/C2_CP_FGM_SPIN.cef"}};
        c.usePotential = false;
        c.enStatus = 0;
        c.plStatus = 0;
        c.quantities.vperp = c.quantities.b = true;
        // The first record is all fill values. The second sends float max and a value far below
        // float range through the double writer.
        c.records = {
            {"2001-02-03T04:05:08.789Z", -1.0f, -1.0f, {-1, -1, -1, -1, -1, -1},
             {-3.4e38, -3.4e38, -3.4e38, -3.4e38, -3.4e38, -3.4e38}, 0.0f, {-1, -1, -1, -1, -1, -1, -1, -1, -1}},
            {"2001-02-03T04:05:12.789Z", 1.0f, 3.0f, {0, 2, -1, 0, 0, 0},
             {-0.001, 0.01234567, -999999.4, -10.5, double(std::numeric_limits<float>::max()), -1e-300}, 0.0f,
             {1, 1, 1, -1, -1, -1, 1, 0, 1}},
        };
        runs.push_back(c);
    }
    {
        // A combination code without text (20), inverted despun frame, blocks with their own layout.
        RunConfig c{};
        c.golden = "two_files_no_sensor_text_isr2.cef";
        c.coord = 6;
        c.observatory = "Cluster-1";
        c.start = "2002-12-31T23:59:58.000Z";
        c.end = "2003-01-01T00:10:00.000Z";
        c.id1 = "C1_CP_ORX_CP3DRL_PSD";
        c.id2 = "C1_CP_ORX_CP3DRH_PSD";
        c.sensorCombination = 20;
        c.inputs = {{"INPUT_FILE_ORLIX_1", "L.cef"}, {"INPUT_FILE_ORLIX_2", "./H.cef"}, {"INPUT_FILE_POTENTIAL", "/P.cef"}};
        c.offset1 = 0;
        c.offset2 = -1.5;
        c.offset2Units = 0;
        c.usePotential = true;
        c.enStatus = 0;
        c.plStatus = 1;
        c.plLow = 3.9;
        // A low limit above the high one is written as given, each truncated toward zero: 3 and 0.
        c.plHigh = -0.5;
        c.quantities.h = c.quantities.p = c.quantities.scp = true;
        // h and p give 3 + 9 = 12 moment values, followed by the 0.1 potential.
        c.records = {{"2002-12-31T23:59:59.500Z", 0.5f, 0.5f, {2, 1, 3, 1, 2, 0},
                      {0.1, -0.1, 100000, 1.5, 0.1, 0.2, 0.1, 2.5, 0.3, 0.2, 0.3, 3.5}, 0.1f,
                      {0, 0, 0, 0, 0, 0, 0, 0, 0}}};
        runs.push_back(c);
    }
    return runs;
}

class GoldenRun : public ::testing::TestWithParam<RunConfig>
{
};

TEST_P(GoldenRun, WritesTheFileByteForByte)
{
    const RunConfig& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("moments.cef"));
    ASSERT_EQ(writeRun(c, path), 100);
    EXPECT_TRUE(sameBytes(readAll(goldenPath(c.golden)), readAll(path))) << c.golden;
}

// Test names take the golden file name up to its first dot.
INSTANTIATE_TEST_SUITE_P(Runs, GoldenRun, ::testing::ValuesIn(runConfigs()),
                         [](const ::testing::TestParamInfo<RunConfig>& i) {
                             std::string s = i.param.golden;
                             return s.substr(0, s.find('.'));
                         });

// ---------------------------------------------------------------------------------------------
// Small pieces written into a file of their own

class WriterFile : public ::testing::Test
{
protected:
    // Each test gets a fresh temporary folder. path is reused by every loop iteration, and each
    // open replaces the file.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("m.cef"));
    }
    QByteArray contents() const { return readAll(path); }

    QTemporaryDir dir;
    QString path;
};

// Writes a time text T and one value with no header, so the file is exactly one data line: fields
// joined by commas and closed by a blank and $.
template <typename T>
QByteArray oneValueRecord(const QString& path, T value)
{
    WriteCef w(2);
    if (w.open(path) != 100)
        return "<open failed>";
    w.writeDataVariable(QStringLiteral("T"));
    w.writeDataVariable(1, &value);
    w.endCurrentDataRecord();
    if (w.close() != 100)
        return "<close failed>";
    return readAll(path);
}

struct DoubleText
{
    double value;
    const char* text;
};

TEST_F(WriterFile, DoublesAreWrittenInGeneralNotationWithSixDigits)
{
    const double denormMin = std::numeric_limits<double>::denorm_min();
    // Values follow %g: six significant digits, fixed notation for decimal exponents from -4 to 5
    // and exponent notation otherwise. So 0.0001 stays fixed, 0.00001 becomes 1e-05 and 999999.5
    // rounds up to 1e+06. A negative zero keeps its sign.
    const DoubleText cases[] = {
        {2.5, "2.5"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456.7, "123457"},
        {1e6, "1e+06"},
        {-3.4e38, "-3.4e+38"},
        {1234567.0, "1.23457e+06"},
        {0.000012, "1.2e-05"},
        {-2.5, "-2.5"},
        {0.0, "0"},
        {-0.0, "-0"},
        {100000.0, "100000"},
        {999999.4, "999999"},
        {999999.5, "1e+06"},
        {0.000123456789, "0.000123457"},
        {1.5e-300, "1.5e-300"},
        {denormMin, "4.94066e-324"},
        {std::numeric_limits<double>::min(), "2.22507e-308"},
        {std::numeric_limits<double>::max(), "1.79769e+308"},
        {-1e100, "-1e+100"},
        // Not numbers: written as the fill value, which every reader takes as missing.
        {kNaN, "-3.4e+38"},
        {-kNaN, "-3.4e+38"},
        {kInf, "-3.4e+38"},
        {-kInf, "-3.4e+38"},
    };
    for (const DoubleText& c : cases)
        EXPECT_EQ(oneValueRecord(path, c.value), QByteArray("T,") + c.text + " $\n") << "value " << c.value;
}

TEST_F(WriterFile, FloatsAreWidenedAndIntsWrittenInDecimal)
{
    // A float is widened to double and printed with six digits, so 0.1f shows as 0.1 despite its
    // binary error. A float NaN also becomes the fill.
    EXPECT_EQ(oneValueRecord(path, 0.1f), "T,0.1 $\n");
    EXPECT_EQ(oneValueRecord(path, 1.999f), "T,1.999 $\n");
    EXPECT_EQ(oneValueRecord(path, std::numeric_limits<float>::max()), "T,3.40282e+38 $\n");
    EXPECT_EQ(oneValueRecord(path, std::numeric_limits<float>::denorm_min()), "T,1.4013e-45 $\n");
    EXPECT_EQ(oneValueRecord(path, std::numeric_limits<float>::quiet_NaN()), "T,-3.4e+38 $\n");
    // Ints are written in full decimal, including both extremes.
    EXPECT_EQ(oneValueRecord(path, -1), "T,-1 $\n");
    EXPECT_EQ(oneValueRecord(path, 0), "T,0 $\n");
    EXPECT_EQ(oneValueRecord(path, std::numeric_limits<int>::min()), "T,-2147483648 $\n");
    EXPECT_EQ(oneValueRecord(path, std::numeric_limits<int>::max()), "T,2147483647 $\n");
}

// The number text must be that of "%g" in the C locale for every finite value, whatever the
// process locale says about the decimal point.
TEST_F(WriterFile, NumberTextMatchesPrintfGeneralForManyValues)
{
    // The process locale is saved here and restored below, so later tests keep it.
    const char* oldLocale = std::setlocale(LC_ALL, nullptr);
    const std::string saved = oldLocale ? oldLocale : "C";
    // When the comma locale exists, it is active while the writer runs, so the writer's text is
    // produced under a locale whose decimal point is a comma.
    const bool commaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;

    // A fixed seed gives the same values on every run.
    std::mt19937_64 rng(12345);
    std::vector<double> values;
    // Each pass adds a random bit pattern when it is finite and always one value of everyday size,
    // so the list can end one past 20000.
    while (values.size() < 20000) {
        double v;
        // The everyday values are integers below one million in size, scaled by a power of two
        // from 2^-40 to 2^19.
        const std::uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof(v));
        if (std::isfinite(v))
            values.push_back(v);
        // Also values of everyday size, where fixed and exponent notation meet.
        values.push_back(std::ldexp(double(rng() % 2000000) - 1000000.0, int(rng() % 60) - 40));
    }
    WriteCef w(2);
    ASSERT_EQ(w.open(path), 100);
    w.writeDataVariable(QStringLiteral("T"));
    // All values go into one record through a single call, which must keep the comma between every
    // pair.
    ASSERT_EQ(w.writeDataVariable(int(values.size()), values.data()), 100);
    w.endCurrentDataRecord();
    ASSERT_EQ(w.close(), 100);

    // The expected text is built in the C locale, which is the reference for the writer's output.
    std::setlocale(LC_ALL, "C");
    std::string expected = "T";
    char b[64];
    for (double v : values) {
        std::snprintf(b, sizeof(b), ",%g", v);
        expected += b;
    }
    expected += " $\n";
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_TRUE(sameBytes(QByteArray::fromStdString(expected), contents())) << "comma locale tried: " << commaLocale;
}

TEST_F(WriterFile, RecordSeparatorsAndEmptyCalls)
{
    WriteCef w(2);
    ASSERT_EQ(w.open(path), 100);
    const double d[3] = {1, -1, 2};
    const int i[2] = {-1, 7};
    w.writeDataVariable(QStringLiteral("2003-03-01T12:00:02.000Z"));
    w.writeDataVariable(0, d);  // nothing
    w.writeDataVariable(-3, d); // nothing
    w.writeDataVariable(3, d);
    w.writeDataVariable(2, i);
    w.endCurrentDataRecord();
    ASSERT_EQ(w.close(), 100);
    // Doubles and ints share the comma separator, and zero or negative counts add no empty field.
    EXPECT_EQ(contents(), "2003-03-01T12:00:02.000Z,1,-1,2,-1,7 $\n");
}

// A record as the calculation writes it, column by column: the density-only example line, and
// the 18 fields of a record without moment columns.
TEST_F(WriterFile, RecordColumnsInCallOrder)
{
    struct Case
    {
        bool density;
        const char* line;
    };
    // Without moments, a record has 18 fields: the time, two deltas, six modes and nine statuses.
    // The density makes 19 and is written as 1.52345.
    const Case cases[] = {
        {true, "2003-03-01T12:00:02.000Z,2,2,1,-1,1,-1,-1,1,1.52345,-1,-1,-1,0,0,0,0,0,0 $\n"},
        {false, "2003-03-01T12:00:02.000Z,2,2,1,-1,1,-1,-1,1,-1,-1,-1,0,0,0,0,0,0 $\n"},
    };
    for (const Case& c : cases) {
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        const float half = 2.0f;
        const int modes[6] = {1, -1, 1, -1, -1, 1};
        const double density = 1.523449;
        const int status[9] = {-1, -1, -1, 0, 0, 0, 0, 0, 0};
        w.writeDataVariable(QStringLiteral("2003-03-01T12:00:02.000Z"));
        w.writeDataVariable(1, &half);
        w.writeDataVariable(1, &half);
        for (const int& m : modes)
            w.writeDataVariable(1, &m);
        if (c.density)
            w.writeDataVariable(1, &density);
        for (const int& s : status)
            w.writeDataVariable(1, &s);
        w.endCurrentDataRecord();
        ASSERT_EQ(w.close(), 100);
        EXPECT_EQ(contents(), QByteArray(c.line));
        EXPECT_EQ(contents().count(',') + 1, c.density ? 19 : 18);
    }
}

// ---------------------------------------------------------------------------------------------
// Header texts built from the inputs

struct TitleCase
{
    const char* id1;
    const char* id2;
    int combination;
    const char* title;
    const char* fieldNameComp;
};

TEST_F(WriterFile, DatasetTitleAndFieldNamePrefix)
{
    // The title joins the identifier's first underscore field, ORLIX, the text for the combination
    // code (0, 1, 2 and 11 have one) and, in brackets, the fourth field of each identifier, joined
    // by + when both are set. An empty first identifier passes to the second. Empty fields are
    // skipped when counting, as C1__ORX_X shows.
    const TitleCase cases[] = {
        {"C1_CP_ORX_CP3DRL_PSD", "", 0, "C1 ORLIX TIRU [CP3DRL] Moments", "TIRU [CP3DRL]"},
        {"C1_CP_ORX_CP3DRL_PSD", "C1_CP_ORX_CP3DRH_PSD", 2, "C1 ORLIX TL1L2B [CP3DRL + CP3DRH] Moments",
         "TL1L2B [CP3DRL + CP3DRH]"},
        {"", "C2_CP_ORX_CP3DRH_PSD", 1, "C2 ORLIX KOVA [CP3DRH] Moments", "KOVA [CP3DRH]"},
        // The pitch test looks at the first identifier only.
        {"", "C1_CP_ORX_PITCH_FULL", 11, "C1 ORLIX H1H2B [PITCH] Moments", "H1H2B [PITCH]"},
        {"C4_CP_ORX_PITCH_FULL", "", 0, "ORLIX 2-sec Moments (from PITCH_FULL)", "2-sec Moments (from PITCH_FULL)"},
        {"C4_CP_ORX_PITCH_3D", "C4_CP_ORX_CP3DRH_PSD", 12, "ORLIX 2-sec Moments (from PITCH_3D)",
         "2-sec Moments (from PITCH_3D)"},
        {"C4_CP_ORX_pitch_full", "", 0, "C4 ORLIX TIRU [pitch] Moments", "TIRU [pitch]"},
        {"C1_CP_ORX_CP3DRL_PSD", "", -1, "C1 ORLIX  [CP3DRL] Moments", " [CP3DRL]"},
        {"C1_CP_ORX_CP3DRL_PSD", "", 20, "C1 ORLIX  [CP3DRL] Moments", " [CP3DRL]"},
        // The 2-second combination has a name on the command line but none in the title.
        {"C1_CP_ORX_CP3DRL_PSD", "", 12, "C1 ORLIX  [CP3DRL] Moments", " [CP3DRL]"},
        {"", "", 0, "ORLIX TIRU [] Moments", "TIRU []"},
        // Fewer than four fields: no product text.
        {"C1_CP", "", 0, "C1 ORLIX TIRU [] Moments", "TIRU []"},
        {"C1__ORX_X", "", 0, "C1 ORLIX TIRU [X] Moments", "TIRU [X]"},
    };
    // A first identifier whose fourth field is PITCH in upper case gives the fixed 2-sec title
    // from its fourth and fifth fields. Codes without text (-1, 12, 20) leave an empty text
    // between two blanks.
    for (const TitleCase& c : cases) {
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        // fieldNameComponent is the title without the spacecraft prefix, ORLIX and the closing
        // Moments, and later FIELDNAM texts use it.
        EXPECT_EQ(w.writeMetaMomentsSetup(QString::fromLatin1(c.id1), QString::fromLatin1(c.id2), c.combination), 100);
        EXPECT_EQ(w.fieldNameComponent(), QString::fromLatin1(c.fieldNameComp)) << c.id1 << " / " << c.id2;
        ASSERT_EQ(w.close(), 100);
        EXPECT_EQ(contents(), QByteArray("START_META = DATASET_TITLE\n   ENTRY = \"") + c.title +
                                  "\"\nEND_META = DATASET_TITLE\n!\n")
            << c.id1 << " / " << c.id2;
    }
}

struct FieldNameCase
{
    const char* id1; // nullptr: the block is written before the setup
    const char* fieldnam;
};

TEST_F(WriterFile, DensityFieldNameFollowsTheSetup)
{
    // FIELDNAM is fieldNameComponent followed by a colon, a blank and Ne. Before any setup the
    // component is empty, so only that suffix remains.
    const FieldNameCase cases[] = {
        {nullptr, ": Ne"},
        {"C3_CP_ORX_PITCH_FULL", "2-sec Moments (from PITCH_FULL): Ne"},
        {"C3_CP_ORX_PITCH_3D", "2-sec Moments (from PITCH_3D): Ne"},
        {"C3_CP_ORX_CP3DRL_PSD", "TIRU [CP3DRL]: Ne"},
    };
    for (const FieldNameCase& c : cases) {
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        if (c.id1)
            w.writeMetaMomentsSetup(QString::fromLatin1(c.id1), QString(), 0);
        w.writeDensityMeta();
        ASSERT_EQ(w.close(), 100);
        EXPECT_TRUE(contents().contains(QByteArray("\n   FIELDNAM = \"") + c.fieldnam + "\"\nEND_VARIABLE = "))
            << (c.id1 ? c.id1 : "(no setup)");
    }
}

struct FrameCase
{
    int coord;
    const char* catdesc;
    const char* coordinateSystem;
    const char* frame;
};

// Every coordinate system labels the moment vectors; the field block stays in GSE.
TEST_F(WriterFile, VectorBlocksCarryTheFrameTextsOfEachCoordinateSystem)
{
    // Codes 0 to 6 each select a CATDESC prefix, a COORDINATE_SYSTEM text and a FRAME text for the
    // moment vectors.
    const FrameCase cases[] = {
        {0, "Instrument Electron Velocity", "INSTRUMENT>Instrument frame", "vector>inst_xyz"},
        {1, "Spacecraft Electron Velocity", "SC>SpaceCraft", "vector>sc_xyz"},
        {2, "GSE Electron Velocity", "GSE>Geocentric Solar Ecliptic", "vector>gse_xyz"},
        {3, "BFA Electron Velocity", "BFA>B-field Aligned frame", "vector>bfa_xyz"},
        {4, "GSM Electron Velocity", "GSM>Geocentric Solar Magnetic", "vector>gsm_xyz"},
        {5, "SR2 Electron Velocity", "SR2>Despun spacecraft (spin-reference) frame", "vector>sr2_xyz"},
        {6, "ISR2 Electron Velocity", "ISR2>Inverted (about x-axis) SR2", "vector>isr2_xyz"},
    };
    for (const FrameCase& c : cases) {
        WriteCef w(c.coord);
        ASSERT_EQ(w.open(path), 100);
        w.writeVelocityMeta();
        w.writeMagFieldMeta();
        ASSERT_EQ(w.close(), 100);
        const QByteArray all = contents();
        // The velocity block is written first, so everything before Data_MagField belongs to it,
        // and the offset must be above zero.
        const qsizetype field = all.indexOf("START_VARIABLE = Data_MagField\n");
        ASSERT_GT(field, 0) << c.coord;
        const QByteArray velocity = all.left(field);
        const QByteArray magField = all.mid(field);
        EXPECT_TRUE(velocity.contains(QByteArray("\n   CATDESC = \"") + c.catdesc + "\"\n")) << c.coord;
        EXPECT_TRUE(velocity.contains(QByteArray("\n   TENSOR_ORDER = \"1\"\n   COORDINATE_SYSTEM = \"") +
                                      c.coordinateSystem + "\"\n   FRAME = \"" + c.frame + "\"\n"))
            << c.coord;
        EXPECT_TRUE(magField.contains("\n   CATDESC = \"GSE Magnetic Field Vector\"\n")) << c.coord;
        EXPECT_TRUE(magField.contains("\n   COORDINATE_SYSTEM = \"GSE>Geocentric Solar Ecliptic\"\n"
                                      "   FRAME = \"vector>gse_xyz\"\n"))
            << c.coord;
    }
}

TEST_F(WriterFile, GenerationDateComesFromTheUtcClockUnlessPinned)
{
    // The window allows a second on each side, since the header holds whole seconds and the clock
    // may tick during the test.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    WriteCef w(2);
    ASSERT_EQ(w.open(path), 100);
    w.writeGenerationDate();
    ASSERT_EQ(w.close(), 100);
    // ENTRY is the third line, and mid(11) skips the three blanks, ENTRY and the equals sign with
    // its blanks.
    const QList<QByteArray> lines = contents().split('\n');
    ASSERT_GE(lines.size(), 3);
    const QByteArray entry = lines[2];
    ASSERT_TRUE(entry.startsWith("   ENTRY = ")) << entry.constData();
    const QString text = QString::fromLatin1(entry.mid(11));
    // Milliseconds are always written as .000, so only the first 19 characters are parsed, then
    // taken as UTC.
    ASSERT_TRUE(text.endsWith(QStringLiteral(".000Z"))) << entry.constData();
    QDateTime written = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    written.setTimeSpec(Qt::UTC);
    ASSERT_TRUE(written.isValid()) << entry.constData();
    EXPECT_GE(written, before.addSecs(-1));
    EXPECT_LE(written, QDateTime::currentDateTimeUtc().addSecs(1));
}

struct PathCase
{
    const char* in;
    const char* out;
};

TEST_F(WriterFile, InputFileEntryHoldsTheLastPathComponent)
{
    // Only the text after the last slash is kept. A backslash path stays whole, and a trailing
    // slash leaves an empty name.
    const PathCase cases[] = {
        {"/a/b/C1_CP_EFW_L3_P.cef", "C1_CP_EFW_L3_P.cef"},
        {"C1_CP_EFW_L3_P.cef", "C1_CP_EFW_L3_P.cef"},
        {"C:\\data\\aux.cef", "C:\\data\\aux.cef"},
        {"/data/fgm/", ""},
        {"a//b.cef", "b.cef"},
    };
    for (const PathCase& c : cases) {
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        w.writeMetaFileUsed(QStringLiteral("INPUT_FILE_AUX_GSE"), QString::fromLatin1(c.in));
        ASSERT_EQ(w.close(), 100);
        EXPECT_EQ(contents(), QByteArray("START_META = INPUT_FILE_AUX_GSE\n   ENTRY = \"") + c.out +
                                  "\"\nEND_META = INPUT_FILE_AUX_GSE\n!\n")
            << c.in;
    }
}

TEST_F(WriterFile, LogicalFileIdDropsEveryLowerCaseCefExtension)
{
    // Every lower-case .cef is removed wherever it stands, even inside a folder name or the middle
    // of a name, so a.cefb.cef becomes ab. The upper-case extension is kept.
    const PathCase cases[] = {
        {"/out/moments.cef", "/out/moments"},
        {"/out/a.cef.cef", "/out/a"},
        {"/out/a.cefb.cef", "/out/ab"},
        {"/out/MOMENTS.CEF", "/out/MOMENTS.CEF"},
        {"/x.cef/m", "/x/m"},
    };
    for (const PathCase& c : cases) {
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        w.writeMetaLogicalFileId(QString::fromLatin1(c.in));
        ASSERT_EQ(w.close(), 100);
        EXPECT_EQ(contents(), QByteArray("START_META = LOGICAL_FILE_ID\n   ENTRY = \"") + c.out +
                                  "\"\nEND_META = LOGICAL_FILE_ID\n!\n")
            << c.in;
    }
}

TEST_F(WriterFile, VersionNumberIsZeroPadded)
{
    WriteCef w(2);
    ASSERT_EQ(w.open(path), 100);
    w.writeMetaVersionNumber(1);
    w.writeMetaVersionNumber(123);
    ASSERT_EQ(w.close(), 100);
    // The number is padded to at least two digits, and the ENTRY line has two blanks after the
    // equals sign.
    EXPECT_EQ(contents(), "START_META = VERSION_NUMBER\n   ENTRY =  01\nEND_META = VERSION_NUMBER\n!\n"
                          "START_META = VERSION_NUMBER\n   ENTRY =  123\nEND_META = VERSION_NUMBER\n!\n");
}

struct RestrCase
{
    int enStatus;
    int plStatus;
    double plLow, plHigh;
    const char* expected;
};

TEST_F(WriterFile, RestrictedIntegrationBlocks)
{
    const RestrCase cases[] = {
        // An unknown energy status writes nothing for the energy part.
        {2, 0, 0, 0, "START_META = RESTR_POLAR_INT\n   ENTRY = \"OFF\"\nEND_META = RESTR_POLAR_INT\n!\n"},
        {2, 5, 0, 0, ""},
        // Polar limits are truncated toward zero; values outside int stay defined.
        {2, 1, 3.9, -0.5,
         "START_META = RESTR_POLAR_INT\n   ENTRY = \"ON\"\nEND_META = RESTR_POLAR_INT\n!\n"
         "START_META = RESTR_POLAR_LOW\n   ENTRY =  \"3 (bin number)\"\nEND_META = RESTR_POLAR_LOW\n!\n"
         "START_META = RESTR_POLAR_HIGH\n   ENTRY =  \"0 (bin number)\"\nEND_META = RESTR_POLAR_HIGH\n!\n"},
        {2, 1, kNaN, 1e30,
         "START_META = RESTR_POLAR_INT\n   ENTRY = \"ON\"\nEND_META = RESTR_POLAR_INT\n!\n"
         "START_META = RESTR_POLAR_LOW\n   ENTRY =  \"0 (bin number)\"\nEND_META = RESTR_POLAR_LOW\n!\n"
         "START_META = RESTR_POLAR_HIGH\n   ENTRY =  \"2147483647 (bin number)\"\nEND_META = RESTR_POLAR_HIGH\n!\n"},
    };
    for (const RestrCase& c : cases) {
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        // Polar status 0 writes OFF, 1 writes ON with both limits, and 5 writes nothing. NaN
        // becomes 0, and 1e30 is clamped to the int maximum.
        EXPECT_EQ(w.writeMetaSetupRestrInt(c.enStatus, 0, 0, 1, 2, c.plStatus, c.plLow, c.plHigh), 100);
        ASSERT_EQ(w.close(), 100);
        EXPECT_EQ(contents(), QByteArray(c.expected)) << c.enStatus << " " << c.plStatus;
    }
}

TEST_F(WriterFile, BlocksWithoutMomentsAndMagnitudeBlocks)
{
    WriteCef w(2);
    ASSERT_EQ(w.open(path), 100);
    w.writeTimeTagsMeta();
    w.writeUsefulInfoHeader();
    w.writeMetaStatusVariables();
    ASSERT_EQ(w.close(), 100);
    // The time tags, useful-info block and status variables give 18 variable blocks, the same
    // count as the fields of a record without moment columns.
    EXPECT_EQ(contents().count("START_VARIABLE = "), 18);
    EXPECT_EQ(contents().count("END_VARIABLE = "), 18);

    const char* magnitudes[] = {"Data_Current_Magnitude", "Data_Current_Para_Magnitude",
                                "Data_Current_Perp_Magnitude", "Data_Velocity_Magnitude",
                                "Data_Velocity_Para_Magnitude", "Data_Velocity_Perp_Magnitude"};
    WriteCef m(2);
    ASSERT_EQ(m.open(path), 100);
    // Each magnitude block is written as Data with a scalar frame and without SCALEMIN or SCALEMAX
    // lines.
    for (auto f : {&WriteCef::writeCurrentMagMeta, &WriteCef::writeCurrentParaMagMeta,
                   &WriteCef::writeCurrentPerpMagMeta, &WriteCef::writeVelocityMagMeta,
                   &WriteCef::writeVelocityParaMagMeta, &WriteCef::writeVelocityPerpMagMeta})
        EXPECT_EQ((m.*f)(), 100);
    ASSERT_EQ(m.close(), 100);
    const QByteArray all = contents();
    for (const char* name : magnitudes)
        EXPECT_TRUE(all.contains(QByteArray("START_VARIABLE = ") + name + "\n   PARAMETER_TYPE = \"Data\"\n"))
            << name;
    EXPECT_FALSE(all.contains("SCALEMIN"));
    EXPECT_FALSE(all.contains("SCALEMAX"));
    EXPECT_EQ(all.count("   FRAME = \"scalar>na\"\n"), 6);
}

TEST(WriteCefFrames, UnknownCoordinateCodeFallsBackToGse)
{
    // A code outside 0 to 6 uses the GSE texts, both long and short.
    for (int code : {-1, 7, 100}) {
        WriteCef w(code);
        EXPECT_STREQ(w.coordinateSystemText(), "GSE>Geocentric Solar Ecliptic");
        EXPECT_STREQ(w.frameText(), "vector>gse_xyz");
        EXPECT_STREQ(w.shortFrameText(), "GSE");
    }
}

// ---------------------------------------------------------------------------------------------
// Texts from input files cannot break the file's lines

TEST_F(WriterFile, InputTextsCannotBreakLinesOrQuotes)
{
    WriteCef w(2);
    ASSERT_EQ(w.open(path), 100);
    // Double quotes become single quotes, and line feeds, tabs and carriage returns become blanks,
    // so the observatory is written as Clu'ster 1 followed by two blanks.
    w.writeObservatory(QStringLiteral("Clu\"ster\n1\t\r"));
    w.writeFileName(QStringLiteral("/out/a\"b.cef"));
    // Only the last path component is kept, and it becomes x y'z.cef.
    w.writeMetaFileUsed(QStringLiteral("INPUT_FILE_ORLIX_1"), QStringLiteral("/in/x\ny\"z.cef"));
    // The line feed at the end of the start cannot end the ENTRY line, and the quote in the end
    // text becomes a single quote.
    w.writeMetaFileTimeSpan(QStringLiteral("2003-03-01T00:00:00.000Z\n"), QStringLiteral("2003\"-03"));
    w.writeMetaMomentsSetup(QStringLiteral("C1_CP_ORX_A\"B\nC_PSD"), QString(), 0);
    w.writeDensityMeta();
    // Non-ASCII UTF-8 text is kept, but the DEL character becomes a blank.
    w.writeObservatory(QString::fromUtf8("\xc3\x98rsted \xe2\x80\x94 \x7f"));
    // In a data field, the comma, the $ marker and the line feed all become blanks, so the field
    // cannot split the record: 2003 03 01 and a blank, then the closing blank and $.
    w.writeDataVariable(QStringLiteral("2003,03$01\n"));
    w.endCurrentDataRecord();
    ASSERT_EQ(w.close(), 100);
    const QByteArray expected =
        "START_META = OBSERVATORY\n   ENTRY = \"Clu'ster 1  \"\nEND_META = OBSERVATORY\n!\n"
        "FILE_NAME = \"/out/a'b.cef\"\n!\n"
        "START_META = INPUT_FILE_ORLIX_1\n   ENTRY = \"x y'z.cef\"\nEND_META = INPUT_FILE_ORLIX_1\n!\n"
        "START_META = FILE_TIME_SPAN\n   VALUE_TYPE = ISO_TIME_RANGE\n"
        "   ENTRY = 2003-03-01T00:00:00.000Z /2003'-03\nEND_META = FILE_TIME_SPAN\n!\n"
        "START_META = DATASET_TITLE\n   ENTRY = \"C1 ORLIX TIRU [A'B C] Moments\"\nEND_META = DATASET_TITLE\n!\n";
    const QByteArray all = contents();
    EXPECT_TRUE(all.startsWith(expected)) << all.left(expected.size() + 40).constData();
    EXPECT_TRUE(all.contains("\n   FIELDNAM = \"TIRU [A'B C]: Ne\"\n"));
    EXPECT_TRUE(all.contains(QByteArray("   ENTRY = \"\xc3\x98rsted \xe2\x80\x94  \"\n")));
    EXPECT_TRUE(all.endsWith("\n2003 03 01  $\n"));
}

// ---------------------------------------------------------------------------------------------
// Failures

TEST_F(WriterFile, UnopenablePathsGiveMinus100AndCreateNothing)
{
    // A path under a missing folder, a folder itself and an empty path all fail to open.
    const QString cases[] = {
        dir.filePath(QStringLiteral("missing/sub/moments.cef")),
        dir.path(), // a directory
        QString(),
    };
    for (const QString& p : cases) {
        WriteCef w(2);
        EXPECT_EQ(w.open(p), -100) << p.toStdString();
        // After a failed open, status and every writer call answer -100.
        EXPECT_EQ(w.status(), -100);
        EXPECT_EQ(w.writeInitial(), -100);
        EXPECT_EQ(w.writeDataVariable(QStringLiteral("T")), -100);
        EXPECT_EQ(w.endData(), -100);
        EXPECT_EQ(w.close(), -100);
    }
    // open creates no parent folders, and the temporary folder stays empty.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(WriterFile, ExistingFileIsReplacedAndDestructionKeepsEveryLine)
{
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // These 5000 bytes of x must be gone afterwards, so open truncates an existing file.
        f.write(QByteArray(5000, 'x'));
    }
    {
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        w.writeExperiment();
        w.beginData();
        // destroyed without close, as a run that stops early
    }
    // Destruction writes out what was buffered, but with no endData the End_of_Data line is
    // absent.
    EXPECT_EQ(contents(), "START_META = EXPERIMENT\n   ENTRY = \"ORLIX\"\nEND_META = EXPERIMENT\n!\n"
                          "!\n!------------ BEGINNING OF DATA ------------\n!\nDATA_UNTIL = \"End_of_Data\"\n");
}

// Many records: the buffer is handed over several times and nothing is lost or reordered.
TEST_F(WriterFile, LongRunKeepsEveryRecordInOrder)
{
    // This is enough records for the buffer to be handed over several times.
    constexpr int kRecords = 60000;
    WriteCef w(2);
    ASSERT_EQ(w.open(path), 100);
    w.beginData();
    std::string expected = "!\n!------------ BEGINNING OF DATA ------------\n!\nDATA_UNTIL = \"End_of_Data\"\n";
    char b[160];
    for (int i = 0; i < kRecords; ++i) {
        std::snprintf(b, sizeof(b), "2003-03-01T12:%02d:%02d.000Z", (i / 60) % 60, i % 60);
        const double v[3] = {i * 0.001, -i * 1.5, 1.0 / (i + 1)};
        const float half = 2.0f;
        const int modes[6] = {i % 3, 1, 2, -1, 0, 1};
        ASSERT_EQ(w.writeDataVariable(QString::fromLatin1(b)), 100);
        w.writeDataVariable(1, &half);
        w.writeDataVariable(6, modes);
        w.writeDataVariable(3, v);
        ASSERT_EQ(w.endCurrentDataRecord(), 100);
        expected += b;
        // The expected line prints the float as 2 and the three doubles with the same %g format
        // the writer uses.
        std::snprintf(b, sizeof(b), ",2,%d,1,2,-1,0,1,%g,%g,%g $\n", i % 3, v[0], v[1], v[2]);
        expected += b;
    }
    EXPECT_EQ(w.endData(), 100);
    EXPECT_EQ(w.close(), 100);
    // endData closes the data with the End_of_Data line.
    expected += "End_of_Data\n";
    EXPECT_TRUE(sameBytes(QByteArray::fromStdString(expected), contents()));
}

// A full disk must not pass as success: the failure shows in the writers' results once the
// buffer is handed over, and always in endData, close and status.
TEST(WriteCefFailures, FullDiskIsReported)
{
    // On Linux, /dev/full opens, but every write to it fails as on a full disk.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    {
        // Header only: everything is still in the buffer until the end.
        WriteCef w(2);
        ASSERT_EQ(w.open(QStringLiteral("/dev/full")), 100);
        w.writeInitial();
        w.writeMetaStatic();
        // Nothing fails until the buffer is handed over at endData. From then on, status stays
        // -100, also after close.
        EXPECT_EQ(w.endData(), -100);
        EXPECT_EQ(w.status(), -100);
        EXPECT_EQ(w.close(), -100);
        EXPECT_EQ(w.status(), -100);
    }
    {
        WriteCef w(2);
        ASSERT_EQ(w.open(QStringLiteral("/dev/full")), 100);
        const double v[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        int firstFailure = -1;
        // Records continue until endCurrentDataRecord reports the failure, at most 100000 of them.
        // Once a write has failed, later writes also answer -100.
        for (int i = 0; i < 100000 && firstFailure < 0; ++i) {
            w.writeDataVariable(QStringLiteral("2003-03-01T12:00:02.000Z"));
            w.writeDataVariable(9, v);
            if (w.endCurrentDataRecord() != 100)
                firstFailure = i;
        }
        EXPECT_GE(firstFailure, 0) << "no record reported the failed write";
        EXPECT_EQ(w.writeDataVariable(1, v), -100);
        EXPECT_EQ(w.close(), -100);
    }
    {
        // Closing without endData still reports it.
        WriteCef w(2);
        ASSERT_EQ(w.open(QStringLiteral("/dev/full")), 100);
        w.writeExperiment();
        // close hands the buffered header over and reports its failure.
        EXPECT_EQ(w.close(), -100);
    }
}

} // namespace
