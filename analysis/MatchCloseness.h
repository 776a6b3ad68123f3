#pragma once

#include <vector>

namespace TyvDSP::analysis
{
// What partialSimilarity and pitchAgreement read of one sound, measured once
// for a sound compared with several others.
struct ClosenessMeasures
{
    std::vector<double> partials; // square-rooted magnitudes, summed over the windows
    double pitchHz = 0.0;         // 0: no pitch heard
};

ClosenessMeasures closenessMeasures (const float* x, int n, double sampleRate);

// Of two sounds' measures (the same length and rate):

// Similarity, 0..1, of the partials: the cosine of their square-rooted
// magnitude spectra from 30 Hz to 5 kHz, fine enough to separate a note from
// its octave, summed over up to three windows of about 0.19 s. Near 1 for
// partials in the same places at similar levels; a sound an octave off puts
// half or more of its partials where the other has none.
double partialSimilarity (const ClosenessMeasures& a, const ClosenessMeasures& b);

// Agreement, 0..1, of the pitch heard in the two: 1 on the same pitch,
// falling to 0 at a semitone apart (an octave apart is 0). Two sounds without
// a pitch agree; one with and one without do not.
double pitchAgreement (const ClosenessMeasures& a, const ClosenessMeasures& b);

// The share of the way from the analysed settings' accuracy to a perfect
// match that the search covered, in percent, 0..98; 0 when it came no closer.
float improvementPercent (float accuracyBefore, float accuracyAfter);
} // namespace TyvDSP::analysis
