// Fuzz target: the settings-file reader on arbitrary bytes, then the conversions a batch run
// applies to what it read.
#include <QBuffer>

#include <cstddef>
#include <cstdint>

#include "handler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The bytes as a whole document, and as the attributes of each known element.
    QList<QByteArray> docs{raw};
    for (const char* el : {"files", "setup", "pot_corr", "includes", "res_int_en", "data"})
        docs.append(QByteArray("<vodozirizora><") + el + ' ' + raw + "/></vodozirizora>");
    for (QByteArray& doc : docs) {
        QBuffer buf(&doc);
        buf.open(QIODevice::ReadOnly);
        VodozirizoraParser p;
        p.parse(&buf);
        (void)isNotSetText(p.potOffset1);
        (void)p.int_en_low.toFloat();
    }
    return 0;
}
