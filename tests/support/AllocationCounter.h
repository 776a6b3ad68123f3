#pragma once

#include <atomic>
#include <cstddef>

namespace tyvtest
{
// Counts heap allocations made by the calling thread while a scope is armed.
// The test binary replaces the global operator new to feed it.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    size_t count() const noexcept;

private:
    size_t start;
};

// Allocations made so far by the calling thread.
size_t threadAllocationCount() noexcept;
} // namespace tyvtest
