// Settings-file text, its read-back through the settings reader, the document check, and the
// checks the window makes before a job.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDomDocument>

#include "handler.h"
#include "window_settings.h"

namespace {

// Builds settings values, turns them into settings-file text, and checks that text three ways:
// byte for byte, through the toolkit's DOM reader, and back through VodozirizoraParser and
// settingsLoadFromParser. The reader tests hand bytes to the parser through an in-memory QBuffer,
// so no file is touched. The sample values move most rows off their built values. They also put
// characters that XML must escape, a tab, a line feed and a non-ASCII letter into paths. The later
// tests cover the document check, the parsing of edit-field numbers, the number problem box and
// the PITCH_FULL check, each as a table of inputs and expected results.
SettingsValues sample() {
    SettingsValues v;
    v.begin = {2001, 3, 5, 64, QStringLiteral("12:00:00")};
    v.end = {2016, 12, 31, 366, QStringLiteral("23:59:59")};
    v.dataScn = 2;
    v.dataOrlix1 = 0;
    v.dataOrlix2 = 5;
    v.dataPotential = 1;
    v.dataAuxGSE = 0;
    v.dataMagField = 1;
    // Ampersand, angle brackets and both quote kinds must be written as entities inside an
    // attribute. Otherwise the text would not parse, or would read back different.
    v.fileOrlix1 = QStringLiteral("/d/a & b <c> \"q\" 'x'.cef");
    // A null string is written as an empty attribute; QString compares null and empty as equal, so
    // the round trip accepts either back.
    v.fileOrlix2 = QString();
    // An XML reader normalises a literal tab or line feed in an attribute value to a space. These
    // two paths therefore come back unchanged only if the writer escapes those characters as
    // character references.
    v.filePotential = QStringLiteral("/d/Ström/tab\there.cef");
    v.fileAuxGSE = QStringLiteral("/d/line\nbreak.cef");
    v.fileMagField = QStringLiteral("/d/fgm.cef");
    v.sensor = QStringLiteral("H1H2B");
    v.coord = QStringLiteral("B-field aligned");
    v.offset1 = QStringLiteral("1.5");
    // Not a number: texts are written and read back as given, with no number check on the way.
    v.offset2 = QStringLiteral("abc");
    v.offset2Units = 1;
    v.potentialOn = false;
    v.outDir = QStringLiteral("/out");
    v.outFile = QStringLiteral("m.cef");
    // Indices 0, 3, 6, 9, 12, 15 and 18 are on, seven of the nineteen include switches.
    for (int i = 0; i < 19; ++i) v.includes[i] = i % 3 == 0;
    // Filters 1 and 3 are on, the other three off.
    for (int i = 0; i < 5; ++i) v.filters[i] = i % 2 == 1;
    v.energyOn = true;
    v.energyScpType = false;
    v.energyExact = true;
    v.energyLow = QStringLiteral("10");
    v.energyHigh = QStringLiteral("2000");
    v.polarOn = false;
    v.polarLow = QStringLiteral("1");
    // Null here; the round trip below expects a present but empty text back, not an unset one.
    v.polarHigh = QString();
    return v;
}

// EXPECT_TRUE rather than ASSERT_TRUE, because a fatal assertion can only be used in a function
// returning void. A parse failure is recorded and the parser is still returned.
VodozirizoraParser parseText(const QByteArray& text) {
    QBuffer buf;
    buf.setData(text);
    buf.open(QIODevice::ReadOnly);
    VodozirizoraParser p;
    EXPECT_TRUE(p.parse(&buf));
    return p;
}

}  // namespace

