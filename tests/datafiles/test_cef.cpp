/*
 * Tests of the CEF text reader ReadCef: real archive files are checked for header items, variable
 * descriptions, record counts and first and last values; small headers written to temporary files
 * pin down the header syntax rules; further cases cover record boundaries, held reads, field
 * conversion, values taken from the header, delta values, and pathological or oversized input.
 * Every reader follows the same order: open, then readHeader, then repeated readRecord calls, with
 * getDataValue reading from the record last delivered. The reader answers 100 for success and -100
 * for failure, and text getters fall back to "NULL" or an empty string. A failed readRecord leaves
 * no current record, so value reads after it fail as well.
 */
#include "readcef.h"
#include "test_cef_support.h"
#include "real_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Opens the file and reads its header in the constructor. It uses non-fatal expectations, so a
// test can go on to inspect a reader whose open or header read failed. The reader is held by value
// and is closed or destroyed together with this object.
struct Opened {
    ReadCef cef;
    explicit Opened(const QString& path)
    {
        // The path is streamed into the failure message, so a failing case names its file.
        EXPECT_EQ(cef.open(path), 100) << path.toStdString();
        EXPECT_EQ(cef.readHeader(), 100);
    }
};

// Counts successful readRecord(true) calls until the first failure or until limit is reached. For
// example, with three records and the default limit it returns 3, and with limit 1 it returns 1
// and leaves the second record unread.
int countRecords(ReadCef& cef, int limit = 10000000)
{
    int n = 0;
    // The limit is compared before readRecord is called, so once the limit is reached no further
    // record is consumed.
    while (n < limit && cef.readRecord(true) == 100)
        ++n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Real archive files.

TEST(CefRealFiles, HeadersRecordsAndValues)
{
    VZ_REQUIRE_REAL_DATA();
    struct Case {
        const char* file;
        const char* datasetId;
        const char* title;
        const char* begin;
        const char* end;
        int variables;
        int records;
        const char* firstTag;
        const char* lastTag;
        int valueVar;          // a float variable checked in the first and last record
        int valueSize;
        // firstValues are compared only while the first record is read. lastValues are compared
        // after the loop, against the buffer left by the last successful read.
        std::vector<float> firstValues, lastValues;
    };
    // For files without variables, no tag is read, so both tags stay empty and must match the
    // empty firstTag and lastTag.
    const Case cases[] = {
        {"C1_CP_EFW_L3_P__20010201_120000_20010201_120100_V110503.cef", "C1_CP_EFW_L3_P",
         "Spacecraft potential (4 sec resolution) ", "2001-02-01T12:00:00.000Z",
         "2001-02-01T12:01:00.000Z", 6, 15, "2001-02-01T12:00:02.000000Z",
         "2001-02-01T12:00:58.000000Z", 1, 1, {-4.953f}, {-6.391f}},
        // CRLF line ends, INCLUDE lines (not followed).
        {"C4_CP_FGM_SPIN__20010706_211607_20010709_062406_V01.cef", "C4_CP_FGM_SPIN",
         "Magnetic field, spin resolution ", "2001-07-06T21:16:07Z", "2001-07-09T06:24:06Z", 7,
         14772, "2001-07-06T21:16:10.814Z", "2001-07-09T06:24:01.171Z", 2, 3,
         {-304.844f, -516.558f, 29.454f}, {-210.833f, -400.505f, 193.057f}},
        // The time span entry is quoted as a whole: the quotes stay on its two ends.
        {"C4_CP_EFW_L1_P12__20010706_060000_064341_V01.cef", "C4_CP_EFW_L1_P12",
         "Potential difference measured between probes 1 and 2 ",
         "\"2001-07-06T06:00:00.022856Z", "2001-07-06T06:43:41.444531Z\"", 2, 65537,
         "2001-07-06T06:00:00.022856Z", "2001-07-06T06:43:41.444531Z", 1, 1, {-0.070f},
         {-0.051f}},
        // No end-of-record marker: every line is a record.
        {"C3_CP_EDI_QZC__20111021_000000_20111022_000000_V121103.cef", "C3_CP_EDI_QZC",
         "Background electron counts (in WW-mode) ", "2011-10-21T00:00:00.000Z",
         "2011-10-22T00:00:00.999Z", 10, 26256, "2011-10-21T14:24:16.648437Z",
         "2011-10-21T15:18:58.523437Z", 3, 2, {-8.38f, -24.13f}, {52.00f, 65.25f}},
        {"CM_CP_DWP_UT_PIOR__20080202_000000_20080203_000000_V100803.cef", "CM_CP_DWP_UT_PIOR",
         "UT time-stamped PIOR ", "2008-02-02T00:00:00.000Z", "2008-02-03T00:00:00.000Z", 5, 167,
         "2008-02-02T00:11:00Z", "2008-02-02T23:30:00Z", -1, 0, {}, {}},
        // Variables only in an INCLUDE file; records spread over several lines.
        {"C1_CP_AUX_MAARBLE_ULF_PC1__20010522_202305_20010522_202406_V00.cef", "", "",
         "2001-05-22T20:23:05.151Z", "2001-05-22T20:24:06.589Z", 0, 7, "", "", -1, 0, {}, {}},
        // The line after DATA_UNTIL is no record: it never reaches the ";" marker.
        {"C1_CP_CIS-CODIF_H1_1D_PEF__20010101_V01.cef", "", "", "2001-01-01T00:00:00Z",
         "2001-01-01T23:59:59Z", 0, 0, "", "", -1, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Opened f(realCef(c.file));
        ReadCef& cef = f.cef;
        EXPECT_EQ(cef.getDATASET_ID(), QString::fromLatin1(c.datasetId));
        EXPECT_EQ(cef.getDATASET_TITLE(), QString::fromLatin1(c.title));
        EXPECT_EQ(cef.getTimeBegin(), QString::fromLatin1(c.begin));
        EXPECT_EQ(cef.getTimeEnd(), QString::fromLatin1(c.end));
        EXPECT_EQ(cef.getNumVariables(), c.variables);
        if (c.valueVar >= 0) {
            EXPECT_EQ(cef.getVariableSize(c.valueVar, 0), c.valueSize);
            // Each checked value variable is FLOAT, which the header tests below show as type code
            // 2 (INT 1, DOUBLE 3, CHAR or none 0).
            EXPECT_EQ(cef.getVariableType(c.valueVar), 2);
        }
        int records = 0;
        QString first, last;
        // The buffer is given at least one element, so values.data() points into real storage even
        // for cases with valueSize 0.
        std::vector<float> values(std::size_t(std::max(c.valueSize, 1)));
        while (cef.readRecord(true) == 100) {
            QString tag;
            // Variable 0 is the time tag and is read as text. With no variables the tag stays
            // empty.
            if (c.variables > 0) {
                EXPECT_EQ(cef.getDataValue(0, &tag), 100);
            }
            (records == 0 ? first : last) = tag;
            if (c.valueVar >= 0) {
                // This stops the case at the first record whose value read fails, and prints that
                // record's index.
                ASSERT_EQ(cef.getDataValue(c.valueVar, values.data()), 100) << records;
                // The records == 0 term limits this comparison to the first record.
                for (int k = 0; records == 0 && k < c.valueSize; ++k) {
                    EXPECT_FLOAT_EQ(values[std::size_t(k)], c.firstValues[std::size_t(k)]);
                }
            }
            ++records;
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(first, QString::fromLatin1(c.firstTag));
        if (records > 1) {
            EXPECT_EQ(last, QString::fromLatin1(c.lastTag));
        }
        // No read follows the final successful one, so the buffer still holds the last record's
        // values.
        if (c.valueVar >= 0) {
            for (int k = 0; k < c.valueSize; ++k)
                EXPECT_FLOAT_EQ(values[std::size_t(k)], c.lastValues[std::size_t(k)]);
        }
        // After the end: no record, no values.
        EXPECT_EQ(cef.readRecord(true), -100);
        // After the failed readRecord no record is current, so value reads fail too instead of
        // repeating the last record.
        if (c.valueVar >= 0) {
            EXPECT_EQ(cef.getDataValue(c.valueVar, values.data()), -100);
        }
        cef.close();
    }
}

TEST(CefRealFiles, VariableAttributesAndTypes)
{
    VZ_REQUIRE_REAL_DATA();
    Opened f(realCef("C4_CP_FGM_SPIN__20010706_211607_20010709_062406_V01.cef"));
    ReadCef& cef = f.cef;
    // The type codes here are 0 for the time tag, 2 for the float variables and 1 for the integer
    // ones. Index 3 is not checked.
    struct Var { int index; const char* name; const char* units; int dims; int size; int type; };
    const Var vars[] = {
        {0, "time_tags__C4_CP_FGM_SPIN", "s", 1, 1, 0},
        {1, "half_interval__C4_CP_FGM_SPIN", "s", 1, 1, 2},
        {2, "B_vec_xyz_gse__C4_CP_FGM_SPIN", "nT", 1, 3, 2},
        {4, "sc_pos_xyz_gse__C4_CP_FGM_SPIN", "km", 1, 3, 2},
        {5, "range__C4_CP_FGM_SPIN", "Unitless", 1, 1, 1},
        {6, "tm__C4_CP_FGM_SPIN", "Unitless", 1, 1, 1},
    };
    for (const Var& v : vars) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(cef.getVariableName(v.index), QString::fromLatin1(v.name));
        EXPECT_EQ(cef.getVariableUnits(v.index), QString::fromLatin1(v.units));
        EXPECT_EQ(cef.getVariableDimension(v.index), v.dims);
        EXPECT_EQ(cef.getVariableSize(v.index, 0), v.size);
        EXPECT_EQ(cef.getVariableType(v.index), v.type);
        // The name lookup must map each name back to the same index that the index getters use.
        EXPECT_EQ(cef.getVariableNumber(QString::fromLatin1(v.name)), v.index);
    }
    EXPECT_EQ(cef.getVariableAttr(2, QStringLiteral("FILLVAL")), QStringLiteral("-1e30"));
    EXPECT_EQ(cef.getVariableAttr(2, QStringLiteral("VALUE_TYPE")), QStringLiteral("FLOAT"));
    // SIZES is kept only as the variable's size, not as a named attribute, so the lookup gives a
    // null QString.
    EXPECT_EQ(cef.getVariableAttr(2, QStringLiteral("SIZES")), QString());

    ASSERT_EQ(cef.readRecord(true), 100);
    int ints[1] = {0};
    EXPECT_EQ(cef.getDataValue(5, ints), 100);
    EXPECT_EQ(ints[0], 4);
    EXPECT_EQ(cef.getDataValue(6, ints), 100);
    EXPECT_EQ(ints[0], 22);
    double pos[3] = {0, 0, 0};
    // Variable 4 is FLOAT in the header but is read here into a double buffer, and its values are
    // compared as doubles.
    EXPECT_EQ(cef.getDataValue(4, pos), 100);
    EXPECT_DOUBLE_EQ(pos[0], 17101.5);
    EXPECT_DOUBLE_EQ(pos[2], 10116.2);
}

TEST(CefRealFiles, QuotedTextsKeepQuotesAndSplitAtInnerCommas)
{
    VZ_REQUIRE_REAL_DATA();
    Opened f(realCef("CM_CP_DWP_UT_PIOR__20080202_000000_20080203_000000_V100803.cef"));
    ReadCef& cef = f.cef;
    EXPECT_EQ(cef.getVariableType(1), 0);  // CHAR
    // Global attribute values come back with a trailing blank, as the dataset titles above do.
    EXPECT_EQ(cef.getGlobalAttr(QStringLiteral("OBSERVATORY")), QStringLiteral("MULTIPLE "));
    EXPECT_EQ(cef.getGlobalAttr(QStringLiteral("EXPERIMENT")), QStringLiteral("DWP "));
    QString text;
    ASSERT_EQ(cef.readRecord(true), 100);
    EXPECT_EQ(cef.getDataValue(1, &text), 100);
    // The quotes stay part of the text. The ";" inside "HS;" does not end the record.
    EXPECT_EQ(text, QStringLiteral("\"SEQ\""));
    EXPECT_EQ(cef.getDataValue(4, &text), 100);
    EXPECT_EQ(text, QStringLiteral("\"HS;\""));
    // Five more reads reach the record whose field holds a comma inside quotes.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(cef.readRecord(true), 100);
    // "SWECJ022,X'00';": the comma inside the quotes splits the text into two fields.
    EXPECT_EQ(cef.getDataValue(4, &text), 100);
    // Only the part before the inner comma is the field; it keeps its opening quote and the rest
    // becomes the next field.
    EXPECT_EQ(text, QStringLiteral("\"SWECJ022"));
    ASSERT_EQ(cef.readRecord(true), 100);
    EXPECT_EQ(cef.getDataValue(4, &text), 100);
    // Blanks inside the field are removed by the splitting, so the quoted words come back run
    // together, quotes included.
    EXPECT_EQ(text, QStringLiteral("\"PMRQ01:WBD9.5KHzbandwidth8bitsbasebandEyantenna\""));
}

// ---------------------------------------------------------------------------------------------
// Header syntax.

TEST(CefHeader, KeywordValueRules)
{
    // Holds temporary files; write stores a text and returns the path that Opened reads.
    CefTempFiles tmp;
    const QByteArray text =
        "FILE_NAME = \"x.cef\"\n"
        "END_OF_RECORD_MARKER = \"$\"\n"
        "START_VARIABLE = time_tags\n"
        "  VALUE_TYPE = ISO_TIME\n"
        "  UNITS = \"two  words\"\n"
        "  DISPLAYTYPE = \"time series\"\n"
        "END_VARIABLE = time_tags\n"
        "START_VARIABLE = B\n"
        "  SIZES = 3, 3\n"
        "  VALUE_TYPE = FLOAT\n"
        "  UNITS = nT\n"
        "  LABEL_1 = \"Bx\", \"By\", \"B z\"\n"
        "  PARAMETER_TYPE = \"Data\"\n"
        "  PROPERTY = \"Vector quantity\"\n"
        "  FILLVAL = \"-1e30\"\n"
        "  SCALEMIN = -100\n"
        "  FIELDNAM = \"Magnetic  field\"\n"
        "  DELTA_PLUS = \"1\", \"2\"\n"
        "  DEPEND_0 = time_tags\n"
        "  value_type\t=\tDOUBLE\n"          // tabs: one token, a VALUE_TYPE with no value
        "  units_extra = \"ignored\" \"x\"\n"  // any word that begins with UNITS is UNITS
        "END_VARIABLE = B\n"
        "START_VARIABLE = bare\n"
        "END_VARIABLE = bare\n"
        "START_VARIABLE = B\n"
        "  VALUE_TYPE = INT\n"
        "  SIZES = 3\n"
        "  UNITS = keV\n"
        "END_VARIABLE = B\n"
        "DATA_UNTIL = EOF\n";
    Opened f(tmp.write(text));
    ReadCef& cef = f.cef;
    // Four START_VARIABLE blocks are counted, including a second block named B that adds a
    // variable instead of replacing the first.
    ASSERT_EQ(cef.getNumVariables(), 4);

    // The quotes go and the doubled blank collapses to one.
    EXPECT_EQ(cef.getVariableUnits(0), QStringLiteral("two words"));
    // DISPLAYTYPE keeps only its first word, unlike UNITS above and FIELDNAM below.
    EXPECT_EQ(cef.getVariableAttr(0, QStringLiteral("DISPLAYTYPE")), QStringLiteral("time"));
    EXPECT_EQ(cef.getVariableType(0), 0);

    // The last UNITS line wins: "ignored" "x" blank-joined, ends dropped.
    EXPECT_EQ(cef.getVariableUnits(1), QStringLiteral("ignored\" \"x"));
    // The LABEL_1 parts are joined by commas with their quotes dropped, and the blank inside "B z"
    // is removed.
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("LABEL_1")), QStringLiteral("Bx,By,Bz"));
    EXPECT_EQ(cef.getPARAMETER_TYPE(1), QStringLiteral("Data"));
    // PROPERTY, like DISPLAYTYPE, keeps only its first word.
    EXPECT_EQ(cef.getVariableProperty(1), QStringLiteral("Vector"));
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("FILLVAL")), QStringLiteral("-1e30"));
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("SCALEMIN")), QStringLiteral("-100"));
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("FIELDNAM")), QStringLiteral("Magnetic field"));
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("DELTA_PLUS")), QStringLiteral("1,2"));
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("DEPEND_0")), QStringLiteral("time_tags"));
    // The lower-case, tab-separated line still counts as VALUE_TYPE. Being the later line, it
    // leaves the attribute empty instead of FLOAT.
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("VALUE_TYPE")), QString());  // from the tab line
    // The units_extra line was taken as UNITS, so nothing is stored under a "units" attribute.
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("units")), QString());
    EXPECT_EQ(cef.getVariableAttr(1, QStringLiteral("SIZES")), QString());
    // SIZES = 3, 3 gives two dimensions of 3 each. Asking for a third dimension gives -1.
    EXPECT_EQ(cef.getVariableDimension(1), 2);
    EXPECT_EQ(cef.getVariableSize(1, 0), 3);
    EXPECT_EQ(cef.getVariableSize(1, 1), 3);
    EXPECT_EQ(cef.getVariableSize(1, 2), -1);

    // A block without SIZES, UNITS, PROPERTY, PARAMETER_TYPE: defaults in the lists only.
    EXPECT_EQ(cef.getVariableDimension(2), 1);
    EXPECT_EQ(cef.getVariableSize(2, 0), 1);
    EXPECT_EQ(cef.getVariableSize(2, 5), 1);
    // The named getters answer "NULL" for what the block did not give, while getVariableAttr
    // answers a null QString.
    EXPECT_EQ(cef.getVariableUnits(2), QStringLiteral("NULL"));
    EXPECT_EQ(cef.getVariableAttr(2, QStringLiteral("UNITS")), QString());
    EXPECT_EQ(cef.getVariableProperty(2), QStringLiteral("NULL"));
    EXPECT_EQ(cef.getPARAMETER_TYPE(2), QStringLiteral("NULL"));

    // Two variables named B: the later one is found.
    EXPECT_EQ(cef.getVariableNumber(QStringLiteral("B")), 3);
    EXPECT_EQ(cef.getVariableNumber(QStringLiteral("b")), -100);
    EXPECT_EQ(cef.getVariableType(3), 1);
    // A one-dimensional variable reports its single size for any index, here 7. The
    // two-dimensional B above gives -1 past its last index.
    EXPECT_EQ(cef.getVariableSize(3, 7), 3);
    EXPECT_EQ(cef.getVariableDimension(3), 1);
    // An unquoted UNITS value loses its first and last character all the same.
    EXPECT_EQ(cef.getVariableUnits(3), QStringLiteral("e"));
}

