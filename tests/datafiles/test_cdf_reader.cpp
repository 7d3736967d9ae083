// ReadCdf: the reader interface over CDF files. Small files are built for each rule
// (value types from FILLVAL, attribute forms, labels, stepping, indices outside the file),
// real files cover the formats, and damaged files must fail cleanly.
#include "cdfbuilder.h"
#include "cdffile.h"
#include "cdftime.h"
#include "readcdf.h"
#include "real_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace b = cdf::build;

namespace {

// Folder of real CDF files, taken from the VZ_SHARED_DATA_DIR build definition; tests that use it
// first run VZ_REQUIRE_REAL_DATA.
const QString kReal = QStringLiteral(VZ_SHARED_DATA_DIR "/real/cdf/");

// Fixture that gives each test a temporary folder, which is removed with the fixture, and helpers
// that write built bytes into it.
class CdfFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Name counter, so each write within a test gets a fresh file (f1.cdf, f2.cdf, ...) and never
    // overwrites a file that an earlier ReadCdf may still have open.
    int serial = 0;

    QString write(const std::vector<uint8_t>& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("f%1.cdf").arg(++serial));
        QFile f(path);
        // EXPECT rather than ASSERT, because googletest's ASSERT macros cannot be used in a
        // function that returns a value; a failed open then shows up as failed reads later.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    // Opens and reads the header; answers readHeader's status.
    int load(ReadCdf& r, const std::vector<b::Var>& vars, const std::vector<b::Attr>& attrs)
    {
        // Asserts that open answers 100, the success code used throughout, and hands back
        // readHeader's status so that tests can expect either 100 or -100.
        EXPECT_EQ(r.open(write(b::buildCdf(vars, attrs))), 100);
        return r.readHeader();
    }
};

// A time variable of type 31 (CDF_EPOCH in the case table below) holding one double per record.
// The record count follows the number of times, so an empty list gives zero records.
b::Var epochVar(const std::vector<double>& ms)
{
    b::Var v{"Epoch", 31, 1, {}, true, static_cast<int32_t>(ms.size()), b::bytesOf(ms)};
    return v;
}

b::Var floatVar(const std::string& name, std::vector<int32_t> dims, int32_t records)
{
    // Values per record: the product of the dimension sizes, which is 1 for a scalar with no
    // dimensions.
    size_t n = 1;
    for (int32_t d : dims)
        n *= static_cast<size_t>(d);
    std::vector<float> values(n * static_cast<size_t>(records));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float>(i) + 0.5f;
    return b::Var{name, 21, 1, std::move(dims), true, records, b::bytesOf(values)};
}

double epochOf(int y, int m, int d, int h, int mi, int s, int ms)
{
    // Adds 719528 to the day count, multiplies by 86400000 ms per day, then adds the time of day
    // in ms. The encoding test writes 2004-03-01 12:00:02.145 as 63245361602145, and the time
    // texts here expect the same instant.
    return (static_cast<double>(cdf::daysFromCivil(y, m, d)) + 719528.0) * 86400000.0 + h * 3600000.0 + mi * 60000.0
           + s * 1000.0 + ms;
}

b::Attr varAttr(const std::string& name, std::vector<b::AttrEntry> entries)
{
    // false marks a variable-scoped attribute; the global attributes below pass true.
    return b::Attr{name, false, std::move(entries)};
}

