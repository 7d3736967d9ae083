// Moments files written by WriteCef and read back through ReadFile, as the moments plot does:
// variable names, sizes, units and attributes, the header's META entries and every record value.
#include "readfile.h"
#include "writecef.h"
#include "real_data.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

struct Column
{
    // Expected variable name, compared by index, so the array order must equal the order in which
    // writeHeader declares the variables.
    const char* name;
    // Expected UNITS text, compared exactly.
    const char* units;
    // Expected first size from the reader: 3 for vectors and for the pressure tensor, 1 for
    // scalars.
    int size0;
    int size1; // second dimension, -1 when SIZES has a single number
    // Numbers in one record of this column: 9 for the 3 by 3 pressure tensor, otherwise equal to
    // size0. For double columns it is also how far the record loop moves through the moment
    // values.
    int values;
    int type; // 1 int, 2 float, 3 double, 0 time
};

// Every column of a run with every quantity on, in file order.
const Column kAllColumns[] = {
    {"time_tags", "s", 1, 1, 1, 0},
    {"time_tags_DeltaLower", "s", 1, 1, 1, 2},
    {"time_tags_DeltaUpper", "s", 1, 1, 1, 2},
    {"Mode_Sensor", "Unitless", 1, 1, 1, 1},
    {"Mode_SweepMode_KOVA", "Unitless", 1, 1, 1, 1},
    {"Mode_SweepMode_TIRU", "Unitless", 1, 1, 1, 1},
    {"Mode_TopRegionSensor", "Unitless", 1, 1, 1, 1},
    {"Mode_OverlapRegionSensor", "Unitless", 1, 1, 1, 1},
    {"Mode_BottomRegionSensor", "Unitless", 1, 1, 1, 1},
    {"Data_Density", "cm^-3", 1, 1, 1, 3},
    {"Data_Velocity", "km s^-1", 3, 3, 3, 3},
    {"Data_Velocity_ComponentParallelToMagField", "km s^-1", 3, 3, 3, 3},
    {"Data_Velocity_ComponentPerpendicularToMagField", "km s^-1", 3, 3, 3, 3},
    {"Data_EnergyFlux", "microW m^-2", 3, 3, 3, 3},
    {"Data_EnergyFlux_ComponentParallelToMagField", "microW m^-2", 3, 3, 3, 3},
    {"Data_EnergyFlux_ComponentPerpendicularToMagField", "microW m^-2", 3, 3, 3, 3},
    {"Data_HeatFlux", "microW m^-2", 3, 3, 3, 3},
    {"Data_HeatFlux_ComponentParallelToMagField", "microW m^-2", 3, 3, 3, 3},
    {"Data_HeatFlux_ComponentPerpendicularToMagField", "microW m^-2", 3, 3, 3, 3},
    {"Data_Pressure", "nPa", 3, 3, 9, 3},
    {"Data_Temperature", "MK", 1, 1, 1, 3},
    {"Data_Temperature_ComponentParallelToMagField", "MK", 1, 1, 1, 3},
    {"Data_Temperature_ComponentPerpendicularToMagField", "MK", 1, 1, 1, 3},
    {"Data_Current", "A/m^2", 3, 3, 3, 3},
    {"Data_Current_ComponentParallelToMagField", "A/m^2", 3, 3, 3, 3},
    {"Data_Current_ComponentPerpendicularToMagField", "A/m^2", 3, 3, 3, 3},
    {"Data_MagField", "nT", 3, 3, 3, 3},
    {"Data_Potential", "eV", 1, 1, 1, 2},
    {"Status_Quality_KOVA", "Unitless", 1, 1, 1, 1},
    {"Status_CountStats_KOVA", "Unitless", 1, 1, 1, 1},
    {"Status_DatastreamErrors_KOVA", "Unitless", 1, 1, 1, 1},
    {"Status_Quality_TIRU", "Unitless", 1, 1, 1, 1},
    {"Status_CountStats_TIRU", "Unitless", 1, 1, 1, 1},
    {"Status_DatastreamErrors_TIRU", "Unitless", 1, 1, 1, 1},
    {"Status_InterferenceFromEFW", "Unitless", 1, 1, 1, 1},
    {"Status_InterferenceFromWHI", "Unitless", 1, 1, 1, 1},
    {"Status_Eclipse", "Unitless", 1, 1, 1, 1},
};

