// A property a fuzz target holds its input to. A broken one is reported
// like a crash, with the condition, so libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// FUZZ_CHECK_SAYS also prints `detail` (a std::string) when it fails.
#define FUZZ_CHECK_SAYS(condition, detail)                                                  \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: check failed: %s\n%s\n", __FILE__, __LINE__, #condition, \
                   std::string(detail).c_str());                                            \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)

#define FUZZ_CHECK(condition) FUZZ_CHECK_SAYS(condition, "")
