#pragma once
// Test hooks for the failures a memory limit brings: a thread that cannot be started and an
// allocation that fails. Unarmed (as always outside the tests) each check is one atomic load.
#include <new>

// Points of a run at which a test may make an allocation fail.
enum class FaultSite {
    FeedReader,      // an instrument file's reader thread, per record read ahead
    Worker,          // a spin computed by the worker pool (or inline without workers)
    Driver,          // the calling thread, per spin written
    SpectroReader,   // the spectrogram's read-ahead thread, per record decoded
    SpectroBuilder,  // the spectrogram builder's thread, per record drawn
    MomentsPlot,     // the moments plot, per record of the moments file read back
    kCount
};

// From now on, `passes` passes through `site` succeed and the next one throws std::bad_alloc:
// once, or with `lasting` that one and every later pass; a negative count disarms the site.
void injectAllocationFailure(FaultSite site, int passes, bool lasting = false);
// Throws std::bad_alloc when the site is armed and its count has run out.
void allocationFaultPoint(FaultSite site);

// From now on, `starts` thread starts succeed and every later one fails as it does when the
// system has no room for another thread; a negative count lets every start through.
void limitThreadStarts(int starts);
// Throws std::system_error (resource unavailable) when the thread-start limit is reached.
void threadStartFaultPoint();

// Disarms every hook (for a test's tear-down).
void clearInjectedFaults();