TEST(CefHeader, GettersOutsideTheVariablesAndBeforeTheHeader)
{
    CefTempFiles tmp;
    ReadCef cef;
    // No END_OF_RECORD_MARKER is named, so the line "x" is a record by itself.
    ASSERT_EQ(cef.open(tmp.write("START_VARIABLE = t\nEND_VARIABLE = t\nDATA_UNTIL\nx\n")), 100);
    EXPECT_EQ(cef.getNumVariables(), -1);
    EXPECT_EQ(cef.getTimeBegin(), QStringLiteral("NULL"));
    EXPECT_EQ(cef.getDATASET_ID(), QStringLiteral("NULL"));
    EXPECT_EQ(cef.getVariableName(0), QStringLiteral("NULL"));
    EXPECT_EQ(cef.readRecord(true), -100);
    EXPECT_EQ(cef.readRecord(false), -100);
    ASSERT_EQ(cef.readHeader(), 100);
    // The failed read before the header holds nothing.
    EXPECT_EQ(cef.readRecord(true), 100);
    // The header has already been read, so a second readHeader fails.
    EXPECT_EQ(cef.readHeader(), -100);
    EXPECT_EQ(cef.getNumVariables(), 1);
    EXPECT_EQ(cef.getTimeBegin(), QString());
    EXPECT_EQ(cef.getDATASET_ID(), QString());
    EXPECT_EQ(cef.getLOGICAL_SOURCE(), QString());
    // -1, one past the only variable, and a far index all give each getter's not-found answer:
    // "NULL" text, type -1, dimension 0, size -1, fill -1.0, a null attribute, and -100 for every
    // data read.
    for (int bad : {-1, 1, 1000}) {
        EXPECT_EQ(cef.getVariableName(bad), QStringLiteral("NULL"));
        EXPECT_EQ(cef.getVariableUnits(bad), QStringLiteral("NULL"));
        EXPECT_EQ(cef.getPARAMETER_TYPE(bad), QStringLiteral("NULL"));
        EXPECT_EQ(cef.getVariableType(bad), -1);
        EXPECT_EQ(cef.getVariableDimension(bad), 0);
        EXPECT_EQ(cef.getVariableSize(bad, 0), -1);
        EXPECT_EQ(cef.getVariableFill(bad), -1.0);
        EXPECT_EQ(cef.getVariableAttr(bad, QStringLiteral("NAME")), QString());
        float v[4];
        QString s;
        EXPECT_EQ(cef.getDataValue(bad, v), -100);
        EXPECT_EQ(cef.getDataValue(bad, &s), -100);
        EXPECT_EQ(cef.getDataValueDelta(bad, 1, v), -100);
    }
}