TEST_F(CdfFiles, ValueTypeAndFillTextComeFromFillval)
{
    // Each row gives the FILLVAL entry, whether it is written, the variable's type code, and the
    // expected readHeader status, value-type code and fill text.
    struct Case {
        const char* what;
        b::AttrEntry fill;
        bool hasFill;
        int32_t varType;
        int header;
        int code;
        const char* text;
    };
    const int64_t tt2000Fill = std::numeric_limits<int64_t>::min();
    // The expected texts show six significant digits: 1234567 becomes 1.23457e+06, the smallest
    // int64 becomes -9.22337e+18, and 100000 stays whole. Only the INT1 rows make the header fail,
    // with or without FILLVAL.
    const Case cases[] = {
        {"REAL4", b::numbers<float>(1, 21, {-1e31f}), true, 21, 100, 2, "-1e+31"},
        {"FLOAT", b::numbers<float>(1, 44, {0.5f}), true, 44, 100, 2, "0.5"},
        {"REAL8", b::numbers<double>(1, 22, {1234567.0}), true, 22, 100, 3, "1.23457e+06"},
        {"DOUBLE", b::numbers<double>(1, 45, {100000.0}), true, 45, 100, 3, "100000"},
        {"EPOCH", b::numbers<double>(1, 31, {-1e31}), true, 31, 100, 3, "-1e+31"},
        {"EPOCH16", b::AttrEntry{1, 32, 1, b::bytesOf(std::vector<double>{-1e31, -1e31})}, true, 32, 100, 3, "-1e+31"},
        {"TT2000", b::numbers<int64_t>(1, 33, {tt2000Fill}), true, 33, 100, 3, "-9.22337e+18"},
        {"INT4", b::numbers<int32_t>(1, 4, {std::numeric_limits<int32_t>::min()}), true, 4, 100, 1, "-2147483648"},
        {"INT2", b::numbers<int16_t>(1, 2, {-32768}), true, 2, 100, 12, "-32768"},
        {"UINT1", b::numbers<uint8_t>(1, 11, {255}), true, 11, 100, 4, "255"},
        {"CHAR", b::text(1, "none"), true, 51, 100, 0, "none"},
        {"INT1", b::numbers<int8_t>(1, 1, {-128}), true, 1, -100, -1, "-1"},
        {"no FILLVAL, REAL4 variable", {}, false, 21, 100, 2, "NULL"},
        {"no FILLVAL, DOUBLE variable", {}, false, 45, 100, 3, "NULL"},
        {"no FILLVAL, INT1 variable", {}, false, 1, -100, -1, "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int size = b::typeSize(c.varType);
        // One zero-filled record sized by the type; only the header and the fill text matter here.
        b::Var v{"x", c.varType, 1, {}, true, 1, std::vector<uint8_t>(static_cast<size_t>(size), 0)};
        // Entry 1 attaches UNITS to variable 1, because Epoch occupies index 0.
        std::vector<b::Attr> attrs{varAttr("UNITS", {b::text(1, "nT")})};
        if (c.hasFill)
            attrs.push_back(varAttr("FILLVAL", {c.fill}));
        ReadCdf r;
        // Epoch comes first, so the failing cases can show that a variable before the bad one
        // survives.
        ASSERT_EQ(load(r, {epochVar({0.0}), v}, attrs), c.header);
        EXPECT_EQ(r.getVariableType(1), c.code);
        EXPECT_EQ(r.getVariableAttr(1, "FILLVAL"), c.text);
        if (c.header == 100) {
            EXPECT_EQ(r.getVariableName(1), "x");
            EXPECT_EQ(r.getVariableUnits(1), "nT");
        } else {
            // The failing variable keeps no name; those before it stay complete.
            EXPECT_EQ(r.getVariableName(1), "");
            EXPECT_EQ(r.getVariableName(0), "Epoch");
            EXPECT_EQ(r.getNumVariables(), 2);
            // Although Epoch holds a time, a failed header leaves the begin time empty.
            EXPECT_EQ(r.getTimeBegin(), "");
            // Without sizes to size a buffer by, its values are not handed out.
            ASSERT_EQ(r.readRecord(), 100);
            double d[4];
            EXPECT_EQ(r.getDataValue(1, d), -100);
            EXPECT_EQ(r.getDataValue(0, d), 100);
        }
    }
    // The fill text read back as a number.
    ReadCdf r;
    // FILLVAL entry 0, because x is the only variable.
    ASSERT_EQ(load(r, {floatVar("x", {}, 1)}, {varAttr("FILLVAL", {b::numbers<float>(0, 21, {-1e31f})})}), 100);
    // The float -1e31f formats as -1e+31, which parses back to exactly the double -1e31.
    EXPECT_EQ(r.getVariableFill(0), -1e31);
    // A fill text that is no number reads as 0.0, an absent one ("NULL") too.
    ReadCdf t;
    // Only x gets a FILLVAL entry, so y shows the absent case.
    ASSERT_EQ(load(t, {floatVar("x", {}, 1), floatVar("y", {}, 1)}, {varAttr("FILLVAL", {b::text(0, "none")})}), 100);
    EXPECT_EQ(t.getVariableFill(0), 0.0);
    EXPECT_EQ(t.getVariableAttr(1, "FILLVAL"), "NULL");
    EXPECT_EQ(t.getVariableFill(1), 0.0);
}

TEST_F(CdfFiles, AttributeForms)
{
    struct Case {
        const char* attr;
        b::AttrEntry entry;
        const char* text;
    };
    const Case cases[] = {
        {"SCALEMIN", b::numbers<float>(0, 44, {0.5f}), "0.5"},
        {"SCALEMIN", b::numbers<float>(0, 21, {0.5f}), ""},      // only CDF_FLOAT is formatted
        {"SCALEMIN", b::numbers<double>(0, 45, {0.5}), ""},
        {"SCALEMIN", b::text(0, "0.5"), "0.5"},
        {"SCALEMAX", b::numbers<float>(0, 44, {3.f, 4.f}), "3"},  // first value only
        {"DELTA_PLUS", b::numbers<float>(0, 44, {1.f, 2.5f, 0.00001f}), "1,2.5,1e-05"},
        {"DELTA_MINUS", b::numbers<float>(0, 21, {1.f}), ""},
        {"UNITS", b::text(0, std::string("nT  \0junk", 9)), "nT  "},   // up to the first NUL, blanks kept
        {"SIZES", b::text(0, "3,3"), "3,3"},
        {"UNITS", b::numbers<int32_t>(0, 4, {3, 4}), "3,4"},       // numbers where text was expected
        {"PROPERTY", b::text(0, std::string(600, 'p')), nullptr},   // longer than 511 characters, kept whole
    };
    for (const Case& c : cases) {
        // The trace names the attribute and the entry's type code, because several rows share an
        // attribute name.
        SCOPED_TRACE(std::string(c.attr) + " " + std::to_string(c.entry.dataType));
        ReadCdf r;
        ASSERT_EQ(load(r, {floatVar("x", {}, 1)}, {varAttr(c.attr, {c.entry})}), 100);
        if (c.text)
            EXPECT_EQ(r.getVariableAttr(0, c.attr), c.text);
        else
            EXPECT_EQ(r.getVariableAttr(0, c.attr).size(), 600);
    }
    // Absent attributes read "NULL"; unknown keys and REPRESENTATION_1 read empty text.
    ReadCdf r;
    // Only FIELDNAM is written; every other key below is absent or unknown.
    ASSERT_EQ(load(r, {floatVar("x", {}, 1)}, {varAttr("FIELDNAM", {b::text(0, "Field")})}), 100);
    // An absent known key reads NULL, while IndicesOutsideTheFile shows empty text for an index
    // outside the file, so the two cases can be told apart.
    EXPECT_EQ(r.getVariableUnits(0), "NULL");
    EXPECT_EQ(r.getVariableAttr(0, "UNITS"), "NULL");
    EXPECT_EQ(r.getVariableAttr(0, "SIZES"), "NULL");
    EXPECT_EQ(r.getVariableProperty(0), "NULL");
    EXPECT_EQ(r.getPARAMETER_TYPE(0), "NULL");
    EXPECT_EQ(r.getVariableAttr(0, "FIELDNAM"), "Field");
    // Keys must match exactly: FIELDNAME and lowercase units read empty, not NULL.
    EXPECT_EQ(r.getVariableAttr(0, "FIELDNAME"), "");
    EXPECT_EQ(r.getVariableAttr(0, "units"), "");
    EXPECT_EQ(r.getVariableAttr(0, "REPRESENTATION_1"), "");
    // NAME is answered from the variable itself, not from an attribute.
    EXPECT_EQ(r.getVariableAttr(0, "NAME"), "x");
}

TEST_F(CdfFiles, GlobalAttributesByTheirNames)
{
    ReadCdf r;
    ASSERT_EQ(load(r, {floatVar("x", {}, 1)},
                   {b::Attr{"Dataset_ID", true, {b::text(0, "C1_CP_ORX_CP3DRL_PSD")}},
                    b::Attr{"LOGICAL_SOURCE", true, {b::text(0, "upper")}},
                    b::Attr{"Dataset_title", true, {b::text(0, "Title")}},
                    b::Attr{"OBSERVATORY", true, {b::text(0, "Cluster-1")}},
                    b::Attr{"Experiment", true, {b::text(0, "ORLIX")}}}),
              100);
    EXPECT_EQ(r.getDATASET_ID(), "C1_CP_ORX_CP3DRL_PSD");
    // DATASET_ID finds the attribute written as Dataset_ID, and EXPERIMENT finds Experiment, while
    // lowercase observatory finds nothing, so the spelling of the key passed in matters.
    EXPECT_EQ(r.getGlobalAttr("DATASET_ID"), "C1_CP_ORX_CP3DRL_PSD");
    EXPECT_EQ(r.getDATASET_TITLE(), "Title");
    EXPECT_EQ(r.getLOGICAL_SOURCE(), "");   // only "Logical_source" is looked for
    EXPECT_EQ(r.getGlobalAttr("OBSERVATORY"), "Cluster-1");
    EXPECT_EQ(r.getGlobalAttr("EXPERIMENT"), "ORLIX");
    EXPECT_EQ(r.getGlobalAttr("observatory"), "");

    ReadCdf s;
    ASSERT_EQ(load(s, {floatVar("x", {}, 1)},
                   {b::Attr{"Logical_source", true, {b::text(0, "C1_CP_EFW_L3_P")}},
                    b::Attr{"DATASET_ID", true, {}}}),   // present without entry 0: empty, no fallback
              100);
    EXPECT_EQ(s.getLOGICAL_SOURCE(), "C1_CP_EFW_L3_P");
    // The key LOGICAL_SOURCE reads nothing even though Logical_source is present.
    EXPECT_EQ(s.getGlobalAttr("LOGICAL_SOURCE"), "");
    EXPECT_EQ(s.getDATASET_ID(), "");
}

TEST_F(CdfFiles, LabelsNamingACharacterVariableExpand)
{
    // Character variables with 2 or 3 characters per element and three elements in their one
    // record.
    b::Var xyz{"Label_xyz", 51, 2, {3}, false, 1, {'V', 'x', 'V', 'y', 'V', 'z'}};
    b::Var padded{"Label_pad", 51, 3, {3}, false, 1, {'V', 'x', ' ', 'V', 'y', ' ', 'V', 'z', ' '}};
    // NUL bytes end the elements early, leaving "Ab", "C" and an empty third element.
    b::Var shortText{"Label_short", 51, 2, {3}, false, 1, {'A', 'b', 'C', 0, 0, 0}};
    std::vector<b::Var> vars{floatVar("B", {3}, 2), floatVar("C", {3}, 2), floatVar("D", {3}, 2),
                             floatVar("E", {3}, 2), xyz, padded, shortText};
    // LABEL_1 entries 0 to 3 belong by index to the numeric variables B, C, D and E.
    std::vector<b::Attr> attrs{varAttr("LABEL_1", {b::text(0, "Label_xyz"), b::text(1, "Label_pad"),
                                                   b::text(2, "NoSuchVariable"), b::text(3, "Label_short")}),
                               varAttr("LABEL_2", {b::text(0, "C")})};   // names a numeric variable
    ReadCdf r;
    ASSERT_EQ(load(r, vars, attrs), 100);
    // The named variable's elements are joined with commas.
    EXPECT_EQ(r.getVariableAttr(0, "LABEL_1"), "Vx,Vy,Vz");
    // Trailing blanks inside the elements are kept.
    EXPECT_EQ(r.getVariableAttr(1, "LABEL_1"), "Vx ,Vy ,Vz ");
    // A name that matches no variable is returned as written.
    EXPECT_EQ(r.getVariableAttr(2, "LABEL_1"), "NoSuchVariable");
    EXPECT_EQ(r.getVariableAttr(3, "LABEL_1"), "Ab,C,");
    // A name that refers to a numeric variable is not expanded either.
    EXPECT_EQ(r.getVariableAttr(0, "LABEL_2"), "C");
    // Index 4 is Label_xyz itself, which has no LABEL_1 entry.
    EXPECT_EQ(r.getVariableAttr(4, "LABEL_1"), "NULL");
}

TEST_F(CdfFiles, SteppingAndTimeSpan)
{
    // The three times are 2.145 s, 6 s and 10.999 s after noon, so milliseconds show in the begin
    // and end texts.
    const std::vector<double> t{epochOf(2004, 3, 1, 12, 0, 2, 145), epochOf(2004, 3, 1, 12, 0, 6, 0),
                                epochOf(2004, 3, 1, 12, 0, 10, 999)};
    ReadCdf r;
    ASSERT_EQ(load(r, {epochVar(t), floatVar("B", {3}, 3)}, {}), 100);
    EXPECT_EQ(r.getTimeBegin(), "2004-03-01T12:00:02.145Z");
    EXPECT_EQ(r.getTimeEnd(), "2004-03-01T12:00:10.999Z");
    float values[3];
    QString text = "unchanged";
    // Until the first readRecord no record is current, so reads fail and leave the output
    // untouched.
    EXPECT_EQ(r.getDataValue(1, values), -100) << "no record is current after readHeader";
    EXPECT_EQ(r.getEpochValue(0, &text), -100);
    EXPECT_EQ(text, "unchanged");
    for (int rec = 0; rec < 3; ++rec) {
        ASSERT_EQ(r.readRecord(), 100);
        ASSERT_EQ(r.getDataValue(1, values), 100);
        // For rec 1 this expects 3.5 and 5.5, the floatVar pattern 3·rec + k + 0.5.
        EXPECT_EQ(values[0], static_cast<float>(rec * 3) + 0.5f);
        EXPECT_EQ(values[2], static_cast<float>(rec * 3 + 2) + 0.5f);
        ASSERT_EQ(r.getEpochValue(0, &text), 100);
    }
    // text keeps the last record's time.
    EXPECT_EQ(text, "2004-03-01T12:00:10.999Z");
    // Reading past the end keeps failing rather than wrapping around.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(r.readRecord(), -100);
    // After a failed readRecord no record is current, so values are refused again.
    EXPECT_EQ(r.getDataValue(1, values), -100);

    ReadCdf one;
    ASSERT_EQ(load(one, {epochVar({t[0]})}, {}), 100);
    // With one record, begin and end are the same instant.
    EXPECT_EQ(one.getTimeBegin(), one.getTimeEnd());

    ReadCdf none;
    // Zero records give no time span and no first record.
    ASSERT_EQ(load(none, {epochVar({}), floatVar("B", {3}, 0)}, {}), 100);
    EXPECT_EQ(none.getTimeBegin(), "");
    EXPECT_EQ(none.getTimeEnd(), "");
    EXPECT_EQ(none.readRecord(), -100);
}

// The records run to the last record of any zVariable. A record that a variable does not
// hold is no value (its reads fail), except for a variable that does not vary by record,
// whose one record serves every record number.
TEST_F(CdfFiles, RecordsAVariableDoesNotHold)
{
    const std::vector<double> t{epochOf(2004, 3, 1, 12, 0, 2, 145), epochOf(2004, 3, 1, 12, 0, 6, 0)};
    // Not record-varying, with one record holding 7, 8 and 9.
    b::Var fixed{"N", 21, 1, {3}, false, 1, b::bytesOf(std::vector<float>{7.f, 8.f, 9.f})};
    ReadCdf r;
    // Epoch holds 2 records, B holds 3 and N holds 1, so the reader steps through 3 records.
    ASSERT_EQ(load(r, {epochVar(t), floatVar("B", {3}, 3), fixed}, {}), 100);
    EXPECT_EQ(r.getTimeBegin(), "2004-03-01T12:00:02.145Z");
    EXPECT_EQ(r.getTimeEnd(), "") << "the time variable holds no record 2";
    float values[3];
    QString text;
    for (int rec = 0; rec < 3; ++rec) {
        SCOPED_TRACE(rec);
        ASSERT_EQ(r.readRecord(), 100);
        text = "unchanged";
        // Only record 2 lacks a time.
        EXPECT_EQ(r.getEpochValue(0, &text), rec < 2 ? 100 : -100);
        if (rec == 2) {
            EXPECT_EQ(text, "unchanged");
        }
        ASSERT_EQ(r.getDataValue(1, values), 100);
        EXPECT_EQ(values[0], static_cast<float>(rec * 3) + 0.5f);
        ASSERT_EQ(r.getDataValue(2, values), 100);
        // N's single record answers for every record number.
        EXPECT_EQ(std::vector<float>(values, values + 3), (std::vector<float>{7.f, 8.f, 9.f}));
    }
    EXPECT_EQ(r.readRecord(), -100);
}

TEST_F(CdfFiles, IndicesOutsideTheFile)
{
    ReadCdf r;
    // Two variables, so index 2 is one past the end.
    ASSERT_EQ(load(r, {epochVar({0.0}), floatVar("B", {3}, 1)}, {varAttr("UNITS", {b::text(1, "nT")})}), 100);
    ASSERT_EQ(r.readRecord(), 100);
    // -1 is below the range, 2 is just past the last variable, and 1000 is far past it.
    for (int i : {-1, 2, 1000}) {
        SCOPED_TRACE(i);
        double d[3];
        QString s = "unchanged";
        // The failure value depends on the getter: empty text for names, units, property and
        // attributes; NULL for PARAMETER_TYPE; -100 for type, dimension and reads; -1 for a size;
        // -100.0 for the fill.
        EXPECT_EQ(r.getVariableName(i), "");
        EXPECT_EQ(r.getVariableUnits(i), "");
        EXPECT_EQ(r.getVariableProperty(i), "");
        EXPECT_EQ(r.getVariableAttr(i, "UNITS"), "");
        EXPECT_EQ(r.getPARAMETER_TYPE(i), "NULL");
        EXPECT_EQ(r.getVariableType(i), -100);
        EXPECT_EQ(r.getVariableDimension(i), -100);
        EXPECT_EQ(r.getVariableSize(i, 0), -1);
        EXPECT_EQ(r.getVariableFill(i), -100.0);
        EXPECT_EQ(r.getDataValue(i, d), -100);
        float f[3];
        int n[3];
        short h[3];
        EXPECT_EQ(r.getDataValue(i, f), -100);
        EXPECT_EQ(r.getDataValue(i, n), -100);
        EXPECT_EQ(r.getDataValue(i, h), -100);
        EXPECT_EQ(r.getDataValue(i, &s), -100);
        EXPECT_EQ(r.getEpochValue(i, &s), -100);
        // None of the failing calls wrote into s.
        EXPECT_EQ(s, "unchanged");
        EXPECT_EQ(r.getDataValueDelta(i, 1, f), -100);
    }
    EXPECT_EQ(r.getVariableNumber("nothing"), -100);
}

TEST_F(CdfFiles, SizesAndNames)
{
    ReadCdf r;
    // Two variables are named B, at indices 1 and 3.
    ASSERT_EQ(load(r, {floatVar("A", {32}, 1), floatVar("B", {32, 12}, 1), floatVar("C", {}, 1),
                       floatVar("B", {2}, 1)},
                   {}),
              100);
    struct Case {
        int var, dim, size;
    };
    // The one-dimensional A answers 32 for dim 2 as well. The two-dimensional B refuses dim 2 and
    // dim -1. The scalar C answers 1 for any index.
    for (const Case& c : {Case{0, 0, 32}, Case{0, 2, 32}, Case{1, 1, 12}, Case{1, 2, -1}, Case{1, -1, -1},
                          Case{2, 0, 1}, Case{2, 5, 1}}) {
        EXPECT_EQ(r.getVariableSize(c.var, c.dim), c.size) << c.var << "," << c.dim;
    }
    EXPECT_EQ(r.getVariableDimension(1), 2);
    EXPECT_EQ(r.getVariableDimension(2), 0);
    EXPECT_EQ(r.getVariableNumber("B"), 3) << "the later of two equal names";
}

TEST_F(CdfFiles, ValuesConvertToTheCallersBuffer)
{
    std::vector<double> d{1.5, -2.5, 40000.75};
    // Three doubles of type 45 in one record.
    b::Var dv{"D", 45, 1, {3}, true, 1, b::bytesOf(d)};
    // Sixty characters in a single element.
    b::Var cv{"S", 51, 60, {}, true, 1, std::vector<uint8_t>(60, 'a')};
    // TT2000 counts nanoseconds from 2000-01-01 12:00 TT. 6209.5 days are 536500800 s; adding 37 s
    // of TAI-UTC and 32.184 s gives this count, which is 2017-01-01T00:00:00 UTC.
    std::vector<int64_t> tt{536500869184000000};
    b::Var tv{"TT", 33, 1, {}, true, 1, b::bytesOf(tt)};
    ReadCdf r;
    ASSERT_EQ(load(r, {dv, cv, tv}, {}), 100);
    ASSERT_EQ(r.readRecord(), 100);
    float f[3];
    int i[3];
    short s[3];
    double back[3];
    ASSERT_EQ(r.getDataValue(0, f), 100);
    EXPECT_EQ(f[1], -2.5f);
    ASSERT_EQ(r.getDataValue(0, i), 100);
    // 40000.75 truncates to 40000 in an int buffer.
    EXPECT_EQ(i[2], 40000);
    ASSERT_EQ(r.getDataValue(0, s), 100);
    EXPECT_EQ(s[2], 32767) << "saturates instead of wrapping";
    ASSERT_EQ(r.getDataValue(0, back), 100);
    // A double buffer gets the stored value unchanged.
    EXPECT_EQ(back[2], 40000.75);
    EXPECT_EQ(r.getDataValue(1, back), -100) << "characters are not numbers";
    QString text;
    EXPECT_EQ(r.getDataValue(0, &text), -100) << "numbers are not characters";
    ASSERT_EQ(r.getDataValue(1, &text), 100);
    // The text holds all 60 characters.
    EXPECT_EQ(text.size(), 60);
    ASSERT_EQ(r.getEpochValue(2, &text), 100);
    EXPECT_EQ(text, "2017-01-01T00:00:00.000Z");
    EXPECT_EQ(r.getEpochValue(1, &text), -100) << "characters are no time";
}

// Every encoding of IEEE numbers reads in its own byte order: the same values stored
// little-endian (DECSTATION 4, IBMPC 6, ALPHAOSF1 13, ALPHAVMSi 16, ARM_LITTLE 17, IA64VMSi 19)
// or big-endian (NETWORK 1, SUN 2, SGi 5, IBMRS 7, PPC 9, HP 11, NeXT 12, ARM_BIG 18) give the
// same answers; the encodings of VAX and Alpha/IA64 VMS floating point are refused. The times
// stand for 2004-03-01T12:00:02.145 UTC, computed by hand: CDF_EPOCH of 2000-01-01 is
// 63113904000000 ms and 2004-03-01 is 1521 days later; TT2000 adds TAI-UTC (32 s in 2004) and
// 32.184 s to the 1521 days and 2.145 s from noon of 2000-01-01.
TEST_F(CdfFiles, EveryIeeeEncodingReadsInItsByteOrder)
{
    // 63113904000000 plus 1521 days of 86400000 ms gives 63245318400000; adding 12 h and 2145 ms
    // gives this value.
    const double epoch = 63245361602145.0;
    // Seconds, then picoseconds: 145.9e9 ps is 145.9 ms.
    const std::vector<double> epoch16{63245361602.0, 145900000000.0};  // 0.9 ms below the next
    // 1521 days are 131414400 s. Adding 2.145 s, 32 s and 32.184 s gives 131414466.329 s, written
    // here in nanoseconds.
    const int64_t tt2000 = 131414466329000000;
    // 258 has different low and high bytes, so a wrong byte order would read as 513.
    const std::vector<int16_t> i2{258, -2};
    const std::vector<int32_t> i4{100000, -7};
    const std::vector<float> r4{1.5f, -3.25e-5f};
    const std::vector<double> r8{2.25, -1.0e300};

    // Each value of `unit` bytes in the byte order of the file.
    auto ordered = [](std::vector<uint8_t> bytes, size_t unit, bool big) {
        // Little-endian cases keep the bytes as built. For big-endian cases each unit-sized value
        // is reversed in place, so the two doubles of an EPOCH16 are flipped separately, not as
        // one 16-byte block.
        if (big)
            for (size_t at = 0; at + unit <= bytes.size(); at += unit)
                std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + unit));
        return bytes;
    };
    auto fileFor = [&](int32_t encoding, bool big) {
        auto var = [&](const char* name, int32_t type, std::vector<int32_t> dims, std::vector<uint8_t> bytes, size_t unit) {
            return b::Var{name, type, 1, std::move(dims), true, 1, ordered(std::move(bytes), unit, big)};
        };
        auto fill = [&](int32_t num, int32_t type, int32_t count, std::vector<uint8_t> bytes, size_t unit) {
            return b::AttrEntry{num, type, count, ordered(std::move(bytes), unit, big)};
        };
        // The seven variables pair with FILLVAL entries 0 to 6 by index.
        const std::vector<b::Var> vars{
            var("Epoch", 31, {}, b::bytesOf(std::vector<double>{epoch}), 8),
            var("E16", 32, {}, b::bytesOf(epoch16), 8),
            var("TT", 33, {}, b::bytesOf(std::vector<int64_t>{tt2000}), 8),
            var("I2", 2, {2}, b::bytesOf(i2), 2),
            var("I4", 4, {2}, b::bytesOf(i4), 4),
            var("R4", 21, {2}, b::bytesOf(r4), 4),
            var("R8", 22, {2}, b::bytesOf(r8), 8),
        };
        const std::vector<b::Attr> attrs{varAttr(
            "FILLVAL",
            {fill(0, 31, 1, b::bytesOf(std::vector<double>{-1e31}), 8),
             fill(1, 32, 1, b::bytesOf(std::vector<double>{-1e31, -1e31}), 8),
             fill(2, 33, 1, b::bytesOf(std::vector<int64_t>{std::numeric_limits<int64_t>::min()}), 8),
             fill(3, 2, 1, b::bytesOf(std::vector<int16_t>{-32768}), 2),
             fill(4, 4, 1, b::bytesOf(std::vector<int32_t>{-2147483647 - 1}), 4),
             fill(5, 21, 1, b::bytesOf(std::vector<float>{-1e31f}), 4),
             fill(6, 22, 1, b::bytesOf(std::vector<double>{-1e31}), 8)})};
        std::vector<uint8_t> bytes = b::buildCdf(vars, attrs);
        // Writes the encoding big-endian into bytes 36 to 39, the same offset (8 + 12 + 8 + 8)
        // that the bad-encoding case in DamagedStructuresAreRefused overwrites.
        for (int k = 0; k < 4; ++k)  // the CDR's encoding field
            bytes[36 + static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint32_t>(encoding) >> (24 - 8 * k));
        return bytes;
    };

    struct Case {
        int32_t encoding;
        bool big;
        bool ieee;
    };
    const Case cases[] = {
        {1, true, true},   {2, true, true},   {3, false, false}, {4, false, true},  {5, true, true},
        {6, false, true},  {7, true, true},   {9, true, true},   {11, true, true},  {12, true, true},
        {13, false, true}, {14, false, false}, {15, false, false}, {16, false, true}, {17, false, true},
        {18, true, true},  {19, false, true},  {20, false, false}, {21, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "encoding " << c.encoding);
        const std::vector<uint8_t> bytes = fileFor(c.encoding, c.big);
        ReadCdf r;
        // Encodings 3, 14, 15, 20 and 21 are refused by open itself.
        if (!c.ieee) {
            EXPECT_EQ(r.open(write(bytes)), -100);
            continue;
        }
        ASSERT_EQ(r.open(write(bytes)), 100);
        ASSERT_EQ(r.readHeader(), 100);
        const char* const fills[] = {"-1e+31", "-1e+31", "-9.22337e+18", "-32768", "-2147483648", "-1e+31", "-1e+31"};
        // The value-type code the reader reports for each variable; the three time types share
        // REAL8's code.
        const int types[] = {3, 3, 3, 12, 1, 2, 3};
        for (int v = 0; v < 7; ++v) {
            EXPECT_EQ(r.getVariableAttr(v, QStringLiteral("FILLVAL")), QString::fromLatin1(fills[v])) << v;
            EXPECT_EQ(r.getVariableType(v), types[v]) << v;
        }
        EXPECT_EQ(r.getTimeBegin(), QStringLiteral("2004-03-01T12:00:02.145Z"));
        ASSERT_EQ(r.readRecord(), 100);
        // All three time types format to the same millisecond text. The EPOCH16's extra 0.9 ms is
        // cut off, not rounded up to .146.
        for (int v = 0; v < 3; ++v) {
            QString text;
            ASSERT_EQ(r.getEpochValue(v, &text), 100) << v;
            EXPECT_EQ(text, QStringLiteral("2004-03-01T12:00:02.145Z")) << v;
        }
        double ms = 0;
        ASSERT_EQ(r.getDataValue(0, &ms), 100);
        EXPECT_EQ(ms, epoch);
        ASSERT_EQ(r.getDataValue(1, &ms), 100);
        // As a number, the EPOCH16 value keeps the part below the millisecond.
        EXPECT_DOUBLE_EQ(ms, epoch + 0.9) << "picoseconds kept below the millisecond";
        ASSERT_EQ(r.getDataValue(2, &ms), 100);
        // TT2000 reads back as the CDF_EPOCH millisecond count of the same instant.
        EXPECT_EQ(ms, epoch);
        // Buffers start at zero, so a read that wrote nothing cannot pass by chance.
        short s[2] = {0, 0};
        ASSERT_EQ(r.getDataValue(3, s), 100);
        EXPECT_EQ(s[0], 258);
        EXPECT_EQ(s[1], -2);
        int n[2] = {0, 0};
        ASSERT_EQ(r.getDataValue(4, n), 100);
        EXPECT_EQ(n[0], 100000);
        EXPECT_EQ(n[1], -7);
        float f[2] = {0, 0};
        ASSERT_EQ(r.getDataValue(5, f), 100);
        EXPECT_EQ(f[0], 1.5f);
        EXPECT_EQ(f[1], -3.25e-5f);
        double d[2] = {0, 0};
        ASSERT_EQ(r.getDataValue(6, d), 100);
        EXPECT_EQ(d[0], 2.25);
        EXPECT_EQ(d[1], -1.0e300);
    }
}

