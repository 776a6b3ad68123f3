/*
 * Compares two sounds in two ways: a distance for which lower is closer, and an accuracy in
 * percent. Both cut the sounds into the same few windows and compare mel band energies, spectral
 * centroids and the level over time; the accuracy adds partials and pitch. The target is measured
 * once and reused for each candidate, while candidate frames go into a buffer the comparer keeps,
 * so one comparer must not be used from two threads at once. The mel filters come from a table
 * shared across threads and guarded by a lock.
 */
#include "analysis/SpectralSimilarity.h"

#include "analysis/MatchCloseness.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace TyvDSP
{
namespace
{
    // The filter bank is built for this size and the spectrum is opened with this order, so both
    // must change together or the weights would fall on the wrong bins.
    constexpr int frameOrder = 10;
    constexpr int frameSize = 1 << frameOrder;
    constexpr int usedBins = frameSize / 2; // bins 1 .. usedBins - 1 take part
    constexpr int distanceSegments = 16;

    float melOf (float hz) { return 2595.0f * std::log10 (1.0f + hz / 700.0f); }

    // Root mean square of `segments` consecutive pieces of length / segments
    // samples; the remainder at the end is left out.
    std::vector<double> segmentRms (const float* x, int length, int segments)
    {
        std::vector<double> rms ((size_t) segments, 0.0);
        // Fewer samples than segments give a piece length of 0, and the zeros are returned before
        // anything is divided by it.
        const int segment = length / segments;
        if (segment <= 0)
            return rms;
        for (int s = 0; s < segments; ++s)
        {
            double sum = 0.0;
            for (int i = s * segment; i < (s + 1) * segment; ++i)
                sum += (double) x[i] * x[i];
            rms[(size_t) s] = std::sqrt (sum / segment);
        }
        return rms;
    }

    // Spreads at most nine windows over the sound: 9216 samples give a hop of 1024 and offsets 0
    // to 8192. The floor of 128 keeps the hop positive for short sounds, so exactly 1024 samples
    // give one window.
    int distanceHop (int length) { return std::max (128, (length - frameSize) / 8); }

    // Banks live for the process, one per rate met; a few are kept so that
    // hostile files with ever new rates cannot grow the table without end.
    constexpr size_t maxCachedBanks = 16;
} // namespace

// Builds overlapping triangular filters whose edges are evenly spaced in mel, so they are narrow
// in the bass and wide in the treble. Neighbours share edges: each band peaks where the one before
// it ends.
void buildMelFilterBank (MelFilterBank& bank, int fftSize, double sampleRate, float minHz, float maxHz)
{
    using Band = MelFilterBank;
    const int bins = std::max (0, fftSize / 2);
    bank.bins = bins;
    bank.weights.assign ((size_t) Band::numBands * (size_t) bins, 0.0f);

    const float melLow = melOf (minHz);
    // Keeps the highest edge just under half the sample rate, where the spectrum ends.
    const float top = std::min ((float) (sampleRate * 0.49), maxHz);
    const float melHigh = melOf (top);
    const float binWidth = (float) sampleRate / (float) fftSize;

    float edge[Band::numBands + 2];
    // Undoes the mel formula and divides by the bin width, giving edges as fractional bin
    // positions, not rounded ones.
    for (int i = 0; i < Band::numBands + 2; ++i)
        edge[i] = (std::pow (10.0f, ((float) i * (melHigh - melLow) / 41.0f + melLow) / 2595.0f) - 1.0f) * 700.0f
                  / binWidth;

    for (int b = 0; b < Band::numBands; ++b)
    {
        const float lo = edge[b], centre = edge[b + 1], hi = edge[b + 2];
        float* row = bank.weights.data() + (size_t) b * (size_t) bins;
        // Starts as an empty range, first above last, so a band too narrow to contain a bin makes
        // the summing loop in measureFrames run zero times.
        bank.firstBin[b] = bins;
        bank.lastBin[b] = 0;
        for (int k = 1; k < bins; ++k)
        {
            const float x = (float) k;
            float w = 0.0f;
            // With edges 10, 12 and 16, bin 11 weighs 0.5, bin 12 weighs 1 and bin 14 weighs 0.5.
            // The strict comparisons of the edges keep a side of no width from dividing by zero.
            if (lo <= x && x <= centre && centre > lo)
                w = (x - lo) / (centre - lo);
            else if (centre <= x && x <= hi && hi > centre)
                w = (hi - x) / (hi - centre);
            row[k] = w;
            if (w != 0.0f)
            {
                bank.firstBin[b] = std::min (bank.firstBin[b], k);
                bank.lastBin[b] = k;
            }
        }
    }
}

// Callers share ownership of the bank, so one dropped from the table lives on for as long as a
// comparer holds it.
std::shared_ptr<const MelFilterBank> melFilterBankFor (double sampleRate)
{
    static std::mutex lock;
    static std::map<double, std::shared_ptr<const MelFilterBank>> banks;
    static std::vector<double> order; // rates by first use, to drop the oldest

    // A rate that is no rate (not finite, not positive) must not become a
    // key: the table's ordering would break.
    if (! (sampleRate > 0.0 && std::isfinite (sampleRate)))
        sampleRate = 44100.0;

    // Held while a missing bank is built, so two threads asking for the same new rate do not both
    // build it.
    const std::lock_guard<std::mutex> guard (lock);
    if (auto found = banks.find (sampleRate); found != banks.end())
        return found->second;

    auto bank = std::make_shared<MelFilterBank>();
    buildMelFilterBank (*bank, frameSize, sampleRate, 40.0f, 14000.0f);
    // Drops the rate that was added first, even if it was used a moment ago. The map and the order
    // list must lose and gain the same rate together, or a later removal would miss.
    if (banks.size() >= maxCachedBanks)
    {
        banks.erase (order.front());
        order.erase (order.begin());
    }
    banks.emplace (sampleRate, bank);
    order.push_back (sampleRate);
    return bank;
}

namespace analysis
{
    SpectralComparer::SpectralComparer (double sampleRate)
        : bank (melFilterBankFor (sampleRate)), spectrum (frameOrder), rate (sampleRate)
    {
    }

    void SpectralComparer::measureFrames (const float* x, int length, int hop, std::vector<FrameFeatures>& out)
    {
        // The buffer is emptied but can keep its memory, which spares allocations when many
        // candidates are measured. A sound shorter than one window leaves it empty.
        out.clear();
        for (int offset = 0; offset <= length - frameSize; offset += hop)
        {
            const float* mag = spectrum.transform (x, length, offset);
            FrameFeatures f;
            for (int b = 0; b < MelFilterBank::numBands; ++b)
            {
                const float* w = bank->row (b);
                double energy = 0.0;
                // Only the bins with weight are visited; the rest of the row is zero.
                for (int k = bank->firstBin[b]; k <= bank->lastBin[b]; ++k)
                    energy += (double) w[k] * mag[k];
                // The logarithm lets quiet bands count beside loud ones. Adding 1 makes silence
                // exactly 0 and keeps each value from going negative, so their sum can serve as a
                // divisor in distance.
                f.logMel[b] = (float) std::log (1.0 + 35.0 * energy);
            }
            double weighted = 0.0;
            for (int k = 1; k < usedBins; ++k)
            {
                f.magnitudeSum += mag[k];
                weighted += (double) k * mag[k];
            }
            f.centroidBins = f.magnitudeSum > 0.0 ? weighted / f.magnitudeSum : 0.0;
            out.push_back (f);
        }
    }

    // Below one window only the length is filled in, and distance checks that length before it
    // touches the frames.
    DistanceTarget SpectralComparer::distanceTarget (const float* target, int length)
    {
        DistanceTarget t;
        t.length = length;
        if (length < frameSize)
            return t;
        measureFrames (target, length, distanceHop (length), t.frames);
        t.segmentRms = segmentRms (target, length, distanceSegments);
        return t;
    }

    // The candidate must hold at least as many samples as the target. Using the target's length
    // for both gives the same hop and number of frames, so frames can be compared by index.
    float SpectralComparer::distance (const DistanceTarget& target, const float* candidate)
    {
        const int n = target.length;
        if (n < frameSize)
            return 1.0f;

        measureFrames (candidate, n, distanceHop (n), candidateFrames);
        double melTotal = 0.0, centroidTotal = 0.0;
        for (size_t i = 0; i < target.frames.size(); ++i)
        {
            const FrameFeatures& a = target.frames[i];
            const FrameFeatures& b = candidateFrames[i];
            double sumA = 0.0, difference = 0.0;
            for (int band = 0; band < MelFilterBank::numBands; ++band)
            {
                sumA += a.logMel[band];
                difference += std::abs ((double) a.logMel[band] - b.logMel[band]);
            }
            // The difference is relative to the target's own energy, so swapping the two sounds
            // can change the result. A silent target frame adds nothing here but still counts in
            // the mean.
            if (sumA > 0.0001)
                melTotal += difference / sumA;
            if (a.magnitudeSum > 0.00001 && b.magnitudeSum > 0.00001)
                centroidTotal += std::abs (a.centroidBins - b.centroidBins) / usedBins;
        }
        const double frames = (double) target.frames.size();

        const std::vector<double> rmsB = segmentRms (candidate, n, distanceSegments);
        double envelope = 0.0;
        for (int s = 0; s < distanceSegments; ++s)
            envelope += std::abs (target.segmentRms[(size_t) s] - rmsB[(size_t) s]);

        // Multiplying by 0.0625 averages the 16 segments. Mean centroid and mel differences of 0.1
        // and 0.2 with an envelope sum of 0.8 give 0.035 + 0.2 + 0.035 = 0.27. The envelope
        // compares absolute levels, so a copy at another volume is not at distance 0.
        return (float) (centroidTotal / frames * 0.35 + melTotal / frames + envelope * 0.0625 * 0.7);
    }

    // Passes the single candidate as a list of one, so one figure and a batch follow the same
    // formula.
    float SpectralComparer::accuracy (const float* target, const float* candidate, int n)
    {
        float figure = 0.0f;
        accuracies (target, &candidate, &figure, 1, n);
        return figure;
    }

    void SpectralComparer::accuracies (const float* target, const float* const* candidates, float* out, int count,
                                       int n)
    {
        if (n < frameSize)
        {
            // A negative count is treated as none, since the fill needs an end that is not before
            // its start.
            std::fill (out, out + std::max (0, count), 0.0f);
            return;
        }

        // The search's own distance, on a scale where a near copy keeps most
        // of the figure (0.05 gives 88 %) and a poor match little (0.7 gives
        // 17 %); then the partials at a resolution that tells a note from its
        // octave, and the pitch heard: a match at another pitch is no match,
        // however alike the colour, and keeps a quarter of its figure.
        const DistanceTarget measured = distanceTarget (target, n);
        const ClosenessMeasures heard = closenessMeasures (target, n, rate);
        for (int i = 0; i < count; ++i)
        {
            const float d = distance (measured, candidates[i]);
            const ClosenessMeasures other = closenessMeasures (candidates[i], n, rate);
            const double partials = partialSimilarity (heard, other);
            const double pitch = pitchAgreement (heard, other);
            // A distance of 0.2 gives 0.7 * 0.607 = 0.425, and partials of 0.8 add 0.24, so k is
            // about 0.665. Full pitch agreement makes that 66.5 %, none at all 16.6 %.
            const double k = 0.7 * std::exp (-std::max (0.0f, d) / 0.4) + 0.3 * partials;
            out[i] = (float) (100.0 * std::clamp (k, 0.0, 1.0) * (0.25 + 0.75 * pitch));
        }
    }
} // namespace analysis

float spectralDistance (const std::vector<float>& target, const std::vector<float>& candidate, double sampleRate)
{
    // Only the length common to both is compared; whatever the longer sound has beyond it does not
    // count.
    const int n = (int) std::min (target.size(), candidate.size());
    if (n < frameSize)
        return 1.0f;
    analysis::SpectralComparer comparer (sampleRate);
    return comparer.distance (comparer.distanceTarget (target.data(), n), candidate.data());
}

float computeMatchAccuracy (const std::vector<float>& target, const std::vector<float>& candidate,
                            double sampleRate)
{
    const int n = (int) std::min (target.size(), candidate.size());
    // Too short to compare counts as no match: 0 here, where spectralDistance returns 1.
    if (n < frameSize)
        return 0.0f;
    analysis::SpectralComparer comparer (sampleRate);
    return comparer.accuracy (target.data(), candidate.data(), n);
}
} // namespace TyvDSP