// The layout of a file with the built values: one element a line, one blank of indent, a line
// feed after every line.
TEST(SettingsFileText, LayoutOfBuiltValues) {
    const QByteArray expected =
        "<!DOCTYPE VODOZirizoraZudML>\n"
        "<vodozirizora>\n"
        " <version>0.7.4.6</version>\n"
        " <begin_time year=\"2000\" month=\"1\" day=\"1\" doy=\"1\" time=\"00:00:00\"/>\n"
        " <end_time year=\"2000\" month=\"1\" day=\"1\" doy=\"1\" time=\"00:00:00\"/>\n"
        " <data scn=\"0\" orlix1=\"0\" orlix2=\"10\" potential=\"0\" auxGSE=\"0\" fgmB=\"0\"/>\n"
        " <files orlix1=\"\" orlix2=\"\" potential=\"\" auxGSE=\"\" fgmB=\"\"/>\n"
        " <setup sensor=\"TIRU\" coord=\"GSE\"/>\n"
        " <pot_corr offset1=\"1.0\" offset2=\"0\" units=\"0\" onoff=\"1\"/>\n"
        " <output out_dir=\"\" mom_filename=\"moments.cef\"/>\n"
        " <includes n=\"1\" v=\"1\" q=\"0\" h=\"0\" vpara=\"0\" vperp=\"0\" qpara=\"0\" qperp=\"0\" "
        "hpara=\"0\" hperp=\"0\" p=\"0\" t=\"1\" tpara=\"0\" tperp=\"0\" j=\"0\" jpara=\"0\" jperp=\"0\" "
        "b=\"0\" scp=\"0\"/>\n"
        " <filters quality=\"0\" WHI=\"0\" EFW=\"0\" stats=\"0\" datastream=\"0\"/>\n"
        " <res_int_en state=\"0\" scp_type=\"0\" type=\"0\" low=\"\" high=\"\"/>\n"
        " <res_int_pl state=\"0\" low=\"\" high=\"\"/>\n"
        "</vodozirizora>\n";
    // Default-constructed values give the built values: orlix2 10, sensor TIRU, coordinate GSE,
    // offset1 1.0 with the correction on, moments.cef as output name, and only n, v and t
    // included. The comparison is exact, so the order of elements and attributes, the indent and
    // the quoting all count.
    EXPECT_EQ(settingsFileText(SettingsValues{}), expected);
}

// The toolkit's DOM reader sees the document type, the root and twelve children in order.
TEST(SettingsFileText, DomStructure) {
    QDomDocument doc;
    // ASSERT so the lookups below never run on an empty document.
    ASSERT_TRUE(doc.setContent(settingsFileText(sample())));
    EXPECT_EQ(doc.doctype().name(), QStringLiteral("VODOZirizoraZudML"));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("vodozirizora"));
    QStringList names;
    // Walks element children only, so the whitespace text between lines is skipped.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) names << e.tagName();
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("version,begin_time,end_time,data,files,setup,pot_corr,output,includes,filters,"
                             "res_int_en,res_int_pl"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("version")).text(), QStringLiteral("0.7.4.6"));
}

// Everything written comes back through the settings reader and the load mapping unchanged,
// special characters in paths included.
TEST(SettingsFileText, RoundTripThroughReader) {
    const SettingsValues v = sample();
    // Text goes to a buffer, then the parser, then the load mapping. SettingsLoad carries the
    // mapped values plus separate fields for the texts and switches, and those fields are compared
    // with the matching SettingsValues fields.
    const SettingsLoad l = settingsLoadFromParser(parseText(settingsFileText(v)));
    const SettingsValues& r = l.values;
    EXPECT_EQ(r.fileOrlix1, v.fileOrlix1);
    EXPECT_EQ(r.fileOrlix2, v.fileOrlix2);
    EXPECT_EQ(r.filePotential, v.filePotential);
    EXPECT_EQ(r.fileAuxGSE, v.fileAuxGSE);
    EXPECT_EQ(r.fileMagField, v.fileMagField);
    EXPECT_EQ(r.sensor, v.sensor);
    EXPECT_EQ(r.coord, v.coord);
    EXPECT_EQ(l.offset1, v.offset1);
    EXPECT_EQ(l.offset2, v.offset2);
    EXPECT_EQ(r.offset2Units, v.offset2Units);
    EXPECT_EQ(l.potentialOn, v.potentialOn);
    EXPECT_EQ(r.outDir, v.outDir);
    EXPECT_EQ(r.outFile, v.outFile);
    // The attribute name is streamed so a failure says which include or filter differs.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(r.includes[i], v.includes[i]) << kIncludeNames[i];
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.filters[i], v.filters[i]) << kFilterNames[i];
    EXPECT_EQ(l.energyOn, v.energyOn);
    EXPECT_EQ(l.energyScpType, v.energyScpType);
    EXPECT_EQ(l.energyExact, v.energyExact);
    EXPECT_EQ(l.energyLow, v.energyLow);
    EXPECT_EQ(l.energyHigh, v.energyHigh);
    EXPECT_EQ(l.polarOn, v.polarOn);
    EXPECT_EQ(l.polarLow, v.polarLow);
    // v.polarHigh was null; the load gives an optional holding an empty text, so an empty
    // attribute counts as present.
    EXPECT_EQ(l.polarHigh, std::optional<QString>(QString()));
    // Begin and end times are compared field by field in one loop over copies of both pairs.
    for (const auto& [a, b] : {std::pair{r.begin, v.begin}, std::pair{r.end, v.end}}) {
        EXPECT_EQ(a.year, b.year);
        EXPECT_EQ(a.month, b.month);
        EXPECT_EQ(a.day, b.day);
        EXPECT_EQ(a.doy, b.doy);
        EXPECT_EQ(a.time, b.time);
    }
    EXPECT_EQ(r.dataScn, v.dataScn);
    EXPECT_EQ(r.dataOrlix1, v.dataOrlix1);
    EXPECT_EQ(r.dataOrlix2, v.dataOrlix2);
    EXPECT_EQ(r.dataPotential, v.dataPotential);
    EXPECT_EQ(r.dataAuxGSE, v.dataAuxGSE);
    EXPECT_EQ(r.dataMagField, v.dataMagField);
}

