/*
 * Replaces the global operator new and delete so that allocations made through them raise a
 * per-thread count, which AllocationCounter reads as a difference from its value at construction.
 * The forms of new go through two helpers, one plain and one aligned. Both take memory that
 * std::free can release, so the delete forms need no matching split.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Being per thread, it needs no atomics, and other threads' allocations never disturb a
// measurement.
thread_local size_t allocations = 0;

void* countedAllocate (std::size_t size)
{
    // Counted before the attempt, so a failed allocation counts too.
    ++allocations;
    // malloc (0) may return null, which would be mistaken for exhaustion and throw.
    if (size == 0)
        size = 1;
    if (void* p = std::malloc (size))
        return p;
    throw std::bad_alloc();
}

void* countedAllocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocations;
    const auto a = static_cast<std::size_t> (alignment);
    // aligned_alloc wants a multiple of the alignment, so the size is rounded up: 100 bytes at
    // alignment 64 gives 163 / 64 * 64 = 128.
    const std::size_t rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (void* p = std::aligned_alloc (a, rounded))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return countedAllocate (size); }
void* operator new[] (std::size_t size) { return countedAllocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would terminate the program, so failure becomes
    // null.
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return countedAllocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return countedAllocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace tyvtest
{
size_t threadAllocationCount() noexcept { return allocations; }

AllocationCounter::AllocationCounter() : start (allocations) {}
AllocationCounter::~AllocationCounter() = default;
// Subtracts from the calling thread's count, so call it on the thread that constructed the
// counter. Nothing resets the count, so counters can nest.
size_t AllocationCounter::count() const noexcept { return allocations - start; }
} // namespace tyvtest
