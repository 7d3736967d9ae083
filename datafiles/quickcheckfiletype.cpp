/*
 * Opens the file with the CEF/CDF reader, reads only its header and classifies the identifier with
 * checkForFileType; the QString and char* overloads pass through the byte-path overload.
 */
#include "quickcheckfiletype.h"

#include <QFile>

#include "misc.h"
#include "readfile.h"

int quickCheckFileType(const QString& file)
{
    return quickCheckFileType(QFile::encodeName(file));
}

int quickCheckFileType(const QByteArray& file)
{
    ReadFile reader;
    if (reader.openNative(file) != 100)
        return -1;
    reader.readHeader();
    QString id = reader.getDATASET_ID();
    if (id.isEmpty())
        id = reader.getLOGICAL_SOURCE();
    reader.close();
    return checkForFileType(id);
}

int quickCheckFileType(const char* file)
{
    if (!file)
        return -1;
    return quickCheckFileType(QByteArray(file));
}
