/*
 * Assembles a complete uncompressed CDF image byte by byte in Builder::out. Descriptor fields go
 * out big-endian through be32 and be64. Offsets not yet known are written as zero and patched with
 * put64 once the target record's position is known, and begin() and end() bracket every record so
 * its size field is filled in after its body. buildCdf chains the zVariable descriptors, then the
 * attribute descriptors, through those patched fields, giving each variable with records one index
 * record and one value record. Variable data and attribute values are copied unchanged, so callers
 * supply them already little-endian.
 */
#pragma once
// Builds small uncompressed CDF 3 files in memory (little-endian data, row-major), for
// tests and fuzz seeds: zVariables with their records, global and variable attributes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cdf::build {

// One attribute entry: numElems elements of dataType, whose raw bytes are written after the
// entry's descriptor without any conversion.
struct AttrEntry {
    int32_t num = 0;           // entry number: 0.. for global, the zVariable number otherwise
    int32_t dataType = 51;
    int32_t numElems = 0;
    std::vector<uint8_t> bytes;
};

// Global attributes put their entries on the global entry chain; the others put them on the
// zVariable entry chain, keyed by variable number.
struct Attr {
    std::string name;
    bool global = false;
    std::vector<AttrEntry> entries;
};

// numRecords minus one is written as the last record number, so zero records gives -1 and no index
// or value record is emitted.
struct Var {
    std::string name;
    int32_t dataType = 45;
    int32_t numElems = 1;
    // Every dimension is marked as varying in the descriptor.
    std::vector<int32_t> dims;
    bool recVary = true;
    int32_t numRecords = 0;
    std::vector<uint8_t> data;  // numRecords records, little-endian, row-major
};

// One element per character of the string, with no terminator.
inline AttrEntry text(int32_t num, const std::string& s)
{
    return AttrEntry{num, 51, static_cast<int32_t>(s.size()), std::vector<uint8_t>(s.begin(), s.end())};
}

// A raw copy in host byte order, which matches the little-endian data the file declares only on a
// little-endian host.
template <class T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values)
{
    std::vector<uint8_t> b(values.size() * sizeof(T));
    if (!b.empty())
        std::memcpy(b.data(), values.data(), b.size());
    return b;
}

// numElems is the element count of values, not its byte count.
template <class T>
AttrEntry numbers(int32_t num, int32_t dataType, const std::vector<T>& values)
{
    return AttrEntry{num, dataType, static_cast<int32_t>(values.size()), bytesOf(values)};
}

// Output buffer plus big-endian writers; every offset handed out is a byte position in out.
class Builder {
public:
    std::vector<uint8_t> out;

    // Most significant byte first: 0x01020304 becomes 01 02 03 04.
    void be32(int32_t v)
    {
        const auto u = static_cast<uint32_t>(v);
        const uint8_t b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
        out.insert(out.end(), b, b + 4);
    }
    // High 32 bits first, then the low ones.
    void be64(int64_t v)
    {
        be32(static_cast<int32_t>(static_cast<uint64_t>(v) >> 32));
        be32(static_cast<int32_t>(static_cast<uint64_t>(v) & 0xffffffffu));
    }
    // Fixed 256-byte name field: longer names are cut, shorter ones are padded with zero bytes.
    void name(const std::string& s)
    {
        std::string n = s.substr(0, 256);
        n.resize(256, '\0');
        out.insert(out.end(), n.begin(), n.end());
    }
    // Overwrites eight bytes at `at`, big-endian; at + 8 must not exceed out.size().
    void put64(size_t at, int64_t v)
    {
        for (int i = 0; i < 8; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (56 - 8 * i));
    }
    int64_t here() const { return static_cast<int64_t>(out.size()); }
    // Starts a record with a size to be filled in by end().
    size_t begin(int32_t type)
    {
        const size_t at = out.size();
        be64(0);
        be32(type);
        return at;
    }
    // The size counts from the record start with the header included, so a record with 20 body
    // bytes gets 32.
    void end(size_t at) { put64(at, static_cast<int64_t>(out.size() - at)); }
};

// Byte size of one element for each type code; unlisted codes count as 8.
inline int typeSize(int32_t t)
{
    switch (t) {
    case 1: case 11: case 41: case 51: case 52: return 1;
    case 2: case 12: return 2;
    case 4: case 14: case 21: case 44: return 4;
    case 32: return 16;
    default: return 8;
    }
}