TEST(CefHeader, EndOfHeaderOutsideQuotedTexts)
{
    // A line ends the header when it holds the keyword in any case, anywhere outside a quoted
    // text. Inside one (a file name in a folder named after it, for instance) the line is an
    // ordinary header line and the header ends at the next one.
    CefTempFiles tmp;
    // An empty datasetId means the case line must not set DATASET_ID.
    const struct {
        const char* line;
        bool ends;
        const char* datasetId = "";
    } cases[] = {
        {"DATA_UNTIL = EOF", true},
        {"data_until = \"End\"", true},
        {"START_DATA", true},
        {"! start_data comment", true},
        {"DATA_UNTIL=\"End_of_Data\"", true},
        {"FIELDNAM = \"a quoted text\" then Data_Until", true},
        {"FIELDNAM = \"data_until\" DATA_UNTIL", true},
        {"  FIELDNAM = \"see Data_Until text\"", false},
        {"FILE_NAME = \"/tmp/run/restart_data/moments.cef\"", false},
        {"   ENTRY = \"/tmp/Restart_Data/moments\"", false},
        {"   ENTRY = \"/tmp/x/DATA_UNTIL/moments\"", false},
        {"FILE_NAME = \"two\" \"texts START_DATA\"", false},
        {"START_META = DATASET_ID\n   ENTRY = \"C1_restart_data\"\nEND_META = DATASET_ID", false,
         "C1_restart_data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case is a one-variable header of two elements, then the case line, so the single
        // record "1, 2 $" must come back whole in every case.
        QByteArray text = "END_OF_RECORD_MARKER = \"$\"\nSTART_VARIABLE = v\n  SIZES = 2\n"
                          "END_VARIABLE = v\n";
        text += c.line;
        text += '\n';
        // Lines that must not end the header are followed by a real DATA_UNTIL. If such a line
        // ended the header early, that DATA_UNTIL line would become data and spoil the checked
        // record.
        if (!c.ends)
            text += "DATA_UNTIL = \"End_of_Data\"\n";
        text += "1, 2 $\n";
        Opened f(tmp.write(text));
        // A single variable shows the case line neither started nor lost a variable block.
        EXPECT_EQ(f.cef.getNumVariables(), 1);
        EXPECT_EQ(f.cef.getDATASET_ID(), QString::fromLatin1(c.datasetId));
        ASSERT_EQ(f.cef.readRecord(true), 100);
        int v[2] = {0, 0};
        EXPECT_EQ(f.cef.getDataValue(0, v), 100);
        EXPECT_EQ(v[0], 1);
        EXPECT_EQ(v[1], 2);
        // Exactly one record is read in every case.
        EXPECT_EQ(f.cef.readRecord(true), -100);
    }
}

TEST(CefHeader, MetaItems)
{
    CefTempFiles tmp;
    const QByteArray text =
        "START_META = DATASET_ID\n"
        "  ENTRY = \"C1_CP_EFW_L2_P\"\n"
        "END_META = DATASET_ID\n"
        "START_META = DATASET_ID\n"
        "  ENTRY = \"C2_SECOND\"\n"
        "END_META = DATASET_ID\n"
        "START_META = Dataset_Title\n"
        "  ENTRY = \"Spacecraft  potential\"\n"
        "END_META = DATASET_TITLE\n"
        "START_META = LOGICAL_SOURCE\n"
        "END_META = LOGICAL_SOURCE\n"
        "! an armed item takes the next line with its keyword, in any block\n"
        "START_META = MISSION\n"
        "  ENTRY = \"C3_CP_LS\"\n"
        "END_META = MISSION\n"
        "START_META = OBSERVATORY\n"
        "  Entry = \"Cluster-1\"\n"
        "END_META = OBSERVATORY\n"
        "START_META = FILE_TIME_SPAN\n"
        "  VALUE_TYPE = ISO_TIME_RANGE\n"
        "  ENTRY = 2004-01-01T00:00:00Z/2004-01-02T00:00:00Z\n"
        "END_META = FILE_TIME_SPAN\n"
        "DATA_UNTIL = EOF\n";
    Opened f(tmp.write(text));
    ReadCef& cef = f.cef;
    // The first DATASET_ID entry is kept; the second block's entry does not replace it.
    EXPECT_EQ(cef.getDATASET_ID(), QStringLiteral("C1_CP_EFW_L2_P"));
    // The block name is matched in any case ("Dataset_Title"), the doubled blank collapses, and a
    // trailing blank is added.
    EXPECT_EQ(cef.getDATASET_TITLE(), QStringLiteral("Spacecraft potential "));
    // LOGICAL_SOURCE had no entry in its block: it took the MISSION block's entry line.
    EXPECT_EQ(cef.getLOGICAL_SOURCE(), QStringLiteral("C3_CP_LS"));
    // "Entry" in mixed case is still an entry line.
    EXPECT_EQ(cef.getGlobalAttr(QStringLiteral("OBSERVATORY")), QStringLiteral("Cluster-1 "));
    // LOGICAL_SOURCE has its own getter and is not stored as a global attribute.
    EXPECT_EQ(cef.getGlobalAttr(QStringLiteral("LOGICAL_SOURCE")), QString());
    // The FILE_TIME_SPAN entry is split at "/" into the begin and end times.
    EXPECT_EQ(cef.getTimeBegin(), QStringLiteral("2004-01-01T00:00:00Z"));
    EXPECT_EQ(cef.getTimeEnd(), QStringLiteral("2004-01-02T00:00:00Z"));
}

TEST(CefHeader, FileTimeSpanWithoutItsValueTypeLine)
{
    CefTempFiles tmp;
    const QByteArray text =
        "START_META = FILE_TIME_SPAN\n"
        "  ENTRY = 2004-01-01T00:00:00Z/2004-01-02T00:00:00Z\n"
        "END_META = FILE_TIME_SPAN\n"
        "START_VARIABLE = time_tags\n"
        "  VALUE_TYPE = ISO_TIME\n"
        "  FILLVAL = 9999-12-31T23:59:59Z/no_end\n"
        "END_VARIABLE = time_tags\n"
        "DATA_UNTIL = EOF\n";
    Opened f(tmp.write(text));
    // The line after the time tag's VALUE_TYPE line becomes the value line.
    EXPECT_EQ(f.cef.getTimeBegin(), QStringLiteral("9999-12-31T23:59:59Z"));
    EXPECT_EQ(f.cef.getTimeEnd(), QStringLiteral("no_end"));
    // The variable's FILLVAL attribute still keeps the whole text, slash included.
    EXPECT_EQ(f.cef.getVariableAttr(0, QStringLiteral("FILLVAL")),
              QStringLiteral("9999-12-31T23:59:59Z/no_end"));
}

TEST(CefHeader, ValueTypeOnlyInsideAVariableBlock)
{
    CefTempFiles tmp;
    const QByteArray text =
        "START_VARIABLE = a\n  VALUE_TYPE = DOUBLE\nEND_VARIABLE = a\n"
        "START_META = GENERATION_DATE\n  VALUE_TYPE = INT\n  ENTRY = 1\nEND_META = X\n"
        "START_VARIABLE = b\n  VALUE_TYPE = \"FLOAT\"\nEND_VARIABLE = b\n"
        "START_VARIABLE = c\nEND_VARIABLE = c\n"
        "START_VARIABLE = d\n  VALUE_TYPE = FLOAT\nEND_VARIABLE = d\n"
        "DATA_UNTIL = EOF\n";
    // The INT line inside the GENERATION_DATE meta block belongs to no variable, so none of the
    // types below is 1.
    Opened f(tmp.write(text));
    // DOUBLE gives type code 3.
    EXPECT_EQ(f.cef.getVariableType(0), 3);
    EXPECT_EQ(f.cef.getVariableAttr(0, QStringLiteral("VALUE_TYPE")), QStringLiteral("DOUBLE"));
    EXPECT_EQ(f.cef.getVariableType(1), 0);  // quoted: not a type word
    EXPECT_EQ(f.cef.getVariableType(2), 0);  // none given
    EXPECT_EQ(f.cef.getVariableType(3), 2);  // later variables keep their own codes
}

// ---------------------------------------------------------------------------------------------
// Records.

TEST(CefRecords, RecordBoundaries)
{
    // One variable of four floats after the time tag; each case lists the records it yields.
    const QByteArray header = "END_OF_RECORD_MARKER = \"$\"\n"
                              "START_VARIABLE = x\n  SIZES = 4\n  VALUE_TYPE = FLOAT\n"
                              "END_VARIABLE = x\nDATA_UNTIL = EOF\n";
    // The header names "$" as the marker and one variable x of four floats. The records list for
    // each case gives the four values of every record it must yield, in order.
    struct Case {
        const char* name;
        QByteArray data;
        std::vector<std::vector<float>> records;
    };
    // In the comment case the first line read is blank, so the "!" line counts as data and the
    // field "!9" reads as 0. A "$" in mid-line does not end a record, and "2$" still reads as 2.
    const Case cases[] = {
        {"one per line", "1,2,3,4 $\n5,6,7,8 $\n", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"over three lines", "1,\n2,3\n,4$\n5,6,7,8$", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"marker inside a line does not end", "1,2$,3\n4 $\n", {{1, 2, 3, 4}}},
        {"marker alone on a line", "1,2,3,4\n$\n", {{1, 2, 3, 4}}},
        {"comment before a record", "! comment\n1,2,3,4 $\n", {{1, 2, 3, 4}}},
        {"blank and comma lines", "\n   \n , ,\n1,2,3,4 $\n", {{1, 2, 3, 4}}},
        {"last line without line end", "\n\n1,2,3,4 $", {{1, 2, 3, 4}}},
        {"CRLF and tabs", "1,\t2,3,4 $\r\n5,6,7,8 $\r\n", {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"file ends inside a record", "1,2,3,4 $\n5,6,\n7\n", {{1, 2, 3, 4}}},
        {"trailing comment after the data", "1,2,3,4 $\n!RECORDS= 1\nEND_OF_DATA\n",
         {{1, 2, 3, 4}}},
        {"comment ends the file", "1,2,3,4 $\n! end\n", {{1, 2, 3, 4}}},
        {"only the first line is tested for a comment", "\n!9,1,2,3 $\n", {{0, 1, 2, 3}}},
        {"blanks inside numbers are removed", "1 0, 2 0, 3, 4 $\n", {{10, 20, 3, 4}}},
        {"doubled marker", "1,2,3,4$$\n", {{1, 2, 3, 4}}},
    };
    CefTempFiles tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened f(tmp.write(header + c.data));
        for (const auto& expected : c.records) {
            // Each expected record must be delivered. The buffer is preset to -1 so that an
            // element left unwritten shows as a mismatch.
            ASSERT_EQ(f.cef.readRecord(true), 100);
            float v[4] = {-1, -1, -1, -1};
            ASSERT_EQ(f.cef.getDataValue(0, v), 100);
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(v[k], expected[std::size_t(k)]) << k;
        }
        // No extra record may follow, and an incomplete record at the end of the file is dropped.
        EXPECT_EQ(f.cef.readRecord(true), -100);
        float v[4];
        EXPECT_EQ(f.cef.getDataValue(0, v), -100);  // a failed read leaves no record
    }
}

TEST(CefRecords, WithoutMarkerEveryLineIsARecord)
{
    CefTempFiles tmp;
    // No marker is named, so each non-blank line is a record and the blank line between the two
    // data lines yields nothing.
    Opened f(tmp.write("START_VARIABLE = t\nEND_VARIABLE = t\nSTART_VARIABLE = n\n"
                       "  VALUE_TYPE = INT\nEND_VARIABLE = n\nDATA_UNTIL = EOF\n"
                       "2004-01-01T00:00:00.5Z, 1\n\n2004-01-01T00:00:01Z, 2$\n"));
    QString tag;
    int n = 0;
    ASSERT_EQ(f.cef.readRecord(true), 100);
    EXPECT_EQ(f.cef.getDataValue(0, &tag), 100);
    EXPECT_EQ(tag, QStringLiteral("2004-01-01T00:00:00.5Z"));
    ASSERT_EQ(f.cef.readRecord(true), 100);
    EXPECT_EQ(f.cef.getDataValue(1, &n), 100);
    // "2$" is not read as a number, so the integer field gives 0.
    EXPECT_EQ(n, 0);  // "2$" is not a number when no marker is named
    EXPECT_EQ(f.cef.readRecord(true), -100);
}

TEST(CefRecords, HoldDeliversTheSameRecordOnce)
{
    CefTempFiles tmp;
    Opened f(tmp.write("END_OF_RECORD_MARKER = \"$\"\nSTART_VARIABLE = n\n  VALUE_TYPE = INT\n"
                       "END_VARIABLE = n\nDATA_UNTIL = EOF\n1 $\n2 $\n3 $\n"));
    int v = 0;
    // readRecord(false) reads the next record and holds it, so the following call returns that
    // same record instead of advancing. For example, false then true both give 1, true then gives
    // 2, and false then true both give 3.
    const std::pair<bool, int> steps[] = {{false, 1}, {true, 1}, {true, 2}, {false, 3}, {true, 3}};
    for (const auto& [flag, expected] : steps) {
        ASSERT_EQ(f.cef.readRecord(flag), 100);
        ASSERT_EQ(f.cef.getDataValue(0, &v), 100);
        EXPECT_EQ(v, expected);
    }
    // A held read at the end fails, and the next call does not report it as a record.
    EXPECT_EQ(f.cef.readRecord(false), -100);
    EXPECT_EQ(f.cef.readRecord(true), -100);
}

TEST(CefRecords, FieldConversionsMatchTheToolkit)
{
    const char* const texts[] = {
        "1.5",  "-3.4e+38", "-3.4E38", "+1.5", "1.",    ".5",     "1e39",  "-1e39",   "1e-50",
        "1e-40", "1e400",   "1e-400",  "nan",  "inf",   "-inf",   "+inf",  "Infinity", "0x10",
        "1e",   "1d5",      "+-1",     "--1",  "abc",   "70000",  "-70000", "2147483647",
        "2147483648", "-2147483649", "007", "+5", "-0", "1.0", "12345678901234567890",
        "0.1000000000000000055511151231257827", "3.4028235e38", "3.4028236e38",
        "NaN", "INF", "-Inf", "1e-310", "4.9e-324", "1e-324", "0.", "-.5", ".", "-", "1E5",
        "1.5e-3", "0012.5", "1..2", "1.2.3", "9999999999e-10", "-32768", "32768", "65535",
    };
    QByteArray data;
    for (const char* t : texts)
        data += QByteArray(t) + " $\n";
    CefTempFiles tmp;
    // Variable v has no VALUE_TYPE, yet all four numeric overloads read its field.
    Opened f(tmp.write("END_OF_RECORD_MARKER = \"$\"\nSTART_VARIABLE = v\nEND_VARIABLE = v\n"
                       "DATA_UNTIL = EOF\n" + data));
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        ASSERT_EQ(f.cef.readRecord(true), 100);
        const QString q = QString::fromLatin1(t);
        // The outputs are preset to 7, so a read that writes nothing would differ from the
        // expected result in most cases.
        short s = 7;
        int i = 7;
        float fl = 7;
        double d = 7;
        ASSERT_EQ(f.cef.getDataValue(0, &s), 100);
        ASSERT_EQ(f.cef.getDataValue(0, &i), 100);
        ASSERT_EQ(f.cef.getDataValue(0, &fl), 100);
        ASSERT_EQ(f.cef.getDataValue(0, &d), 100);
        EXPECT_EQ(i, q.toInt());
        // The short result is toInt's value cut to 16 bits.
        EXPECT_EQ(s, static_cast<short>(q.toInt()));
        const float qf = q.toFloat();
        const double qd = q.toDouble();
        // NaN never equals itself, so NaN results are matched by isnan and only non-NaN values are
        // compared.
        EXPECT_EQ(std::isnan(fl), std::isnan(qf));
        EXPECT_EQ(std::isnan(d), std::isnan(qd));
        if (!std::isnan(qf)) {
            EXPECT_EQ(fl, qf);
        }
        if (!std::isnan(qd)) {
            EXPECT_EQ(d, qd);
        }
    }
    // The 16-bit cut of 70000 is 70000 - 65536 = 4464.
    EXPECT_EQ(static_cast<short>(QStringLiteral("70000").toInt()), short(4464));
}

