#include "engine/ResidentCode.h"

#include <atomic>
#include <cstdint>

#if defined(__linux__)
 #include <link.h>
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace
{
#if defined(__linux__)
// Faults pages in for reading as a read would (Linux 5.14 and later).
#ifdef MADV_POPULATE_READ
constexpr int populateRead = MADV_POPULATE_READ;
#else
constexpr int populateRead = 22;
#endif

struct Walk
{
    std::uintptr_t marker = 0;
    long bytes = 0;
};

// Reads one byte of every page: a read fault maps a file-backed page (and
// its neighbours) for reading and running alike, so later instruction
// fetches find it mapped. Nothing is written, so nothing is copied.
long touchPages (std::uintptr_t from, std::uintptr_t to, long pageSize) noexcept
{
    long touched = 0;
    for (std::uintptr_t p = from; p < to; p += (std::uintptr_t) pageSize)
    {
        (void) *reinterpret_cast<const volatile unsigned char*> (p);
        touched += pageSize;
    }
    return touched;
}

int visitModule (dl_phdr_info* info, size_t, void* data) noexcept
{
    auto& walk = *static_cast<Walk*> (data);
    bool ours = false;
    for (int i = 0; i < info->dlpi_phnum && ! ours; ++i)
    {
        const auto& h = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + h.p_vaddr;
        ours = h.p_type == PT_LOAD && walk.marker >= start && walk.marker < start + h.p_memsz;
    }
    if (! ours)
        return 0;

    const long pageSize = sysconf (_SC_PAGESIZE);
    if (pageSize <= 0)
        return 1;
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const auto& h = info->dlpi_phdr[i];
        // Writable segments are the module's data, which its own start-up
        // has written already; code and constants are mapped from the file.
        if (h.p_type != PT_LOAD || (h.p_flags & PF_W) != 0 || (h.p_flags & PF_R) == 0)
            continue;
        const std::uintptr_t start = info->dlpi_addr + h.p_vaddr;
        const std::uintptr_t first = start & ~((std::uintptr_t) pageSize - 1);
        const std::uintptr_t end = start + h.p_memsz;
        // The kernel maps the pages itself where it can. Read from here,
        // bytes between the module's objects are touched too, which are no
        // object's to read (AddressSanitizer keeps its guard zones there).
        if (madvise (reinterpret_cast<void*> (first), (size_t) (end - first), populateRead) == 0)
        {
            walk.bytes += (long) (end - first);
            continue;
        }
#ifdef MADV_WILLNEED
        madvise (reinterpret_cast<void*> (first), (size_t) (end - first), MADV_WILLNEED);
#endif
        walk.bytes += touchPages (first, end, pageSize);
    }
    return 1;
}
#endif

std::atomic<bool> done { false };
} // namespace

// The engine reaches about 80 kB below processBlock (the lane groups keep
// their voices' lanes on the stack); a little more covers the frames between.
__attribute__ ((noinline)) void residentCode::touchStack() noexcept
{
    constexpr int depth = 96 * 1024;
    constexpr int page = 4096;
    volatile unsigned char pad[depth];
    // From the caller's end down, as the stack grows.
    for (int i = depth - 1; i >= 0; i -= page)
        pad[i] = 0;
    pad[0] = 0;
    (void) pad[0];
}

long residentCode::prefaultOnce() noexcept
{
    if (done.exchange (true))
        return 0;
#if defined(__linux__)
    Walk walk;
    walk.marker = reinterpret_cast<std::uintptr_t> (&prefaultOnce);
    dl_iterate_phdr (visitModule, &walk);
    return walk.bytes;
#else
    return 0;
#endif
}