// Elements a file leaves out: texts behind the not-set marker and switches other than 0 or 1
// are not applied; the rest falls back to the reader's initial values.
TEST(SettingsLoadMapping, MissingElementsAndOddSwitches) {
    // A bare root with no children, so every value comes from the reader's starting state.
    const SettingsLoad empty = settingsLoadFromParser(parseText("<vodozirizora/>"));
    // No element supplies a text, so each optional text stays unset.
    EXPECT_FALSE(empty.offset1 || empty.offset2 || empty.energyLow || empty.energyHigh || empty.polarLow ||
                 empty.polarHigh);
    EXPECT_FALSE(empty.energyOn || empty.energyExact || empty.polarOn);
    EXPECT_EQ(empty.energyScpType, std::optional<bool>(false));  // starts at 0, not at the marker
    EXPECT_FALSE(empty.potentialOn);
    // The reader starts orlix2 at 0, unlike the 10 that default-constructed values write.
    EXPECT_EQ(empty.values.dataOrlix2, 0);
    EXPECT_TRUE(empty.values.fileOrlix1.isEmpty());

    // Switch values of 2 are neither on nor off; type=1 is a valid value next to them.
    const SettingsLoad odd = settingsLoadFromParser(
        parseText("<vodozirizora><pot_corr onoff=\"2\" offset1=\"-123456789\"/>"
                  "<res_int_en state=\"2\" type=\"1\"/></vodozirizora>"));
    EXPECT_FALSE(odd.potentialOn);  // only 1 switches the correction on
    // The offset text given in the file is not taken.
    EXPECT_FALSE(odd.offset1);
    EXPECT_FALSE(odd.energyOn);
    // The valid type switch is applied even though the state switch beside it is refused: each
    // attribute is judged on its own.
    EXPECT_EQ(odd.energyExact, std::optional<bool>(true));
}

// settingsDocumentProblem returns an empty reason for an acceptable document and otherwise a
// reason containing reasonPart. The doctype is optional and children are not checked here. The
// root name must match exactly, case included, and a wrong root is quoted in the reason.
TEST(SettingsDocumentProblem, AcceptsOnlyWellFormedSettingsDocuments) {
    struct Case {
        const char* text;
        bool ok;
        const char* reasonPart;
    };
    const Case cases[] = {
        {"<!DOCTYPE VODOZirizoraZudML>\n<vodozirizora>\n</vodozirizora>\n", true, ""},
        {"<vodozirizora><files orlix1=\"a\"/></vodozirizora>", true, ""},
        {"", false, "XML"},
        {"plain text, no XML", false, "XML"},
        {"<vodozirizora><files orlix1=\"a\"/>", false, "XML"},  // cut off
        {"<settings><files orlix1=\"a\"/></settings>", false, "\"settings\""},
        {"<Vodozirizora/>", false, "\"Vodozirizora\""},
    };
    for (const Case& c : cases) {
        const QString reason = settingsDocumentProblem(QByteArray(c.text));
        EXPECT_EQ(reason.isEmpty(), c.ok) << c.text;
        // An empty reasonPart is contained in any string, so for accepted cases only the emptiness
        // check matters.
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonPart))) << c.text << " -> " << reason.toStdString();
    }
}

