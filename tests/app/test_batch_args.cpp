// Command line of the batch run: what each argument sets and which command lines are refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "batch.h"

namespace {

// File types by name, so that the command line can be tested without data files.
int fakeType(const QByteArray& path) {
    // Only the start of the name counts, so "tiru1" and a thousand-character "tiru..." both map to
    // 0. The type for "full" is still one prepareBatch refuses as an input, as the "tiru1 full1"
    // case shows, and -1 stands for a name with no accepted type.
    if (path.startsWith("tiru")) return 0;
    if (path.startsWith("kova")) return 1;
    if (path.startsWith("pitch")) return 20;
    if (path.startsWith("pot")) return 100;
    if (path.startsWith("efwl2")) return 101;
    if (path.startsWith("fgm")) return 102;
    if (path.startsWith("full")) return 103;
    if (path.startsWith("aux")) return 104;
    return -1;
}

// Pieces are split on single spaces and empty ones are dropped, so "" gives an empty argument list
// and doubled spaces add nothing; there is no quoting, which is why
// LongPathsWithAnyCharactersSurvive builds its list by hand.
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

// Each line must give exactly its message, not just some error; the line itself is printed when it
// does not.
TEST_P(RefusedCommandLine, GivesItsMessage) {
    BatchSettings s;
    EXPECT_EQ(prepareBatch(split(GetParam().line), s, fakeType), QString::fromUtf8(GetParam().error))
        << GetParam().line;
}

// The messages show the checks: a bad sensor word is reported even before any data file, while "-s
// TIRU" alone fails on the file count. "-c GSE" without a spin-axis file fails even for a pitch
// file. Offsets must be finite numbers, so nan, -inf and an overflowing 1e999 are refused. Only eV
// and bins follow -off2 as a unit word, and -run is accepted only as the whole command line. The
// output is compared with the inputs after its path is normalised.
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
    {"tiru1 kova1", "must specify a sensor combination for two ORLIX data files"},
    {"tiru1 -s", "option -s needs a value"},
    {"tiru1 -o", "option -o needs a value"},
    {"tiru1 -off1", "option -off1 needs a value"},
    {"tiru1 -off1 abc", "option -off1 needs a number, not \"abc\""},
    {"tiru1 -off2 3x", "option -off2 needs a number, not \"3x\""},
    {"tiru1 -off1 nan", "option -off1 needs a number, not \"nan\""},
    {"tiru1 -off2 -inf eV", "option -off2 needs a number, not \"-inf\""},
    {"tiru1 -off1 1e999", "option -off1 needs a number, not \"1e999\""},
    {"tiru1 -off2 3 keV", "\"keV\" is neither an option nor a data file of an accepted type"},
    {"tiru1 full1", "\"full1\" is neither an option nor a data file of an accepted type"},
    {"-run RUN.XML", "\"-run\" is neither an option nor a data file of an accepted type"},
    {"-run a.xml tiru1", "\"-run\" is neither an option nor a data file of an accepted type"},
    // Option names and unit words are whole, case-sensitive words.
    {"tiru1 -O m.cef", "\"-O\" is neither an option nor a data file of an accepted type"},
    {"tiru1 -out m.cef", "\"-out\" is neither an option nor a data file of an accepted type"},
    {"tiru1 -S TIRU", "\"-S\" is neither an option nor a data file of an accepted type"},
    {"tiru1 -off 2", "\"-off\" is neither an option nor a data file of an accepted type"},
    {"tiru1 -off2 3 EV", "\"EV\" is neither an option nor a data file of an accepted type"},
    {"tiru1 -off2 3 Bins", "\"Bins\" is neither an option nor a data file of an accepted type"},
    {"-RUN s.xml", "\"-RUN\" is neither an option nor a data file of an accepted type"},
    // A name ending in .cef or .cdf, in any case, is a data file: one that cannot be opened
    // says so; any other name is just not a data file.
    {"tiru1 missing.CEF", "cannot open \"missing.CEF\": No such file or directory"},
    {"tiru1 missing.cDf", "cannot open \"missing.cDf\": No such file or directory"},
    {"tiru1 missing.cef.txt", "\"missing.cef.txt\" is neither an option nor a data file of an accepted type"},
    {"tiru1 missingcef", "\"missingcef\" is neither an option nor a data file of an accepted type"},
    {"tiru1 -o tiru1", "the output file \"tiru1\" is one of the input files"},
    {"tiru1 -o sub/../tiru1", "the output file \"sub/../tiru1\" is one of the input files"},
    {"tiru1 pot1 -o ./pot1", "the output file \"./pot1\" is one of the input files"},
    // A role that takes one file, given twice (even the same file twice).
    {"tiru1 pot1 pot2", "two spacecraft-potential files given: \"pot1\" and \"pot2\""},
    {"tiru1 pot1 efwl2", "two spacecraft-potential files given: \"pot1\" and \"efwl2\""},
    {"fgm1 tiru1 fgm1", "two magnetic-field files given: \"fgm1\" and \"fgm1\""},
    {"aux1 aux2 tiru1 -c GSE", "two spin-axis files given: \"aux1\" and \"aux2\""},
};

