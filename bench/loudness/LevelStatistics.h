#pragma once

#include <vector>

// How far apart a set of levels lies, as the sound designer's notes quote it.
namespace tyvloudness
{
struct Spread
{
    int count = 0;
    double p5 = 0.0, p25 = 0.0, median = 0.0, p75 = 0.0, p95 = 0.0;
    int withinThreeDbOfMedian = 0;

    double wide() const noexcept { return p95 - p5; }    // p5 to p95
    double middle() const noexcept { return p75 - p25; } // interquartile range
};

// Percentiles interpolated linearly between the sorted levels.
double percentile (std::vector<double> levels, double fraction);

Spread spreadOf (const std::vector<double>& levels);
} // namespace tyvloudness
