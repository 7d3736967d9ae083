// Unpacking of the downloaded archive (libzip) and listing of its data files.
#include "unzip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

// zip_discard closes the archive without writing anything back, which fits an archive opened
// read-only; the unique_ptr aliases below run these closers on every return path.
struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* zf) const { zip_fclose(zf); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

struct Entry {
    zip_uint64_t index;
    QString name;       // relative path, "/" separated
    bool folder;
    // As the archive declares it; writeEntry refuses an entry whose data runs longer or shorter.
    zip_uint64_t size;  // unpacked size
};

// An entry name that stays inside the target folder: relative, without "." or ".." components,
// backslashes or a drive letter.
bool safeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        return false;
    // Empty parts are skipped, so "a//b" and the trailing slash of a folder entry "data/" pass;
    // any "." or ".." part, anywhere in the name, refuses it.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

bool isLink(zip_t* za, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0)
        return false;
    // For Unix-made entries the upper 16 bits of the external attributes hold the file mode, whose
    // type bits tell a symbolic link; unreadable attributes count as no link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Lists and checks every entry; refuses the whole archive on the first bad one.
bool listEntries(zip_t* za, qint64 archiveSize, const QString& out, std::vector<Entry>* entries,
                 QString* why)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // A negative count is libzip's failure report and is refused with the same message as too many
    // entries.
    if (count < 0 || count > kMaxArchiveEntries) {
        *why = QStringLiteral("The archive holds more than %1 entries.").arg(kMaxArchiveEntries);
        return false;
    }
    zip_uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        const char* raw = zip_get_name(za, i, ZIP_FL_ENC_GUESS);
        if (!raw || zip_stat_index(za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            *why = QStringLiteral("An entry of the archive cannot be read.");
            return false;
        }
        const QString name = QString::fromUtf8(raw);
        if (!safeName(name) || isLink(za, i)) {
            *why = QStringLiteral("The archive holds an entry that would be written outside its "
                                  "folder or is a link: %1").arg(name.left(200));
            return false;
        }
        const bool folder = name.endsWith(QLatin1Char('/'));
        if (total > std::numeric_limits<zip_uint64_t>::max() - st.size) {
            *why = QStringLiteral("The archive's unpacked size is too large.");
            return false;
        }
        total += st.size;
        entries->push_back({i, name, folder, st.size});
    }
    // The packed size is taken as at least 1 byte, so an empty archive file still has a limit; a 1
    // MB archive may declare at most 200 MB.
    if (total > static_cast<zip_uint64_t>(std::max<qint64>(archiveSize, 1)) * kMaxUnpackRatio) {
        *why = QStringLiteral("The archive unpacks to more than %1 times its size.").arg(kMaxUnpackRatio);
        return false;
    }
    const qint64 available = QStorageInfo(out).bytesAvailable();
    // bytesAvailable gives -1 when the free space is unknown, and the check is then skipped.
    if (available >= 0 && total > static_cast<zip_uint64_t>(available)) {
        *why = QStringLiteral("The archive's contents do not fit into the free disk space.");
        return false;
    }
    return true;
}

// `buffer` is the copy buffer, shared by all entries of one archive.
bool writeEntry(zip_t* za, const Entry& entry, const QString& root, std::vector<char>& buffer, QString* why)
{
    const QString target = root + QLatin1Char('/') + entry.name;
    if (entry.folder) {
        // mkpath also succeeds when the folder exists, as when a file entry made it first.
        if (!QDir().mkpath(target)) {
            *why = QStringLiteral("A folder of the archive cannot be made: %1").arg(entry.name.left(200));
            return false;
        }
        return true;
    }
    QFile file(target);
    // Parent folders are made for every file, since a file entry need not follow an entry for its
    // folder.
    if (!QDir().mkpath(QFileInfo(target).path()) || !file.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("A file of the archive cannot be written: %1").arg(entry.name.left(200));
        return false;
    }
    ZipFile zf(zip_fopen_index(za, entry.index, 0));
    if (!zf) {
        *why = QStringLiteral("An entry of the archive cannot be read: %1").arg(entry.name.left(200));
        return false;
    }
    zip_uint64_t written = 0;
    for (;;) {
        // Reads at most one buffer, 1 MiB as decompress sizes it, per pass; 0 marks the entry's
        // end.
        const zip_int64_t got = zip_fread(zf.get(), buffer.data(), buffer.size());
        if (got < 0) {
            *why = QStringLiteral("An entry of the archive is damaged: %1").arg(entry.name.left(200));
            return false;
        }
        if (got == 0)
            break;
        written += static_cast<zip_uint64_t>(got);
        // Stops as soon as the data outgrows the declared size, so the disk-space and ratio checks
        // made on declared sizes hold for what is written.
        if (written > entry.size || file.write(buffer.data(), got) != got) {
            *why = QStringLiteral("A file of the archive cannot be written: %1").arg(entry.name.left(200));
            return false;
        }
    }
    // A short entry counts as damaged too; the QFile closes when it goes out of scope.
    if (written != entry.size || !file.flush()) {
        *why = QStringLiteral("An entry of the archive is damaged: %1").arg(entry.name.left(200));
        return false;
    }
    return true;
}