TEST(CefRecords, ValuesFromTheHeaderTakeNoFields)
{
    CefTempFiles tmp;
    // The record holds the time tag and then "7, 8". energies takes its values from the header's
    // DATA line and no fields, so 7 and 8 belong to n.
    Opened f(tmp.write("END_OF_RECORD_MARKER = \"$\"\n"
                       "START_VARIABLE = t\nEND_VARIABLE = t\n"
                       "START_VARIABLE = energies\n  SIZES = 2\n  DATA = 1.5, 2.5, 3.5\n"
                       "  VALUE_TYPE = FLOAT\nEND_VARIABLE = energies\n"
                       "START_VARIABLE = n\n  SIZES = 2\n  VALUE_TYPE = INT\nEND_VARIABLE = n\n"
                       "START_VARIABLE = none\n  DATA =\n  VALUE_TYPE = FLOAT\n"
                       "END_VARIABLE = none\n"
                       "DATA_UNTIL = EOF\n2004-01-01T00:00:00Z, 7, 8 $\n"));
    // e[2] is a sentinel that must survive the read of the two-element variable.
    float e[3] = {0, 0, -9};
    int n[2] = {0, 0};
    EXPECT_EQ(f.cef.getDataValue(1, e), -100);  // only once a record has been read
    ASSERT_EQ(f.cef.readRecord(true), 100);
    // energies reads its header values once a record exists.
    EXPECT_EQ(f.cef.getDataValue(1, e), 100);
    EXPECT_FLOAT_EQ(e[0], 1.5f);
    EXPECT_FLOAT_EQ(e[1], 2.5f);
    EXPECT_EQ(e[2], -9.0f);  // a third DATA part does not overrun the two elements
    EXPECT_EQ(f.cef.getDataValue(2, n), 100);
    EXPECT_EQ(n[0], 7);
    EXPECT_EQ(n[1], 8);
    QString text;
    EXPECT_EQ(f.cef.getDataValue(1, &text), 100);  // the text form reads the record's field
    EXPECT_EQ(text, QStringLiteral("7"));
    // A DATA line without a value: its empty text is element 0, which reads as 0.
    float none = -9;
    // DATA = with no value gives one empty element, which reads as 0.
    EXPECT_EQ(f.cef.getDataValue(3, &none), 100);
    EXPECT_EQ(none, 0.0f);
}

