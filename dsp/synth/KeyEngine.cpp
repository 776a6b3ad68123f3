/*
 * Synthesises struck-key notes as a sum of decaying sinusoids, with filtered noise for the damper
 * and a separate hammer transient. KeyEngine::startNote empties the bank, lets the model's recipe
 * fill it and marks the coefficients dirty. process() then refreshes the coefficients when needed,
 * rotates the modes, shapes the tine through a pickup curve and adds noise and a fade-in. Every 32
 * samples it prunes faded modes, and it goes inactive once both bank and noise have run out.
 * damp() only changes flags and triggers noise; the next process() call applies the faster decays.
 * HammerStrike shares no state with the engine.
 */
#include "dsp/synth/KeyEngine.h"

#include "dsp/core/FastMath.h"
#include "dsp/core/VoiceNoise.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Modes at or above this share of the rate fall silent.
constexpr double highestModeShare = 0.47;

// Both counters only matter modulo 32; keeping them small lets them run forever.
constexpr int32_t counterMask = 0x3fffffff;

// Used both by tick(), which stops decaying the level here, and by the end-of-note test in
// process(). A lower limit in that test might never be reached, and the engine would stay active.
constexpr float noiseFloor = 0.000001f;

// NaN fails the comparison and infinity fails isfinite, so both become 44100, as does a rate of
// exactly 1000.
double usableRate (double rate) noexcept
{
    return rate > 1000.0 && std::isfinite (rate) ? rate : 44100.0;
}

using voicenoise::signedUnit;
using voicenoise::xorshiftLeft;

// Maps notes 21..108 to 0..1, clamped outside; note 60 gives 39 / 87, about 0.45.
float keyPosition (int note) noexcept
{
    return std::clamp (((float) note - 21.0f) / 87.0f, 0.0f, 1.0f);
}
} // namespace

//==============================================================================
void ModalBank::addMode (double hz, double decayRate, double dampedRate, double amplitude, double panWeight) noexcept
{
    // The negated comparisons also turn away NaN, which a plain <= test would let in.
    if (count >= capacity || ! (amplitude > 1.0e-7) || ! (hz > 0.0))
        return;

    const int i = count++;
    frequency[i] = (float) hz;
    decay[i] = (float) decayRate;
    dampedDecay[i] = (float) dampedRate;
    pan[i] = (float) panWeight;
    // The mode starts on the real axis while process() outputs the imaginary part, so it begins at
    // zero like a sine and does not click.
    re[i] = (float) amplitude;
    im[i] = 0.0f;
    // Leaves the state unrotated until updateCoefficients runs. Both coefficients at zero would
    // mark the mode as silenced for prune().
    cosCoefficient[i] = 1.0f;
    sinCoefficient[i] = 0.0f;
    radiiStale = true;
}

void ModalBank::updateCoefficients (double ratio, bool damped, double sampleRate) noexcept
{
    const double rate = usableRate (sampleRate);
    const double top = highestModeShare * rate;

    // The exponentials are cached because a pitch change does not affect them; only a new mode,
    // the damper or another rate does.
    if (radiiStale || damped != radiiDamped || rate != radiiRate)
    {
        for (int i = 0; i < count; ++i)
        {
            // The larger rate wins, so the damper cannot make a mode ring longer than it would
            // undamped.
            const double d = damped ? std::max (dampedDecay[i], decay[i]) : decay[i];
            radius[i] = std::exp (-d / rate);
        }
        radiiStale = false;
        radiiDamped = damped;
        radiiRate = rate;
    }

    for (int i = 0; i < count; ++i)
    {
        const double f = (double) frequency[i] * ratio;
        // At 44100 the limit is 20727 Hz; a NaN frequency lands here too. Zero coefficients wipe
        // the mode's state on the next sample, so bending the pitch back down does not revive it.
        if (! (f < top))
        {
            cosCoefficient[i] = sinCoefficient[i] = 0.0f;
            continue;
        }
        const double r = radius[i];
        const double w = twoPi * f / rate;
        // Folding the decay into the rotation lets one complex multiplication per sample both turn
        // and shrink the state.
        cosCoefficient[i] = (float) (r * std::cos (w));
        sinCoefficient[i] = (float) (r * std::sin (w));
    }
}

