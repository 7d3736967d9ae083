// CDF inputs end to end: the generator writes each input set twice, in CEF and as CDF files
// (the archive's variable names, CDF_EPOCH or CDF_EPOCH16 time tags, row or column majority),
// and a run on the CDF form must write the same data records as the run on the CEF form. The
// headers may differ only where the two readers take their texts from different places (the
// input file names, the time spans and the observatory).
#include <gtest/gtest.h>

#include <QProcess>

#include <QFileInfo>

#include <functional>
#include <unistd.h>

#include "driver_fixture.h"

using namespace drivertest;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The data section of a moments file: everything after the line that opens it.
QByteArray dataRecords(const QString& path) {
    const QByteArray text = readAll(path);
    const qsizetype at = text.indexOf("DATA_UNTIL");
    return at < 0 ? QByteArray() : text.mid(text.indexOf('\n', at) + 1);
}

// Header lines, without the blocks that name the input files, the time span, the observatory
// or the time of writing.
QStringList headerLines(const QString& path) {
    const QByteArray text = readAll(path);
    QStringList kept;
    bool skipBlock = false;
    for (const QByteArray& line : text.left(text.indexOf("DATA_UNTIL")).split('\n')) {
        if (line.startsWith("START_META") &&
            (line.contains("FILE_TIME_SPAN") || line.contains("OBSERVATORY") || line.contains("GENERATION_DATE") ||
             line.contains("LOGICAL_FILE_ID")))
            skipBlock = true;
        if (skipBlock || line.contains(".cef") || line.contains(".cdf")) {
            if (line.startsWith("END_META")) skipBlock = false;
            continue;
        }
        kept.push_back(QString::fromUtf8(line));
    }
    return kept;
}

// The first line where two texts differ, for a short failure message.
std::string firstDifference(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i]) return "line " + std::to_string(i) + ": \"" + a[i].toStdString() + "\" vs \"" + b[i].toStdString() + "\"";
    return a.size() == b.size() ? std::string() : "line counts " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
}

std::string firstDifference(const QByteArray& a, const QByteArray& b) {
    const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    QStringList sa, sb;
    for (const QByteArray& l : la) sa << QString::fromUtf8(l);
    for (const QByteArray& l : lb) sb << QString::fromUtf8(l);
    return firstDifference(sa, sb);
}

void PrintTo(const struct Case& c, std::ostream* os);

enum class Files { AllCdf, InstrumentOnly };

struct Case {
    const char* name;
    std::function<void(vzgen::Config&)> setup;
    bool epoch16;
    bool rowMajor;
    Files cdf;
    int combination;
    int frame;
    bool usePotential;
};

void twoSensorsWithIrregularities(vzgen::Config& c) {
    c.tiruGaps = {2};
    c.kovaGaps = {5};
    c.kovaOffsetSeconds = 0.25;
    c.fieldOffsetSeconds = 0.5;
    c.fieldGaps = {3};
    c.scPotential = 6.0;
}

// Instrument files of about 5 MB: larger than the reader's block cache, so records are read
// across block ends and blocks are replaced.
void twoSensorsLongerThanTheCache(vzgen::Config& c) {
    twoSensorsWithIrregularities(c);
    c.spins = 200;
    c.samplingOrder = 1;
}

void pitchOnly(vzgen::Config& c) {
    c.writeTiru = c.writeKova = false;
    c.writePitch = true;
    c.tiruGaps = {1};
}

void tiruOnly(vzgen::Config& c) {
    c.writeKova = false;
    c.scPotential = 4.0;
}

