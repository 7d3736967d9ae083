// libFuzzer entry: writes the input to a temporary .cef file and reads it the way the
// moments run does: header, every getter, then every record with every variable's values.
#include "readfile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.cef"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    ReadFile f;
    if (f.open(path) != 100)
        return 0;
    f.readHeader();
    const int n = f.getNumVariables();
    (void)f.getTimeBegin();
    (void)f.getTimeEnd();
    (void)f.getDATASET_ID();
    (void)f.getDATASET_TITLE();
    (void)f.getLOGICAL_SOURCE();
    (void)f.getGlobalAttr(QStringLiteral("OBSERVATORY"));

    // Buffer sizes the way a caller does: the product of the variable's sizes.
    std::vector<std::size_t> counts;
    for (int i = -1; i <= n; ++i) {
        (void)f.getVariableName(i);
        (void)f.getVariableUnits(i);
        (void)f.getVariableProperty(i);
        (void)f.getPARAMETER_TYPE(i);
        (void)f.getVariableType(i);
        (void)f.getVariableFill(i);
        const int dims = f.getVariableDimension(i);
        std::size_t count = 1;
        for (int d = 0; d < dims; ++d) {
            const int s = f.getVariableSize(i, d);
            count = s > 0 ? count * std::size_t(s) : 0;
            if (count > 4096)
                count = 0;  // too big to try: skip this variable
        }
        if (i >= 0 && i < n) {
            (void)f.getVariableAttr(i, QStringLiteral("FILLVAL"));
            (void)f.getVariableAttr(i, QStringLiteral("DELTA_PLUS"));
            counts.push_back(count);
        }
    }

    std::vector<double> d(4096);
    std::vector<float> fl(4096);
    std::vector<int> in(4096);
    std::vector<short> sh(4096);
    QString text;
    for (int r = 0; r < 1000; ++r) {
        if (f.readRecord(r % 3 != 1) != 100)
            break;
        f.getDataEpoch(0, &text);
        for (int i = 0; i < int(counts.size()); ++i) {
            if (counts[std::size_t(i)] == 0)
                continue;
            f.getDataValue(i, d.data());
            f.getDataValue(i, fl.data());
            f.getDataValue(i, in.data());
            f.getDataValue(i, sh.data());
            f.getDataValue(i, &text);
            f.getDataValueDelta(i, 1, fl.data());
            f.getDataValueDelta(i, -1, fl.data());
        }
    }
    f.close();
    return 0;
}
