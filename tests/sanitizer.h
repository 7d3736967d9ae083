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

// A case that cannot run under the sanitizers skips there, and only there, with
// VZ_SKIP_UNDER_SANITIZERS("why"). The build labels the cases of every test executable whose
// sources use it "plain" (cmake/VzHelpers.cmake), and scripts/test.sh runs those again in a
// build without sanitizers, so that each of them runs somewhere.
#ifdef VZ_UNDER_ASAN
#define VZ_SKIP_UNDER_SANITIZERS(why) GTEST_SKIP() << (why)
#else
#define VZ_SKIP_UNDER_SANITIZERS(why) static_cast<void>(0)
#endif