// Moves the unpacked tree from the temporary folder into `out`; checks first that nothing there
// would be replaced, so that the move cannot stop half-way.
bool moveIntoPlace(const QString& from, const QString& out, QString* why)
{
    const QDir source(from);
    // Only the staging folder's top-level names are moved, hidden and system ones included; a
    // whole tree goes with its top folder.
    const QStringList names = source.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Every name is checked before the first rename, so a clash refuses the move with nothing
    // moved; an archive whose top folder already exists in out is refused this way.
    for (const QString& name : names)
        if (QFileInfo::exists(out + QLatin1Char('/') + name)) {
            *why = QStringLiteral("An entry of the archive would replace an existing file: %1").arg(name.left(200));
            return false;
        }
    for (const QString& name : names)
        if (!QDir().rename(from + QLatin1Char('/') + name, out + QLatin1Char('/') + name)) {
            *why = QStringLiteral("The unpacked files cannot be moved into place.");
            return false;
        }
    return true;
}

}  // namespace

int decompress(const QString& file, const QString& out, QString* why)
{
    QString reason;
    auto result = [&](int code) {
        if (why)
            *why = reason;
        return code;
    };
    const QFileInfo archive(file);
    if (!archive.exists()) {
        reason = QStringLiteral("The archive file is missing.");
        return result(-33);
    }
    int error = 0;
    // ZIP_CHECKCONS asks libzip for its consistency checks while opening; encodeName gives the
    // path in the file system's encoding.
    ZipArchive za(zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!za) {
        zip_error_t ze;
        // libzip reports the open failure as a bare code; a zip_error_t turns it into a message
        // and is released right after.
        zip_error_init_with_code(&ze, error);
        reason = QStringLiteral("The archive cannot be opened: %1").arg(QString::fromUtf8(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return result(-34);
    }
    std::vector<Entry> entries;
    // Every entry is checked before anything is written, so a refused archive leaves out as it
    // was.
    if (!listEntries(za.get(), archive.size(), out, &entries, &reason))
        return result(-35);

    // All or nothing: unpack beside the final place, move in only when every entry is written.
    QTemporaryDir staging(out + QStringLiteral("/.unpack-XXXXXX"));
    // The staging folder is removed with whatever it still holds when staging goes out of scope:
    // all partial output on a failure, the emptied folder on success.
    if (!staging.isValid()) {
        reason = QStringLiteral("No folder for unpacking can be made.");
        return result(-35);
    }
    std::vector<char> buffer(1 << 20);
    for (const Entry& entry : entries)
        if (!writeEntry(za.get(), entry, staging.path(), buffer, &reason))
            return result(-35);
    if (!moveIntoPlace(staging.path(), out, &reason))
        return result(-35);
    return result(100);
}

int extract_files(QString where, QStringList* list)
{
    const QDir::SortFlags byName = QDir::Name | QDir::IgnoreCase;
    // tops.first() below is the first in case-insensitive name order.
    const QStringList tops = QDir(where).entryList({QStringLiteral("ZUD_Download_*")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot, byName);
    if (tops.isEmpty())
        return 0;
    const QString top = where + QLatin1Char('/') + tops.first();
    int count = 0;
    for (const QString& dataset : QDir(top).entryList({QStringLiteral("C*")}, QDir::Dirs | QDir::NoDotAndDotDot, byName)) {
        const QString folder = top + QLatin1Char('/') + dataset;
        // Only plain files whose names end in .cef; list is appended to, never cleared, so the
        // return counts only this call's files.
        for (const QString& name : QDir(folder).entryList({QStringLiteral("*.cef")}, QDir::Files, byName)) {
            list->append(folder + QLatin1Char('/') + name);
            ++count;
        }
    }
    return count;
}
