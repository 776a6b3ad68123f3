/*
 * Runs a stereo or mono signal through a series of biquad filters and saves and restores their
 * settings as XML. A changed band is designed into coefficients and published under a per-band
 * sequence counter. The audio thread picks up whole sets at the start of each chunk and glides to
 * them, so it never waits for the side that edits the bands. A jump request, made after
 * publishing, replaces the glide with an immediate switch. Changes to the band settings reach the
 * sound only through updateCoefficients() or updateBandCoefficients().
 */
#include "effects/MasterEqualizer.h"

#include "effects/modules/ModuleDsp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

namespace
{
constexpr double pi = 3.14159265358979323846;

struct DefaultBand
{
    int type;
    float freq;
    float q;
    juce::uint32 colour;
};

constexpr DefaultBand defaultBands[] = {
    { MasterEqualizer::bell, 50.0f, 1.0f, 0xfffacc15 },
    { MasterEqualizer::lowShelf, 120.0f, 0.707f, 0xff38bdf8 },
    { MasterEqualizer::bell, 650.0f, 1.0f, 0xffc084fc },
    { MasterEqualizer::bell, 2500.0f, 1.0f, 0xff34d399 },
    { MasterEqualizer::highShelf, 8500.0f, 0.707f, 0xfff472b6 },
};

// Shortest text that reads back as the same float, independent of the locale.
juce::String numberText (float value)
{
    // to_chars writes no terminating zero, so the length is passed to the string explicitly.
    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

enum class Attribute
{
    missing,
    number,
    invalid
};

// A numeric attribute (decimal for double, whole for an integer type):
// missing, a finite number, or anything else (invalid).
template <typename Number>
Attribute readAttribute (const juce::XmlElement& element, const char* name, Number& out)
{
    if (! element.hasAttribute (name))
        return Attribute::missing;

    // from_chars accepts a minus sign but not a plus sign, so a leading plus is skipped by hand.
    const std::string text = element.getStringAttribute (name).trim().toStdString();
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;

    Number value = 0;
    const auto result = std::from_chars (begin, end, value);
    // The whole text must be used up: "12abc" is invalid, and so is "2.5" for an integer type. The
    // finite check is needed because from_chars also reads "inf" and "nan". The output is written
    // only on success, so callers can preset it with a default.
    if (begin == end || result.ec != std::errc() || result.ptr != end || ! std::isfinite ((double) value))
        return Attribute::invalid;

    out = value;
    return Attribute::number;
}
} // namespace

//==============================================================================
void designBiquad (BiquadCoefficients& out, int type, float freq, float gainDb, float q, double sampleRate) noexcept
{
    // The comparison is false for NaN too, so an unusable rate falls back to 44100. The frequency
    // limit of 0.495 times the rate, 21829.5 Hz at 44100, keeps w0 below pi and the sine above
    // zero.
    const double rate = sampleRate > 1000.0 ? sampleRate : 44100.0;
    const double f = std::clamp ((double) freq, 10.0, 0.495 * rate);
    const double Q = std::clamp ((double) q, 0.1, 20.0);
    // NaN settings fall to the lower ends rather than poisoning the design.
    const double fSafe = std::isfinite (f) ? f : 10.0;
    const double qSafe = std::isfinite (Q) ? Q : 0.1;
    const double gSafe = std::isfinite (gainDb) ? (double) gainDb : 0.0;

    // A is the square root of the linear gain, as the cookbook formulas expect: 12 dB gives about
    // 1.995, and a bell reaches A squared at its centre.
    const double A = std::pow (10.0, gSafe / 40.0);
    const double w0 = 2.0 * pi * fSafe / rate;
    const double cs = std::cos (w0);
    const double sn = std::sin (w0);
    const double alpha = sn / (2.0 * qSafe);
    const double sA = std::sqrt (A);

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    // a0 keeps its initial value of 1 on this path, so the common division at the end leaves these
    // coefficients unchanged.
    const auto take = [&] (const TyvFx::BiquadCoefficients& c)
    {
        // Already divided by a0.
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    };

    switch (type)
    {
        case MasterEqualizer::bell:
            take (TyvFx::cookbookPeak (w0, A, alpha));
            break;

        case MasterEqualizer::lowShelf:
            take (TyvFx::cookbookLowShelf (w0, A, alpha));
            break;

        case MasterEqualizer::highShelf:
            take (TyvFx::cookbookHighShelf (w0, A, alpha));
            break;

        case MasterEqualizer::tiltShelf:
        {
            // A low shelf of half the gain, reaching 0 dB at the top; its
            // slope term follows the half gain's square root rather than
            // its fourth root, which makes it broader than a plain shelf.
            const double s = sA;
            b0 = s * ((s + 1.0) - (s - 1.0) * cs + 2.0 * s * alpha);
            b1 = 2.0 * s * ((s - 1.0) - (s + 1.0) * cs);
            b2 = s * ((s + 1.0) - (s - 1.0) * cs - 2.0 * s * alpha);
            a0 = (s + 1.0) + (s - 1.0) * cs + 2.0 * s * alpha;
            a1 = -2.0 * ((s - 1.0) + (s + 1.0) * cs);
            a2 = (s + 1.0) + (s - 1.0) * cs - 2.0 * s * alpha;
            break;
        }

        case MasterEqualizer::lowCut:
            // The three b terms sum to zero, which blocks 0 Hz, while the gain at half the sample
            // rate is exactly 1. The gain setting plays no part in the cut, notch and band-pass
            // shapes.
            b0 = (1.0 + cs) / 2.0;
            b1 = -(1.0 + cs);
            b2 = (1.0 + cs) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;

        case MasterEqualizer::highCut:
            b0 = (1.0 - cs) / 2.0;
            b1 = 1.0 - cs;
            b2 = (1.0 - cs) / 2.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;

        case MasterEqualizer::notch:
            b0 = 1.0;
            b1 = -2.0 * cs;
            b2 = 1.0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;

        case MasterEqualizer::bandPass:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            a0 = 1.0 + alpha;
            a1 = -2.0 * cs;
            a2 = 1.0 - alpha;
            break;

        case MasterEqualizer::flatTilt:
        {
            // A bell of fixed Q 1 that reaches twice the gain at f.
            const double G = std::pow (10.0, gSafe / 20.0);
            // h is alpha for a Q of 1. At f the response is h * G over h / G, or G squared, so a
            // setting of 6 dB lifts the centre by 12 dB. The floor of 0.001 limits the division
            // for gains below -60 dB.
            const double h = sn / 2.0;
            b0 = 1.0 + h * G;
            b1 = -2.0 * cs;
            b2 = 1.0 - h * G;
            a0 = 1.0 + h / std::max (G, 0.001);
            a1 = -2.0 * cs;
            a2 = 1.0 - h / std::max (G, 0.001);
            break;
        }

        // An unknown type keeps the starting values and passes the signal unchanged. fromXml()
        // relies on this, as it does not check the type against the known ones.
        default:
            break;
    }

    if (std::abs (a0) > 1.0e-9)
        out = { (float) (b0 / a0), (float) (b1 / a0), (float) (b2 / a0), (float) (a1 / a0), (float) (a2 / a0) };
    else
        out = {};
}

//==============================================================================
MasterEqualizer::MasterEqualizer()
{
    // Fills the first five bands. Their gain is not touched here and keeps the default of the band
    // type.
    for (int i = 0; i < (int) std::size (defaultBands); ++i)
    {
        auto& band = bands[i];
        band.active = true;
        band.type = defaultBands[i].type;
        band.freq = defaultBands[i].freq;
        band.q = defaultBands[i].q;
        band.colour = juce::Colour (defaultBands[i].colour);
    }

    reset();
    updateCoefficients();
    for (int b = 0; b < numBands; ++b)
    {
        // Starting at the target keeps the first processed chunk from gliding in from the reset
        // coefficients.
        currentCoeffs[b] = liveTargets[b] = targetCoeffs[b];
        liveFlags[b] = { published[b].active, published[b].audible };
    }
}

// Writes the audio thread's own state directly, so process() must not run at the same time.
// reset() has to come before updateCoefficients(), because it publishes default targets that would
// otherwise replace the designs.
void MasterEqualizer::prepare (double rate) noexcept
{
    sampleRate = rate > 1000.0 ? rate : 44100.0;
    reset();
    updateCoefficients();
    for (int b = 0; b < numBands; ++b)
    {
        currentCoeffs[b] = liveTargets[b] = targetCoeffs[b];
        liveFlags[b] = { published[b].active, published[b].audible };
        // The current coefficients already equal the targets, so an older jump request has nothing
        // left to do.
        pendingJump[b].store (0, std::memory_order_relaxed);
    }
}

// Leaves default targets published. The band settings stay as they are but have no effect until
// updateCoefficients() designs them again.
void MasterEqualizer::reset() noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        publishTarget (b, {}, {});
        currentCoeffs[b] = liveTargets[b] = {};
        liveFlags[b] = {};
        clearState (b);
    }
}

