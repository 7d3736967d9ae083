/*
 * Keeps one temporary file's path in a static buffer with an armed flag, so handlers for SIGINT,
 * SIGTERM, SIGHUP and SIGQUIT can unlink it and then re-raise the signal with its default action.
 * createArmedTempFile holds those signals back while it creates a new file from the template and
 * arms its path. disarmOutputCleanup drops the flag once the file is renamed or removed. Arming
 * clears the flag before copying the path and sets it after, with signal fences, so a handler
 * never reads a half-written path.
 */
#include "outputcleanup.h"

#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

char g_path[PATH_MAX + 1];
volatile std::sig_atomic_t g_armed = 0;

extern "C" void removeAndReraise(int sig) {
    // Only async-signal-safe calls here.
    if (g_armed) ::unlink(g_path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Like mkostemp, but with the mode given for the kernel to narrow by the umask (mkostemp makes
// 0600 whatever the umask).
int createUniqueFile(QByteArray& nameTemplate, mode_t mode) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    char* const tail = nameTemplate.data() + nameTemplate.size() - 6;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Six random letters from the 62 are drawn per attempt; any error other than EEXIST ends
        // the attempts at once.
        for (int i = 0; i < 6; ++i) tail[i] = kLetters[QRandomGenerator::global()->bounded(62)];
        const int fd = ::open(nameTemplate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void armOutputCleanup(const QByteArray& tempPath) {
    g_armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // An empty or over-long path leaves cleanup disarmed.
    if (tempPath.isEmpty() || tempPath.size() > PATH_MAX) return;
    std::memcpy(g_path, tempPath.constData(), static_cast<std::size_t>(tempPath.size()));
    g_path[tempPath.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_armed = 1;
}

int createArmedTempFile(QByteArray& nameTemplate, mode_t mode) {
    if (!nameTemplate.endsWith("XXXXXX")) return -1;
    sigset_t held, previous;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    const int fd = createUniqueFile(nameTemplate, mode);
    if (fd >= 0) armOutputCleanup(nameTemplate);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return fd;
}

void disarmOutputCleanup() { g_armed = 0; }

void installOutputCleanupHandlers() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction sa {};
        sa.sa_handler = removeAndReraise;
        sigemptyset(&sa.sa_mask);
        // The other three signals are blocked while the handler runs, so none of them interrupts
        // the unlink.
        for (int other : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&sa.sa_mask, other);
        sa.sa_flags = 0;
        ::sigaction(sig, &sa, nullptr);
    }
}
