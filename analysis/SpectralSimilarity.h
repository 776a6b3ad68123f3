#pragma once

#include "analysis/AnalysisMath.h"

#include <memory>
#include <vector>

namespace TyvDSP
{
// Triangular bands on the mel scale over the bins of one FFT size: one row of
// fftSize / 2 weights per band, rising from 0 at the band's lower edge to 1 at
// its centre and back to 0 at its upper edge; column 0 (DC) is always 0.
struct MelFilterBank
{
    static constexpr int numBands = 40;

    int bins = 0;
    std::vector<float> weights; // numBands rows of `bins` weights
    int firstBin[numBands] {};  // the non-zero span of each row
    int lastBin[numBands] {};   // (lastBin < firstBin for an empty row)

    const float* row (int band) const noexcept { return weights.data() + (size_t) band * (size_t) bins; }
};

// Replaces the bank's contents: 40 bands equally spaced in mel from minHz to
// min(maxHz, 0.49 x sampleRate).
void buildMelFilterBank (MelFilterBank& bank, int fftSize, double sampleRate, float minHz, float maxHz);

// The bank both measures use at a sample rate (1024-point FFT, 40 Hz to
// 14 kHz), built once per rate by its first user and shared read-only.
// Safe from any number of threads.
std::shared_ptr<const MelFilterBank> melFilterBankFor (double sampleRate);

// The fitness of a candidate render against the target: 0 for identical
// signals, larger for worse matches. Compares the first min(lengths)
// samples; fewer than 1024 give 1.
float spectralDistance (const std::vector<float>& target, const std::vector<float>& candidate, double sampleRate);

// How close a match came, 0 to 100 percent: the spectral distance of the
// two (mel spectra, brightness, level contour), their partials and the pitch
// heard in each, so that a match at the wrong octave or of another kind of
// sound scores low and only a near copy scores near 100. Fewer than 1024
// samples give 0.
float computeMatchAccuracy (const std::vector<float>& target, const std::vector<float>& candidate,
                            double sampleRate);

namespace analysis
{
    // What one 1024-sample frame contributes to the measures.
    struct FrameFeatures
    {
        float logMel[MelFilterBank::numBands] {};
        double magnitudeSum = 0.0;
        double centroidBins = 0.0;
    };

    // The target side of spectralDistance, measured once and compared with
    // many candidates of the same length.
    struct DistanceTarget
    {
        int length = 0;
        std::vector<FrameFeatures> frames;
        std::vector<double> segmentRms;
    };

    // Frame and envelope measures at one sample rate; one object per thread.
    class SpectralComparer
    {
    public:
        explicit SpectralComparer (double sampleRate);

        DistanceTarget distanceTarget (const float* target, int length);

        // spectralDistance (target, candidate) for a candidate of at least
        // target.length samples.
        float distance (const DistanceTarget& target, const float* candidate);

        // computeMatchAccuracy (target, candidate) over `length` samples.
        float accuracy (const float* target, const float* candidate, int length);

        // accuracy (target, candidates[i], length) into out[i], the target
        // measured once for all of them.
        void accuracies (const float* target, const float* const* candidates, float* out, int count, int length);

    private:
        void measureFrames (const float* x, int length, int hop, std::vector<FrameFeatures>& out);

        std::shared_ptr<const MelFilterBank> bank;
        analysis::MagnitudeSpectrum spectrum;
        std::vector<FrameFeatures> candidateFrames;
        double rate;
    };
} // namespace analysis
} // namespace TyvDSP
