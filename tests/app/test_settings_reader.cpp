// Settings-file reader: what each element and attribute fills, and what a file leaves out.
#include <gtest/gtest.h>

#include <QBuffer>

#include <iterator>

#include "handler.h"

namespace {

// Wraps the bytes in an in-memory QBuffer opened read-only and returns the parser by value, so
// each test can inspect its members directly. The parse result is written to ok only when a
// pointer is passed, so callers that only check members can leave it out.
VodozirizoraParser parse(const QByteArray& xml, bool* ok = nullptr) {
    QBuffer buf;
    buf.setData(xml);
    buf.open(QIODevice::ReadOnly);
    VodozirizoraParser p;
    const bool r = p.parse(&buf);
    if (ok) *ok = r;
    return p;
}

// A file as the window writes it.
const char* kFullFile =
    "<!DOCTYPE VODOZirizoraZudML>\n"
    "<vodozirizora>\n"
    " <version>0.7.4.6</version>\n"
    " <begin_time day=\"5\" month=\"3\" time=\"12:00:00\" doy=\"64\" year=\"2001\"/>\n"
    " <end_time day=\"6\" month=\"3\" time=\"23:59:59\" doy=\"65\" year=\"2001\"/>\n"
    " <data scn=\"2\" orlix1=\"0\" orlix2=\"5\" potential=\"1\" auxGSE=\"0\" fgmB=\"1\"/>\n"
    " <files orlix1=\"/d/a &amp; b.cef\" orlix2=\"/d/k.cef\" potential=\"/d/p.cef\" "
    "auxGSE=\"/d/x.cef\" fgmB=\"/d/&lt;b&gt;&quot;.cef\"/>\n"
    " <setup sensor=\"Overlap 2-sec\" coord=\"B-field aligned\"/>\n"
    " <pot_corr offset1=\"1.5\" offset2=\"2\" units=\"1\" onoff=\"1\"/>\n"
    " <output out_dir=\"/out\" mom_filename=\"m.cef\"/>\n"
    " <includes n=\"1\" v=\"1\" q=\"0\" h=\"1\" vpara=\"1\" vperp=\"0\" qpara=\"1\" qperp=\"0\" "
    "hpara=\"1\" hperp=\"0\" p=\"1\" t=\"1\" tpara=\"0\" tperp=\"1\" j=\"1\" jpara=\"0\" jperp=\"1\" "
    "b=\"1\" scp=\"1\"/>\n"
    " <filters quality=\"1\" WHI=\"0\" EFW=\"1\" stats=\"0\" datastream=\"1\"/>\n"
    " <res_int_en state=\"1\" scp_type=\"1\" type=\"0\" low=\"10\" high=\"2000\"/>\n"
    " <res_int_pl state=\"0\" low=\"1\" high=\"11\"/>\n"
    "</vodozirizora>\n";

// Reads a complete file in the window's layout and checks the members it sets. Members left
// unchecked here, such as dataD_ORLIX1 and the end date, are covered by the next test, which gives
// every attribute a value of its own.
TEST(SettingsReader, FullFileSetsEveryMember) {
    bool ok = false;
    const VodozirizoraParser p = parse(kFullFile, &ok);
    EXPECT_TRUE(ok);
    // The &amp; entity comes back as a plain ampersand, so entities are decoded before the member
    // is stored.
    EXPECT_EQ(p.fileOrlix1, "/d/a & b.cef");
    EXPECT_EQ(p.fileOrlix2, "/d/k.cef");
    EXPECT_EQ(p.filePotential, "/d/p.cef");
    EXPECT_EQ(p.fileAuxGSE, "/d/x.cef");
    // &lt;, &gt; and &quot; decode as well, which gives /d/<b>".cef.
    EXPECT_EQ(p.fileFGM, "/d/<b>\".cef");
    EXPECT_EQ(p.setupSensor, "Overlap 2-sec");
    EXPECT_EQ(p.setupCoord, "B-field aligned");
    // Offsets stay text: "1.5" and "2" are compared as strings, not converted to numbers.
    EXPECT_EQ(p.potOffset1, "1.5");
    EXPECT_EQ(p.potOffset2, "2");
    EXPECT_EQ(p.potOffset2units, 1);
    EXPECT_EQ(p.onoff, 1);
    EXPECT_EQ(p.outputDir, "/out");
    EXPECT_EQ(p.outputFile, "m.cef");
    // The flags are listed in the order the attributes appear in the includes element, so
    // expected[i] lines up with the attribute at the same position.
    const int incl[] = {p.outInclN, p.outInclV, p.outInclQ, p.outInclH, p.outInclVpara,
                        p.outInclVperp, p.outInclQpara, p.outInclQperp, p.outInclHpara,
                        p.outInclHperp, p.outInclP, p.outInclT, p.outInclTpara, p.outInclTperp,
                        p.outInclJ, p.outInclJpara, p.outInclJperp, p.outInclB, p.outInclScP};
    const int expected[] = {1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1};
    // Streaming i into the failure message shows which flag disagreed, because the array entries
    // carry no names.
    for (int i = 0; i < 19; ++i) EXPECT_EQ(incl[i], expected[i]) << i;
    EXPECT_EQ(p.filterQua, 1);
    EXPECT_EQ(p.filterWHI, 0);
    EXPECT_EQ(p.filterEFW, 1);
    EXPECT_EQ(p.filterSta, 0);
    EXPECT_EQ(p.filterDS, 1);
    EXPECT_EQ(p.int_en_state, 1);
    EXPECT_EQ(p.int_en_scp_type, 1);
    EXPECT_EQ(p.int_en_type, 0);
    EXPECT_EQ(p.int_en_low, "10");
    EXPECT_EQ(p.int_en_high, "2000");
    EXPECT_EQ(p.int_pl_state, 0);
    EXPECT_EQ(p.int_pl_low, "1");
    EXPECT_EQ(p.int_pl_high, "11");
    EXPECT_EQ(p.dataD_SCN, 2);
    EXPECT_EQ(p.dataD_ORLIX2, 5);
    EXPECT_EQ(p.dataD_POT, 1);
    EXPECT_EQ(p.dataD_FGM, 1);
    EXPECT_EQ(p.yearBegin, 2001);
    EXPECT_EQ(p.monthBegin, 3);
    EXPECT_EQ(p.dayBegin, 5);
    EXPECT_EQ(p.doyBegin, 64);
    EXPECT_EQ(p.timeBegin, "12:00:00");
    EXPECT_EQ(p.doyEnd, 65);
    EXPECT_EQ(p.timeEnd, "23:59:59");
}

TEST(SettingsReader, EachAttributeFillsItsOwnMember) {
    // Every attribute with a value of its own, so that two crossed members cannot go unseen.
    using P = VodozirizoraParser;
    // Pointers to members let one table drive both the XML that is written and the member that is
    // checked, for string and int members alike.
    struct Text { const char* element; const char* attr; QString P::*member; };
    struct Int { const char* element; const char* attr; int P::*member; };
    const Text texts[] = {
        {"files", "orlix1", &P::fileOrlix1}, {"files", "orlix2", &P::fileOrlix2},
        {"files", "potential", &P::filePotential}, {"files", "auxGSE", &P::fileAuxGSE},
        {"files", "fgmB", &P::fileFGM}, {"setup", "sensor", &P::setupSensor},
        {"setup", "coord", &P::setupCoord}, {"pot_corr", "offset1", &P::potOffset1},
        {"pot_corr", "offset2", &P::potOffset2}, {"output", "out_dir", &P::outputDir},
        {"output", "mom_filename", &P::outputFile}, {"res_int_en", "low", &P::int_en_low},
        {"res_int_en", "high", &P::int_en_high}, {"res_int_pl", "low", &P::int_pl_low},
        {"res_int_pl", "high", &P::int_pl_high}, {"begin_time", "time", &P::timeBegin},
        {"end_time", "time", &P::timeEnd},
    };
    const Int ints[] = {
        {"pot_corr", "units", &P::potOffset2units}, {"pot_corr", "onoff", &P::onoff},
        {"includes", "n", &P::outInclN}, {"includes", "v", &P::outInclV},
        {"includes", "t", &P::outInclT}, {"includes", "q", &P::outInclQ},
        {"includes", "h", &P::outInclH}, {"includes", "p", &P::outInclP},
        {"includes", "vpara", &P::outInclVpara}, {"includes", "vperp", &P::outInclVperp},
        {"includes", "qpara", &P::outInclQpara}, {"includes", "qperp", &P::outInclQperp},
        {"includes", "hpara", &P::outInclHpara}, {"includes", "hperp", &P::outInclHperp},
        {"includes", "tpara", &P::outInclTpara}, {"includes", "tperp", &P::outInclTperp},
        {"includes", "j", &P::outInclJ}, {"includes", "jpara", &P::outInclJpara},
        {"includes", "jperp", &P::outInclJperp}, {"includes", "b", &P::outInclB},
        {"includes", "scp", &P::outInclScP}, {"filters", "quality", &P::filterQua},
        {"filters", "WHI", &P::filterWHI}, {"filters", "EFW", &P::filterEFW},
        {"filters", "stats", &P::filterSta}, {"filters", "datastream", &P::filterDS},
        {"res_int_en", "type", &P::int_en_type}, {"res_int_en", "state", &P::int_en_state},
        {"res_int_en", "scp_type", &P::int_en_scp_type}, {"res_int_pl", "state", &P::int_pl_state},
        {"data", "scn", &P::dataD_SCN}, {"data", "orlix1", &P::dataD_ORLIX1},
        {"data", "orlix2", &P::dataD_ORLIX2}, {"data", "potential", &P::dataD_POT},
        {"data", "auxGSE", &P::dataD_AUX}, {"data", "fgmB", &P::dataD_FGM},
        {"begin_time", "year", &P::yearBegin}, {"begin_time", "doy", &P::doyBegin},
        {"begin_time", "day", &P::dayBegin}, {"begin_time", "month", &P::monthBegin},
        {"end_time", "year", &P::yearEnd}, {"end_time", "doy", &P::doyEnd},
        {"end_time", "day", &P::dayEnd}, {"end_time", "month", &P::monthEnd},
    };
    // Pins the tables at 17 text rows and 44 int rows, so adding or dropping a row without
    // changing this line stops the build.
    static_assert(std::size(texts) == 17 && std::size(ints) == 44);
    // One element per attribute, each under the root (a repeated element only adds attributes).
    QByteArray xml = "<vodozirizora>";
    for (std::size_t i = 0; i < std::size(texts); ++i)
        xml += QStringLiteral("<%1 %2=\"text %3\"/>").arg(texts[i].element, texts[i].attr).arg(i).toUtf8();
    for (std::size_t i = 0; i < std::size(ints); ++i)
        xml += QStringLiteral("<%1 %2=\"%3\"/>").arg(ints[i].element, ints[i].attr).arg(1000 + i).toUtf8();
    xml += "</vodozirizora>";
    const VodozirizoraParser p = parse(xml);
    for (std::size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(p.*texts[i].member, QStringLiteral("text %1").arg(i)) << texts[i].element << " " << texts[i].attr;
    for (std::size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(p.*ints[i].member, static_cast<int>(1000 + i)) << ints[i].element << " " << ints[i].attr;
}

TEST(SettingsReader, ElementByQualifiedNameAttributeByLocalName) {
    // A prefixed element is another element; a prefixed attribute is read by its local name.
    EXPECT_TRUE(parse("<n:files xmlns:n=\"urn:x\" orlix1=\"a.cef\"/>").fileOrlix1.isEmpty());
    // The same attribute with a prefix, on an unprefixed files element, is found by its local part
    // orlix1.
    EXPECT_EQ(parse("<files xmlns:n=\"urn:x\" n:orlix1=\"a.cef\"/>").fileOrlix1, "a.cef");
    // Text content, comments and processing instructions change nothing.
    const VodozirizoraParser p =
        parse("<vodozirizora><!-- c --><?pi x?><setup sensor=\"TIRU\">GSE</setup><version>1</version></vodozirizora>");
    EXPECT_EQ(p.setupSensor, "TIRU");
    // The text GSE inside setup does not reach setupCoord; only attributes are read.
    EXPECT_TRUE(p.setupCoord.isEmpty());
    // The root itself is read when it carries a known name.
    EXPECT_EQ(parse("<files orlix1=\" a b \"/>").fileOrlix1, " a b ");
}

TEST(SettingsReader, MissingElementsKeepInitialValuesAndMarkers) {
    // Only res_int_en state is present, so every other member shows the value it had before
    // parsing.
    const VodozirizoraParser p = parse("<vodozirizora><res_int_en state=\"1\"/></vodozirizora>");
    // potOffset1 starts as the literal text -123456789, which isNotSetText recognises.
    EXPECT_EQ(p.potOffset1, "-123456789");
    EXPECT_TRUE(isNotSetText(p.potOffset1));
    EXPECT_EQ(p.int_en_state, 1);
    EXPECT_EQ(p.int_en_type, kNotSetMarker);
    // Members of one element start from different values: int_en_type holds kNotSetMarker, while
    // int_en_scp_type starts at 0, as onoff does.
    EXPECT_EQ(p.int_en_scp_type, 0);
    EXPECT_EQ(p.int_pl_state, kNotSetMarker);
    EXPECT_TRUE(isNotSetText(p.int_pl_low));
    EXPECT_EQ(p.onoff, 0);
    EXPECT_TRUE(p.fileOrlix1.isEmpty());
}

TEST(SettingsReader, ValueConversionsAndNameMatching) {
    struct C { const char* xml; int VodozirizoraParser::*member; int expected; };
    // Values that are not a plain integer fitting in int ("yes", "1.5", eleven digits) read as 0.
    // An element name with a capital letter is not recognised.
    const C cases[] = {
        {"<includes n=\"yes\"/>", &VodozirizoraParser::outInclN, 0},
        {"<includes n=\"1.5\"/>", &VodozirizoraParser::outInclN, 0},
        {"<includes n=\"2\"/>", &VodozirizoraParser::outInclN, 2},
        {"<includes n=\"99999999999\"/>", &VodozirizoraParser::outInclN, 0},
        {"<Includes n=\"1\"/>", &VodozirizoraParser::outInclN, 0},
        {"<data orlix1=\"3\"/>", &VodozirizoraParser::dataD_ORLIX1, 3},
        {"<res_int_pl state=\"1\"/>", &VodozirizoraParser::int_pl_state, 1},
        {"<res_int_en state=\"1\"/>", &VodozirizoraParser::int_pl_state, kNotSetMarker},
    };
    // The last case shows that state under res_int_en does not reach int_pl_state, which keeps
    // kNotSetMarker; an attribute counts only inside its own element.
    for (const C& c : cases) EXPECT_EQ(parse(c.xml).*c.member, c.expected) << c.xml;
}

TEST(SettingsReader, TextMembersCaseAndEmptyValues) {
    // Element and attribute names compare case-sensitively for text members too.
    EXPECT_TRUE(parse("<FILES orlix1=\"a.cef\"/>").fileOrlix1.isEmpty());
    EXPECT_TRUE(parse("<files Orlix1=\"a.cef\"/>").fileOrlix1.isEmpty());
    // An empty attribute value is stored as empty text, which is not the not-set marker.
    const VodozirizoraParser empty = parse("<pot_corr offset1=\"\"/>");
    EXPECT_TRUE(empty.potOffset1.isEmpty());
    EXPECT_FALSE(isNotSetText(empty.potOffset1));
}

TEST(SettingsReader, RepeatedAndNestedElements) {
    // Two setup elements, and a files element nested inside output.
    const VodozirizoraParser p = parse(
        "<vodozirizora><setup sensor=\"TIRU\" coord=\"GSE\"/><setup sensor=\"KOVA\"/>"
        "<output out_dir=\"/o\"><files orlix1=\"/n.cef\"/></output></vodozirizora>");
    // The second setup overwrites sensor. It carries no coord, so GSE from the first setup stays.
    EXPECT_EQ(p.setupSensor, "KOVA");
    EXPECT_EQ(p.setupCoord, "GSE");
    // Nesting does not hide an element: files inside output is still read.
    EXPECT_EQ(p.fileOrlix1, "/n.cef");
}

TEST(SettingsReader, BrokenXmlKeepsWhatCameBeforeTheError) {
    bool ok = true;
    const VodozirizoraParser p =
        parse("<vodozirizora><files orlix1=\"/a.cef\"/><pot_corr offset1=\"3\"/><output out_dir=\"/o\"", &ok);
    // parse reports failure, yet the members assigned before the error point keep their values.
    EXPECT_FALSE(ok);
    EXPECT_EQ(p.fileOrlix1, "/a.cef");
    EXPECT_EQ(p.potOffset1, "3");
    // The unfinished output tag's attributes are never applied.
    EXPECT_TRUE(p.outputDir.isEmpty());
    const VodozirizoraParser none = parse("not xml at all");
    // Text that is not XML at all leaves potOffset2 at its not-set marker.
    EXPECT_TRUE(isNotSetText(none.potOffset2));
}

TEST(SettingsReader, NonAsciiPathsReadAsUtf8) {
    // The escaped bytes are two-byte UTF-8 sequences; the member must equal them decoded as UTF-8,
    // not byte by byte.
    const VodozirizoraParser p = parse(QByteArray("<files orlix1=\"/d/\xc3\xa9t\xc3\xa9.cef\"/>"));
    EXPECT_EQ(p.fileOrlix1, QString::fromUtf8("/d/\xc3\xa9t\xc3\xa9.cef"));
}

}  // namespace