// The eighteen moment declarations, called in this order by writeHeader when allMoments is set.
// Their variables must come out in kAllColumns order from Data_Density to Data_MagField, because
// names are checked by index.
int (WriteCef::*const kMomentWriters[])() = {
    &WriteCef::writeDensityMeta,        &WriteCef::writeVelocityMeta,       &WriteCef::writeVelocityParaMeta,
    &WriteCef::writeVelocityPerpMeta,   &WriteCef::writeEnergyFluxMeta,     &WriteCef::writeEnergyFluxParaMeta,
    &WriteCef::writeEnergyFluxPerpMeta, &WriteCef::writeHeatFluxMeta,       &WriteCef::writeHeatFluxParaMeta,
    &WriteCef::writeHeatFluxPerpMeta,   &WriteCef::writePressureMeta,       &WriteCef::writeTempMeta,
    &WriteCef::writeTempParaMeta,       &WriteCef::writeTempPerpMeta,       &WriteCef::writeCurrentMeta,
    &WriteCef::writeCurrentParaMeta,    &WriteCef::writeCurrentPerpMeta,    &WriteCef::writeMagFieldMeta,
};

// The value a reader gets back from the number text: six significant digits.
double asWritten(double v)
{
    // NaN and infinity do not come back as such. They are mapped to -3.4e38, the same number the
    // test expects as the FILLVAL text of Data_Density.
    if (!std::isfinite(v))
        return -3.4e38;
    // A buffer of 48 characters holds any %g rendering of a double.
    char b[48];
    // %g keeps six significant digits. For example, 1.23456789e-7 prints as 1.23457e-07 and
    // -987654.321 prints as -987654, and strtod turns that text back into the value the reader
    // should return.
    std::snprintf(b, sizeof(b), "%g", v);
    return std::strtod(b, nullptr);
}

// Header texts the tests can replace before writing. start and end come back through getTimeBegin
// and getTimeEnd, and observatory comes back through the OBSERVATORY entry.
struct Header
{
    QString observatory = QStringLiteral("Cluster-1");
    QString start = QStringLiteral("2003-03-01T12:00:00.000Z");
    QString end = QStringLiteral("2003-03-01T12:10:00.000Z");
    QString id1 = QStringLiteral("C1_CP_ORX_CP3DRL_PSD");
    QString id2 = QStringLiteral("C1_CP_ORX_CP3DRH_PSD");
    // Only written into the INPUT_FILE_POTENTIAL file-used entry, so a quote or line break in it
    // tests how that entry is written.
    QString potentialFile = QStringLiteral("/data/C1_CP_EFW_L3_P.cef");
};

