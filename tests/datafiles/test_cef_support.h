#pragma once
// Small helpers shared by the CEF reader tests: writing a CEF text to a temporary file.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "temp_dir_by_bytes.h"

class CefTempFiles {
public:
    // Writes `text` byte for byte to a new file named `name` and returns its path.
    QString write(const QByteArray& text, const QString& name = QStringLiteral("case.cef"))
    {
        const QString path = dir.filePath(QString::number(++count) + QLatin1Char('_') + name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

private:
    TempDirByBytes dir;  // a test may rename a file here to a name that is not valid UTF-8
    int count = 0;
};

inline QString realCef(const char* name)
{
    return QStringLiteral(VZ_SHARED_DATA_DIR "/real/cef/") + QLatin1String(name);
}

inline QString fixture(const char* name)
{
    return QStringLiteral(VZ_FIXTURE_DIR "/") + QLatin1String(name);
}
