// Real CDF files written by other software, compared with what an independent reader
// lists for them (tests/fixtures/cdf_expect, made by tools/cdf-expect/make-expectations.sh):
// variable names, types, dimensions, record counts, attribute texts and record values.
#include "cdffile.h"
#include "cdftime.h"
#include "readcdf.h"
#include "real_data.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks that the CDF reader reproduces, for a set of real files, the text listing that another
// reader made of each one. parseExpected turns a listing into global attribute texts and, per
// variable, its header, attributes, stored-record count and record values. The parameterized test
// opens the same file with cdf::File and compares these item by item. rowMajorIndex maps the
// listing's column-major value order onto ours, and sameValue compares one value as text or
// number. Two more tests check that five encodings of one content read byte-identical, and drive
// one archive file through the ReadCdf interface.
const std::string kRealDir = std::string(VZ_SHARED_DATA_DIR) + "/real/cdf/";
const std::string kExpectDir = std::string(VZ_FIXTURE_DIR) + "/cdf_expect/";

// One listed record: index is the digits before ":\t", values is the text split on ", ", and line
// keeps the unsplit text.
struct ExpectedRecord {
    long index = 0;
    std::vector<std::string> values;
    // Set when the listing ended the values with "...", which is then dropped, so values holds
    // only the shown prefix.
    bool truncated = false;
    std::string line;   // the whole value text, for character variables
};

// Built from one "Variable" header line, then filled by the attribute, "#records" and record lines
// that follow it.
struct ExpectedVar {
    int number = 0;
    std::string name, type;
    // "(z)" in the header; picks zVariables() over rVariables() in the test.
    bool isZ = true;
    std::vector<int> dims;
    bool recVary = true;
    // Letters after "R/" in the header, one per dimension: "T/TF" gives recVary true and dimVarys
    // "TF", and "T/" gives an empty string.
    std::string dimVarys;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<ExpectedRecord> records;
    // Stays 0 when the listing has no "  #records " line for the variable.
    long recordCount = 0;
};

struct Expected {
    // Attribute name to its entry texts in listed order, where "null" marks a missing entry.
    std::map<std::string, std::vector<std::string>> globals;
    std::vector<ExpectedVar> vars;
    // Any "#failed" line sets it; the test then accepts fewer listed variables and stops short on
    // the last one.
    bool failed = false;
};

// Always returns at least one piece: "" gives {""}, and "1, 2, ..." gives {"1", "2", "..."}.
std::vector<std::string> splitList(const std::string& s)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (true) {
        size_t at = s.find(", ", from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos)
            break;
        from = at + 2;
    }
    return out;
}