float ModalBank::process() noexcept
{
    float sum = 0.0f, side = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float c = cosCoefficient[i], s = sinCoefficient[i];
        const float r = re[i], m = im[i];
        // Both new parts are computed from the old pair held in r and m; using an updated part for
        // the other would distort the rotation.
        const float newIm = r * s + m * c;
        re[i] = r * c - m * s;
        im[i] = newIm;
        sum += newIm;
        side += newIm * pan[i];
    }
    sideSum = side;
    return sum;
}

float ModalBank::prune (float threshold) noexcept
{
    // Compares squares to avoid a root per mode: a threshold of 0.00001 becomes 1e-10.
    const float floor = threshold * threshold;
    double kept = 0.0;
    int i = 0;
    while (i < count)
    {
        const float energy = re[i] * re[i] + im[i] * im[i];
        const bool silenced = cosCoefficient[i] == 0.0f && sinCoefficient[i] == 0.0f;
        // A non-finite state can only come from a broken coefficient; drop it.
        if (energy < floor || silenced || ! std::isfinite (energy))
        {
            // Fills the gap with the last mode, so order is not kept. The radius moves along with
            // the rest, which keeps the cached radii valid without marking them stale.
            const int last = --count;
            frequency[i] = frequency[last];
            decay[i] = decay[last];
            dampedDecay[i] = dampedDecay[last];
            pan[i] = pan[last];
            re[i] = re[last];
            im[i] = im[last];
            cosCoefficient[i] = cosCoefficient[last];
            sinCoefficient[i] = sinCoefficient[last];
            radius[i] = radius[last];
            continue; // the moved mode is looked at next
        }
        kept += energy;
        ++i;
    }
    // Root of the summed squares: modes at 0.3 and 0.4 count as 0.5.
    return (float) std::sqrt (kept);
}

//==============================================================================
void DamperNoise::trigger (float newLevel, double decaySeconds, float frequency1, float q1, float frequency2, float q2,
                           float newMix, double sampleRate) noexcept
{
    const double rate = usableRate (sampleRate);
    // A weaker trigger leaves a louder burst at its level, though decay, bands and mix take the
    // new values.
    level = std::max (newLevel, level);
    // The level falls to 1/e in decaySeconds, with 2 ms as the minimum; 0.035 s at 44100 is about
    // 1544 samples.
    decay = (float) std::exp (-1.0 / (std::max (decaySeconds, 0.002) * rate));
    band1.set (frequency1, q1, rate);
    band2.set (frequency2, q2, rate);
    mix = std::clamp (newMix, 0.0f, 1.0f);
}

void DamperNoise::silence() noexcept
{
    level = 0.0f;
    band1 = SvfCoefficients {};
    band2 = SvfCoefficients {};
    band1State1 = band1State2 = band2State1 = band2State2 = 0.0f;
}

float DamperNoise::tick() noexcept
{
    if (! (level > noiseFloor))
        return 0.0f;

    seed = xorshiftLeft (seed);
    const float n = signedUnit (seed) * level;
    level *= decay;
    const float b1 = band1.process (n, band1State1, band1State2).band;
    const float b2 = band2.process (n, band2State1, band2State2).band;
    return (1.0f - mix) * band1.k * b1 + mix * band2.k * b2;
}