TEST_F(CdfFiles, DeltaValues)
{
    // Delta_var's one record holds 0.25, 0.5 and 0.75.
    std::vector<float> delta{0.25f, 0.5f, 0.75f};
    b::Var deltaVar{"Delta_var", 21, 1, {3}, true, 1, b::bytesOf(delta)};
    ReadCdf r;
    // DELTA_PLUS is assigned by variable index: A gets one number, B gets two, C names Delta_var,
    // and Delta_var (index 3) names Delta_big. DELTA_MINUS gives A the text NULL.
    ASSERT_EQ(load(r, {floatVar("A", {3}, 1), floatVar("B", {3}, 1), floatVar("C", {3}, 1), deltaVar,
                       floatVar("Delta_big", {5}, 1)},
                   {varAttr("DELTA_PLUS", {b::text(0, "0.5"), b::text(1, "1,2"), b::text(2, "Delta_var"),
                                           b::text(3, "Delta_big")}),
                    varAttr("DELTA_MINUS", {b::text(0, "NULL")})}),
              100);
    ASSERT_EQ(r.readRecord(), 100);
    float v[3];
    ASSERT_EQ(r.getDataValueDelta(0, 1, v), 100);
    // A single number fills all three values.
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{0.5f, 0.5f, 0.5f}));
    ASSERT_EQ(r.getDataValueDelta(1, 1, v), 100);
    // Two numbers spread over three values read 1, 2, 1.
    EXPECT_EQ(std::vector<float>(v, v + 3), (std::vector<float>{1.f, 2.f, 1.f}));
    ASSERT_EQ(r.getDataValueDelta(2, 1, v), 100);
    // A variable name yields that variable's current record.
    EXPECT_EQ(std::vector<float>(v, v + 3), delta);
    // -1 selects DELTA_MINUS, whose NULL text reads as 0.
    ASSERT_EQ(r.getDataValueDelta(0, -1, v), 100);
    EXPECT_EQ(v[0], 0.f);
    // 0 selects neither direction and is refused.
    EXPECT_EQ(r.getDataValueDelta(0, 0, v), -100);
    // A named variable with more values per record than the buffer holds is refused.
    EXPECT_EQ(r.getDataValueDelta(3, 1, v), -100);
}