// Reads the listing line by line, switching between global and variable sections. A path that
// cannot be opened yields an empty Expected, which the test rejects.
Expected parseExpected(const std::string& path)
{
    Expected e;
    std::ifstream in(path);
    std::string line;
    bool inGlobals = false;
    std::string currentGlobal;
    while (std::getline(in, line)) {
        if (line.rfind("#failed", 0) == 0) {
            e.failed = true;
            continue;
        }
        if (line == "Global Attributes") {
            inGlobals = true;
            continue;
        }
        if (line.rfind("Variable ", 0) == 0) {
            inGlobals = false;
            ExpectedVar v;
            // "Variable N: name  ---  TYPE (z) nd:[d1,d2] R/VVV"
            const size_t colon = line.find(": ");
            // atoi reads the digits after "Variable " (9 characters) and stops at the colon.
            v.number = std::atoi(line.c_str() + 9);
            const size_t sep = line.find("  ---  ");
            v.name = line.substr(colon + 2, sep - colon - 2);
            std::istringstream rest(line.substr(sep + 7));
            std::string kind, shape, vary;
            rest >> v.type >> kind >> shape >> vary;
            v.isZ = kind == "(z)";
            // The shape is "nd:[d1,d2]", so "2:[3,4]" gives dims {3, 4} and "0:[]" leaves dims
            // empty.
            const size_t lb = shape.find('['), rb = shape.find(']');
            std::string dims = shape.substr(lb + 1, rb - lb - 1);
            if (!dims.empty()) {
                std::istringstream ds(dims);
                std::string d;
                while (std::getline(ds, d, ','))
                    v.dims.push_back(std::atoi(d.c_str()));
            }
            v.recVary = vary[0] == 'T';
            v.dimVarys = vary.substr(2);
            e.vars.push_back(v);
            continue;
        }
        // The eight-space test comes first because an entry line also starts with four spaces.
        if (inGlobals) {
            if (line.rfind("        ", 0) == 0)
                e.globals[currentGlobal].push_back(line.substr(8));
            else if (line.rfind("    ", 0) == 0) {
                currentGlobal = line.substr(4);
                // operator[] creates an empty list, so a global listed without entries is still
                // checked for existence.
                e.globals[currentGlobal];
            }
            continue;
        }
        // Lines after the globals but before the first variable carry nothing to compare.
        if (e.vars.empty())
            continue;
        ExpectedVar& v = e.vars.back();
        if (line.rfind("  #records ", 0) == 0) {
            v.recordCount = std::atol(line.c_str() + 11);
            continue;
        }
        // Lines without ":\t" are separators or other text and are skipped.
        const size_t tab = line.find(":\t");
        if (tab == std::string::npos || line[0] == '[')   // "[ n: ... ]": a record not stored
            continue;
        std::string head = line.substr(0, tab);
        std::string value = line.substr(tab + 2);
        const size_t firstNonBlank = head.find_first_not_of(' ');
        if (firstNonBlank == std::string::npos)
            continue;
        std::string key = head.substr(firstNonBlank);
        bool braced = false;
        // Records may be written as "{ 0:\t1, 2 }"; the brace is removed here and the trailing "
        // }" only when braced.
        if (key.rfind("{ ", 0) == 0) {
            key = key.substr(2);
            braced = true;
        }
        // Attribute names are never all digits; record indices always are.
        const bool isRecord = !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
        if (isRecord) {
            if (braced && value.size() >= 2 && value.compare(value.size() - 2, 2, " }") == 0)
                value.resize(value.size() - 2);
            ExpectedRecord r;
            r.index = std::atol(key.c_str());
            // Character records compare against this whole text, because their values may
            // themselves contain ", ".
            r.line = value;
            r.values = splitList(value);
            if (!r.values.empty() && r.values.back() == "...") {
                r.values.pop_back();
                r.truncated = true;
            }
            v.records.push_back(r);
        } else {
            v.attrs.emplace_back(key, value);
        }
    }
    return e;
}

// Maps the numeric data type code to the listing's type word; an unknown code gives "?", which
// matches no listed type.
const char* typeName(int32_t t)
{
    switch (t) {
    case 1: return "INT1"; case 2: return "INT2"; case 4: return "INT4"; case 8: return "INT8";
    case 11: return "UINT1"; case 12: return "UINT2"; case 14: return "UINT4";
    case 21: return "REAL4"; case 22: return "REAL8"; case 31: return "EPOCH"; case 32: return "EPOCH16";
    case 33: return "TIME_TT2000"; case 41: return "BYTE"; case 44: return "FLOAT"; case 45: return "DOUBLE";
    case 51: return "CHAR"; case 52: return "UCHAR";
    default: return "?";
    }
}