//==============================================================================
void KeyEngine::startNote (int newModel, double frequency, float strike, float bark, float tone, float decayKnob,
                           float unison, float newVelocity, int newNote, double newSampleRate) noexcept
{
    // Anything but tine, the analog value included, plays as grand piano.
    model = newModel == KeyModel::tine ? KeyModel::tine : KeyModel::grandPiano;
    note = newNote;
    damped = false;
    // Resetting the count is enough to empty the bank, since addMode overwrites a slot's values
    // and marks the radii stale.
    bank.count = 0;
    bank.sideSum = 0.0f;
    sampleRate = usableRate (newSampleRate);
    tone1 = tone2 = 0.0f;
    fade = 0.0f;
    counter = 0;
    // NaN fails the comparison and becomes 0.
    velocity = newVelocity > 0.0f ? std::min (newVelocity, 1.0f) : 0.0f;

    // A pitch that cannot be played falls back to the key's equal-tempered one.
    if (! (frequency > 0.0 && std::isfinite (frequency)))
        frequency = 440.0 * std::pow (2.0, ((double) newNote - 69.0) / 12.0);

    if (model == KeyModel::tine)
        startTine (frequency, strike, bark, tone, decayKnob, unison);
    else
        startGrandPiano (frequency, strike, tone, decayKnob, unison);

    // No ratio has been accepted yet, so a broken one on the first sample falls back to 1.
    lastRatio = -1.0;
    dirty = true;
    active = true;
    level = 1.0f; // counts as sounding until the first pruning
}

void KeyEngine::clear() noexcept
{
    noise.silence();
    bank.count = 0;
    bank.sideSum = 0.0f;
    damped = false;
    side = 0.0f;
    active = false;
    level = 0.0f;
}

void KeyEngine::reset() noexcept
{
    clear();
    lastRatio = -1.0;
    dirty = true;
    counter = 0;
    pickupLast = 0.0f;
    tone1 = tone2 = 0.0f;
    fade = 0.0f;
}

void KeyEngine::damp() noexcept
{
    // The damped check keeps a repeated key-up from triggering the noise again.
    if (! active || damped)
        return;

    damped = true;
    // Makes the next sample use the damped radii instead of waiting for a pitch change.
    dirty = true;

    // Piano noise gets quieter up the keyboard: note 60 gives about 0.0044. Above note 88 there is
    // no noise, but the modes still switch to their damped rates.
    const float x = keyPosition (note);
    if (model == KeyModel::tine)
        noise.trigger (0.01f * (velocity + 0.4f), 0.035f, 130.0f, 1.2f, 900.0f, 0.8f, 0.25f, sampleRate);
    else if (note <= 88)
        noise.trigger ((1.0f - 0.6f * x) * 0.006f, 0.045f, 110.0f, 1.0f, 700.0f, 0.8f, 0.2f, sampleRate);
}

float KeyEngine::process (double ratio) noexcept
{
    if (! active)
        return 0.0f;

    // A broken pitch ratio keeps the last good one rather than spreading NaN.
    if (! (ratio > 0.0 && std::isfinite (ratio)))
        ratio = lastRatio > 0.0 ? lastRatio : 1.0;

    // Pitch is compared only every 32 samples because an update costs a sine and cosine per mode;
    // a dirty flag is served at once.
    if (dirty || ((counter & 31) == 0 && std::abs (ratio - lastRatio) > 1.0e-7))
    {
        bank.updateCoefficients (ratio, damped, sampleRate);
        dirty = false;
        lastRatio = ratio;
        // A unit sine at frequency f changes by up to about 2 pi f / rate per sample, so this gain
        // undoes that slope. At 440 Hz and 44100 it is about 16, and the tine's level stays even
        // across pitches.
        differentiatorGain = (float) (sampleRate / (baseFrequency * twoPi * ratio));
    }

    const float a = bank.process();
    float out, sideSource;
    if (model == KeyModel::tine)
    {
        // Magnetic pickup: a tine swinging past an offset pole piece, then
        // the coil's differentiation and the tone control's low-pass.
        const float z = a * pickupDrive + pickupOffset;
        // Keeps p between -1 and 1; the offset in z makes the curve lopsided, which adds even
        // harmonics.
        const float p = z / std::sqrt (z * z + 1.0f);
        const float d = (p - pickupLast) * differentiatorGain;
        pickupLast = p;
        tone1 += (d - tone1) * toneCoefficient;
        tone2 += (tone1 - tone2) * toneCoefficient;
        out = tone2 * outputGain;
        sideSource = 0.0f;
    }
    else
    {
        out = a;
        sideSource = bank.sideSum;
    }

    // Added after the pickup, so the noise is not bent by its curve. It goes to the main output
    // only, not to side.
    out += noise.tick();

    counter = (counter + 1) & counterMask;
    // Closes a fixed share of the gap to 1 each sample: with 0.1 the fade runs 0.1, 0.19, 0.271.
    fade += (1.0f - fade) * fadeCoefficient;
    const float result = out * fade;
    side = fade * sideSource;

    // Runs just before the sample on which a pitch change may be picked up, so dropped modes cost
    // no new coefficients. A held note ends here too once its modes have faded.
    if ((counter & 31) == 0)
    {
        level = bank.prune (pruneThreshold) * levelNorm;
        if (bank.count == 0 && noise.level <= noiseFloor)
            active = false;
    }

    return result;
}