void MasterEqualizer::updateCoefficients() noexcept
{
    for (int b = 0; b < numBands; ++b)
        updateBandCoefficients (b);
}

void MasterEqualizer::updateBandCoefficients (int b) noexcept
{
    if (b < 0 || b >= numBands)
        return;

    const auto& band = bands[b];
    BiquadCoefficients c;
    // A disabled band publishes default coefficients but keeps its active flag, so process()
    // continues to run it and can glide to them.
    if (band.active && band.enabled)
        designBiquad (c, band.type, band.freq, band.gain, band.q, sampleRate);
    publishTarget (b, c, { band.active, isAudible (b) });
}

// Bit 1 asks for the jump and bit 2 for clearing the filter memory as well. The bits are combined,
// so a later plain jump does not cancel a clear still waiting. Call it after publishing: the
// release here pairs with the acquire in takeTargets(), which then sees that target or a newer
// one.
void MasterEqualizer::jumpToTarget (int b, bool clearStateToo) noexcept
{
    if (b >= 0 && b < numBands)
        pendingJump[b].fetch_or (clearStateToo ? 3 : 1, std::memory_order_release);
}

// The cut, notch and band-pass types shape the sound even at 0 dB. The others count only beyond
// 0.05 dB either way, so a bell at 0.03 dB is inaudible. Callers must pass a valid index.
bool MasterEqualizer::isAudible (int b) const noexcept
{
    const auto& band = bands[b];
    if (! band.active || ! band.enabled)
        return false;
    const bool audibleAtZeroGain = band.type == lowCut || band.type == highCut
                                   || band.type == notch || band.type == bandPass;
    return audibleAtZeroGain || std::abs (band.gain) > 0.05f;
}

