// The binary records of the CDF format read from small hand-made byte arrays, the two
// decompressors, and the calendar breakdown of the three time types.
#include "cdffile.h"
#include "cdfrecords.h"
#include "cdftime.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace cdf;

namespace {

// Bytes with the record placed at offset 8 (offset 0 is never a record).
std::vector<uint8_t> at8(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> out(8, 0);
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

const Layout kV3{true, 256, false};
const Layout kV2{false, 64, false};
const Layout kV24{false, 64, true};

TEST(CdfRecords, CprReadsInBothOffsetWidths)
{
    // Version 3: 8-byte size. GZIP (5), one parameter 9.
    auto v3 = at8({0, 0, 0, 0, 0, 0, 0, 28, 0, 0, 0, 11, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9});
    ByteReader r3(v3.data(), v3.size(), kV3);
    CPR c;
    ASSERT_TRUE(load(r3, 8, c));
    EXPECT_EQ(c.cType, 5);
    ASSERT_EQ(c.cParms.size(), 1u);
    EXPECT_EQ(c.cParms[0], 9);
    // Version 2: 4-byte size; RLE (1) with parameter 0.
    auto v2 = at8({0, 0, 0, 24, 0, 0, 0, 11, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    ByteReader r2(v2.data(), v2.size(), kV2);
    ASSERT_TRUE(load(r2, 8, c));
    EXPECT_EQ(c.cType, 1);
    EXPECT_EQ(c.cParms[0], 0);
}

std::vector<uint8_t> be(std::initializer_list<uint32_t> words, size_t pad = 8)
{
    std::vector<uint8_t> out(pad, 0);
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8)
            out.push_back(static_cast<uint8_t>(w >> s));
    return out;
}

TEST(CdfRecords, DescriptorRecordsOfBothVersions)
{
    // Version 2 GDR with two rVariable dimensions (3, 2), as CDF 2.4 writes it.
    auto g = be({68, 2, 0x2c0e, 0, 0x815, 148060, 25, 39, 1089, 2, 0, 0, 0, 0xffffffff, 0xffffffff, 3, 2});
    ByteReader rg(g.data(), g.size(), kV2);
    GDR gdr;
    ASSERT_TRUE(load(rg, 8, gdr));
    EXPECT_EQ(gdr.rVdrHead, 0x2c0e);
    EXPECT_EQ(gdr.adrHead, 0x815);
    EXPECT_EQ(gdr.nrVars, 25);
    EXPECT_EQ(gdr.rMaxRec, 1089);
    EXPECT_EQ(gdr.rDimSizes, (std::vector<int32_t>{3, 2}));
    // Version 3 CDR: offsets of 8 bytes; encoding 6, row-major single file.
    auto c = be({0, 312, 1, 0, 0x140, 3, 9, 6, 3, 0, 0, 0, 0xffffffff, 0xffffffff});
    c.resize(8 + 312, 0);
    ByteReader rc(c.data(), c.size(), kV3);
    CDR cdr;
    ASSERT_TRUE(load(rc, 8, cdr));
    EXPECT_EQ(cdr.gdrOffset, 0x140);
    EXPECT_EQ(cdr.version, 3);
    EXPECT_EQ(cdr.encoding, 6);
    EXPECT_EQ(cdr.flags, 3);
    // Version 2 ADR: a global attribute named "Project" with one entry.
    auto a = be({116, 4, 0x8e5, 0x889, 1, 0, 1, 0, 0, 0, 0, 0xffffffff, 0xffffffff});
    std::string name = "Project";
    name.resize(64, '\0');
    a.insert(a.end(), name.begin(), name.end());
    ByteReader ra(a.data(), a.size(), kV2);
    ADR adr;
    ASSERT_TRUE(load(ra, 8, adr));
    EXPECT_EQ(adr.name, "Project");
    EXPECT_EQ(adr.adrNext, 0x8e5);
    EXPECT_EQ(adr.agrEdrHead, 0x889);
    EXPECT_EQ(adr.scope, 1);
    EXPECT_EQ(adr.nGrEntries, 1);
    // Version 3 CCR: CPR at 0x40, 1000 bytes uncompressed, 4 bytes of data.
    auto ccr = be({0, 36, 10, 0, 0x40, 0, 1000, 0, 0xdeadbeef});
    ByteReader rcc(ccr.data(), ccr.size(), kV3);
    CCR cc;
    ASSERT_TRUE(load(rcc, 8, cc));
    EXPECT_EQ(cc.cprOffset, 0x40);
    EXPECT_EQ(cc.uSize, 1000);
    EXPECT_EQ(cc.dataSize, 4);
    // Version 2 CVVR of 3 compressed bytes; a compressed size beyond the record is refused.
    auto cv = be({19, 13, 0, 3, 0x01020300});
    cv.pop_back();
    ByteReader rcv(cv.data(), cv.size(), kV2);
    CVVR cvvr;
    ASSERT_TRUE(load(rcv, 8, cvvr));
    EXPECT_EQ(cvvr.cSize, 3);
    EXPECT_EQ(cv[static_cast<size_t>(cvvr.dataOffset)], 1);
    auto cvBad = be({19, 13, 0, 4, 0x01020300});
    cvBad.pop_back();
    ByteReader rcb(cvBad.data(), cvBad.size(), kV2);
    EXPECT_FALSE(load(rcb, 8, cvvr));
}

TEST(CdfRecords, LoadersRefuseBadRecords)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        // Declared size runs past the end of the buffer.
        {"size past end", at8({0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 11, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0})},
        // Declared size smaller than the header.
        {"size below header", at8({0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 11, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0})},
        // Wrong record type (a VVR where a CPR is expected).
        {"wrong type", at8({0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 7, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0})},
        // Absurd parameter count.
        {"parameter count", at8({0, 0, 0, 0, 0, 0, 0, 24, 0, 0, 0, 11, 0, 0, 0, 5, 0, 0, 0, 0, 0x7f, 0, 0, 0})},
        // Truncated in the middle of a field.
        {"truncated", at8({0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 11, 0, 0, 0, 5, 0, 0})},
    };
    for (const Case& c : cases) {
        ByteReader r(c.bytes.data(), c.bytes.size(), kV3);
        CPR cpr;
        EXPECT_FALSE(load(r, 8, cpr)) << c.what;
    }
    // Offsets 0 and negative never hold a record.
    auto any = at8({0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 7});
    ByteReader r(any.data(), any.size(), kV3);
    VVR vvr;
    EXPECT_FALSE(load(r, 0, vvr));
    EXPECT_FALSE(load(r, -8, vvr));
    EXPECT_TRUE(load(r, 8, vvr));
    EXPECT_EQ(vvr.dataSize, 0);
}

TEST(CdfRecords, VxrEntriesMustFitTheRecord)
{
    // Version 2 VXR: next 0, 2 entries, 1 used; first {0, -1}, last {9, -1}, offsets {0x40, -1}.
    auto ok = at8({0, 0, 0, 44, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1,
                   0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 9, 0xff, 0xff, 0xff, 0xff,
                   0, 0, 0, 0x40, 0xff, 0xff, 0xff, 0xff});
    ByteReader r(ok.data(), ok.size(), kV2);
    VXR x;
    ASSERT_TRUE(load(r, 8, x));
    EXPECT_EQ(x.nUsedEntries, 1);
    EXPECT_EQ(x.last[0], 9);
    EXPECT_EQ(x.offset[0], 0x40);
    EXPECT_EQ(x.offset[1], -1);
    // The same with an entry count of two billion: refused before any allocation.
    auto huge = ok;
    huge[8 + 12] = 0x7f;
    ByteReader r2(huge.data(), huge.size(), kV2);
    EXPECT_FALSE(load(r2, 8, x));
    // More entries used than present.
    auto used = ok;
    used[8 + 19] = 3;
    ByteReader r3(used.data(), used.size(), kV2);
    EXPECT_FALSE(load(r3, 8, x));
}

TEST(CdfRecords, VdrOfVersion24CarriesReservedBytes)
{
    // An rVDR as CDF 2.4 writes it: 128 reserved bytes before the element count, name of 64,
    // then one dimension variance per GDR dimension (here 2).
    std::vector<uint8_t> b(8, 0);
    auto be = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<uint8_t>(v >> s));
    };
    be(264); be(3); be(0x992c); be(31); be(1089); be(0xb24b); be(0x19b1b); be(1);
    be(0); be(0); be(0xffffffff); be(0xffffffff);
    b.insert(b.end(), 128, 0);
    be(1); be(7); be(0xffffffff); be(0);
    std::string name = "Epoch";
    name.resize(64, '\0');
    b.insert(b.end(), name.begin(), name.end());
    be(0); be(1);
    ByteReader r(b.data(), b.size(), kV24);
    VDR v;
    ASSERT_TRUE(load(r, 8, v, 2));
    EXPECT_EQ(v.name, "Epoch");
    EXPECT_EQ(v.dataType, 31);
    EXPECT_EQ(v.maxRec, 1089);
    EXPECT_EQ(v.numElems, 1);
    EXPECT_EQ(v.num, 7);
    EXPECT_EQ(v.dimVarys, (std::vector<int32_t>{0, 1}));
    // Read as a later version 2 record, the name lands in the reserved bytes.
    ByteReader r2(b.data(), b.size(), kV2);
    VDR w;
    if (load(r2, 8, w, 2)) {
        EXPECT_NE(w.name, "Epoch");
    }
}

