#pragma once
// File-type code of a CEF or CDF file from its dataset identifier (its LOGICAL_SOURCE when the
// identifier is empty); -1 for a file that cannot be opened or a name that is neither.
#include <QString>

int quickCheckFileType(const char* file);
int quickCheckFileType(const QString& file);