TEST_F(CdfFiles, MoreVariablesThanMetadataHolds)
{
    std::vector<b::Var> vars{epochVar({0.0})};
    // Epoch plus v1 to v159: 160 variables in all.
    for (int i = 1; i < 160; ++i)
        vars.push_back(floatVar(std::string("v").append(std::to_string(i)), {}, 1));
    ReadCdf r;
    ASSERT_EQ(load(r, vars, {}), 100);
    // Index k holds the name v followed by k, so v149 at kMaxVariables - 1 pins kMaxVariables at
    // 150.
    EXPECT_EQ(r.getNumVariables(), kMaxVariables);
    EXPECT_EQ(r.getVariableName(kMaxVariables - 1), "v149");
    EXPECT_EQ(r.getVariableName(kMaxVariables), "");
}

TEST(CdfRealReader, FilesOfEveryLayoutOpen)
{
    VZ_REQUIRE_REAL_DATA();
    struct Case {
        const char* file;
        int variables;
        const char* name0;
    };
    const Case cases[] = {
        {"a_cdf.cdf", 18, "var"},
        {"a_compressed_cdf.cdf", 18, "var"},
        {"a_rle_compressed_cdf.cdf", 18, "var"},
        {"a_cdf_with_compressed_vars.cdf", 18, "var"},
        {"a_col_major_cdf.cdf", 18, "var"},
        {"ia_k0_epi_19970102_v01.cdf", 10, "Epoch"},     // CDF 2.4
        {"de2_ion2s_rpa_19830213_v01.cdf", 20, "Epoch"},  // CDF 2.7
        {"rvariable.cdf", 0, ""},                         // rVariables only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ReadCdf r;
        ASSERT_EQ(r.open(kReal + c.file), 100);
        r.readHeader();
        // rvariable.cdf has no zVariables, so it counts 0 and index 0 has no name.
        EXPECT_EQ(r.getNumVariables(), c.variables);
        EXPECT_EQ(r.getVariableName(0), c.name0);
        r.close();
    }
    // The 2.4 file's time tags step forward through the reader interface.
    ReadCdf r;
    ASSERT_EQ(r.open(kReal + "ia_k0_epi_19970102_v01.cdf"), 100);
    ASSERT_EQ(r.readHeader(), 100);
    EXPECT_EQ(r.getTimeBegin(), "1997-01-02T07:45:00.000Z");
    QString first, second;
    ASSERT_EQ(r.readRecord(), 100);
    ASSERT_EQ(r.getEpochValue(0, &first), 100);
    ASSERT_EQ(r.readRecord(), 100);
    ASSERT_EQ(r.getEpochValue(0, &second), 100);
    // Both texts use the same fixed-width ISO form, so string order is time order.
    EXPECT_LT(first, second);
}