TEST(CdfRecords, AedrValuesMustLieInTheRecord)
{
    // Version 3 AzEDR of 3 CDF_CHAR elements "abc".
    std::vector<uint8_t> b(8, 0);
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<uint8_t>(v >> s));
    };
    be32(0); be32(12 + 8 + 36 + 3); be32(9); be32(0); be32(0);
    be32(2); be32(51); be32(4); be32(3); be32(1); be32(0); be32(0); be32(0xffffffff); be32(0xffffffff);
    b.push_back('a'); b.push_back('b'); b.push_back('c');
    ByteReader r(b.data(), b.size(), kV3);
    AEDR e;
    ASSERT_TRUE(load(r, 8, e));
    EXPECT_EQ(e.num, 4);
    EXPECT_EQ(e.valueSize, 3);
    EXPECT_EQ(b[static_cast<size_t>(e.valueOffset)], 'a');
    // Claiming 4 elements of CDF_DOUBLE in the same record: refused.
    auto big = b;
    big[8 + 12 + 8 + 7] = 45;
    big[8 + 12 + 8 + 15] = 4;
    ByteReader r2(big.data(), big.size(), kV3);
    EXPECT_FALSE(load(r2, 8, e));
    // Unknown data type.
    auto unknown = b;
    unknown[8 + 12 + 8 + 7] = 99;
    ByteReader r3(unknown.data(), unknown.size(), kV3);
    EXPECT_FALSE(load(r3, 8, e));
}

