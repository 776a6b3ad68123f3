/*
 * Computes percentiles by sorting a copy of the levels and interpolating between neighbours, and
 * builds a spread from five of them plus a count near the median.
 */
#include "bench/loudness/LevelStatistics.h"

#include <algorithm>
#include <cmath>

namespace tyvloudness
{
double percentile (std::vector<double> levels, double fraction)
{
    if (levels.empty())
        return 0.0;
    std::sort (levels.begin(), levels.end());
    // Four levels at 0.25 give position 0.75, three quarters of the way from the first to the
    // second. The clamp keeps the index in range, and at the top both neighbours are the last
    // level.
    const double position = std::clamp (fraction, 0.0, 1.0) * (double) (levels.size() - 1);
    const auto below = (size_t) std::floor (position);
    const auto above = std::min (below + 1, levels.size() - 1);
    const double t = position - (double) below;
    return levels[below] + t * (levels[above] - levels[below]);
}

Spread spreadOf (const std::vector<double>& levels)
{
    Spread s;
    s.count = (int) levels.size();
    s.p5 = percentile (levels, 0.05);
    s.p25 = percentile (levels, 0.25);
    s.median = percentile (levels, 0.5);
    s.p75 = percentile (levels, 0.75);
    s.p95 = percentile (levels, 0.95);
    s.withinThreeDbOfMedian = (int) std::count_if (levels.begin(), levels.end(),
                                                   [&s] (double l) { return std::abs (l - s.median) <= 3.0; });
    return s;
}
} // namespace tyvloudness
