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
        direct = std::abs (u) < 0.08f || std::abs (u - s.lastDriven) < 0.03f;
        return direct ? (u + s.lastDriven) * 0.5f : 0.0f;
    }

    // With the tanh of middle's value: anti-aliasing, de-emphasis, slew.
    void end (float tanhOfMean) noexcept
    {
        float o;
        double logCoshOfU = std::numeric_limits<double>::quiet_NaN();
        if (direct)
        {
            o = tanhOfMean;
        }
        else
        {
            const double previous = std::isnan (s.lastLogCosh) ? logCoshAntiderivative (s.lastDriven) : s.lastLogCosh;
            logCoshOfU = logCoshAntiderivative (u);
            o = (float) ((logCoshOfU - previous) / ((double) u - (double) s.lastDriven));
        }
        // A huge input can overflow the drive; the anti-aliasing memory must not
        // keep that, or every later sample would come out as NaN.
        const bool drivenFinite = std::isfinite (u);
        s.lastDriven = drivenFinite ? u : 0.0f;
        s.lastLogCosh = drivenFinite ? logCoshOfU : std::numeric_limits<double>::quiet_NaN();
        if (! std::isfinite (o))
            o = u > 0.0f ? 1.0f : (u < 0.0f ? -1.0f : 0.0f);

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

void ConsoleSaturator::processPair (float& leftSample, float& rightSample) noexcept
{
    ConsoleStep l { *this, left }, r { *this, right };
    l.begin (leftSample);
    r.begin (rightSample);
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

//==============================================================================
void processMasterStage (float* left, float* right, int numSamples, bool consoleOn,
                         OnePoleSmoother& gain, ConsoleSaturator& console,
                         OutputHighPass& highPass) noexcept
{
    if (left == nullptr)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const float g = gain.step();
        float l = left[i] * g;
        float r = right != nullptr ? right[i] * g : l;

        bool saturate = true;
        if (consoleOn)
        {
            if (console.mix > 0.999f)
                console.mix = 1.0f;
            else
                console.mix += (1.0f - console.mix) * console.mixCoefficient;
        }
        else if (console.mix < 0.001f)
        {
            saturate = false; // faded out: the saturator keeps its state
        }
        else
        {
            console.mix += (0.0f - console.mix) * console.mixCoefficient;
        }

        if (saturate)
        {
            float sl = l, sr = r;
            console.processPair (sl, sr);
            // The other channel leaks in at -72 dB, as through a console bus.
            l += (sl - 0.00025f * sr - l) * console.mix;
            r += (sr - 0.00025f * sl - r) * console.mix;
        }

        const float yl = highPass.process (l, 0);
        const float yr = highPass.process (r, 1);

        left[i] = std::isfinite (yl) ? std::clamp (yl, -2.0f, 2.0f) : 0.0f;
        if (right != nullptr)
            right[i] = std::isfinite (yr) ? std::clamp (yr, -2.0f, 2.0f) : 0.0f;
    }
}
