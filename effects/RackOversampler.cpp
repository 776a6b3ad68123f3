#include "effects/RackOversampler.h"

#include "dsp/lanes/WideLanes.h"

#include <JuceHeader.h>

#include <algorithm>
#include <type_traits>

namespace
{
using lanes::F4;
using Structure = juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure;
using Sections = juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>;
using Polynomial = juce::dsp::Polynomial<float>;

// A stage's design at maximum quality: the first stage, which guards the
// host's own band, has half the transition width of the later ones, and each
// later stage may reject 10 dB less.
struct StageDesign
{
    float transitionUp, stopbandUp, transitionDown, stopbandDown;
};

StageDesign stageDesign (int stage) noexcept
{
    const float narrowing = stage == 0 ? 0.5f : 1.0f;
    return { 0.10f * narrowing, -90.0f + 10.0f * (float) stage, 0.12f * narrowing, -75.0f + 10.0f * (float) stage };
}

// The allpass coefficients in ladder order: the direct path's sections, then
// the delayed path's after its leading plain delay.
std::vector<float> ladderCoefficients (const Structure& structure)
{
    std::vector<float> out;
    for (auto* section : structure.directPath)
        out.push_back (section->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        out.push_back (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return out;
}

void multiplyPath (const Sections& path, Polynomial& numerator, Polynomial& denominator)
{
    for (auto* section : path)
    {
        const float* c = section->getRawCoefficients();
        const int order = (int) section->getFilterOrder();
        const float den[] = { 1.0f, c[order + 1], order == 2 ? c[4] : 0.0f };
        numerator = numerator.getProductWith (Polynomial (c, order + 1));
        denominator = denominator.getProductWith (Polynomial (den, order + 1));
    }
}

// The structure's delay in samples of its own rate: the phase delay of the
// two paths' sum, read just above DC. The polynomials are multiplied out in
// single precision in the same order as the reference latency figure, so the
// reported latency matches it to the bit.
float phaseDelay (const Structure& structure)
{
    const float one = 1.0f;
    Polynomial directNum (&one, 1), directDen (&one, 1), delayedNum (&one, 1), delayedDen (&one, 1);
    multiplyPath (structure.directPath, directNum, directDen);
    multiplyPath (structure.delayedPath, delayedNum, delayedDen);

    auto numerator = directNum.getProductWith (delayedDen).getSumWith (delayedNum.getProductWith (directDen));
    auto denominator = directDen.getProductWith (delayedDen);

    juce::dsp::IIR::Coefficients<float> sum;
    sum.coefficients.clearQuick();
    const float inversion = one / denominator[0];
    for (int i = 0; i <= numerator.getOrder(); ++i)
        sum.coefficients.add (numerator[i] * inversion);
    for (int i = 1; i <= denominator.getOrder(); ++i)
        sum.coefficients.add (denominator[i] * inversion);

    constexpr double frequency = 0.0001;
    return (float) (-sum.getPhaseForFrequency (frequency, 1.0) / (frequency * juce::MathConstants<double>::twoPi));
}

// The designed coefficients, loaded into the ladder's lanes.
template <typename Ladder>
void setLadder (Ladder& ladder, const std::vector<float>& c)
{
    jassert ((int) c.size() <= RackOversampler::maxCoefficients);
    const int count = std::min ((int) c.size(), RackOversampler::maxCoefficients);
    const int direct = count - count / 2;
    ladder.count = count;
    for (int n = 0; n < direct; ++n)
    {
        const float delayed = direct + n < count ? c[(size_t) (direct + n)] : 0.0f;
        ladder.coefficient[n] = lanes::make (c[(size_t) n], c[(size_t) n], delayed, delayed);
    }
}

// A ladder of N coefficients with its states in registers for one run.
// Every lane computes exactly the scalar ladder's two operations per step,
// in their order. With N odd the direct path has one step more; the delayed
// lanes keep their output from the step before.
template <int N>
struct LadderRun
{
    static constexpr int steps = N - N / 2, delayedSteps = N / 2;
    F4 c[(std::size_t) steps], s[(std::size_t) steps];

    template <typename Ladder>
    explicit LadderRun (const Ladder& ladder) noexcept
    {
        for (int n = 0; n < steps; ++n)
        {
            c[n] = ladder.coefficient[n];
            s[n] = ladder.state[n];
        }
    }

    template <typename Ladder>
    void save (Ladder& ladder) const noexcept
    {
        for (int n = 0; n < steps; ++n)
            ladder.state[n] = s[n];
    }

    F4 operator() (F4 x) noexcept
    {
        F4 delayedOut = x;
        for (int n = 0; n < steps; ++n)
        {
            const F4 y = c[n] * x + s[n];
            s[n] = x - c[n] * y;
            x = y;
            if (n < delayedSteps)
                delayedOut = y;
        }
        if constexpr (steps == delayedSteps)
            return x;
        else
            return lanes::select (lanes::laneMask (true, true, false, false), x, delayedOut);
    }
};

// Calls body with the ladder's count as a compile-time constant, so that its
// states stay in registers through a run.
template <typename Body>
void withCount (int count, Body&& body) noexcept
{
    static_assert (RackOversampler::maxCoefficients == 8);
    switch (count)
    {
        case 1: body (std::integral_constant<int, 1>()); break;
        case 2: body (std::integral_constant<int, 2>()); break;
        case 3: body (std::integral_constant<int, 3>()); break;
        case 4: body (std::integral_constant<int, 4>()); break;
        case 5: body (std::integral_constant<int, 5>()); break;
        case 6: body (std::integral_constant<int, 6>()); break;
        case 7: body (std::integral_constant<int, 7>()); break;
        case 8: body (std::integral_constant<int, 8>()); break;
        default: break;
    }
}

// States that have decayed below -160 dB become exact zeros at the end of
// each run (a NaN too), as the reference does.
template <typename Ladder>
void snapToZero (Ladder& ladder) noexcept
{
    const F4 floor = lanes::splat (1.0e-8f), zero = lanes::splat (0.0f);
    for (int n = 0; n < ladder.count - ladder.count / 2; ++n)
        ladder.state[n] = lanes::select (lanes::abs (ladder.state[n]) > floor, ladder.state[n], zero);
}

// One host-side frame in, the direct path's output as the first frame out
// and the delayed path's as the second.
template <typename Ladder>
void runUp (Ladder& ladder, const float* in, float* out, int frames) noexcept
{
    withCount (ladder.count, [&] (auto count) {
        LadderRun<decltype (count)::value> run (ladder);
        for (int i = 0; i < frames; ++i)
        {
            const float left = in[2 * i], right = in[2 * i + 1];
            lanes::store (run (lanes::make (left, right, left, right)), out + 4 * i);
        }
        run.save (ladder);
    });
    snapToZero (ladder);
}

// Two frames in, one out: the direct path's output averaged with the delayed
// path's output of the frame before.
template <typename Ladder>
void runDown (Ladder& ladder, float* delayed, const float* in, float* out, int frames) noexcept
{
    withCount (ladder.count, [&] (auto count) {
        LadderRun<decltype (count)::value> run (ladder);
        float left = delayed[0], right = delayed[1];
        for (int i = 0; i < frames; ++i)
        {
            float y[4];
            lanes::store (run (lanes::load (in + 4 * i)), y);
            out[2 * i] = (left + y[0]) * 0.5f;
            out[2 * i + 1] = (right + y[1]) * 0.5f;
            left = y[2];
            right = y[3];
        }
        delayed[0] = left;
        delayed[1] = right;
        run.save (ladder);
    });
    snapToZero (ladder);
}

// Without a right channel the right lanes run on silence.
void interleave (const float* left, const float* right, float* frames, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right != nullptr ? right[i] : 0.0f;
    }
}

void deinterleave (const float* frames, float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        left[i] = frames[2 * i];
    if (right != nullptr)
        for (int i = 0; i < n; ++i)
            right[i] = frames[2 * i + 1];
}
} // namespace

void RackOversampler::prepare (int newStages, int maxBlock)
{
    numStages = std::clamp (newStages, 1, maxStages);
    maxBlockSize = std::max (1, maxBlock);
    latency = 0.0f;

    using Design = juce::dsp::FilterDesign<float>;
    for (int s = 0; s < numStages; ++s)
    {
        const StageDesign d = stageDesign (s);
        const Structure up = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (d.transitionUp, d.stopbandUp);
        const Structure down = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (d.transitionDown, d.stopbandDown);
        setLadder (stages[s].up, ladderCoefficients (up));
        setLadder (stages[s].down, ladderCoefficients (down));

        // Each stage's delay counts in samples of its own output rate.
        float stageLatency = phaseDelay (up);
        stageLatency += phaseDelay (down);
        latency += stageLatency / (float) (2 << s);

        stageFrames[s].assign ((size_t) (2 * (maxBlockSize << (s + 1))), 0.0f);
    }

    hostFrames.assign ((size_t) (2 * maxBlockSize), 0.0f);
    topLeft.assign ((size_t) (maxBlockSize << numStages), 0.0f);
    topRight.assign (topLeft.size(), 0.0f);
    reset();
}

void RackOversampler::reset() noexcept
{
    // The buffers need no clearing: every run writes what it reads next.
    for (auto& stage : stages)
    {
        for (auto* ladder : { &stage.up, &stage.down })
            std::fill (std::begin (ladder->state), std::end (ladder->state), lanes::splat (0.0f));
        stage.delayed[0] = stage.delayed[1] = 0.0f;
    }
}

int RackOversampler::processSamplesUp (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numStages == 0 || channels == nullptr || numChannels < 1)
        return 0;

    int frames = std::clamp (numSamples, 0, maxBlockSize);
    interleave (channels[0], numChannels > 1 ? channels[1] : nullptr, hostFrames.data(), frames);

    const float* in = hostFrames.data();
    for (int s = 0; s < numStages; ++s)
    {
        runUp (stages[s].up, in, stageFrames[s].data(), frames);
        in = stageFrames[s].data();
        frames *= 2;
    }

    deinterleave (in, topLeft.data(), topRight.data(), frames);
    return frames;
}

void RackOversampler::processSamplesDown (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (numStages == 0 || channels == nullptr || numChannels < 1)
        return;

    const int hostSamples = std::clamp (numSamples, 0, maxBlockSize);
    int frames = hostSamples << numStages;
    interleave (topLeft.data(), numChannels > 1 ? topRight.data() : nullptr, stageFrames[numStages - 1].data(), frames);

    for (int s = numStages; --s >= 0;)
    {
        frames /= 2;
        float* out = s > 0 ? stageFrames[s - 1].data() : hostFrames.data();
        runDown (stages[s].down, stages[s].delayed, stageFrames[s].data(), out, frames);
    }

    deinterleave (hostFrames.data(), channels[0], numChannels > 1 ? channels[1] : nullptr, hostSamples);
}
