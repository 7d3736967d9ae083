#pragma once
// Unpacking of the downloaded archive and listing of its data files.
#include <QString>
#include <QStringList>

// Limits on what one archive may take.
inline constexpr qint64 kMaxArchiveEntries = 100000;
inline constexpr qint64 kMaxUnpackRatio = 200;   // unpacked bytes per packed byte

// Unpacks the ZIP archive `file` into the folder `out`, keeping the entries' relative paths.
// All or nothing: entries are written into a temporary folder inside `out` and moved into place
// only when every entry was written. An archive with an entry that could land outside `out`
// (absolute name, "..", backslash, drive letter, link) is refused whole, as is one that breaks
// the limits above or does not fit into the free disk space.
// Returns 100; -33 no file; -34 cannot be opened; -35 not every entry could be unpacked. The
// reason goes to *why.
int decompress(const QString& file, const QString& out, QString* why = nullptr);

// Appends the data files under `where` (ZUD_Download_*/C*/*.cef, names without regard to case,
// first top folder only) to `list`; returns how many.
int extract_files(QString where, QStringList* list);
