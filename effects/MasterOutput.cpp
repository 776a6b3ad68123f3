#include "effects/MasterOutput.h"

#include "effects/modules/ModuleDsp.h"
#include "dsp/lanes/LaneMath.h"

#include <algorithm>

double logCoshAntiderivative (double x) noexcept
{
    const double ax = std::abs (x);
    const double a = ax - 0.69314718055994530942; // ln 2
    return ax > 25.0 ? a : a + std::log1p (std::exp (-2.0 * ax));
}

float consoleAntiderivativeStep (float u, float previous, double& lastLogCosh) noexcept
{
    const double previousLogCosh = std::isnan (lastLogCosh) ? logCoshAntiderivative (previous) : lastLogCosh;
    const double logCoshOfU = logCoshAntiderivative (u);
    const float o = (float) ((logCoshOfU - previousLogCosh) / ((double) u - (double) previous));
    lastLogCosh = std::isfinite (u) ? logCoshOfU : std::numeric_limits<double>::quiet_NaN();
    if (! std::isfinite (o))
        return u > 0.0f ? 1.0f : (u < 0.0f ? -1.0f : 0.0f);
    return o;
}

//==============================================================================
void ConsoleSaturator::prepare (double rate) noexcept
{
    const double r = rate > 1000.0 ? rate : 44100.0;
    sampleRate = r;

    const double A = std::pow (10.0, 0.0875); // a 3.5 dB shelf: A^2 at DC
    const double K = std::tan (3.14159265358979323846 * 140.0 / r);
    const double norm = K / A + 1.0;
    const double b0 = (K * A + 1.0) / norm;
    const double b1 = (K * A - 1.0) / norm;
    const double a1 = (K / A - 1.0) / norm;

    preB0 = (float) b0;
    preB1 = (float) b1;
    preA1 = (float) a1;
    postB0 = (float) (1.0 / b0);
    postB1 = (float) (a1 / b0);
    postA1 = (float) (b1 / b0);

    tanhCoefficient = TyvFx::timeCoefficient (0.000035, r);
    levelCoefficient = TyvFx::timeCoefficient (0.04, r);
    mixCoefficient = TyvFx::timeCoefficient (0.02, r);
    slewLimit = (float) (44100.0 / r * 0.42);

    reset();
}

void ConsoleSaturator::reset() noexcept
{
    left = {};
    right = {};
    mix = 1.0f;
}

namespace
{
// The saturator's tanh, for both channels of a sample at once (lanes 0 and
// 1); a single channel uses lane 0. The library's scalar tanh cost more than
// the rest of the stage; this stays within a few units of the last place.
inline lanes::F4 consoleTanh (float a, float b) noexcept
{
    return lanes::tanhLanes (lanes::make (a, b, 0.0f, 0.0f));
}

inline float lane (lanes::F4 v, int i) noexcept
{
    float out[4];
    lanes::store (v, out);
    return out[i];
}

// One channel's sample, in the three steps between its tanh evaluations.
struct ConsoleStep
{
    const ConsoleSaturator& c;
    ConsoleChannelState& s;
    bool running = true; // false: the sample's result is already in output
    float output = 0.0f;
    float d = 0.0f, u = 0.0f;
    bool direct = true; // the tanh of the mean, not the antiderivative
    float previous = 0.0f; // the driven sample before this one

    // Pre-emphasis and drive; afterwards d needs its tanh.
    void begin (float x) noexcept
    {
        if (! std::isfinite (x))
        {
            running = false;
            return;
        }

        // Silence costs nothing once every memory has decayed.
        if (std::abs (x) < 0.00001f && std::abs (s.preY) < 0.00001f && std::abs (s.postY) < 0.00001f)
        {
            s = {};
            running = false;
            return;
        }

        const float y = c.preB0 * x + c.preB1 * s.preX - c.preA1 * s.preY;
        s.preX = x;
        s.preY = std::isfinite (y) ? y : 0.0f;
        if (std::abs (s.preY) < 1.0e-12f)
            s.preX = s.preY = 0.0f;

        s.level += (std::abs (y) - s.level) * c.levelCoefficient;
        if (s.level < 1.0e-6f || ! std::isfinite (s.level))
            s.level = 0.0f;

        d = (y + (std::min (s.level, 1.0f) * 0.016f + 0.022f) * std::abs (y) * y) * 0.94f;
    }

    // With tanh (d): the value whose tanh the direct branch needs.
    float middle (float tanhOfD) noexcept
    {
        s.tanhSmooth += (tanhOfD - s.tanhSmooth) * c.tanhCoefficient;
        if (! std::isfinite (s.tanhSmooth) || (std::abs (d) < 1.0e-6f && std::abs (s.tanhSmooth) < 0.00001f))
            s.tanhSmooth = 0.0f;

        u = (0.2f * s.tanhSmooth + 0.8f * d) * 1.04f;
        previous = s.lastDriven;
        // A huge input can overflow the drive; the anti-aliasing memory must not
        // keep that, or every later sample would come out as NaN. The next
        // sample's middle step needs it before this one's end.
        s.lastDriven = std::isfinite (u) ? u : 0.0f;
        direct = std::abs (u) < 0.08f || std::abs (u - previous) < 0.03f;
        return direct ? (u + previous) * 0.5f : 0.0f;
    }

