#pragma once

// Callgrind's client requests where valgrind's header is installed, and
// nothing where it is not: a bench then runs, it only cannot be counted.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label) (void) (label)
#endif

#include <cstdio>

// Ends a block's collection and dumps its figures apart, as "block b".
inline void endCallgrindBlock (int b)
{
    CALLGRIND_TOGGLE_COLLECT;
    char label[32];
    std::snprintf (label, sizeof (label), "block %d", b);
    CALLGRIND_DUMP_STATS_AT (label);
}