//==============================================================================
void MasterEqualizer::publishTarget (int b, const BiquadCoefficients& c, BandFlags flags) noexcept
{
    targetCoeffs[b] = c;

    // An odd count marks a write in progress and an even one a finished set. The fence keeps the
    // field writes from becoming visible ahead of the odd count. Plain load and store suffice only
    // with one writer at a time, so callers must not publish the same band concurrently.
    const auto sequence = targetSequence[b].load (std::memory_order_relaxed);
    targetSequence[b].store (sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    auto& p = published[b];
    p.b0 = c.b0;
    p.b1 = c.b1;
    p.b2 = c.b2;
    p.a1 = c.a1;
    p.a2 = c.a2;
    p.active = flags.active;
    p.audible = flags.audible;

    targetSequence[b].store (sequence + 2, std::memory_order_release);
}

// Copies the set and accepts it only if the counter was even and did not move: 4 before and 4
// after is whole, while 4 then 5 or 6 is discarded. The outputs are untouched on failure, and
// there is no retry loop, so the audio thread does not spin.
bool MasterEqualizer::readTarget (int b, BiquadCoefficients& out, BandFlags& flags) const noexcept
{
    const auto before = targetSequence[b].load (std::memory_order_acquire);
    if ((before & 1u) != 0)
        return false;

    const auto& p = published[b];
    const BiquadCoefficients copy { p.b0, p.b1, p.b2, p.a1, p.a2 };
    const BandFlags flagsCopy { p.active, p.audible };

    std::atomic_thread_fence (std::memory_order_acquire);
    if (targetSequence[b].load (std::memory_order_relaxed) != before)
        return false;

    out = copy;
    flags = flagsCopy;
    return true;
}

void MasterEqualizer::takeTargets() noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        // The request is fetched before the target. In the reverse order, a target published in
        // between could be missed while its jump was used up on the old one, and the new target
        // would then glide.
        const int jump = pendingJump[b].exchange (0, std::memory_order_acquire);
        BiquadCoefficients t;
        BandFlags flags;
        if (! readTarget (b, t, flags))
        {
            // Being written right now: keep the last whole target, and any
            // jump request, for the next chunk.
            if (jump != 0)
                pendingJump[b].fetch_or (jump, std::memory_order_relaxed);
            continue;
        }

        liveTargets[b] = t;
        liveFlags[b] = flags;
        if (jump != 0)
        {
            currentCoeffs[b] = t;
            if ((jump & 2) != 0)
                clearState (b);
        }
    }
}

