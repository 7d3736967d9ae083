/*
 * Builds ZIP archive bytes with libzip through a file in a temporary folder, writes bytes to
 * files, and closes modal message boxes on a timer while keeping their texts. makeZip returns an
 * empty array when libzip cannot create or finish the archive.
 */
#include "download_test_support.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <zip.h>

namespace dltest {

QByteArray makeZip(const std::vector<ZipEntry>& entries)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("built.zip")));
    int error = 0;
    zip_t* za = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return {};
    for (const ZipEntry& e : entries) {
        zip_int64_t index = -1;
        if (e.kind == ZipEntry::Folder) {
            index = zip_dir_add(za, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // With freep 0 the source only points at e.data, which must stay alive until
            // zip_close; the entries vector outlives that call.
            zip_source_t* src = zip_source_buffer(za, e.data.data(), e.data.size(), 0);
            index = zip_file_add(za, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // libzip takes the source only when the add succeeds, so a failed add frees it here.
            if (index < 0)
                zip_source_free(src);
        }
        // A link is added as a file whose data is its target; the Unix symlink mode is placed in
        // the upper 16 bits of the external attributes.
        if (index >= 0 && e.kind == ZipEntry::Link)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    if (zip_close(za) != 0) {
        // zip_close leaves the handle open when it fails, so zip_discard releases it.
        zip_discard(za);
        return {};
    }
    // The archive is read back before dir goes out of scope and deletes it.
    QFile file(QString::fromLocal8Bit(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

BoxCatcher::BoxCatcher()
{
    // Polls every 10 ms, so the catcher finds a box while its own event loop is running.
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.append(box->informativeText().isEmpty() ? box->text()
                                                          : box->text() + QStringLiteral(" | ") + box->informativeText());
            // done(0) ends the box's exec, so the code that opened it goes on.
            box->done(0);
        }
    });
    timer_.start();
}

}  // namespace dltest
