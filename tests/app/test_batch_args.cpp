// Command line of the batch run: what each argument sets and which command lines are refused.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "batch.h"

namespace {

// File types by name, so that the command line can be tested without data files.
int fakeType(const QByteArray& path) {
    if (path.startsWith("tiru")) return 0;
    if (path.startsWith("kova")) return 1;
    if (path.startsWith("pitch")) return 20;
    if (path.startsWith("pot")) return 100;
    if (path.startsWith("fgm")) return 102;
    if (path.startsWith("full")) return 103;
    if (path.startsWith("aux")) return 104;
    return -1;
}

QList<QByteArray> split(const char* line) {
    QList<QByteArray> out;
    for (const QByteArray& a : QByteArray(line).split(' '))
        if (!a.isEmpty()) out.append(a);
    return out;
}

struct RefusedCase {
    const char* line;
    const char* error;
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCommandLine, GivesItsMessage) {
    BatchSettings s;
    EXPECT_EQ(prepareBatch(split(GetParam().line), s, fakeType), QString::fromUtf8(GetParam().error))
        << GetParam().line;
}

const RefusedCase kRefused[] = {
    {"a b", "\"a\" is neither an option nor a data file of an accepted type"},
    {"", "must specify either 1 or 2 ORLIX data files"},
    {"-s TIRU", "must specify either 1 or 2 ORLIX data files"},
    {"tiru1 kova1 tiru2", "must specify either 1 or 2 ORLIX data files"},
    {"tiru1 -s XYZ", "invalid sensor combination"},
    {"-s tiru tiru1", "invalid sensor combination"},
    {"tiru1 -c gse", "invalid coordinate system"},
    {"tiru1 -c GSE", "must specify a file containing GSE spin-axis angles"},
    {"tiru1 -c GSM", "must specify a file containing GSE spin-axis angles"},
    {"tiru1 -c SR2", "must specify a file containing GSE spin-axis angles"},
    {"tiru1 -c BFA", "must specify a file containing GSE spin-axis angles"},
    {"pitch1 -c GSE", "must specify a file containing GSE spin-axis angles"},
    {"tiru1 -s", "option -s needs a value"},
    {"tiru1 -o", "option -o needs a value"},
    {"tiru1 -off1", "option -off1 needs a value"},
    {"tiru1 -off1 abc", "option -off1 needs a number, not \"abc\""},
    {"tiru1 -off2 3x", "option -off2 needs a number, not \"3x\""},
    {"tiru1 -off2 3 keV", "\"keV\" is neither an option nor a data file of an accepted type"},
    {"tiru1 full1", "\"full1\" is neither an option nor a data file of an accepted type"},
    {"-run RUN.XML", "\"-run\" is neither an option nor a data file of an accepted type"},
    {"-run a.xml tiru1", "\"-run\" is neither an option nor a data file of an accepted type"},
    {"tiru1 -o tiru1", "the output file \"tiru1\" is one of the input files"},
    {"tiru1 pot1 -o ./pot1", "the output file \"./pot1\" is one of the input files"},
};

INSTANTIATE_TEST_SUITE_P(Batch, RefusedCommandLine, ::testing::ValuesIn(kRefused));

TEST(BatchCommandLine, DefaultsOfAnArgumentRun) {
    BatchSettings s;
    ASSERT_EQ(prepareBatch(split("kova1"), s, fakeType), QString());
    EXPECT_TRUE(s.useOrlix1);
    EXPECT_FALSE(s.useOrlix2);
    EXPECT_EQ(s.iSensorCombination, -1);
    EXPECT_EQ(s.iCoordinateSystem, 0);
    EXPECT_EQ(s.iPotentialOffset2units, 1);
    EXPECT_EQ(s.potentialOffset1, 0.0);
    EXPECT_EQ(s.userFileOut, QByteArray("moments.cef"));
    EXPECT_TRUE(s.myWML.n && s.myWML.v && s.myWML.t && s.myWML.vpara && s.myWML.vperp);
    EXPECT_FALSE(s.myWML.q || s.myWML.h || s.myWML.p || s.myWML.tpara || s.myWML.tperp ||
                 s.myWML.j || s.myWML.b || s.myWML.scp);
    EXPECT_FALSE(s.filterQuality || s.filterEFW || s.filterWHI || s.filterStats || s.filterDataStream);
    EXPECT_EQ(s.energyRestrictStatus, 0);
    EXPECT_EQ(s.polarRestrictStatus, 0);
}

TEST(BatchCommandLine, EveryOptionAndFileKind) {
    BatchSettings s;
    ASSERT_EQ(prepareBatch(split("-c GSE aux1 tiru1 -s TL1L2B kova1 pot1 pot2 fgm1 -off1 1.5 "
                                 "-off2 2 bins -o out.cef"),
                           s, fakeType),
              QString());
    EXPECT_EQ(s.fileOrlix[0], QByteArray("tiru1"));
    EXPECT_EQ(s.fileOrlix[1], QByteArray("kova1"));
    EXPECT_TRUE(s.useOrlix2);
    EXPECT_EQ(s.fileScPot, QByteArray("pot2"));  // the last one named wins
    EXPECT_EQ(s.fileB, QByteArray("fgm1"));
    EXPECT_EQ(s.fileGSE, QByteArray("aux1"));
    EXPECT_EQ(s.iSensorCombination, 2);
    EXPECT_EQ(s.iCoordinateSystem, 2);
    EXPECT_DOUBLE_EQ(s.potentialOffset1, 1.5);
    EXPECT_DOUBLE_EQ(s.potentialOffset2, 2.0);
    EXPECT_EQ(s.iPotentialOffset2units, 0);
    EXPECT_EQ(s.userFileOut, QByteArray("out.cef"));
}

TEST(BatchCommandLine, OffsetUnitsAndTwoSensorFiles) {
    BatchSettings s;
    ASSERT_EQ(prepareBatch(split("tiru1 -off2 3 eV"), s, fakeType), QString());
    EXPECT_EQ(s.iPotentialOffset2units, 1);
    BatchSettings p;
    // A two-sensor file always runs field-aligned in the 2-second mode, whatever -c and -s say.
    ASSERT_EQ(prepareBatch(split("pitch1 -c GSE aux1 -s TIRU"), p, fakeType), QString());
    EXPECT_EQ(p.iCoordinateSystem, 3);
    EXPECT_EQ(p.iSensorCombination, 12);
    BatchSettings b;
    ASSERT_EQ(prepareBatch(split("pitch1 -c BFA"), b, fakeType), QString());
    EXPECT_EQ(b.iCoordinateSystem, 3);
}

TEST(BatchCommandLine, OptionValueIsNeverTakenForADataFile) {
    // "-o tiru2" names the output; it is not counted as a second instrument file.
    BatchSettings s;
    ASSERT_EQ(prepareBatch(split("tiru1 -o tiru2"), s, fakeType), QString());
    EXPECT_EQ(s.iNumOrlix, 1);
    EXPECT_EQ(s.userFileOut, QByteArray("tiru2"));
}

TEST(BatchCommandLine, LongPathsWithAnyCharactersSurvive) {
    QByteArray longName = "tiru" + QByteArray(1000, 'x') + " \xc3\xa9\xe2\x82\xac.cef";
    BatchSettings s;
    ASSERT_EQ(prepareBatch({longName, "-o", "o" + QByteArray(900, 'y')}, s, fakeType), QString());
    EXPECT_EQ(s.fileOrlix[0], longName);
    EXPECT_EQ(s.userFileOut.size(), 901);
}

}  // namespace
