#pragma once
// Reading moments files, and comparing those of two runs: everything but the time the file was
// written.
#include <QByteArray>
#include <QFile>
#include <QString>

// The whole file; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray withoutGenerationDate(QByteArray text) {
    const qsizetype at = text.indexOf("START_META = GENERATION_DATE");
    if (at < 0) return text;
    const qsizetype end = text.indexOf("END_META", at);
    return text.remove(at, end - at);
}
