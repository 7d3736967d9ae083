#pragma once
// A lowered address-space limit (as ulimit -v sets it) for the duration of a test's scope: what
// the process maps now plus `headroom` bytes. Sanitizer builds map far more than any such limit
// allows, so the tests that use it are skipped there.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "sanitizer.h"

class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t headroom) {
        ::getrlimit(RLIMIT_AS, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = mappedBytes() + headroom;
        ::setrlimit(RLIMIT_AS, &lowered);
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

private:
    static rlim_t mappedBytes() {
        unsigned long long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    }
    rlimit saved_{};
};