TEST(CefRecords, DeltaValues)
{
    CefTempFiles tmp;
    // The record "1,2,3, 4,5,6, 7,8, 9" fills half_width with 1 to 3, v with 4 to 6, w with 7 and
    // 8, and s with 9.
    Opened f(tmp.write("END_OF_RECORD_MARKER = \"$\"\n"
                       "START_VARIABLE = half_width\n  SIZES = 3\nEND_VARIABLE = half_width\n"
                       "START_VARIABLE = v\n  SIZES = 3\n  DELTA_PLUS = half_width\n"
                       "  DELTA_MINUS = 0.5, 0.25\nEND_VARIABLE = v\n"
                       "START_VARIABLE = w\n  SIZES = 2\n  DELTA_PLUS = no_such\n"
                       "  DELTA_MINUS = \"2\"\nEND_VARIABLE = w\n"
                       "START_VARIABLE = s\n  DELTA_PLUS = half_width\nEND_VARIABLE = s\n"
                       "DATA_UNTIL = EOF\n1,2,3, 4,5,6, 7,8, 9 $\n"));
    ASSERT_EQ(f.cef.readRecord(true), 100);
    float d[3] = {0, 0, 0};
    // A second argument of 1 selects DELTA_PLUS, here the named variable half_width, so d[2] is
    // half_width's third value, 3. An argument of -1 selects DELTA_MINUS.
    EXPECT_EQ(f.cef.getDataValueDelta(1, 1, d), 100);
    EXPECT_FLOAT_EQ(d[2], 3.0f);
    EXPECT_EQ(f.cef.getDataValueDelta(1, -1, d), 100);
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    EXPECT_FLOAT_EQ(d[1], 0.25f);
    EXPECT_FLOAT_EQ(d[2], 0.5f);  // fewer parts: part 0
    // Direction 0 selects neither delta and is refused.
    EXPECT_EQ(f.cef.getDataValueDelta(1, 0, d), -100);
    // w's DELTA_PLUS names no variable, so the read fails.
    EXPECT_EQ(f.cef.getDataValueDelta(2, 1, d), -100);
    // w's single quoted DELTA_MINUS part "2" serves both elements.
    EXPECT_EQ(f.cef.getDataValueDelta(2, -1, d), 100);
    EXPECT_FLOAT_EQ(d[1], 2.0f);
    // A scalar whose delta names a 3-element variable: refused rather than overrunning.
    float one[1] = {-1};
    // The refused read leaves the one-element buffer untouched.
    EXPECT_EQ(f.cef.getDataValueDelta(3, 1, one), -100);
    EXPECT_EQ(one[0], -1.0f);
}

