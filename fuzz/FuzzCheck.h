#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep: when it does not, the fuzzer is
// stopped with the line and the condition, and keeps the input.
#define CHECK(condition)                                                                 \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)