TEST_F(CdfFiles, ColumnMajorValuesComeBackRowMajor)
{
    // A 3 x 5 array whose value at [i][j] is 10 i + j, stored with the first index fastest.
    std::vector<double> stored;
    // j is the outer loop, so the first index runs fastest. Element [2][1], value 21, is stored at
    // position 1·3 + 2 = 5 and must come back at 2·5 + 1 = 11.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 3; ++i)
            stored.push_back(10.0 * i + j);
    b::Var v{"M", 45, 1, {3, 5}, true, 1, b::bytesOf(stored)};
    ReadCdf r;
    // false asks the builder for the column-major layout.
    ASSERT_EQ(r.open(write(b::buildCdf({v}, {}, false))), 100);
    ASSERT_EQ(r.readHeader(), 100);
    // There is no SIZES attribute; the sizes come from the variable's own dimensions.
    EXPECT_EQ(r.getVariableAttr(0, "SIZES"), "NULL");
    EXPECT_EQ(r.getVariableSize(0, 0), 3);
    EXPECT_EQ(r.getVariableSize(0, 1), 5);
    ASSERT_EQ(r.readRecord(), 100);
    double m[15];
    ASSERT_EQ(r.getDataValue(0, m), 100);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ(m[i * 5 + j], 10.0 * i + j) << i << "," << j;
}

