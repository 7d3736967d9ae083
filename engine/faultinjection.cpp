#include "faultinjection.h"

#include <atomic>
#include <cerrno>
#include <system_error>

namespace {

constexpr int kSites = static_cast<int>(FaultSite::kCount);
std::atomic<int> g_allocationPasses[kSites] = {-1, -1, -1, -1, -1};
std::atomic<int> g_threadStarts{-1};

// Counts one pass of an armed counter down; true when this pass is the one that fails.
bool takePass(std::atomic<int>& counter) {
    int left = counter.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (counter.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return left == 0;
    }
    return false;
}

}  // namespace

void injectAllocationFailure(FaultSite site, int passes) {
    g_allocationPasses[static_cast<int>(site)].store(passes < 0 ? -1 : passes);
}

void allocationFaultPoint(FaultSite site) {
    if (takePass(g_allocationPasses[static_cast<int>(site)])) throw std::bad_alloc();
}

void limitThreadStarts(int starts) { g_threadStarts.store(starts < 0 ? -1 : starts); }

void threadStartFaultPoint() {
    int left = g_threadStarts.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        if (g_threadStarts.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return;
    }
}

void clearInjectedFaults() {
    for (auto& passes : g_allocationPasses) passes.store(-1);
    g_threadStarts.store(-1);
}
