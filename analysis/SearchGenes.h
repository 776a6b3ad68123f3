#pragma once

#include "analysis/EvolutionarySearch.h"

#include <vector>

// How the search varies a candidate: the seeded starting population, the
// crossover and mutation of a child, and the steps of the coordinate search.
namespace TyvDSP::analysis
{
// Fills the shortlist up with fixed shapes: in bass mode only analog shapes
// (the sample's own beyond 11 are dropped); otherwise the analysed wave and a
// spread of common shapes.
void completeShortlist (std::vector<int>& shortlist, const SampleAnalysisResult& result, bool bassMode);

// Member m (1..35) of the first population: the result moved to shortlist
// shape (m - 1) mod size, with the variations its number picks.
SampleAnalysisResult seededCandidate (const SampleAnalysisResult& result, const std::vector<int>& shortlist, int m,
                                      bool bassMode);

// A child of two members of the sorted population (the first among members
// 0..7, the second among 0..11), crossed and mutated with the mutation
// widths scaled by `scale`.
SampleAnalysisResult makeChild (const std::vector<MatchCandidate>& population, const std::vector<int>& shortlist,
                                MatchRandom& random, float scale, bool bassMode);

// One step of the coordinate search: a field moved by `delta` within lo..hi.
struct CoordinateStep
{
    float SampleAnalysisResult::*field = nullptr;
    float delta = 0.0f;
    float lo = 0.0f, hi = 10.0f;

    void applyTo (SampleAnalysisResult& r) const;
};

// Every step the coordinate search tries from `best`, in order; rows that do
// not apply to it are left out.
std::vector<CoordinateStep> coordinateSteps (const SampleAnalysisResult& best, bool bassMode);
} // namespace TyvDSP::analysis