    // With the tanh of middle's value: anti-aliasing, de-emphasis, slew.
    void end (float tanhOfMean) noexcept
    {
        // The tanh of a mean is never out of range: a direct mean is finite.
        float o = tanhOfMean;
        if (direct)
            s.lastLogCosh = std::numeric_limits<double>::quiet_NaN();
        else
            o = consoleAntiderivativeStep (u, previous, s.lastLogCosh);

        const float z = c.postB0 * o + c.postB1 * s.postX - c.postA1 * s.postY;
        s.postX = o;
        s.postY = std::isfinite (z) ? z : 0.0f;
        if (std::abs (s.postY) < 1.0e-12f)
            s.postX = s.postY = 0.0f;

        if (std::isfinite (z))
            s.output += std::clamp (z - s.output, -c.slewLimit, c.slewLimit);
        if (! std::isfinite (s.output))
            s.output = 0.0f;
        output = s.output;
    }
};
} // namespace

float ConsoleSaturator::processSample (float x, ConsoleChannelState& s) const noexcept
{
    ConsoleStep step { *this, s };
    step.begin (x);
    if (! step.running)
        return 0.0f;
    const float mean = step.middle (lane (consoleTanh (step.d, 0.0f), 0));
    step.end (lane (consoleTanh (mean, 0.0f), 0));
    return step.output;
}

namespace
{
// The rest of one sample of both channels once each has begun: both tanh
// evaluations of a step in one lane-wide call.
void finishPair (ConsoleStep& l, ConsoleStep& r, float& leftSample, float& rightSample) noexcept
{
    if (! l.running && ! r.running)
    {
        leftSample = rightSample = 0.0f;
        return;
    }

    float t[4];
    lanes::store (consoleTanh (l.d, r.d), t);
    const float meanL = l.running ? l.middle (t[0]) : 0.0f;
    const float meanR = r.running ? r.middle (t[1]) : 0.0f;
    lanes::store (consoleTanh (meanL, meanR), t);
    if (l.running)
        l.end (t[0]);
    if (r.running)
        r.end (t[1]);
    leftSample = l.output;
    rightSample = r.output;
}
} // namespace

void ConsoleSaturator::processPair (float& leftSample, float& rightSample) noexcept
{
    ConsoleStep l { *this, left }, r { *this, right };
    l.begin (leftSample);
    r.begin (rightSample);
    finishPair (l, r, leftSample, rightSample);
}

void ConsoleSaturator::processTwoPairs (float* leftSamples, float* rightSamples) noexcept
{
    ConsoleStep l0 { *this, left }, r0 { *this, right };
    l0.begin (leftSamples[0]);
    r0.begin (rightSamples[0]);

    // The second sample may start at once unless its input and the first
    // one's emphasis are both near silence: then the silence test needs the
    // first sample's de-emphasis, and the two go one after the other.
    const auto mayFallSilent = [] (float x, const ConsoleChannelState& s) {
        return std::abs (x) < 0.00001f && std::abs (s.preY) < 0.00001f;
    };
    if (! l0.running || ! r0.running || mayFallSilent (leftSamples[1], left) || mayFallSilent (rightSamples[1], right))
    {
        finishPair (l0, r0, leftSamples[0], rightSamples[0]);
        processPair (leftSamples[1], rightSamples[1]);
        return;
    }

    ConsoleStep l1 { *this, left }, r1 { *this, right };
    l1.begin (leftSamples[1]);
    r1.begin (rightSamples[1]);

    // Lanes: first sample left, right; second sample left, right. A lane
    // whose sample does not run takes 0, as processPair gives it.
    float t[4];
    lanes::store (lanes::tanhLanes (lanes::make (l0.d, r0.d, l1.running ? l1.d : 0.0f, r1.running ? r1.d : 0.0f)), t);
    const float mean0L = l0.middle (t[0]);
    const float mean0R = r0.middle (t[1]);
    const float mean1L = l1.running ? l1.middle (t[2]) : 0.0f;
    const float mean1R = r1.running ? r1.middle (t[3]) : 0.0f;
    lanes::store (lanes::tanhLanes (lanes::make (mean0L, mean0R, mean1L, mean1R)), t);
    l0.end (t[0]);
    r0.end (t[1]);
    leftSamples[0] = l0.output;
    rightSamples[0] = r0.output;
    if (l1.running)
        l1.end (t[2]);
    if (r1.running)
        r1.end (t[3]);
    leftSamples[1] = l1.output;
    rightSamples[1] = r1.output;
}