// Writes the header in a fixed order, with the global META entries first and the variable
// declarations after them. With allMoments false, only the time tags, the six mode columns and the
// nine status columns are declared, which makes 18 variables.
void writeHeader(WriteCef& w, const Header& h, bool allMoments)
{
    w.writeInitial();
    w.writeFileName(QStringLiteral("/out/moments.cef"));
    w.writeMetaStatic();
    w.writeObservatory(h.observatory);
    w.writeExperiment();
    w.writeGenerationDate();
    w.writeMetaDatasetVersion();
    w.writeMetaLogicalFileId(QStringLiteral("/out/moments.cef"));
    w.writeMetaVersionNumber(1);
    w.writeMetaFileTimeSpan(h.start, h.end);
    w.writeMetaMomentsSetup(h.id1, h.id2, 2);
    // The instrument input file name is built from id1, so an odd id1 also reaches this entry.
    w.writeMetaFileUsed(QStringLiteral("INPUT_FILE_ORLIX_1"), QStringLiteral("/data/") + h.id1 + ".cef");
    w.writeMetaFileUsed(QStringLiteral("INPUT_FILE_POTENTIAL"), h.potentialFile);
    w.writeMetaSetupPotential(1.5, 2, 0, true);
    w.writeMetaSetupRestrInt(1, 0, 1, 10, 20000, 1, 2, 14);
    // Time tags come first in the variable list; the three time_tags columns take indexes 0 to 2.
    w.writeTimeTagsMeta();
    w.writeUsefulInfoHeader();
    if (allMoments) {
        for (auto f : kMomentWriters)
            (w.*f)();
        // The potential declaration follows the moment blocks, which puts Data_Potential right
        // after Data_MagField at index 27 when every moment is on.
        w.writePotentialMeta();
    }
    // The status variables always close the header, so Status_Eclipse is the last variable in
    // every layout.
    w.writeMetaStatusVariables();
}

