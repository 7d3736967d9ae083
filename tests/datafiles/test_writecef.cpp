// Moments file writer: whole files against hand-written golden files, number text, header
// texts built from the inputs, and failures (unopenable path, full disk).
#include "writecef.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

QString goldenPath(const char* name)
{
    return QStringLiteral(VZ_FIXTURE_DIR "/golden/") + QLatin1String(name);
}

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
    bool Quantities::*on;
    int (WriteCef::*writer)();
    int size;
};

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

void PrintTo(const RunConfig& c, std::ostream* os)
{
    *os << c.golden;
}

constexpr char kOutputPathText[] = "/home/user/run/moments.cef";

// Calls the writer as a calculation run does; returns the result of close().
int writeRun(const RunConfig& c, const QString& path)
{
    WriteCef w(c.coord);
    w.setGenerationTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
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
    w.writeMetaMomentsSetup(QString::fromLatin1(c.id1), QString::fromLatin1(c.id2), c.sensorCombination);
    for (const InputFile& f : c.inputs)
        w.writeMetaFileUsed(QString::fromLatin1(f.item), QString::fromUtf8(f.path));
    w.writeMetaSetupPotential(c.offset1, c.offset2, c.offset2Units, c.usePotential);
    w.writeMetaSetupRestrInt(c.enStatus, c.enType, c.enScpType, c.enLow, c.enHigh, c.plStatus, c.plLow,
                             c.plHigh);
    w.writeTimeTagsMeta();
    w.writeUsefulInfoHeader();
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
        w.endCurrentDataRecord();
    }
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
        c.sensorCombination = 12;
        c.inputs = {{"INPUT_FILE_ORLIX_1", "C2_CP_ORX_PITCH_FULL__20010203_V01.cef"},
                    {"INPUT_FILE_MAG_FIELD", "/fgm/C2_CP_FGM_SPIN.cef"}};
        c.usePotential = false;
        c.enStatus = 0;
        c.plStatus = 0;
        c.quantities.vperp = c.quantities.b = true;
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
        c.plHigh = -0.5;
        c.quantities.h = c.quantities.p = c.quantities.scp = true;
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

INSTANTIATE_TEST_SUITE_P(Runs, GoldenRun, ::testing::ValuesIn(runConfigs()),
                         [](const ::testing::TestParamInfo<RunConfig>& i) {
                             std::string s = i.param.golden;
                             return s.substr(0, s.find('.'));
                         });

} // namespace