TEST(CefRecords, SafeSplit)
{
    struct Case { const char* in; QStringList out; };
    // Blanks, tabs, CR and LF are removed from every part and empty parts are dropped. The text is
    // split only at commas, so "x $" stays one part, "x$".
    const Case cases[] = {
        {"a, b ,c", {"a", "b", "c"}},
        {" 1 0 ,\t2\r\n", {"10", "2"}},
        {",,, ,", {}},
        {"", {}},
        {"x $", {"x$"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeSplit(QString::fromLatin1(c.in), QStringLiteral(",")), c.out) << c.in;
}

// ---------------------------------------------------------------------------------------------
// Bad input.

TEST(CefBadInput, PathologicalFiles)
{
    struct Case {
        const char* file;
        int variables;
        int records;
    };
    const Case cases[] = {
        {"cef_bad/empty.cef", 0, 0},
        {"cef_bad/header_only.cef", 1, 0},
        {"cef_bad/truncated_record.cef", 2, 1},
        {"cef_bad/short_record.cef", 2, 2},
        {"cef_bad/too_many_variables.cef", 150, 1},
        {"cef_bad/four_sizes.cef", 4, 1},
        {"cef_bad/malformed_blocks.cef", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each fixture is opened with its header read. The test checks the variable count, the
        // number of readable records, and a further failed read.
        Opened f(fixture(c.file));
        EXPECT_EQ(f.cef.getNumVariables(), c.variables);
        EXPECT_EQ(countRecords(f.cef), c.records);
        EXPECT_EQ(f.cef.readRecord(true), -100);
    }
    // A binary file: any answer, as long as it ends.
    Opened bin(fixture("cef_bad/binary.cef"));
    // Only the end of reading is checked here, with a bound of 10000 records.
    EXPECT_LT(countRecords(bin.cef), 10000);
}

TEST(CefBadInput, ShortRecordsAndBadFieldsFailOrReadZero)
{
    Opened f(fixture("cef_bad/short_record.cef"));
    float b[3] = {9, 9, 9};
    ASSERT_EQ(f.cef.readRecord(true), 100);
    // The first record gives b only two of its three values, so the whole read fails.
    EXPECT_EQ(f.cef.getDataValue(1, b), -100);  // two of three values
    ASSERT_EQ(f.cef.readRecord(true), 100);
    EXPECT_EQ(f.cef.getDataValue(1, b), 100);
    EXPECT_FLOAT_EQ(b[0], 4.0f);
    // The field "x5" converts to 0, as toFloat does, and the read still succeeds.
    EXPECT_FLOAT_EQ(b[1], 0.0f);  // "x5"
    EXPECT_FLOAT_EQ(b[2], 6.0f);
}

TEST(CefBadInput, LimitsOnVariablesAndSizes)
{
    Opened many(fixture("cef_bad/too_many_variables.cef"));
    // All 150 variables keep their names and units, up to index 149.
    EXPECT_EQ(many.cef.getVariableName(149), QStringLiteral("v149"));
    EXPECT_EQ(many.cef.getVariableUnits(149), QStringLiteral("u149"));
    EXPECT_EQ(many.cef.getVariableAttr(149, QStringLiteral("UNITS")), QStringLiteral("u149"));
    // Index 150 is past the last variable, and the name v155 is not found.
    EXPECT_EQ(many.cef.getVariableName(150), QStringLiteral("NULL"));
    EXPECT_EQ(many.cef.getVariableNumber(QStringLiteral("v155")), -100);
    ASSERT_EQ(many.cef.readRecord(true), 100);
    int v = 0;
    EXPECT_EQ(many.cef.getDataValue(149, &v), 100);
    // The value read for variable 149 is 149.
    EXPECT_EQ(v, 149);

    Opened four(fixture("cef_bad/four_sizes.cef"));
    // Four SIZES give four dimensions. The size at index 3 is 2, and index 4 is past the end.
    EXPECT_EQ(four.cef.getVariableDimension(1), 4);
    EXPECT_EQ(four.cef.getVariableSize(1, 3), 2);
    EXPECT_EQ(four.cef.getVariableSize(1, 4), -1);
    ASSERT_EQ(four.cef.readRecord(true), 100);
    int cube[16] = {};
    // The 16-int buffer receives the whole four-dimensional variable; its last element is 16.
    EXPECT_EQ(four.cef.getDataValue(1, cube), 100);
    EXPECT_EQ(cube[15], 16);
    float small[4] = {};
    // Variables 2 and 3 need more elements than the record has fields left, so their reads fail.
    EXPECT_EQ(four.cef.getDataValue(2, small), -100);  // far more elements than fields
    EXPECT_EQ(four.cef.getDataValue(3, small), -100);

    Opened odd(fixture("cef_bad/malformed_blocks.cef"));
    // From the malformed blocks a variable b of size 3 without units survives, and its third value
    // reads as 3.5.
    EXPECT_EQ(odd.cef.getVariableName(0), QStringLiteral("b"));
    EXPECT_EQ(odd.cef.getVariableSize(0, 0), 3);
    EXPECT_EQ(odd.cef.getVariableUnits(0), QStringLiteral("NULL"));
    ASSERT_EQ(odd.cef.readRecord(true), 100);
    float b[3] = {};
    EXPECT_EQ(odd.cef.getDataValue(0, b), 100);
    EXPECT_FLOAT_EQ(b[2], 3.5f);
}

TEST(CefBadInput, MissingAndUnopenableFiles)
{
    CefTempFiles tmp;
    ReadCef missing;
    // A missing file cannot be opened.
    EXPECT_EQ(missing.open(tmp.path(QStringLiteral("missing.cef"))), -100);
    EXPECT_EQ(missing.readHeader(), 100);  // nothing to read: an empty header
    EXPECT_EQ(missing.readRecord(true), -100);
    missing.close();

    ReadCef directory;
    // The path made from an empty name is refused by open as well.
    EXPECT_EQ(directory.open(tmp.path(QString())), -100);
}

TEST(CefBadInput, LongLines)
{
    CefTempFiles tmp;
    // v has 200000 elements, and the record line below gives each a field "i.25", a few megabytes
    // in all.
    const QByteArray header = "END_OF_RECORD_MARKER = \"$\"\nSTART_VARIABLE = v\n"
                              "  SIZES = 200000\nEND_VARIABLE = v\nDATA_UNTIL = EOF\n";
    // A record line of a few megabytes is read whole.
    QByteArray line;
    for (int i = 0; i < 200000; ++i)
        line += QByteArray::number(i) + ".25, ";
    line += "$\n";
    {
        Opened f(tmp.write(header + line + line));
        std::vector<float> v(200000);
        // A limit of 1 reads only the first of the two identical lines. Its last element,
        // 199999.25, fits a float exactly: 20 significant bits are within the 24 a float holds.
        EXPECT_EQ(countRecords(f.cef, 1), 1);
        ASSERT_EQ(f.cef.getDataValue(0, v.data()), 100);
        EXPECT_FLOAT_EQ(v[199999], 199999.25f);
        // The second copy of the line is still there and is read as one more record.
        EXPECT_EQ(countRecords(f.cef), 1);
    }
    // A line beyond the reader's limit is a failed read, in the records and in the header.
    QByteArray huge(qsizetype(ReadCef::kMaxLineBytes) + 1024, '7');
    {
        // The record "1 $" reads, the line longer than kMaxLineBytes fails, and reading stops
        // there, so "2 $" is never delivered.
        Opened f(tmp.write(header + "1 $\n" + huge + " $\n2 $\n"));
        EXPECT_EQ(countRecords(f.cef), 1);
        EXPECT_EQ(f.cef.readRecord(true), -100);
    }
    {
        // With the long line ahead of the header, no variable is found and no record can be read.
        Opened f(tmp.write(huge + "\n" + header + "1 $\n"));
        EXPECT_EQ(f.cef.getNumVariables(), 0);
        EXPECT_EQ(f.cef.readRecord(true), -100);
    }
}
