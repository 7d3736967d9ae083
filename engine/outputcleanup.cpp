#include "outputcleanup.h"

#include <atomic>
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

}  // namespace

void armOutputCleanup(const QByteArray& tempPath) {
    g_armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (tempPath.isEmpty() || tempPath.size() > PATH_MAX) return;
    std::memcpy(g_path, tempPath.constData(), static_cast<std::size_t>(tempPath.size()));
    g_path[tempPath.size()] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_armed = 1;
}

int createArmedTempFile(QByteArray& nameTemplate) {
    sigset_t held, previous;
    sigemptyset(&held);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    const int fd = ::mkostemp(nameTemplate.data(), O_CLOEXEC);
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
        for (int other : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&sa.sa_mask, other);
        sa.sa_flags = 0;
        ::sigaction(sig, &sa, nullptr);
    }
}