// Our value k of a record in host order, formatted for comparison with the listed text.
bool sameValue(int32_t type, const uint8_t* p, const std::string& expected, std::string& ours)
{
    // Date types are compared in this ISO form, without the trailing character.
    auto iso = [](const cdf::DateTime& t) {
        std::string s = cdf::isoText(t);
        return s.substr(0, s.size() - 1);   // the listing has no "Z"
    };
    // Integers must match the listed decimal text exactly. Reals are parsed from the listing and
    // compared numerically, with NaN equal to NaN. ours is filled even on a mismatch, for the
    // failure message.
    switch (type) {
    // BYTE is read as a signed 8-bit value, like INT1.
    case 1: case 41: { int8_t v; std::memcpy(&v, p, 1); ours = std::to_string(v); return ours == expected; }
    case 11: { uint8_t v; std::memcpy(&v, p, 1); ours = std::to_string(v); return ours == expected; }
    case 2: { int16_t v; std::memcpy(&v, p, 2); ours = std::to_string(v); return ours == expected; }
    case 12: { uint16_t v; std::memcpy(&v, p, 2); ours = std::to_string(v); return ours == expected; }
    case 4: { int32_t v; std::memcpy(&v, p, 4); ours = std::to_string(v); return ours == expected; }
    case 14: { uint32_t v; std::memcpy(&v, p, 4); ours = std::to_string(v); return ours == expected; }
    case 8: { int64_t v; std::memcpy(&v, p, 8); ours = std::to_string(v); return ours == expected; }
    case 21: case 44: {
        float v; std::memcpy(&v, p, 4); ours = std::to_string(v);
        const float want = std::strtof(expected.c_str(), nullptr);
        return (std::isnan(v) && std::isnan(want)) || v == want;
    }
    case 22: case 45: {
        double v; std::memcpy(&v, p, 8); ours = std::to_string(v);
        const double want = std::strtod(expected.c_str(), nullptr);
        return (std::isnan(v) && std::isnan(want)) || v == want;
    }
    // 23 characters cover "YYYY-MM-DDTHH:MM:SS.mmm", so anything the listing shows below the
    // millisecond is ignored.
    case 31: { double v; std::memcpy(&v, p, 8); ours = iso(cdf::breakdownEpoch(v)); return ours == expected.substr(0, 23); }
    case 32: {
        // EPOCH16 is two doubles: seconds in the first 8 bytes, picoseconds in the next 8.
        double s, ps; std::memcpy(&s, p, 8); std::memcpy(&ps, p + 8, 8);
        ours = iso(cdf::breakdownEpoch16(s, ps));
        return ours == expected.substr(0, 23);
    }
    case 33: {
        int64_t v; std::memcpy(&v, p, 8); ours = iso(cdf::breakdownTT2000(v));
        // Before 1972 UTC drifted against TAI by formula and readers differ below the
        // millisecond there: compare whole seconds only.
        if (expected < "1972")
            return ours.substr(0, 19) == expected.substr(0, 19);
        return ours == expected.substr(0, 23);
    }
    default: return false;
    }
}

// Row-major position of the value at column-major position k.
size_t rowMajorIndex(const std::vector<int32_t>& dims, size_t k)
{
    std::vector<size_t> sub(dims.size());
    for (size_t d = 0; d < dims.size(); ++d) {
        sub[d] = k % static_cast<size_t>(dims[d]);
        k /= static_cast<size_t>(dims[d]);
    }
    size_t idx = 0, stride = 1;
    for (size_t d = dims.size(); d-- > 0;) {
        idx += sub[d] * stride;
        stride *= static_cast<size_t>(dims[d]);
    }
    return idx;
}

// When listingReliable is false, only type, dims and recVary are checked, and variables are
// matched by their position in the listing.
struct RealFile {
    const char* name;
    bool listingReliable;   // the independent reader misreads descriptors of CDF 2.4 and older
};

// Each name needs a listing of the same name plus ".txt" under kExpectDir.
const RealFile kFiles[] = {
    {"C4_CP_EFW_L1_P34__20010226_051830_20010226_051836_V110503.cdf", true},
    {"a_cdf.cdf", true},
    {"a_cdf_with_compressed_vars.cdf", true},
    {"a_col_major_cdf.cdf", true},
    {"a_compressed_cdf.cdf", true},
    {"a_rle_compressed_cdf.cdf", true},
    {"ac_h0_mfi_00000000_v01.cdf", true},
    {"ac_h2_sis_20101105_v06.cdf", true},
    {"contiguous.cdf", true},
    {"de2_ion2s_rpa_19830213_v01.cdf", true},
    {"example1.cdf", true},
    {"example2.cdf", true},
    {"fa_esa_l2_eeb_00000000_v01.cdf", true},
    {"fragmented.cdf", true},
    {"ge_k0_cpi_19921231_v02.cdf", false},
    {"ia_k0_epi_19970102_v01.cdf", false},
    {"psp_fld_l2_mag_rtn_1min_20200104_v02.cdf", true},
    {"rvariable.cdf", true},
    {"solo_l2_rpw-lfr-surv-swf-e_00000000_v01.cdf", true},
    {"test.cdf", true},
    {"test_badleap.cdf", true},
    {"testutf8.cdf", true},
    {"thg_l2_mag_mek_00000000_v01.cdf", true},
    {"uy_proton-distributions_swoops_00000000_v01.cdf", true},
    {"wi_l2-30min_sms-stics-afm-magnetosphere_00000000_v01.cdf", true},
};