// Runs GivesItsMessage once for every entry of kRefused.
INSTANTIATE_TEST_SUITE_P(Batch, RefusedCommandLine, ::testing::ValuesIn(kRefused));

// One instrument file and nothing else: no sensor combination (-1), coordinate system 0 and offset
// unit 1 (eV, as OffsetValuesAndUnits shows), output moments.cef. Of the listed outputs only n, v,
// t, vpara and vperp are on, and no filter or restriction is set.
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

// Options and files come in any order. The first instrument file named fills fileOrlix[0] wherever
// -s stands. TL1L2B maps to 2, GSE to 2 and the unit word bins to 0.
TEST(BatchCommandLine, EveryOptionAndFileKind) {
    BatchSettings s;
    ASSERT_EQ(prepareBatch(split("-c GSE aux1 tiru1 -s TL1L2B kova1 pot2 fgm1 -off1 1.5 "
                                 "-off2 2 bins -o out.cef"),
                           s, fakeType),
              QString());
    EXPECT_EQ(s.fileOrlix[0], QByteArray("tiru1"));
    EXPECT_EQ(s.fileOrlix[1], QByteArray("kova1"));
    EXPECT_TRUE(s.useOrlix2);
    EXPECT_EQ(s.fileScPot, QByteArray("pot2"));
    EXPECT_EQ(s.fileB, QByteArray("fgm1"));
    EXPECT_EQ(s.fileGSE, QByteArray("aux1"));
    EXPECT_EQ(s.iSensorCombination, 2);
    EXPECT_EQ(s.iCoordinateSystem, 2);
    EXPECT_DOUBLE_EQ(s.potentialOffset1, 1.5);
    EXPECT_DOUBLE_EQ(s.potentialOffset2, 2.0);
    EXPECT_EQ(s.iPotentialOffset2units, 0);
    EXPECT_EQ(s.userFileOut, QByteArray("out.cef"));
}

// Both potential types, 100 and 101, land in fileScPot and switch useScPot on without being
// counted as an ORLIX file.
TEST(BatchCommandLine, BothKindsOfPotentialFile) {
    // The EFW level-3 (and prime-parameter) product and the level-2 product alike.
    for (const char* file : {"pot1", "efwl2"}) {
        BatchSettings s;
        ASSERT_EQ(prepareBatch({"tiru1", file}, s, fakeType), QString()) << file;
        EXPECT_TRUE(s.useScPot) << file;
        EXPECT_EQ(s.fileScPot, QByteArray(file));
        EXPECT_EQ(s.iNumOrlix, 1) << file;
    }
}

// With no unit word, the offset unit stays 1. A pitch file (type 20) overrides -c and -s:
// coordinate system 3 and sensor combination 12, even after "-c GSE" and "-s TIRU".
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