// The whole file: magic, CDR, GDR, the zVariables (VDR, VXR, VVR each), then the attributes.
inline std::vector<uint8_t> buildCdf(const std::vector<Var>& vars, const std::vector<Attr>& attrs, bool rowMajor = true)
{
    Builder b;
    // Version 3 first magic word, then the second word that the reader takes as uncompressed.
    b.be32(static_cast<int32_t>(0xCDF30001u));
    b.be32(0x0000FFFF);
    // CDR
    b.be64(312); b.be32(1); b.be64(8 + 312);  // CDR of 312 bytes, GDR right after
    // Bit 0 of the flags word is what the reader takes as row-major, so 3 and 2 differ only there;
    // encoding code 6 is one the reader maps to little-endian.
    b.be32(3); b.be32(9); b.be32(6); b.be32(rowMajor ? 3 : 2);
    b.be32(0); b.be32(0); b.be32(0); b.be32(-1); b.be32(-1);
    // Zero-fills up to the GDR offset written above, whatever room the CDR fields left.
    b.out.resize(8 + 312, 0);
    // GDR
    const size_t gdr = b.out.size();
    b.begin(2);
    b.be64(0); b.be64(0); b.be64(0); b.be64(0);    // rVDR, zVDR, ADR heads, eof (patched)
    b.be32(0); b.be32(static_cast<int32_t>(attrs.size())); b.be32(-1); b.be32(0);
    b.be32(static_cast<int32_t>(vars.size()));
    b.be64(0); b.be32(0); b.be32(20170101); b.be32(-1);
    b.end(gdr);
    // Positions of each VDR's next-VDR field, patched once the following VDR is placed.
    std::vector<size_t> vdrNextAt;
    for (size_t i = 0; i < vars.size(); ++i) {
        const Var& v = vars[i];
        const int64_t vdr = b.here();
        // The first VDR goes in the GDR's zVDR head: 12 header bytes, then the 8-byte rVDR head
        // field.
        if (i == 0)
            b.put64(gdr + 12 + 8, vdr);
        else
            b.put64(vdrNextAt.back(), vdr);
        const size_t vdrAt = b.begin(8);
        // The next-VDR field directly follows the 12-byte record header.
        vdrNextAt.push_back(b.out.size());
        b.be64(0);
        b.be32(v.dataType); b.be32(v.numRecords - 1);
        // VXR head and tail fields, both set to the single VXR once the variable has records.
        const size_t vxrHeadAt = b.out.size();
        b.be64(0); b.be64(0);
        b.be32(v.recVary ? 1 : 0); b.be32(0); b.be32(0); b.be32(-1); b.be32(-1);
        b.be32(v.numElems); b.be32(static_cast<int32_t>(i)); b.be64(-1); b.be32(0);
        b.name(v.name);
        b.be32(static_cast<int32_t>(v.dims.size()));
        for (int32_t d : v.dims) b.be32(d);
        // Dimension variances are written as -1, which the reader's nonzero test takes as varying.
        for (size_t k = 0; k < v.dims.size(); ++k) b.be32(-1);
        b.end(vdrAt);
        if (v.numRecords > 0) {
            const int64_t vxr = b.here();
            b.put64(vxrHeadAt, vxr);
            b.put64(vxrHeadAt + 8, vxr);
            const size_t vxrAt = b.begin(6);
            b.be64(0);
            // One entry covering records 0 to numRecords-1. here() is evaluated before the offset
            // is written, so here()+8 lands just past this field, where the VVR begins.
            b.be32(1); b.be32(1); b.be32(0); b.be32(v.numRecords - 1); b.be64(b.here() + 8);
            b.end(vxrAt);
            const size_t vvrAt = b.begin(7);
            // The reader requires at least numRecords times the record size here.
            b.out.insert(b.out.end(), v.data.begin(), v.data.end());
            b.end(vvrAt);
        }
    }
    // Position of the previous ADR's next-ADR field.
    size_t adrNextAt = 0;
    for (size_t a = 0; a < attrs.size(); ++a) {
        const Attr& at = attrs[a];
        const int64_t adr = b.here();
        // The first ADR goes in the GDR's ADR head, 16 bytes after the header.
        if (a == 0)
            b.put64(gdr + 12 + 16, adr);
        else
            b.put64(adrNextAt, adr);
        const size_t adrAt = b.begin(4);
        adrNextAt = b.out.size();
        b.be64(0);
        const size_t grHeadAt = b.out.size();
        b.be64(0);
        // Scope 1 marks a global attribute and 2 a variable one; the attribute number is its
        // position in attrs.
        b.be32(at.global ? 1 : 2); b.be32(static_cast<int32_t>(a));
        b.be32(at.global ? static_cast<int32_t>(at.entries.size()) : 0); b.be32(-1); b.be32(0);
        const size_t zHeadAt = b.out.size();
        b.be64(0);
        b.be32(at.global ? 0 : static_cast<int32_t>(at.entries.size())); b.be32(-1); b.be32(-1);
        b.name(at.name);
        b.end(adrAt);
        // Entries chain from the ADR's global or zVariable entry head, then through each AEDR's
        // next field.
        size_t nextAt = at.global ? grHeadAt : zHeadAt;
        for (const AttrEntry& e : at.entries) {
            b.put64(nextAt, b.here());
            // Global entries and zVariable entries get different AEDR record types.
            const size_t aedrAt = b.begin(at.global ? 5 : 9);
            nextAt = b.out.size();
            b.be64(0);
            b.be32(static_cast<int32_t>(a)); b.be32(e.dataType); b.be32(e.num); b.be32(e.numElems);
            b.be32(1); b.be32(0); b.be32(0); b.be32(-1); b.be32(-1);
            b.out.insert(b.out.end(), e.bytes.begin(), e.bytes.end());
            b.end(aedrAt);
        }
    }
    // Final patch: the GDR's eof field, 24 bytes after the header, receives the finished file
    // size.
    b.put64(gdr + 12 + 24, b.here());
    return b.out;
}

}  // namespace cdf::build
