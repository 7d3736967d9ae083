#pragma once
// VZ_UNDER_ASAN is defined in AddressSanitizer builds, which reserve far more address space than
// any ulimit -v a test could set.
#if defined(__SANITIZE_ADDRESS__)
#define VZ_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VZ_UNDER_ASAN 1
#endif
#endif
