#include "unzip.h"
int decompress(const QString&, const QString&, QString*) { return -34; }
int extract_files(QString, QStringList*) { return 0; }
