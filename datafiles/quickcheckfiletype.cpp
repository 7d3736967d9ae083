#include "quickcheckfiletype.h"

#include "misc.h"
#include "readfile.h"

int quickCheckFileType(const QString& file)
{
    if (!file.endsWith(QLatin1String(".cef"), Qt::CaseInsensitive)
        && !file.endsWith(QLatin1String(".cdf"), Qt::CaseInsensitive))
        return -1;
    ReadFile reader;
    if (reader.open(file) != 100)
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
    return quickCheckFileType(QString::fromLocal8Bit(file));
}
