#pragma once
// Comparing moments files of two runs: everything but the time the file was written.
#include <QByteArray>

inline QByteArray withoutGenerationDate(QByteArray text) {
    const qsizetype at = text.indexOf("START_META = GENERATION_DATE");
    if (at < 0) return text;
    const qsizetype end = text.indexOf("END_META", at);
    return text.remove(at, end - at);
}