class RealCdf : public ::testing::TestWithParam<RealFile> {};

TEST_P(RealCdf, MatchesIndependentListing)
{
    VZ_REQUIRE_REAL_DATA();
    const RealFile rf = GetParam();
    const Expected exp = parseExpected(kExpectDir + rf.name + ".txt");
    // Guards against a missing or empty listing passing with nothing compared.
    ASSERT_FALSE(exp.vars.empty() && exp.globals.empty()) << "no expectation for " << rf.name;

    cdf::File f;
    std::string err;
    ASSERT_TRUE(f.open(QString::fromStdString(kRealDir + rf.name), &err)) << err;

    // Global attributes: every listed entry of character type matches our text.
    for (const auto& [name, values] : exp.globals) {
        const int num = f.attributeNumber(name);
        ASSERT_GE(num, 0) << name;
        const auto& a = f.attributes()[static_cast<size_t>(num)];
        EXPECT_TRUE(a.isGlobal()) << name;
        // The listing shows entry numbers 0.. in order, "null" for a missing one; texts
        // holding line breaks span several listed lines and are left out.
        for (size_t k = 0; k < values.size(); ++k) {
            // Entry numbers follow the listed order, so k doubles as the entry number.
            const cdf::Entry* e = f.entry(cdf::EntryKind::Global, num, static_cast<int>(k));
            if (!e) {
                EXPECT_EQ(values[k], "null") << name << " entry " << k;
                continue;
            }
            // Only character entries are compared; other listed entries are skipped.
            if (!cdf::isCharType(e->dataType))
                continue;
            const std::string text(reinterpret_cast<const char*>(e->data), e->size);
            // Listed lines after a multi-line text no longer line up with entry numbers, so the
            // rest of this attribute is left out.
            if (text.find('\n') != std::string::npos)
                break;
            EXPECT_EQ(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                      QString::fromUtf8(values[k].data(), static_cast<qsizetype>(values[k].size())))
                << name << " entry " << k;
        }
    }

    // The listing numbers r and z variables together, so its count is checked against their sum.
    const size_t nr = f.rVariables().size();
    // A listing that stopped on an error covers the variables before the failing one.
    if (exp.failed)
        ASSERT_LE(exp.vars.size(), nr + f.zVariables().size());
    else
        ASSERT_EQ(exp.vars.size(), nr + f.zVariables().size());
    std::vector<uint8_t> bytes;
    std::string chars;
    // Separate next-index counters for r (slot 0) and z (slot 1) variables, used only when the
    // listing's numbers are not used.
    size_t position[2] = {0, 0};
    for (const ExpectedVar& ev : exp.vars) {
        const auto& list = ev.isZ ? f.zVariables() : f.rVariables();
        // Where the listing misreads variable numbers, its order still is the file's.
        const size_t index = rf.listingReliable ? static_cast<size_t>(ev.number) : position[ev.isZ]++;
        ASSERT_LT(index, list.size());
        const cdf::Variable& v = list[index];
        SCOPED_TRACE(std::string(rf.name) + " variable " + v.name);
        EXPECT_EQ(typeName(v.dataType), ev.type);
        EXPECT_EQ(v.dims, ev.dims);
        EXPECT_EQ(v.recVary, ev.recVary);
        if (!rf.listingReliable)
            continue;
        std::string varys;
        for (bool b : v.dimVarys)
            varys += b ? 'T' : 'F';
        EXPECT_EQ(varys, ev.dimVarys);
        EXPECT_EQ(v.name, ev.name);
        // The variable that the listing failed on gets only the header checks above.
        if (exp.failed && &ev == &exp.vars.back())
            break;
        // The listing shows the stored records (sparse gaps apart); so many read back.
        long stored = 0;
        // A variable without record variance reads record 0 only, and none when maxRec is
        // negative. Records whose read fails count as not stored; bytes is reused as scratch.
        for (int64_t rec = 0; rec <= (v.recVary ? v.maxRec : std::min(v.maxRec, 0)); ++rec)
            stored += f.readHostBytes(v, rec, bytes) ? 1 : 0;
        EXPECT_EQ(stored, ev.recordCount);

        // Character attribute entries of this variable.
        for (const auto& [attr, value] : ev.attrs) {
            const int num = f.attributeNumber(attr);
            ASSERT_GE(num, 0) << attr;
            // ev.number is the entry number; for reliable listings it also equals index.
            const cdf::Entry* e = f.entry(v.isZ ? cdf::EntryKind::zVariable : cdf::EntryKind::rVariable, num, ev.number);
            ASSERT_NE(e, nullptr) << attr;
            if (cdf::isCharType(e->dataType)) {
                EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(e->data), static_cast<qsizetype>(e->size)),
                          QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))) << attr;
            } else if (e->dataType == cdf::kReal8 || e->dataType == cdf::kDouble || e->dataType == cdf::kInt4) {
                std::vector<double> d;
                ASSERT_TRUE(f.entryDoubles(*e, d));
                const auto parts = splitList(value);
                ASSERT_EQ(parts.size(), d.size()) << attr;
                for (size_t k = 0; k < d.size(); ++k) {
                    const double want = std::strtod(parts[k].c_str(), nullptr);
                    EXPECT_TRUE(d[k] == want || (std::isnan(d[k]) && std::isnan(want))) << attr;
                }
            }
        }

        for (const ExpectedRecord& r : ev.records) {
            if (cdf::isCharType(v.dataType)) {
                ASSERT_TRUE(f.readChars(v, r.index, chars)) << "record " << r.index;
                // The listing shows each value's characters, joined by ", ", decoded as UTF-8.
                std::string joined;
                // numElems characters make one value, so value k starts at k * numElems in chars.
                const auto n = static_cast<size_t>(v.numElems);
                for (size_t k = 0; k < v.values; ++k) {
                    // chars is row-major, so a listed column-major position is mapped before
                    // slicing.
                    const size_t at = f.rowMajor() ? k : rowMajorIndex(v.dims, k);
                    joined += (k ? ", " : "") + chars.substr(at * n, n);
                }
                // A truncated character record is read but not compared.
                if (!r.truncated) {
                    EXPECT_EQ(QString::fromUtf8(joined.data(), static_cast<qsizetype>(joined.size())),
                              QString::fromUtf8(r.line.data(), static_cast<qsizetype>(r.line.size())))
                        << "record " << r.index;
                }
                continue;
            }
            ASSERT_TRUE(f.readHostBytes(v, r.index, bytes)) << "record " << r.index;
            // The listing keeps the stored order; ours is row-major, so compare column-major
            // files through the transposed index.
            const size_t count = v.values;
            // A truncated listing may show fewer values than the record holds, but never more.
            ASSERT_TRUE(r.truncated ? r.values.size() <= count : r.values.size() == count) << "record " << r.index;
            for (size_t k = 0; k < r.values.size(); ++k) {
                const size_t ours = f.rowMajor() ? k : rowMajorIndex(v.dims, k);
                std::string text;
                // valueBytes steps to the value's bytes in our row-major buffer.
                EXPECT_TRUE(sameValue(v.dataType, bytes.data() + ours * v.valueBytes, r.values[k], text))
                    << "record " << r.index << " value " << k << ": ours " << text << ", listed " << r.values[k];
            }
        }
    }
}

