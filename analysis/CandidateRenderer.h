#pragma once

#include "analysis/SampleAnalysisResult.h"
#include "dsp/settings/SettingsBlocks.h"

#include <atomic>
#include <vector>

namespace TyvDSP
{
class SectionTracks;

// The velocity a candidate's note is played with.
constexpr float candidateVelocity = 0.85f;

// The settings blocks a candidate plays with, built from its suggestions and
// fixed values only, so that a render never depends on the live parameters.
SynthSettings candidateSynthSettings (const SampleAnalysisResult& candidate);
BrassSettings candidateBrassSettings (const SampleAnalysisResult& candidate);
StringsSettings candidateStringsSettings (const SampleAnalysisResult& candidate);

// Plays the candidate's note once, offline, through a private synth voice and,
// when the candidate asks for them, a private brass and strings voice; the
// note is released at sample `releaseAt` (never when outside the render), a
// plain feedback delay follows when the candidate has one, and the mono result
// is normalised to a peak of 0.95 unless it is silent. The same arguments
// always give the same samples. A raised `cancel` flag ends the render early
// with what it has.
std::vector<float> renderCandidate (const SampleAnalysisResult& candidate, int numSamples, int releaseAt,
                                    double sampleRate, const std::atomic<bool>* cancel = nullptr);

// How many candidates renderCandidates plays side by side at a time: their
// synth filters fill one group of filter lanes, and eight voices' states
// stay closer at hand than sixteen (measured the faster of the two).
constexpr int maxCandidatesTogether = 8;

// renderCandidate for several candidates of one length and release point,
// each into its own array (resized as needed, so arrays can be reused): every
// array ends up with exactly the samples renderCandidate gives its candidate.
// The candidates play together, their voices' filters side by side, which
// costs well below rendering them one after another. A raised `cancel` flag
// ends early and leaves the arrays unfinished. Brass and strings voices are
// played once for all candidates that have them alike, and when `tracks` is
// given it keeps them for later calls too.
void renderCandidates (const SampleAnalysisResult* const* candidates, std::vector<float>* const* outputs, int count,
                       int numSamples, int releaseAt, double sampleRate, const std::atomic<bool>* cancel = nullptr,
                       SectionTracks* tracks = nullptr);
} // namespace TyvDSP
