// Arbitrary bytes as a CDF file: the format reader in memory, then ReadCdf through a
// memory-backed file, reading every variable of the first records the way callers do.
#include "cdffile.h"
#include "readcdf.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Opens the bytes with cdf::File and reads every r- and z-variable at records around both ends.
// Every attribute's g- and z-entries are then read as doubles and as int64. All results are
// discarded.
void readFormat(const uint8_t* data, size_t size)
{
    cdf::File f;
    if (!f.openBytes(data, size))
        return;
    std::vector<uint8_t> bytes;
    std::vector<double> values;
    std::string chars;
    for (const auto* list : {&f.rVariables(), &f.zVariables()}) {
        for (const cdf::Variable& v : *list) {
            // Variables with more than 1<<20 (1,048,576) values per record are skipped, which
            // keeps the values buffer bounded.
            if (v.values > (1u << 20))
                continue;
            // Character variables get an empty double buffer, so readValues is skipped for them.
            values.resize(cdf::isCharType(v.dataType) ? 0 : v.values);
            // Reads one record before the first, the first three, the last (maxRec) and one past
            // the last.
            for (int64_t rec : {int64_t{-1}, int64_t{0}, int64_t{1}, int64_t{2}, int64_t{v.maxRec}, int64_t{v.maxRec} + 1}) {
                f.readHostBytes(v, rec, bytes);
                if (!values.empty())
                    f.readValues(v, rec, values.data());
                f.readChars(v, rec, chars);
            }
        }
    }
    std::vector<double> d;
    std::vector<int64_t> n;
    for (const cdf::Attribute& a : f.attributes())
        for (const auto* entries : {&a.gEntries, &a.zEntries})
            for (const auto& [num, e] : *entries) {
                (void)num;
                f.entryDoubles(e, d);
                f.entryInt64(e, n);
            }
}

void readInterface(const uint8_t* data, size_t size)
{
    // Static, so one memory file serves every input. Truncating it to zero first means a shorter
    // input leaves no tail from the previous one.
    static const int fd = memfd_create("fuzz_cdf", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0)
        return;
    // An empty input skips the write and leaves an empty file.
    if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return;
    // The /proc/self/fd path lets ReadCdf open the memory file by name. It is static because fd
    // never changes.
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    ReadCdf r;
    // Any result other than 100 ends this input here.
    if (r.open(path) != 100)
        return;
    r.readHeader();
    std::vector<double> d;
    std::vector<float> f;
    std::vector<int> i;
    std::vector<short> s;
    QString text;
    for (int rec = 0; rec < 3 && r.readRecord() == 100; ++rec) {
        // v runs from -1 up to getNumVariables inclusive, one index below and one above the valid
        // range.
        for (int v = -1; v <= r.getNumVariables(); ++v) {
            // The buffer a caller sizes from the reported sizes.
            size_t count = 1;
            const int dims = r.getVariableDimension(v);
            // At least one factor is taken, and sizes of zero or less count as 1. For example,
            // sizes 3 and 4 give 12. The break stops multiplying once the count passes 1<<20, long
            // before size_t could overflow.
            for (int k = 0; k < (dims > 0 ? dims : 1); ++k) {
                const int n = r.getVariableSize(v, k);
                count *= static_cast<size_t>(n > 0 ? n : 1);
                if (count > (1u << 20))
                    break;
            }
            if (count > (1u << 20))
                continue;
            d.resize(count);
            f.resize(count);
            i.resize(count);
            s.resize(count);
            r.getDataValue(v, d.data());
            r.getDataValue(v, f.data());
            r.getDataValue(v, i.data());
            r.getDataValue(v, s.data());
            r.getDataValue(v, &text);
            r.getEpochValue(v, &text);
            r.getDataValueDelta(v, 1, f.data());
            r.getVariableAttr(v, QStringLiteral("LABEL_1"));
            r.getVariableFill(v);
        }
    }
    r.close();
}

}  // namespace

// The same bytes go through the format reader and then the interface; 0 is returned whatever
// happens.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    readFormat(data, size);
    readInterface(data, size);
    return 0;
}