TEST(BatchCommandLine, OffsetValuesAndUnits) {
    struct C {
        const char* line;
        double off1, off2;
        int units;
    };
    // A unit word is taken only right after an -off2 value. A later -off2 without one keeps the
    // earlier unit. Repeated options overwrite, and leading signs such as "+0.25" are read as
    // numbers.
    const C cases[] = {
        {"tiru1", 0.0, 0.0, 1},
        {"tiru1 -off2 3", 0.0, 3.0, 1},  // the unit stays eV
        {"tiru1 -off2 3 bins", 0.0, 3.0, 0},
        {"tiru1 -off2 3 bins -off2 4", 0.0, 4.0, 0},  // a later value keeps the unit
        {"tiru1 -off1 -2.5", -2.5, 0.0, 1},
        {"tiru1 -off1 1e1 -off1 +0.25", 0.25, 0.0, 1},  // the last one wins
    };
    for (const C& c : cases) {
        BatchSettings s;
        ASSERT_EQ(prepareBatch(split(c.line), s, fakeType), QString()) << c.line;
        EXPECT_EQ(s.potentialOffset1, c.off1) << c.line;
        EXPECT_EQ(s.potentialOffset2, c.off2) << c.line;
        EXPECT_EQ(s.iPotentialOffset2units, c.units) << c.line;
    }
}

// The word after an option is consumed as that option's value before any file-type test, so
// fakeType("tiru2") = 0 never makes it a second instrument file.
TEST(BatchCommandLine, OptionValueIsNeverTakenForADataFile) {
    // "-o tiru2" names the output; it is not counted as a second instrument file.
    BatchSettings s;
    ASSERT_EQ(prepareBatch(split("tiru1 -o tiru2"), s, fakeType), QString());
    EXPECT_EQ(s.iNumOrlix, 1);
    EXPECT_EQ(s.userFileOut, QByteArray("tiru2"));
}

TEST(BatchCommandLine, LongPathsWithAnyCharactersSurvive) {
    // The name holds a space and multi-byte UTF-8 bytes; passed as one list element it must come
    // back byte for byte, and the output name is 1 + 900 = 901 bytes.
    QByteArray longName = "tiru" + QByteArray(1000, 'x') + " \xc3\xa9\xe2\x82\xac.cef";
    BatchSettings s;
    ASSERT_EQ(prepareBatch({longName, "-o", "o" + QByteArray(900, 'y')}, s, fakeType), QString());
    EXPECT_EQ(s.fileOrlix[0], longName);
    EXPECT_EQ(s.userFileOut.size(), 901);
}

// Settings-file runs: prepareBatch on a settings file written into a temporary folder.
class SettingsFileRun : public ::testing::Test {
protected:
    QString write(const QString& body) {
        // The counter gives each call its own file (s1.xml, s2.xml, ...), so files written earlier
        // in the same test stay as they were.
        const QString path = dir.filePath(QStringLiteral("s%1.xml").arg(++count));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(("<!DOCTYPE VODOZirizoraZudML>\n<vodozirizora>\n" + body + "</vodozirizora>\n").toUtf8());
        return path;
    }
    // Prepares a run from a settings file holding one instrument path and `body`.
    BatchSettings prepare(const QString& body, QString* err = nullptr) {
        BatchSettings s;
        // Every settings file gets orlix1, so the one instrument file a run needs is always there.
        // Passing `err` hands the message back to the caller instead of requiring success.
        const QString e = prepareBatch(
            {"-run", QFile::encodeName(write(" <files orlix1=\"/d/t.cef\"/>\n" + body))}, s, fakeType);
        if (err) *err = e;
        else EXPECT_EQ(e, QString()) << body.toStdString();
        return s;
    }
    QTemporaryDir dir;
    int count = 0;
};

