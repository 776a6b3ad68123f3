#pragma once

// Callgrind's client requests where valgrind's header is installed, and
// nothing where it is not: a bench then runs, it only cannot be counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label) (void) (label)
#endif