// Damaged files: open or readHeader answers -100, or a value read fails; never a crash.
void readEverything(const QString& path)
{
    ReadCdf r;
    if (r.open(path) != 100)
        return;
    r.readHeader();
    // 65536 doubles set the upper bound for every read below.
    std::vector<double> buf(1 << 16);
    QString text;
    for (int rec = 0; rec < 4 && r.readRecord() == 100; ++rec) {
        for (int i = 0; i < r.getNumVariables(); ++i) {
            size_t n = 1;
            // A failed dimension count (-100) or size (-1) counts as 1, so n is at least 1.
            for (int d = 0; d < std::max(1, r.getVariableDimension(i)); ++d)
                n *= static_cast<size_t>(std::max(1, r.getVariableSize(i, d)));
            // Variables too large for the buffer are skipped, because the buffer has to hold a
            // whole record of values.
            if (n <= buf.size())
                r.getDataValue(i, buf.data());
            // Return codes are ignored: the only check is that these calls come back on damaged
            // input.
            r.getEpochValue(i, &text);
            r.getDataValue(i, &text);
        }
    }
    r.close();
}

TEST_F(CdfFiles, DamagedFilesFailCleanly)
{
    ReadCdf missing;
    EXPECT_EQ(missing.open(dir.filePath("missing.cdf")), -100);

    // Files the fuzzer found (kept under tests/fixtures/cdf_bad).
    const QDir bad(QStringLiteral(VZ_FIXTURE_DIR "/cdf_bad"));
    const auto badFiles = bad.entryList(QDir::Files);
    // An empty folder would let the loop pass without reading anything.
    EXPECT_FALSE(badFiles.isEmpty());
    for (const QString& name : badFiles)
        readEverything(bad.filePath(name));
}

