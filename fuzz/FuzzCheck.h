#pragma once

#include <cstdio>
#include <cstdlib>

// A property the fuzzed code must keep; a broken one ends the run like a crash.
#define QUENLARK_FUZZ_CHECK(condition)                                                                       \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);         \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)