// Each test gets a fresh temporary folder. The file written there is removed with the folder when
// the fixture is destroyed.
class ReadBack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before the body runs, so no test writes outside a valid
        // folder.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("moments.cef"));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(ReadBack, EveryColumnOfEveryRecordReadsBack)
{
    // All three records use the default header, whose start and end are checked after reading.
    const Header h;
    const char* times[] = {"2003-03-01T12:00:02.000Z", "2003-03-01T12:00:06.000Z", "2003-03-01T12:00:10.000Z"};
    // NaN and infinity check the fill mapping in asWritten. -3.4e38 is the fill value itself, and
    // the other three check rounding to six digits.
    const double specials[] = {-3.4e38, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1.23456789e-7, -987654.321, 0.0};
    std::vector<std::vector<double>> moments; // per record: the 61 moment values, potential excluded
    std::vector<std::vector<int>> ints;       // per record: 6 modes then 9 statuses
    {
        // The writer lives in its own block, so it is destroyed after close and before the reader
        // opens the same file.
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        writeHeader(w, h, true);
        w.beginData();
        for (int r = 0; r < 3; ++r) {
            std::vector<double> m;
            for (int k = 0; k < 61; ++k)
                m.push_back((k % 7 == 3) ? specials[(k + r) % 6] : (k - 30) * 1.37 + r * 1000.5);
            std::vector<int> iv;
            for (int k = 0; k < 15; ++k)
                iv.push_back((k * 3 + r) % 5 - 1);
            // time_tags_DeltaLower is always 2; time_tags_DeltaUpper is 1.5, 2.5 and 3.5 in the
            // three records.
            const float half[2] = {2.0f, 1.5f + float(r)};
            // Record 1 writes the fill value into Data_Potential, so one record checks that a fill
            // value survives.
            const float scp = r == 1 ? -3.4e38f : 5.25f + float(r);
            // Values must be written in column order: the time, two deltas, six modes, every
            // double column, the potential and then nine statuses. The writer is given no column
            // index.
            ASSERT_EQ(w.writeDataVariable(QString::fromLatin1(times[r])), 100);
            w.writeDataVariable(1, &half[0]);
            w.writeDataVariable(1, &half[1]);
            for (int k = 0; k < 6; ++k)
                w.writeDataVariable(1, &iv[std::size_t(k)]);
            // at walks the moment vector. Each double column takes its next c.values numbers, so
            // the pressure tensor consumes nine.
            std::size_t at = 0;
            for (const Column& c : kAllColumns)
                if (c.type == 3) {
                    w.writeDataVariable(c.values, m.data() + at);
                    at += std::size_t(c.values);
                }
            w.writeDataVariable(1, &scp);
            for (int k = 6; k < 15; ++k)
                w.writeDataVariable(1, &iv[std::size_t(k)]);
            // Ends the record; only the time write and this call are asserted.
            ASSERT_EQ(w.endCurrentDataRecord(), 100);
            // Kept per record to compare with what the reader returns.
            moments.push_back(m);
            ints.push_back(iv);
        }
        ASSERT_EQ(w.endData(), 100);
        ASSERT_EQ(w.close(), 100);
    }

    ReadFile f;
    ASSERT_EQ(f.open(path), 100);
    ASSERT_EQ(f.readHeader(), 100);
    // All 37 columns must be declared when every moment is on.
    ASSERT_EQ(f.getNumVariables(), int(std::size(kAllColumns)));
    for (int i = 0; i < f.getNumVariables(); ++i) {
        const Column& c = kAllColumns[i];
        EXPECT_EQ(f.getVariableName(i), QString::fromLatin1(c.name)) << i;
        EXPECT_EQ(f.getVariableUnits(i), QString::fromLatin1(c.units)) << c.name;
        EXPECT_EQ(f.getVariableSize(i, 0), c.size0) << c.name;
        EXPECT_EQ(f.getVariableSize(i, 1), c.size1) << c.name;
        // Both float and double columns are expected to read back as kind 2.
        EXPECT_EQ(f.getVariableType(i), c.type == 0 ? 0 : (c.type == 1 ? 1 : 2)) << c.name;
    }
    // Index 9 is Data_Density, 10 is Data_Velocity and 3 is Mode_Sensor in kAllColumns order.
    EXPECT_EQ(f.getVariableAttr(9, QStringLiteral("FILLVAL")), QStringLiteral("-3.4E38"));
    EXPECT_EQ(f.getVariableAttr(9, QStringLiteral("LABLAXIS")), QStringLiteral("Ne"));
    EXPECT_EQ(f.getVariableAttr(10, QStringLiteral("REPRESENTATION_1")), QStringLiteral("x,y,z"));
    EXPECT_EQ(f.getVariableAttr(10, QStringLiteral("LABEL_1")), QStringLiteral("Vx,Vy,Vz"));
    EXPECT_EQ(f.getVariableAttr(3, QStringLiteral("FILLVAL")), QStringLiteral("-1"));
    EXPECT_EQ(f.getTimeBegin(), h.start);
    EXPECT_EQ(f.getTimeEnd(), h.end);
    // The reader keeps a trailing blank after META entries of free text.
    EXPECT_EQ(f.getGlobalAttr(QStringLiteral("OBSERVATORY")).trimmed(), h.observatory);
    EXPECT_EQ(f.getGlobalAttr(QStringLiteral("EXPERIMENT")).trimmed(), QStringLiteral("ORLIX"));
    // The moments file names no dataset identifier of its own; its title says what it holds.
    EXPECT_EQ(f.getDATASET_ID(), QString());
    // The title is built from the observatory and the two instrument identifiers passed to
    // writeMetaMomentsSetup.
    EXPECT_EQ(f.getDATASET_TITLE().trimmed(), QStringLiteral("C1 ORLIX TL1L2B [CP3DRL + CP3DRH] Moments"));

    // Each readRecord(true) call is expected to return 100 while records remain and -100 after the
    // last one.
    for (int r = 0; r < 3; ++r) {
        ASSERT_EQ(f.readRecord(true), 100) << "record " << r;
        QString t;
        ASSERT_EQ(f.getDataEpoch(0, &t), 100);
        EXPECT_EQ(t, QString::fromLatin1(times[r]));
        float half = 0;
        // Index 2 is time_tags_DeltaUpper, the only delta that changes between records.
        ASSERT_EQ(f.getDataValue(2, &half), 100);
        EXPECT_FLOAT_EQ(half, 1.5f + float(r));
        std::size_t at = 0;
        int iAt = 0;
        // The loop starts after the three time columns. Ints are matched in the order they were
        // written: modes first, then statuses, through iAt.
        for (int i = 3; i < int(std::size(kAllColumns)); ++i) {
            const Column& c = kAllColumns[i];
            if (c.type == 1) {
                int v = 99;
                ASSERT_EQ(f.getDataValue(i, &v), 100) << c.name;
                EXPECT_EQ(v, ints[std::size_t(r)][std::size_t(iAt++)]) << c.name << " record " << r;
            } else if (c.type == 3) {
                // Nine slots hold the largest column, the pressure tensor.
                double v[9] = {};
                ASSERT_EQ(f.getDataValue(i, v), 100) << c.name;
                for (int k = 0; k < c.values; ++k, ++at) {
                    // The expected value is the text rounding of what was written, not the exact
                    // double.
                    const double want = asWritten(moments[std::size_t(r)][at]);
                    EXPECT_DOUBLE_EQ(v[k], want) << c.name << "[" << k << "] record " << r;
                }
            } else {
                // From index 3 onwards, only Data_Potential is neither int nor double.
                float v = 0;
                ASSERT_EQ(f.getDataValue(i, &v), 100) << c.name;
                EXPECT_FLOAT_EQ(v, r == 1 ? -3.4e38f : 5.25f + float(r)) << c.name;
            }
        }
    }
    // Exactly three records; a fourth read must report the end.
    EXPECT_EQ(f.readRecord(true), -100);
    f.close();
}