TEST_F(CdfFiles, DamagedRealFilesFailCleanly)
{
    VZ_REQUIRE_REAL_DATA();
    ReadCdf notCdf;
    EXPECT_EQ(notCdf.open(kReal + "not_a_cdf.cdf"), -100);

    // Every prefix length of small real files in each layout.
    for (const char* file : {"contiguous.cdf", "a_compressed_cdf.cdf", "uy_proton-distributions_swoops_00000000_v01.cdf"}) {
        QFile f(kReal + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        // Steps of a 400th of the size give about 400 prefixes per file, starting with the empty
        // file; small files step by 1.
        for (qsizetype len = 0; len < all.size(); len += std::max<qsizetype>(1, all.size() / 400)) {
            std::vector<uint8_t> part(all.begin(), all.begin() + len);
            readEverything(write(part));
        }
    }
}

TEST_F(CdfFiles, DamagedStructuresAreRefused)
{
    const auto good = b::buildCdf({epochVar({0.0, 1.0}), floatVar("B", {3}, 2)}, {varAttr("UNITS", {b::text(1, "nT")})});
    cdf::File probe;
    // The unmodified bytes open, so each case below fails only because of its one change.
    ASSERT_TRUE(probe.openBytes(good.data(), good.size()));
    // Both writers store big-endian into a copy, so every case starts from good.
    auto put64 = [](std::vector<uint8_t> bytes, size_t at, int64_t v) {
        for (int i = 0; i < 8; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (56 - 8 * i));
        return bytes;
    };
    auto put32 = [](std::vector<uint8_t> bytes, size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * i));
        return bytes;
    };
    // Offsets into the layout buildCdf wrote for good: 8 magic bytes and a 312-byte first record,
    // an 84-byte GDR, then the first variable's descriptor and its index. Each case adds field
    // widths to reach the field its name describes.
    const size_t gdr = 8 + 312;
    const size_t vdr0 = gdr + 84;
    const size_t vxr0 = vdr0 + 344;   // the first variable's index follows its descriptor
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"GDR offset outside the file", put64(good, 8 + 12, 1 << 30)},
        {"variable chain loops", put32(put64(good, vdr0 + 12, static_cast<int64_t>(vdr0)), gdr + 12 + 32 + 16, 5)},
        {"variable count beyond the chain", put32(good, gdr + 12 + 32 + 16, 3)},
        {"absurd variable count", put32(good, gdr + 12 + 32 + 16, 0x7fffffff)},
        {"absurd dimension count", put32(good, vdr0 + 12 + 8 + 4 + 4 + 8 + 8 + 28 + 8 + 4 + 256, 1000)},
        {"unknown data type", put32(good, vdr0 + 12 + 8, 77)},
        {"index chain loops", put64(good, vxr0 + 12, static_cast<int64_t>(vxr0))},
        {"index entry outside the file", put64(good, vxr0 + 12 + 8 + 8 + 8, 1 << 30)},
        {"index claims more records than stored", put32(good, vxr0 + 12 + 8 + 8 + 4, 1000)},
        {"character value of 2 GB", put32(put32(good, vdr0 + 12 + 8, 51), vdr0 + 12 + 8 + 4 + 4 + 8 + 8 + 20, 0x7fffffff)},
        {"bad encoding", put32(good, 8 + 12 + 8 + 8, 3)},
        {"bad magic", put32(good, 0, 0x12345678)},
    };
    for (const Case& c : cases) {
        cdf::File f;
        std::string why;
        // Both layers must refuse: cdf::File on the bytes in memory, and ReadCdf::open on the same
        // bytes written to a file.
        EXPECT_FALSE(f.openBytes(c.bytes.data(), c.bytes.size(), &why)) << c.what;
        ReadCdf r;
        EXPECT_EQ(r.open(write(c.bytes)), -100) << c.what;
    }
}