TEST_F(SettingsFileRun, EveryValueReachesItsBatchSetting) {
    BatchSettings s;
    const QString xml = write(
        " <files orlix1=\"/d/t.cef\" orlix2=\"/d/k.cef\" potential=\"/d/p.cef\" auxGSE=\"/d/a.cef\" "
        "fgmB=\"/d/b.cef\"/>\n"
        " <setup sensor=\"TL1H1B\" coord=\"ISR2\"/>\n"
        " <pot_corr offset1=\"1.25\" offset2=\"0.1\" units=\"0\" onoff=\"1\"/>\n"
        " <output out_dir=\"/o\" mom_filename=\"m.cef\"/>\n"
        " <res_int_en state=\"1\" scp_type=\"2\" type=\"3\" low=\"10.5\" high=\"2000\"/>\n"
        " <res_int_pl state=\"5\" low=\"1\" high=\"11\"/>\n");
    // The attributes map as follows: sensor TL1H1B gives 4, coord ISR2 gives 6, and out_dir and
    // mom_filename are joined with a slash. Two potential-file attributes are set at once, and
    // each must reach its own field.
    ASSERT_EQ(prepareBatch({"-run", QFile::encodeName(xml)}, s, fakeType), QString());
    EXPECT_TRUE(s.runFromXML);
    EXPECT_EQ(s.fileOrlix[0], QByteArray("/d/t.cef"));
    EXPECT_EQ(s.fileOrlix[1], QByteArray("/d/k.cef"));
    EXPECT_EQ(s.fileScPot, QByteArray("/d/p.cef"));
    EXPECT_EQ(s.fileGSE, QByteArray("/d/a.cef"));
    EXPECT_EQ(s.fileB, QByteArray("/d/b.cef"));
    EXPECT_TRUE(s.useOrlix1 && s.useOrlix2 && s.useScPot && s.useGSE && s.useB);
    EXPECT_EQ(s.iSensorCombination, 4);
    EXPECT_EQ(s.iCoordinateSystem, 6);
    EXPECT_EQ(s.potentialOffset1, 1.25);
    EXPECT_EQ(s.potentialOffset2, static_cast<double>(0.1f));  // read as single precision
    EXPECT_EQ(s.iPotentialOffset2units, 0);
    EXPECT_EQ(s.userFileOut, QByteArray("/o/m.cef"));
    EXPECT_EQ(s.energyRestrictStatus, 1);
    EXPECT_EQ(s.energyRestrictScpType, 2);
    EXPECT_EQ(s.energyRestrictType, 3);
    EXPECT_EQ(s.energyRestrictLow, 10.5);
    EXPECT_EQ(s.energyRestrictHigh, 2000.0);
    EXPECT_EQ(s.polarRestrictStatus, 5);
    EXPECT_EQ(s.polarRestrictLow, 1.0);
    EXPECT_EQ(s.polarRestrictHigh, 11.0);
}

TEST_F(SettingsFileRun, EachSwitchSetsItsOwnOutputOrFilter) {
    // One attribute on at a time: exactly its own switch follows, so no two are crossed.
    bool sWML::*const wml[] = {&sWML::n, &sWML::v, &sWML::q, &sWML::h, &sWML::p, &sWML::t,
                               &sWML::vpara, &sWML::vperp, &sWML::qpara, &sWML::qperp, &sWML::hpara,
                               &sWML::hperp, &sWML::tpara, &sWML::tperp, &sWML::j, &sWML::jpara,
                               &sWML::jperp, &sWML::b, &sWML::scp};
    const char* const includes[] = {"n", "v", "q", "h", "p", "t", "vpara", "vperp", "qpara", "qperp",
                                    "hpara", "hperp", "tpara", "tperp", "j", "jpara", "jperp", "b", "scp"};
    bool BatchSettings::*const filters[] = {&BatchSettings::filterQuality, &BatchSettings::filterEFW,
                                            &BatchSettings::filterWHI, &BatchSettings::filterStats,
                                            &BatchSettings::filterDataStream};
    const char* const filterNames[] = {"quality", "EFW", "WHI", "stats", "datastream"};
    // Nineteen include attributes are paired index by index with the member pointers in wml, so
    // both arrays must keep the same order.
    for (int k = 0; k < 19; ++k) {
        // Any integer other than 0 switches on.
        const BatchSettings s = prepare(QStringLiteral(" <includes %1=\"2\"/>\n").arg(includes[k]));
        for (int i = 0; i < 19; ++i) EXPECT_EQ(s.myWML.*wml[i], i == k) << includes[k] << " " << includes[i];
        // These two switches have no attribute in the list, so no include turns them on.
        EXPECT_FALSE(s.myWML.v_mag || s.myWML.jperp_mag);
        for (bool BatchSettings::*f : filters) EXPECT_FALSE(s.*f);
    }
    // The five filter attributes must likewise leave every output switch off.
    for (int k = 0; k < 5; ++k) {
        const BatchSettings s = prepare(QStringLiteral(" <filters %1=\"1\"/>\n").arg(filterNames[k]));
        for (int i = 0; i < 5; ++i) EXPECT_EQ(s.*filters[i], i == k) << filterNames[k] << " " << filterNames[i];
        for (bool sWML::*w : wml) EXPECT_FALSE(s.myWML.*w);
    }
}

