#pragma once
// File-type code of a CEF or CDF file from its dataset identifier (its LOGICAL_SOURCE when the
// identifier is empty); -1 for a file that cannot be opened or a name that is neither.
#include <QByteArray>
#include <QString>

int quickCheckFileType(const char* file);
int quickCheckFileType(const QString& file);
// The path as the bytes the file system knows it by; only a regular file is opened.
int quickCheckFileType(const QByteArray& file);
