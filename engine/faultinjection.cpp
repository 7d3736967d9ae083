#include "faultinjection.h"

#include <atomic>
#include <system_error>

namespace {

// Each counter holds the passes (or starts) still allowed plus one; 0 means not armed, which is
// what static zero-initialisation gives.
std::atomic<int> g_allocationPasses[static_cast<int>(FaultSite::kCount)];
std::atomic<bool> g_allocationLasting[static_cast<int>(FaultSite::kCount)];
std::atomic<int> g_threadStarts;

int armed(int count) { return count < 0 ? 0 : count + 1; }

// Counts one pass of an armed counter down; true for the pass that fails, which disarms it
// unless the failure lasts. An unarmed counter costs one relaxed load.
bool takePass(std::atomic<int>& counter, const std::atomic<bool>& lasting) {
    int left = counter.load(std::memory_order_relaxed);
    while (left > 0) {
        if (left == 1 && lasting.load(std::memory_order_relaxed)) return true;
        if (counter.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return left == 1;
    }
    return false;
}

// The thread-start limit, once reached, stays reached: every later start fails too.
const std::atomic<bool> g_threadStartsLasting{true};

}  // namespace

void injectAllocationFailure(FaultSite site, int passes, bool lasting) {
    g_allocationLasting[static_cast<int>(site)].store(lasting);
    g_allocationPasses[static_cast<int>(site)].store(armed(passes));
}

void allocationFaultPoint(FaultSite site) {
    const int i = static_cast<int>(site);
    if (takePass(g_allocationPasses[i], g_allocationLasting[i])) throw std::bad_alloc();
}

void limitThreadStarts(int starts) { g_threadStarts.store(armed(starts)); }

void threadStartFaultPoint() {
    if (takePass(g_threadStarts, g_threadStartsLasting))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

void clearInjectedFaults() {
    for (auto& passes : g_allocationPasses) passes.store(0);
    for (auto& lasting : g_allocationLasting) lasting.store(false);
    g_threadStarts.store(0);
}