// Test names come from file names, with every non-alphanumeric character replaced by '_', since
// parameter names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, RealCdf, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// The one content written five ways reads the same in all of them.
TEST(RealCdf, FiveEncodingsOfOneContentAgree)
{
    VZ_REQUIRE_REAL_DATA();
    const char* names[] = {"a_cdf.cdf", "a_col_major_cdf.cdf", "a_compressed_cdf.cdf",
                           "a_rle_compressed_cdf.cdf", "a_cdf_with_compressed_vars.cdf"};
    // names[0] is the reference and also reads against itself in the first pass; variables are
    // paired by z index, so the files must keep the same order.
    cdf::File ref;
    ASSERT_TRUE(ref.open(QString::fromStdString(kRealDir + names[0])));
    std::vector<uint8_t> a, b;
    for (const char* name : names) {
        cdf::File f;
        ASSERT_TRUE(f.open(QString::fromStdString(kRealDir + name))) << name;
        ASSERT_EQ(f.zVariables().size(), ref.zVariables().size()) << name;
        for (size_t i = 0; i < ref.zVariables().size(); ++i) {
            const auto& rv = ref.zVariables()[i];
            const auto& fv = f.zVariables()[i];
            ASSERT_EQ(rv.maxRec, fv.maxRec) << name << " " << rv.name;
            for (int64_t rec = 0; rec <= rv.maxRec; ++rec) {
                // Both reads must agree on success too, so a record present in only one encoding
                // fails.
                ASSERT_EQ(ref.readHostBytes(rv, rec, a), f.readHostBytes(fv, rec, b));
                EXPECT_EQ(a, b) << name << " " << rv.name << " record " << rec;
            }
        }
    }
}