// A run without records and without moment switches is still a complete file.
TEST_F(ReadBack, FileWithoutRecordsHasItsHeaderAndNoRecord)
{
    {
        // A file with a header and a data section but no record.
        WriteCef w(0);
        ASSERT_EQ(w.open(path), 100);
        writeHeader(w, Header(), false);
        w.beginData();
        // endData right after beginData must still leave a file that the reader opens and reads to
        // its end.
        w.endData();
        ASSERT_EQ(w.close(), 100);
    }
    ReadFile f;
    ASSERT_EQ(f.open(path), 100);
    ASSERT_EQ(f.readHeader(), 100);
    // 3 time columns, 6 modes and 9 statuses make 18; index 17 is the last status.
    EXPECT_EQ(f.getNumVariables(), 18);
    EXPECT_EQ(f.getVariableName(17), QStringLiteral("Status_Eclipse"));
    EXPECT_EQ(f.readRecord(true), -100);
    f.close();
}

// Texts from input files with quotes and line breaks leave the file readable.
TEST_F(ReadBack, OddInputTextsKeepTheFileReadable)
{
    // Quotes, line breaks, and text that looks like header keywords or separators are placed in
    // free-text entries to check that they do not break the header.
    Header h;
    h.observatory = QStringLiteral("Cluster\"1\nSTART_VARIABLE = x, y $ !z");
    h.id1 = QStringLiteral("C1_CP_ORX_A\"B_PSD");
    h.potentialFile = QStringLiteral("/data/x\nEND_META = y\"!,$.cef");
    {
        WriteCef w(2);
        ASSERT_EQ(w.open(path), 100);
        writeHeader(w, h, false);
        w.beginData();
        // Here the modes and statuses go in single calls of six and nine values, which must give
        // the same columns as separate calls.
        const int modes[6] = {1, 2, 3, 0, 1, 2};
        const int status[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        const float half = 2;
        w.writeDataVariable(QStringLiteral("2003-03-01T12:00:02.000Z"));
        w.writeDataVariable(1, &half);
        w.writeDataVariable(1, &half);
        w.writeDataVariable(6, modes);
        w.writeDataVariable(9, status);
        w.endCurrentDataRecord();
        w.endData();
        ASSERT_EQ(w.close(), 100);
    }
    ReadFile f;
    ASSERT_EQ(f.open(path), 100);
    ASSERT_EQ(f.readHeader(), 100);
    EXPECT_EQ(f.getNumVariables(), 18);
    EXPECT_EQ(f.getTimeBegin(), h.start);
    ASSERT_EQ(f.readRecord(true), 100);
    int v = -7;
    // Index 17 is Status_Eclipse, the ninth status value, which is 8.
    ASSERT_EQ(f.getDataValue(17, &v), 100);
    EXPECT_EQ(v, 8);
    EXPECT_EQ(f.readRecord(true), -100);
    f.close();
}

// The archive's own potential file feeds the header texts and the potential column; the
// moments file gives the same times and values back.
TEST_F(ReadBack, RealPotentialFileRoundTrip)
{
    VZ_REQUIRE_REAL_DATA();
    const QString real = QStringLiteral(
        VZ_SHARED_DATA_DIR "/real/cef/C1_CP_EFW_L3_P__20010201_120000_20010201_120100_V110503.cef");
    ReadFile in;
    ASSERT_EQ(in.open(real), 100);
    ASSERT_EQ(in.readHeader(), 100);
    int potIndex = -1;
    // When several names match, the last one found is kept.
    for (int i = 0; i < in.getNumVariables(); ++i)
        if (in.getVariableName(i).startsWith(QStringLiteral("Spacecraft_potential")))
            potIndex = i;
    ASSERT_GE(potIndex, 0);
    Header h;
    // Header texts come from the real file, so its untrimmed free-text values pass straight into
    // the writer.
    h.observatory = in.getGlobalAttr(QStringLiteral("OBSERVATORY"));
    h.start = in.getTimeBegin();
    h.end = in.getTimeEnd();
    h.potentialFile = real;
    EXPECT_EQ(h.observatory.trimmed(), QStringLiteral("Cluster-1"));
    EXPECT_EQ(in.getDATASET_ID(), QStringLiteral("C1_CP_EFW_L3_P"));

    std::vector<QString> times;
    std::vector<float> potentials;
    WriteCef w(2);
    ASSERT_EQ(w.open(path), 100);
    writeHeader(w, h, true);
    w.beginData();
    const std::vector<double> zeros(61, 0.0);
    // Used both for the six modes and the nine statuses, which take only the first six values and
    // all nine respectively.
    const int minusOne[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    // Copies each input record's time and potential into a moments record whose moments are all
    // zero.
    while (in.readRecord(true) == 100) {
        QString t;
        float p = 0;
        ASSERT_EQ(in.getDataEpoch(0, &t), 100);
        ASSERT_EQ(in.getDataValue(potIndex, &p), 100);
        times.push_back(t);
        potentials.push_back(p);
        const float half = 2;
        w.writeDataVariable(t);
        w.writeDataVariable(1, &half);
        w.writeDataVariable(1, &half);
        w.writeDataVariable(6, minusOne);
        std::size_t at = 0;
        for (const Column& c : kAllColumns)
            if (c.type == 3) {
                w.writeDataVariable(c.values, zeros.data() + at);
                at += std::size_t(c.values);
            }
        // The potential goes into Data_Potential as a float, exactly as read.
        w.writeDataVariable(1, &p);
        w.writeDataVariable(9, minusOne);
        w.endCurrentDataRecord();
    }
    in.close();
    ASSERT_EQ(w.endData(), 100);
    ASSERT_EQ(w.close(), 100);
    ASSERT_EQ(times.size(), 15u); // the file states RECORDS= 15

    ReadFile out;
    ASSERT_EQ(out.open(path), 100);
    ASSERT_EQ(out.readHeader(), 100);
    EXPECT_EQ(out.getGlobalAttr(QStringLiteral("OBSERVATORY")).trimmed(), h.observatory.trimmed());
    EXPECT_EQ(out.getTimeBegin(), h.start);
    EXPECT_EQ(out.getTimeEnd(), h.end);
    // Position of Data_Potential in kAllColumns, which the following assertion confirms by name.
    const int scpIndex = 27;
    ASSERT_EQ(out.getVariableName(scpIndex), QStringLiteral("Data_Potential"));
    for (std::size_t r = 0; r < times.size(); ++r) {
        ASSERT_EQ(out.readRecord(true), 100) << r;
        QString t;
        float p = 0;
        ASSERT_EQ(out.getDataEpoch(0, &t), 100);
        ASSERT_EQ(out.getDataValue(scpIndex, &p), 100);
        EXPECT_EQ(t, times[r]);
        // The potential comes back rounded to six significant digits, just like the doubles.
        EXPECT_FLOAT_EQ(p, float(asWritten(double(potentials[r])))) << r;
    }
    EXPECT_EQ(out.readRecord(true), -100);
    out.close();
}

// What one golden moments file must yield when it is read.
struct GoldenFile
{
    const char* name;
    int variables;
    const char* title;
    const char* begin;
    const char* end;
    int records;
    // Checked at index getNumVariables() - 10, which is the variable just before the nine status
    // columns.
    int lastVariableSize0; // of the last moment block, or of Status_Eclipse when none
};

// The hand-written golden files, read as the moments plot reads them: every block layout of the
// writer (bare and quoted attributes, the tensor's two sizes) must stay readable.
TEST(ReadBackGolden, GoldenFilesAreReadableMomentsFiles)
{
    // The files differ in variable count (20, 21 or 37), in sensor text and in record count,
    // including one file with no records.
    const GoldenFile cases[] = {
        {"single_tiru_gse.cef", 21, "C1 ORLIX TIRU [CP3DRL] Moments", "2003-03-01T12:00:00.000Z",
         "2003-03-01T13:00:00.000Z", 2, 1},
        {"both_all_instrument.cef", 37, "C3 ORLIX TL1L2B [CP3DRL + CP3DRH] Moments", "2003-03-01T00:00:00.000Z",
         "2003-03-02T00:00:00.000Z", 1, 1},
        {"kova_only_spacecraft.cef", 20, "C4 ORLIX KOVA [CP3DRH] Moments", "2004-07-14T22:00:00.000Z",
         "2004-07-14T23:30:00.000Z", 0, 3},
        {"pitch_full_sr2.cef", 20, "ORLIX 2-sec Moments (from PITCH_FULL)", "2001-02-03T04:05:06.789Z",
         "2001-02-03T05:00:00.000Z", 2, 3},
        // The reader joins the title's words with single blanks.
        {"two_files_no_sensor_text_isr2.cef", 21, "C1 ORLIX [CP3DRL + CP3DRH] Moments",
         "2002-12-31T23:59:58.000Z", "2003-01-01T00:10:00.000Z", 1, 1},
    };
    for (const GoldenFile& c : cases) {
        ReadFile f;
        // Golden files are read from the fixture folder and never written.
        ASSERT_EQ(f.open(QStringLiteral(VZ_FIXTURE_DIR "/golden/") + QLatin1String(c.name)), 100) << c.name;
        ASSERT_EQ(f.readHeader(), 100) << c.name;
        EXPECT_EQ(f.getNumVariables(), c.variables) << c.name;
        EXPECT_EQ(f.getDATASET_TITLE().trimmed(), QString::fromLatin1(c.title)) << c.name;
        EXPECT_EQ(f.getTimeBegin(), QString::fromLatin1(c.begin)) << c.name;
        EXPECT_EQ(f.getTimeEnd(), QString::fromLatin1(c.end)) << c.name;
        // Every layout ends with Status_Eclipse, whatever moment blocks come before it.
        EXPECT_EQ(f.getVariableName(f.getNumVariables() - 1), QStringLiteral("Status_Eclipse")) << c.name;
        EXPECT_EQ(f.getVariableSize(f.getNumVariables() - 10, 0), c.lastVariableSize0) << c.name;
        int records = 0;
        // Each record must give a time and an int eclipse value, and every record read is counted.
        while (f.readRecord(true) == 100) {
            QString t;
            EXPECT_EQ(f.getDataEpoch(0, &t), 100) << c.name;
            int eclipse = -7;
            EXPECT_EQ(f.getDataValue(f.getNumVariables() - 1, &eclipse), 100) << c.name;
            ++records;
        }
        EXPECT_EQ(records, c.records) << c.name;
        f.close();
    }
}

} // namespace