std::vector<uint8_t> gzipOf(const std::vector<uint8_t>& in)
{
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&zs, static_cast<uLong>(in.size())) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

TEST(CdfInflate, GzipNeedsTheExactSize)
{
    std::vector<uint8_t> plain(10000);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7);
    const auto packed = gzipOf(plain);
    std::vector<uint8_t> out;
    ASSERT_TRUE(inflateGzip(packed.data(), packed.size(), plain.size(), out));
    EXPECT_EQ(out, plain);
    EXPECT_FALSE(inflateGzip(packed.data(), packed.size(), plain.size() - 1, out)) << "stream longer than claimed";
    EXPECT_FALSE(inflateGzip(packed.data(), packed.size(), plain.size() + 1, out)) << "stream shorter than claimed";
    EXPECT_FALSE(inflateGzip(packed.data(), packed.size() / 2, plain.size(), out)) << "truncated stream";
    auto broken = packed;
    broken[broken.size() / 2] ^= 0xff;
    EXPECT_FALSE(inflateGzip(broken.data(), broken.size(), plain.size(), out)) << "corrupt stream";
    EXPECT_FALSE(inflateGzip(packed.data(), packed.size(), kMaxInflated + 1, out)) << "beyond the cap";
}

TEST(CdfInflate, RunLengthOfZeros)
{
    struct Case {
        std::vector<uint8_t> in;
        uint64_t expected;
        bool ok;
        std::vector<uint8_t> out;
    };
    const Case cases[] = {
        {{1, 2, 0, 2, 3}, 6, true, {1, 2, 0, 0, 0, 3}},
        {{0, 255}, 256, true, std::vector<uint8_t>(256, 0)},
        {{0, 0, 0, 0}, 2, true, {0, 0}},
        {{5, 0}, 2, false, {}},           // run without its count
        {{0, 9}, 4, false, {}},           // run longer than the block
        {{1, 2, 3}, 4, false, {}},        // block shorter than claimed
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        EXPECT_EQ(expandRle(c.in.data(), c.in.size(), c.expected, out), c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(CdfTime, BreakdownOfTheThreeTimeTypes)
{
    struct Case {
        const char* what;
        DateTime t;
        const char* iso;
    };
    const double ms2004 = (static_cast<double>(daysFromCivil(2004, 3, 1)) + 719528.0) * 86400000.0 + 12 * 3600000.0 + 2145.0;
    const double s2001 = (static_cast<double>(daysFromCivil(2001, 2, 26)) + 719528.0) * 86400.0 + 5 * 3600 + 18 * 60 + 30;
    const Case cases[] = {
        {"epoch", breakdownEpoch(ms2004), "2004-03-01T12:00:02.145Z"},
        {"epoch fraction truncates", breakdownEpoch(ms2004 + 0.9), "2004-03-01T12:00:02.145Z"},
        {"epoch year 0", breakdownEpoch(0.0), "0-01-01T00:00:00.000Z"},
        {"epoch fill", breakdownEpoch(-1e31), "9999-12-31T23:59:59.999Z"},
        {"epoch negative", breakdownEpoch(-5.0), "0-01-01T00:00:00.000Z"},
        // Calendar days by hand from CDF_EPOCH 63113904000000 ms at 2000-01-01T00:00:00.
        {"epoch before 2000", breakdownEpoch(63113903999999.0), "1999-12-31T23:59:59.999Z"},
        {"epoch century leap day", breakdownEpoch(63119001600000.0), "2000-02-29T00:00:00.000Z"},
        {"epoch leap day", breakdownEpoch(63245232000000.0), "2004-02-29T00:00:00.000Z"},
        {"epoch last of a leap year", breakdownEpoch(63271756799999.0), "2004-12-31T23:59:59.999Z"},
        {"epoch 2100 has no leap day", breakdownEpoch(66274761600000.0), "2100-03-01T00:00:00.000Z"},
        {"epoch16", breakdownEpoch16(s2001, 2201000000.0), "2001-02-26T05:18:30.002Z"},
        {"epoch16 leap day", breakdownEpoch16(63245232000.0, 999999999999.0), "2004-02-29T00:00:00.999Z"},
        {"epoch16 fill", breakdownEpoch16(-1e31, -1e31), "9999-12-31T23:59:59.999Z"},
        {"tt2000 at its epoch", breakdownTT2000(0), "2000-01-01T11:58:55.816Z"},
        {"tt2000 noon 2000", breakdownTT2000(64184000000), "2000-01-01T12:00:00.000Z"},
        {"tt2000 inside the leap second", breakdownTT2000(536500868184000000 + 500000000), "2016-12-31T23:59:60.500Z"},
        {"tt2000 after the leap second", breakdownTT2000(536500869184000000), "2017-01-01T00:00:00.000Z"},
        {"tt2000 before 2000", breakdownTT2000(-86335816000000), "1999-12-31T12:00:00.000Z"},
        // TT2000 = seconds from 2000-01-01T12:00 by the calendar + TAI-UTC + 32.184 s.
        {"tt2000 at the start of the leap second", breakdownTT2000(536500868184000000), "2016-12-31T23:59:60.000Z"},
        {"tt2000 just before the leap second", breakdownTT2000(536500868183999999), "2016-12-31T23:59:59.999Z"},
        {"tt2000 after the 2006 step", breakdownTT2000(189345665184000000), "2006-01-01T00:00:00.000Z"},
        {"tt2000 after the first step of 1972", breakdownTT2000(-867931156816000000), "1972-07-01T00:00:00.000Z"},
        // Before 1972 TAI-UTC drifts: 4.21317 s + (MJD - 39126) x 0.002592 s from 1968-02-01
        // (MJD 39887), 6.185682 s there; one second and half a millisecond into that day.
        {"tt2000 in the drift of 1968", breakdownTT2000(-1007207960629818000), "1968-02-01T00:00:01.000Z"},
        {"tt2000 fill", breakdownTT2000(std::numeric_limits<int64_t>::min()), "9999-12-31T23:59:59.999Z"},
        // The pad value stands for the first instant of year 0, as CDF_EPOCH's 0 does.
        {"tt2000 pad", breakdownTT2000(std::numeric_limits<int64_t>::min() + 1), "0-01-01T00:00:00.000Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isoText(c.t), c.iso) << c.what;
}

TEST(CdfTime, ConversionsToEpochMilliseconds)
{
    const double ms2017 = (static_cast<double>(daysFromCivil(2017, 1, 1)) + 719528.0) * 86400000.0;
    EXPECT_EQ(tt2000ToEpochMs(536500869184000000), ms2017);
    EXPECT_EQ(epoch16ToEpochMs(1000.0, 5e9), 1000005.0);
    EXPECT_EQ(epoch16ToEpochMs(-1e31, -1e31), -1e31);
    EXPECT_EQ(tt2000ToEpochMs(std::numeric_limits<int64_t>::min()), -1e31);
}

}  // namespace