TEST_F(CdfFiles, CompressedBlockThatDoesNotInflate)
{
    VZ_REQUIRE_REAL_DATA();
    // A compressed block that does not inflate: the file opens, that value read fails.
    QFile f(kReal + "a_cdf_with_compressed_vars.cdf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // First CVVR of the first variable: its stream starts 24 bytes into the record.
    const qsizetype cvvr = 0x9a96;
    // Checks that the expected record is at that offset, so a changed data file stops the test
    // instead of corrupting some other record.
    ASSERT_EQ(static_cast<uint8_t>(bytes[cvvr + 11]), 13);
    // XOR with 0x5a scrambles 160 bytes of the stream without changing its length.
    for (qsizetype k = cvvr + 40; k < cvvr + 200; ++k)
        bytes[k] = static_cast<char>(bytes[k] ^ 0x5a);
    ReadCdf r;
    ASSERT_EQ(r.open(write(std::vector<uint8_t>(bytes.begin(), bytes.end()))), 100);
    r.readHeader();   // -100 there: a CDF_BYTE variable has no value-type code
    ASSERT_EQ(r.readRecord(), 100);
    double v = 0;
    // Variable 0's first record lies in the scrambled block, so its read fails.
    EXPECT_EQ(r.getDataValue(0, &v), -100);
    QString t;
    EXPECT_EQ(r.getEpochValue(1, &t), 100) << "other variables still read";
}

}  // namespace
