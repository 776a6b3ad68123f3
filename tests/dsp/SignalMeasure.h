#pragma once

// The measuring helpers live in support/SignalMeasure.h; this header stays
// for the tests that still include it by this name.
#include "support/SignalMeasure.h"

namespace tyvtest
{
inline double toDecibels (double gain)
{
    return toDb (gain);
}
} // namespace tyvtest
