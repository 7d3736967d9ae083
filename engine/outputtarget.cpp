#include "outputtarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "outputcleanup.h"

namespace {

// Follows symbolic links from `path` to the name they end at (which may not exist yet).
QByteArray followLinks(QByteArray path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), target.data(), static_cast<std::size_t>(target.size()));
        if (n <= 0 || n >= target.size()) return path;
        target.truncate(static_cast<qsizetype>(n));
        if (!target.startsWith('/')) target.prepend(path.left(path.lastIndexOf('/') + 1));
        path = target;
    }
    return path;  // a loop of links: opening it fails later
}

// Neither a folder nor a regular file: a FIFO or a device, written directly.
bool isDirect(const struct stat& st) { return !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode); }

}  // namespace

bool OutputTarget::writesDirectly(const char* path) {
    struct stat st {};
    return path && ::stat(path, &st) == 0 && isDirect(st);
}

int OutputTarget::open() {
    if (final_.isEmpty()) return -1;
    target_ = followLinks(final_);
    struct stat st {};
    bool exists = false;
    if (::stat(target_.constData(), &st) != 0) {
        if (errno != ENOENT) return -1;  // a loop of links, a folder that may not be searched
    } else {
        if (S_ISDIR(st.st_mode)) return -1;
        if (isDirect(st)) {
            direct_ = true;
            return ::open(target_.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        }
        // An existing file that may not be written is refused, as a plain open would.
        const int probe = ::open(target_.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) return -1;
        ::close(probe);
        exists = true;
    }
    // A short fixed name, so that it fits wherever the moments file's name fits.
    QByteArray name = target_.left(target_.lastIndexOf('/') + 1) + ".moments-XXXXXX";
    // A new file gets the mode the umask gives it. A replaced file keeps its own: the temporary
    // file is made with no more permission than that (the umask may narrow it further), then
    // given exactly that mode, so it is never open to more users than the file it replaces.
    const mode_t keptMode = exists ? static_cast<mode_t>(st.st_mode & 07777) : 0;
    const int fd = createArmedTempFile(name, exists ? static_cast<mode_t>(keptMode & 0666) : 0666);
    if (fd < 0) return -1;
    temp_ = name;
    if (exists) ::fchmod(fd, keptMode);
    return fd;
}

bool OutputTarget::commit() {
    if (direct_) return true;
    if (temp_.isEmpty()) return false;
    if (::rename(temp_.constData(), target_.constData()) != 0) return false;
    disarmOutputCleanup();
    temp_.clear();
    return true;
}

void OutputTarget::discard() {
    if (temp_.isEmpty()) return;
    ::unlink(temp_.constData());
    disarmOutputCleanup();
    temp_.clear();
}