//==============================================================================
void HammerStrike::trigger (float velocity, float frequency, float strike, bool bright, double sampleRate) noexcept
{
    // Too weak a strike also cuts off a transient that is still sounding.
    if (strike <= 0.01f || velocity <= 0.01f)
    {
        bodyLevel = clickLevel = 0.0f;
        return;
    }

    const double sr = usableRate (sampleRate);
    // The exponent makes soft notes fall off faster than linearly: velocity 0.5 with strike 5
    // gives about 0.18, and a body level near 0.07.
    const float a = std::pow (std::clamp (velocity, 0.0f, 1.0f), 1.45f) * strike / 10.0f;

    bodyLevel = 0.38f * a;
    bodyDecay = (float) std::exp (-1.0 / (sr * (bright ? 0.016 : 0.022)));
    // Starting at rest position with full velocity lets the thump grow from zero instead of
    // jumping.
    bodyPosition = 0.0f;
    bodyVelocity = 1.0f;
    // The body follows the note only loosely: 440 Hz gives 232.8 Hz, and from 2500 Hz up it stays
    // at 480.
    bodyCoefficient = (float) (twoPi * std::clamp (0.12 * (double) frequency + 180.0, 140.0, 480.0) / sr);

    double clickHz;
    if (bright)
    {
        clickLevel = 0.42f * a;
        clickDecay = (float) std::exp (-1.0 / (0.024 * sr));
        // For a 440 Hz note 4.25 times the pitch is 1870, so the lower limit of 2200 applies; the
        // softer click likewise rises from 1144 to 1400.
        clickHz = std::clamp (4.25 * (double) frequency, 2200.0, 5500.0);
    }
    else
    {
        clickLevel = 0.2f * a;
        clickDecay = (float) std::exp (-1.0 / (0.012 * sr));
        clickHz = std::clamp (2.6 * (double) frequency, 1400.0, 3800.0);
    }
    clickIncrement = clickHz / sr;
    clickPhase = 0.0;
}

float HammerStrike::tick() noexcept
{
    if (isSilent())
        return 0.0f;

    // A heavily damped mass on a spring: new position from the old velocity.
    bodyPosition += bodyVelocity * bodyCoefficient;
    // Uses the position just updated above; swapping the two lines would change the body's
    // response.
    bodyVelocity -= bodyPosition * bodyCoefficient + 0.16f * bodyVelocity;

    clickPhase += clickIncrement;
    if (clickPhase >= 1.0)
        clickPhase -= 1.0;

    seed = xorshiftLeft (seed);
    const float click = 0.72f * (float) fastmath::sinTwoPi (clickPhase) + 0.28f * signedUnit (seed);
    const float out = click * clickLevel + bodyPosition * bodyLevel;

    // The levels decay after use, so the first sample sounds at the full trigger level. Once both
    // reach the silence limit, tick() returns early.
    bodyLevel *= bodyDecay;
    clickLevel *= clickDecay;
    return out;
}