const Case kCases[] = {
    {"both sensors, gaps and offsets, GSE", twoSensorsWithIrregularities, false, true, Files::AllCdf, 2, 2, true},
    {"both sensors, epoch16, column major, GSM", twoSensorsWithIrregularities, true, false, Files::AllCdf, 3, 4, true},
    {"pitch angle product, 2-second mode", pitchOnly, false, true, Files::AllCdf, 12, 3, false},
    {"pitch angle product, epoch16, column major", pitchOnly, true, false, Files::AllCdf, 12, 3, false},
    {"TIRU alone, spacecraft frame", tiruOnly, true, true, Files::AllCdf, -1, 1, true},
    {"mixed: CDF instrument files, CEF potential and field", twoSensorsWithIrregularities, false, false,
     Files::InstrumentOnly, 2, 2, true},
    {"both sensors, files longer than the block cache", twoSensorsLongerThanTheCache, false, false, Files::AllCdf, 2,
     2, true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CdfAgainstCef : public ::testing::TestWithParam<Case> {};

TEST_P(CdfAgainstCef, SameDataRecords) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.writeCdf = true;
    cfg.cdfEpoch16 = c.epoch16;
    cfg.cdfRowMajor = c.rowMajor;
    c.setup(cfg);
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());

    Inputs cef, cdf;
    if (cfg.writePitch) {
        cef.orlix1 = gen.pitch;
        cdf.orlix1 = gen.pitchCdf;
    } else {
        cef.orlix1 = gen.tiru;
        cdf.orlix1 = gen.tiruCdf;
        if (cfg.writeKova) {
            cef.orlix2 = gen.kova;
            cdf.orlix2 = gen.kovaCdf;
        }
    }
    cef.potential = gen.potential;
    cef.field = gen.field;
    cef.aux = gen.aux;
    const bool all = c.cdf == Files::AllCdf;
    cdf.potential = all ? gen.potentialCdf : gen.potential;
    cdf.field = all ? gen.fieldCdf : gen.field;
    cdf.aux = all ? gen.auxCdf : gen.aux;

    RunSettings s;
    s.sensorCombination = c.combination;
    s.coordinateSystem = c.frame;
    s.usePotential = c.usePotential;
    // The moments file's own name is written into its header: the same name in two folders.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString outCef = dir.filePath(QStringLiteral("a/moments.cef"));
    const QString outCdf = dir.filePath(QStringLiteral("b/moments.cef"));
    const RunResult a = run(cef, s, outCef);
    const RunResult b = run(cdf, s, outCdf);
    ASSERT_EQ(a.status, 100);
    ASSERT_EQ(b.status, 100);
    EXPECT_GT(a.records, 0);
    EXPECT_EQ(b.records, a.records);

    const QByteArray recordsCef = dataRecords(outCef);
    ASSERT_FALSE(recordsCef.isEmpty());
    EXPECT_EQ(firstDifference(dataRecords(outCdf), recordsCef), "");
    EXPECT_EQ(firstDifference(headerLines(outCdf), headerLines(outCef)), "");
}

INSTANTIATE_TEST_SUITE_P(Generated, CdfAgainstCef, ::testing::ValuesIn(kCases), CaseName());

// The batch executable takes CDF files from its command line like CEF files.
TEST(CdfBatch, CommandLineRunOnCdfFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.writeCdf = true;
    cfg.scPotential = 5.0;
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());
    const auto runExe = [&](const QStringList& files, const QString& out) {
        QProcess p;
        p.start(QStringLiteral(VZ_BATCH_EXE), files + QStringList{"-c", "GSE", "-s", "TL1L2B", "-o", out});
        p.waitForFinished(120000);
        return std::make_pair(p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()));
    };
    const QString outCef = dir.filePath(QStringLiteral("cef.cef")), outCdf = dir.filePath(QStringLiteral("cdf.cef"));
    const auto a = runExe({gen.tiru, gen.kova, gen.potential, gen.aux, gen.field}, outCef);
    const auto b = runExe({gen.tiruCdf, gen.kovaCdf, gen.potentialCdf, gen.auxCdf, gen.fieldCdf}, outCdf);
    EXPECT_EQ(a.first, 0);
    EXPECT_EQ(b.first, 0);
    EXPECT_EQ(b.second, QStringLiteral("Done, written 8 records to the output file.\n"));
    EXPECT_FALSE(dataRecords(outCef).isEmpty());
    EXPECT_EQ(firstDifference(dataRecords(outCdf), dataRecords(outCef)), "");
}

// A CDF file is read as needed, not held whole: when it shrinks while it is read, the records
// still on disk (or in the cache) read as before and a read past its new end fails cleanly.
TEST(CdfBatch, AFileThatShrinksWhileReadFailsItsLaterReads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vzgen::Config cfg = smallConfig();
    cfg.writeCdf = true;
    cfg.spins = 400;  // about 10 MB
    cfg.samplingOrder = 1;
    cfg.writeKova = false;
    vzgen::Output gen;
    ASSERT_EQ(vzgen::generate(cfg, dir.path(), &gen), QString());
    ReadFile f;
    ASSERT_EQ(f.open(gen.tiruCdf), 100);
    ASSERT_EQ(f.readHeader(), 100);
    int data = -1;  // the distribution, the largest variable
    for (int i = 0; i < f.getNumVariables() && data < 0; ++i)
        if (f.getVariableUnits(i) == QLatin1String("s^3/km^6")) data = i;
    ASSERT_GE(data, 0);
    std::size_t count = 1;
    for (int d = 0; d < f.getVariableDimension(data); ++d) count *= static_cast<std::size_t>(f.getVariableSize(data, d));
    ASSERT_GT(count, 5000u);
    std::vector<float> values(count);
    ASSERT_EQ(f.readRecord(true), 100);
    ASSERT_EQ(f.getDataValue(data, values.data()), 100);
    ASSERT_EQ(::truncate(QFile::encodeName(gen.tiruCdf).constData(), QFileInfo(gen.tiruCdf).size() / 2), 0);
    int read = 1, failed = 0;
    while (f.readRecord(true) == 100) {
        if (f.getDataValue(data, values.data()) == 100) {
            EXPECT_EQ(failed, 0) << "a record read after one that failed";
            ++read;
        } else {
            ++failed;
        }
    }
    EXPECT_GT(read, 100);
    EXPECT_GT(failed, 100);
    EXPECT_EQ(read + failed, 400);
    f.close();
}

}  // namespace