void MasterEqualizer::clearState (int b) noexcept
{
    z1Left[b] = z2Left[b] = z1Right[b] = z2Right[b] = 0.0f;
}

//==============================================================================
namespace
{
// One channel of one band over a chunk, gliding from `from` to `to`.
void runBiquad (float* x, int count, const BiquadCoefficients& from, const BiquadCoefficients& to,
                float& z1, float& z2) noexcept
{
    float b0 = from.b0, b1 = from.b1, b2 = from.b2, a1 = from.a1, a2 = from.a2;
    // The step is added before each sample, so the last sample reaches the target. From 1.0 to 1.5
    // over 4 samples the step is 0.125, the first sample uses 1.125 and the last 1.5. count must
    // be above zero for the divisions.
    const bool glide = from != to;
    const float n = (float) count;
    const float db0 = (to.b0 - b0) / n, db1 = (to.b1 - b1) / n, db2 = (to.b2 - b2) / n;
    const float da1 = (to.a1 - a1) / n, da2 = (to.a2 - a2) / n;

    for (int i = 0; i < count; ++i)
    {
        if (glide)
        {
            b0 += db0;
            b1 += db1;
            b2 += db2;
            a1 += da1;
            a2 += da2;
        }

        const float in = x[i];
        const float y = b0 * in + z1;
        // A blown-up result passes the input instead, and nothing that is
        // not a number leaves the equaliser.
        x[i] = std::isfinite (y) ? y : (std::isfinite (in) ? in : 0.0f);
        // z1 needs the old z2, so it is updated first. Both use the raw y and not the replaced
        // output, so after a blow-up the rest of the chunk passes its input until the memory is
        // cleared below.
        z1 = b1 * in - a1 * y + z2;
        z2 = b2 * in - a2 * y;
    }

    if (! std::isfinite (z1) || ! std::isfinite (z2))
        z1 = z2 = 0.0f;
}
} // namespace

// Filters in place, each band working on the output of the one before, and returns whether at
// least one band ran. A null right channel means mono. Whether the equaliser is audible at all is
// decided once per call, from the targets taken at its start.
bool MasterEqualizer::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples < 1 || left == nullptr)
        return false;

    takeTargets();

    bool anyAudible = false;
    for (int b = 0; b < numBands && ! anyAudible; ++b)
        anyAudible = liveFlags[b].audible;

    if (! anyAudible)
    {
        // The buffer stays untouched. With the memory emptied and the coefficients at their
        // targets, a band that becomes audible later glides from its present setting without old
        // samples ringing on.
        for (int b = 0; b < numBands; ++b)
        {
            clearState (b);
            currentCoeffs[b] = liveTargets[b];
        }
        return false;
    }

    bool ran = false;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int count = std::min (chunkSize, numSamples - start);
        // The first chunk uses the targets taken above; later chunks look again, so a change can
        // arrive in the middle of a long block.
        if (start > 0)
            takeTargets();

        for (int b = 0; b < numBands; ++b)
        {
            auto& current = currentCoeffs[b];
            // A band that was switched off still runs until its coefficients have reached
            // identity, which lets it glide out.
            if (! liveFlags[b].active && current.isIdentity())
                continue;

            const BiquadCoefficients from = current;
            const BiquadCoefficients to = liveTargets[b];
            runBiquad (left + start, count, from, to, z1Left[b], z2Left[b]);
            if (right != nullptr)
                runBiquad (right + start, count, from, to, z1Right[b], z2Right[b]);
            // Storing the exact target removes the rounding error that the repeated small steps
            // build up, so the next chunk sees no difference and does not glide.
            current = to;
            ran = true;
        }
    }
    return ran;
}