TEST_F(SettingsFileRun, NameNeedsToContainXmlOnly) {
    // ".xml" anywhere in the name chooses the settings-file run.
    const QString path = dir.filePath(QStringLiteral("run.xml.saved"));
    // The file keeps its settings content; only the name changes, with .xml no longer at its end.
    ASSERT_TRUE(QFile::rename(write(QStringLiteral(" <files orlix1=\"/d/t.cef\"/>\n")), path));
    BatchSettings s;
    ASSERT_EQ(prepareBatch({"-run", QFile::encodeName(path)}, s, fakeType), QString());
    EXPECT_TRUE(s.runFromXML);
    EXPECT_EQ(s.fileOrlix[0], QByteArray("/d/t.cef"));
}

TEST_F(SettingsFileRun, LeftOutValuesKeepTheBatchDefaults) {
    // No setup, pot_corr, output or restriction element: the run's own defaults, not the
    // reader's not-set marker, reach the engine.
    const BatchSettings s = prepare({});
    // These values match the command-line defaults in DefaultsOfAnArgumentRun, so both kinds of
    // run start from the same settings.
    EXPECT_EQ(s.iSensorCombination, -1);
    EXPECT_EQ(s.iCoordinateSystem, 0);
    EXPECT_EQ(s.potentialOffset1, 0.0);
    EXPECT_EQ(s.potentialOffset2, 0.0);
    EXPECT_EQ(s.energyRestrictStatus, 0);
    EXPECT_EQ(s.energyRestrictType, 0);
    EXPECT_EQ(s.energyRestrictLow, 0.0);
    EXPECT_EQ(s.energyRestrictHigh, 0.0);
    EXPECT_EQ(s.polarRestrictStatus, 0);
    EXPECT_EQ(s.polarRestrictLow, 0.0);
    EXPECT_EQ(s.polarRestrictHigh, 0.0);
    EXPECT_TRUE(s.useOrlix1);
    EXPECT_FALSE(s.useOrlix2 || s.useScPot || s.useGSE || s.useB);
    EXPECT_EQ(s.userFileOut, QByteArray("moments.cef"));
}

TEST_F(SettingsFileRun, NumberTexts) {
    struct C {
        const char* text;
        double value;
    };
    const C cases[] = {
        {" 2.5 ", 2.5},       {"-3", -3.0},  {"abc", 0.0}, {"", 0.0},
        {"1.5eV", 0.0},       {"nan", 0.0},  {"inf", 0.0}, {"1e39", 0.0},  // beyond single precision
        {"-123456789", 0.0},  // the not-set marker keeps the default
    };
    // The same text goes into an offset and into a restriction bound, and both must read it alike.
    // Surrounding spaces are ignored, while trailing text such as "eV", nan, inf or a value beyond
    // single precision gives 0.
    for (const C& c : cases) {
        const BatchSettings s = prepare(
            QStringLiteral(" <pot_corr offset1=\"%1\"/>\n <res_int_pl state=\"1\" low=\"%1\"/>\n")
                .arg(QString::fromUtf8(c.text)));
        EXPECT_EQ(s.potentialOffset1, c.value) << c.text;
        EXPECT_EQ(s.polarRestrictLow, c.value) << c.text;
    }
}