// The same through the reader interface: the Cluster archive file with CDF_EPOCH16 time tags.
TEST(RealCdfReader, ClusterArchiveFile)
{
    VZ_REQUIRE_REAL_DATA();
    ReadCdf r;
    // open and readHeader must both return 100 for this file.
    ASSERT_EQ(r.open(QString::fromStdString(kRealDir + "C4_CP_EFW_L1_P34__20010226_051830_20010226_051836_V110503.cdf")), 100);
    ASSERT_EQ(r.readHeader(), 100);
    ASSERT_EQ(r.getNumVariables(), 2);
    EXPECT_EQ(r.getVariableName(0), "time_tags__C4_CP_EFW_L1_P34");
    EXPECT_EQ(r.getVariableName(1), "P34__C4_CP_EFW_L1_P34");
    EXPECT_EQ(r.getDATASET_ID(), "C4_CP_EFW_L1_P34");
    EXPECT_EQ(r.getGlobalAttr("OBSERVATORY"), "Cluster-4");
    EXPECT_EQ(r.getGlobalAttr("EXPERIMENT"), "EFW");
    EXPECT_EQ(r.getVariableType(0), 3);   // CDF_EPOCH16 reads as a time like CDF_EPOCH
    EXPECT_EQ(r.getVariableType(1), 2);
    EXPECT_EQ(r.getVariableAttr(1, "UNITS"), "V");
    // A numeric attribute comes back as text in this form.
    EXPECT_EQ(r.getVariableAttr(1, "FILLVAL"), "-1e+09");
    EXPECT_EQ(r.getVariableAttr(1, "DEPEND_0"), "time_tags__C4_CP_EFW_L1_P34");
    // An absent attribute reads as "NULL" rather than an empty string.
    EXPECT_EQ(r.getVariableAttr(0, "UNITS"), "NULL");
    EXPECT_EQ(r.getVariableSize(1, 0), 1);
    EXPECT_EQ(r.getTimeBegin(), "2001-02-26T05:18:30.002Z");
    EXPECT_EQ(r.getTimeEnd(), "2001-02-26T05:18:35.999Z");

    QString t;
    float p34 = 0;
    double asDouble = 0;
    int n = 0;
    // readRecord returns 100 for each record; only the first record's values are checked, and
    // every record is counted.
    while (r.readRecord() == 100) {
        if (n == 0) {
            ASSERT_EQ(r.getEpochValue(0, &t), 100);
            EXPECT_EQ(t, "2001-02-26T05:18:30.002Z");
            ASSERT_EQ(r.getDataValue(1, &p34), 100);
            EXPECT_EQ(p34, -0.069f);
            ASSERT_EQ(r.getDataValue(1, &asDouble), 100);   // converted, not copied raw
            EXPECT_EQ(asDouble, static_cast<double>(-0.069f));
        }
        ++n;
    }
    EXPECT_EQ(n, 2700);
    // Once the records are used up, another read returns -100.
    EXPECT_EQ(r.readRecord(), -100);
    r.close();
}

}  // namespace