//==============================================================================
std::unique_ptr<juce::XmlElement> MasterEqualizer::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("MasterEqualizer");
    for (int b = 0; b < numBands; ++b)
    {
        const auto& band = bands[b];
        if (! band.active)
            continue;

        auto* child = element->createNewChildElement ("Band");
        // Inactive bands are left out, so the index is what puts each saved band back in its own
        // slot.
        child->setAttribute ("index", b);
        child->setAttribute ("enabled", band.enabled ? 1 : 0);
        child->setAttribute ("type", band.type);
        child->setAttribute ("freq", numberText (band.freq));
        child->setAttribute ("gain", numberText (band.gain));
        child->setAttribute ("q", numberText (band.q));
        child->setAttribute ("color", band.colour.toString());
    }
    return element;
}

// An element with another tag changes nothing. Otherwise all bands are switched off first and only
// those with a usable entry come back on. If two entries share an index, the later one wins.
void MasterEqualizer::fromXml (const juce::XmlElement& element)
{
    if (! element.hasTagName ("MasterEqualizer"))
        return;

    for (auto& band : bands)
        band.active = false;

    for (auto* child : element.getChildWithTagNameIterator ("Band"))
    {
        // These values stand in for missing attributes. A malformed one drops the whole entry
        // instead, and a missing index does too, because there is no slot to put the band in.
        long long index = -1, type = 0;
        double freq = 1000.0, gain = 0.0, q = 1.0;

        if (readAttribute (*child, "index", index) != Attribute::number || index < 0 || index >= numBands)
            continue;
        if (readAttribute (*child, "type", type) == Attribute::invalid
            || readAttribute (*child, "freq", freq) == Attribute::invalid
            || readAttribute (*child, "gain", gain) == Attribute::invalid
            || readAttribute (*child, "q", q) == Attribute::invalid)
            continue;

        auto& band = bands[index];
        band.active = true;
        band.enabled = child->getBoolAttribute ("enabled", true);
        // The type is read as a wider integer and limited before the cast, so a huge number cannot
        // wrap round into a known type.
        band.type = (int) std::clamp (type, (long long) std::numeric_limits<int>::min(),
                                      (long long) std::numeric_limits<int>::max());
        band.freq = (float) std::clamp (freq, (double) minFreq, (double) maxFreq);
        band.gain = (float) std::clamp (gain, (double) minGain, (double) maxGain);
        band.q = (float) std::clamp (q, (double) minQ, (double) maxQ);
        band.colour = juce::Colour::fromString (child->getStringAttribute ("color", "0xfff59e0b"));
    }

    // States saved before the first band became a 50 Hz bell held a
    // near-inaudible low cut there.
    auto& first = bands[0];
    // A 30 Hz low cut at 0 dB is converted, while one at 50 Hz is kept as the user's own.
    if (first.type == lowCut && std::abs (first.gain) < 0.05f && first.freq < 40.0f)
    {
        first.type = bell;
        first.freq = 50.0f;
        first.gain = 0.0f;
        first.q = 1.0f;
    }

    // The targets must be published before the jumps are requested below, or the audio thread
    // could jump to the old ones.
    updateCoefficients();

    // A restored state starts without a glide: the audio thread adopts the
    // whole published targets at its next chunk. The current coefficients are
    // the audio thread's own and are never written from here, since a restore
    // may run on a host thread while blocks are processed.
    for (int b = 0; b < numBands; ++b)
        jumpToTarget (b, false);
}