TEST_F(SettingsFileRun, PotentialFileOnlyWithTheCorrectionOn) {
    // Only 1 is on, as in the window's load: a hand-edited 2 or -1 is off in both.
    const char* const onoff[] = {"", " onoff=\"0\"", " onoff=\"1\"", " onoff=\"x\"", " onoff=\"2\"", " onoff=\"-1\""};
    // Only the third entry, onoff="1", makes the potential file used; fileScPot is filled in every
    // case.
    const bool used[] = {false, false, true, false, false, false};
    for (int i = 0; i < 6; ++i) {
        const BatchSettings s = prepare(QStringLiteral(" <files orlix1=\"/d/t.cef\" potential=\"/d/p.cef\"/>\n"
                                                       " <pot_corr offset1=\"1\"%1/>\n").arg(onoff[i]));
        EXPECT_EQ(s.fileScPot, QByteArray("/d/p.cef"));
        EXPECT_EQ(s.useScPot, used[i]) << onoff[i];
    }
}

TEST_F(SettingsFileRun, OutputName) {
    struct C {
        const char* output;
        const char* name;
    };
    // The folder and name are joined with "/" only when the folder is not empty. A folder with an
    // empty name gives just "/o/", and the default moments.cef comes only when both are empty or
    // the element is left out.
    const C cases[] = {
        {" <output out_dir=\"/o\" mom_filename=\"m.cef\"/>\n", "/o/m.cef"},
        {" <output out_dir=\"/o\" mom_filename=\"\"/>\n", "/o/"},
        {" <output out_dir=\"\" mom_filename=\"m.cef\"/>\n", "m.cef"},
        {" <output out_dir=\"\" mom_filename=\"\"/>\n", "moments.cef"},
        {"", "moments.cef"},
    };
    for (const C& c : cases) EXPECT_EQ(prepare(QString::fromUtf8(c.output)).userFileOut, QByteArray(c.name)) << c.output;
}

TEST_F(SettingsFileRun, Refused) {
    struct C {
        const char* body;
        const char* error;
    };
    // Sensor and coordinate words are compared exactly, with no trimming, unlike number texts. So
    // a trailing space, lower case or a non-ASCII letter is refused. The last row's joined output
    // equals orlix1.
    const C cases[] = {
        {" <setup sensor=\"tiru\"/>\n", "invalid sensor combination"},
        {" <setup sensor=\"TIRU \"/>\n", "invalid sensor combination"},
        {" <setup coord=\"gse\"/>\n", "invalid coordinate system"},
        {" <files orlix1=\"/d/t.cef\" orlix2=\"/d/k.cef\"/>\n",
         "must specify a sensor combination for two ORLIX data files"},
        {" <setup coord=\"GS\xc3\x89\"/>\n", "invalid coordinate system"},
        {" <output out_dir=\"/d\" mom_filename=\"t.cef\"/>\n", "the output file \"/d/t.cef\" is one of the input files"},
    };
    for (const C& c : cases) {
        QString err;
        prepare(QString::fromUtf8(c.body), &err);
        EXPECT_EQ(err, QString::fromUtf8(c.error)) << c.body;
    }
    // The settings file is an input too.
    BatchSettings self;
    const QString xml = dir.filePath(QStringLiteral("self.xml"));
    {
        QFile f(xml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // toHtmlEscaped keeps characters of the temporary folder's path, such as & or quotes,
        // valid inside the attribute.
        f.write(QStringLiteral("<vodozirizora><files orlix1=\"/d/t.cef\"/><output out_dir=\"%1\" "
                               "mom_filename=\"self.xml\"/></vodozirizora>")
                    .arg(dir.path().toHtmlEscaped())
                    .toUtf8());
    }
    // The output is the settings file itself in its own folder; the full path in the message
    // depends on the temporary folder, so only the end is compared.
    EXPECT_TRUE(prepareBatch({"-run", QFile::encodeName(xml)}, self, fakeType).endsWith("is one of the input files"));

    BatchSettings s;
    // A missing file and a folder with a .xml name both give the same message as any file that
    // cannot be opened.
    EXPECT_EQ(prepareBatch({"-run", QFile::encodeName(dir.filePath("missing.xml"))}, s, fakeType),
              QStringLiteral("Unable to open file"));
    // A folder is not a settings file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xml")));
    EXPECT_EQ(prepareBatch({"-run", QFile::encodeName(dir.filePath("folder.xml"))}, s, fakeType),
              QStringLiteral("Unable to open file"));
}

}  // namespace