// editNumber reads a point as the decimal separator and accepts surrounding blanks and exponents.
// A comma, trailing characters, blank input, infinity, not-a-number and a value that overflows a
// double all give no value.
TEST(EditNumber, PointIsTheDecimalSeparator) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1.5", 1.5}, {" 2 ", 2.0}, {"-0.25", -0.25}, {"1e3", 1000.0}, {"0", 0.0},
        {"1,5", std::nullopt}, {"1,000", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
        {"  ", std::nullopt}, {"1.5x", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(editNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// numberProblem takes label and text pairs in order and returns nothing when all parse. Otherwise
// it returns two lines: the first names the first bad label, the second shows its text in quotes.
// Here Energy limit with abc is also bad but is not reported.
TEST(EditNumber, ProblemNamesTheFirstBadField) {
    EXPECT_TRUE(numberProblem({{QStringLiteral("Offset"), QStringLiteral("1.0")}}).isEmpty());
    const QStringList box = numberProblem({{QStringLiteral("Offset"), QStringLiteral("1.0")},
                                           {QStringLiteral("Low energy cutoff offset"), QStringLiteral("1,5")},
                                           {QStringLiteral("Energy limit"), QStringLiteral("abc")}});
    ASSERT_EQ(box.size(), 2);
    EXPECT_EQ(box[0], QStringLiteral("Low energy cutoff offset is not a number"));
    EXPECT_TRUE(box[1].contains(QLatin1String("\"1,5\"")));
}

// pitchFullProblem applies when a file name contains PITCH_FULL, matched case-sensitively and
// never in folder names. Its checks run in order: no second file, then sensor Overlap 2-sec, then
// coordinates B-field aligned; the first that fails gives a two-line box. A second path of a
// single blank counts as a file. A PITCH_FULL name in the second path is reported as two files
// even with the first path empty.
TEST(PitchFullChecks, TableOfPathsAndSetUps) {
    struct Case {
        const char* orlix1;
        const char* orlix2;
        const char* sensor;
        const char* coord;
        const char* info;  // empty: the run may start
    };
    const char* full = "/d/C1_CP_ORX_PITCH_FULL__2004.cef";
    const Case cases[] = {
        {full, "", "Overlap 2-sec", "B-field aligned", ""},
        {full, " ", "Overlap 2-sec", "B-field aligned", "Cannot use data from two files"},
        {full, "", "TIRU", "B-field aligned", "Invalid sensor combination"},
        {full, "", "Overlap 2-sec", "GSE", "Invalid coordinate system"},
        {full, "", "TIRU", "GSE", "Invalid sensor combination"},  // first failed check only
        {"/d/a.cef", full, "Overlap 2-sec", "B-field aligned", "Cannot use data from two files"},
        {"", full, "TIRU", "GSE", "Cannot use data from two files"},
        {"/d/c1_cp_orx_pitch_full.cef", "", "TIRU", "GSE", ""},  // lower case is no match
        {"/data/PITCH_FULL/C1_CP_ORX_CP3DRL_PSD.cef", "/data/PITCH_FULL/x.cef", "TIRU", "GSE", ""},  // folder only
        {"/d/a.cef", "/d/b.cef", "TL1L2B", "GSE", ""},
    };
    for (const Case& c : cases) {
        const QStringList box = pitchFullProblem(QString::fromUtf8(c.orlix1), QString::fromUtf8(c.orlix2),
                                                 QString::fromUtf8(c.sensor), QString::fromUtf8(c.coord));
        if (*c.info == '\0') {
            EXPECT_TRUE(box.isEmpty()) << c.orlix1 << " " << c.orlix2;
        } else {
            // ASSERT so box[0] and box[1] are never read when the box has another size.
            ASSERT_EQ(box.size(), 2) << c.orlix1;
            EXPECT_EQ(box[0], QStringLiteral("PITCH_FULL has been specified"));
            EXPECT_EQ(box[1], QString::fromUtf8(c.info)) << c.orlix1 << " " << c.sensor << " " << c.coord;
        }
    }
}
