#pragma once

// The one-lane types (in LaneBits.h) come first: the saturators' qualified
// calls must see them to run a voice alone.
#include "dsp/lanes/LaneBits.h"
#include "dsp/core/FastMath.h"
#include "dsp/oscillators/Oscillator.h"
#include "dsp/oscillators/SaturatorLanes.h"
#include "dsp/lanes/WideLanes.h"
#include "dsp/core/VoiceNoise.h"
#include "dsp/oscillators/WavetableBank.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace voicelanes
{
inline namespace TYVESSA_LANES_ISA
{
// blepResidual and blampResidual, lane by lane (both sides are computed and
// one is chosen).
template <typename D>
D blepLanes (D t, D dt) noexcept
{
    using namespace lanes;
    const D one = splatLike (t, 1.0), two = splatLike (t, 2.0), zero = splatLike (t, 0.0);
    const D x = t / dt;
    const D y = one - x;
    const D early = negD (y * y * y) * (two * x + one);
    const D a = (t - one) / dt;
    const D b = one + a;
    const D late = (one - two * a) * b * b * b;
    return select (dt <= zero, zero, select (t < dt, early, select (t > one - dt, late, zero)));
}

template <typename D>
D blampLanes (D t, D dt) noexcept
{
    using namespace lanes;
    const D one = splatLike (t, 1.0), zero = splatLike (t, 0.0);
    const D early = one - t / dt;
    const D late = (t - one) / dt + one;
    const D u = select (t < dt, early, late);
    const D u2 = u * u;
    const D r = u2 * u2 * dt / splatLike (t, 12.0);
    return select (dt <= zero, zero, select ((t < dt) | (t > one - dt), r, zero));
}

// Whether a residual can be other than 0 at t in some lane. Asked at every
// tick: inlined, since handing the wide lanes over to a call costs more than
// the comparisons.
template <typename D>
[[gnu::always_inline]] inline bool anyNearWrap (D t, D dt) noexcept
{
    return lanes::any ((t < dt) | (t > lanes::splatLike (t, 1.0) - dt));
}

// W oscillators of one shape side by side: Oscillator::tick lane by lane.
// The shape (and so the type) is the same in every lane.
template <int W>
struct OscillatorLanes
{
    int shape = 0;
    int type = oscSaw;
    double sampleRate[(std::size_t) W], frequency[(std::size_t) W], phase[(std::size_t) W], phaseIncrement[(std::size_t) W], pwmPhase[(std::size_t) W];
    float pulseWidth[(std::size_t) W], currentPulseWidth[(std::size_t) W], pwmRate[(std::size_t) W], pwmDepth[(std::size_t) W];
    uint32_t noiseSeed[(std::size_t) W], driftSeed[(std::size_t) W];
    float noiseValue[(std::size_t) W], noiseCoefficient[(std::size_t) W], output[(std::size_t) W], outputCoefficient[(std::size_t) W], blepCarry[(std::size_t) W];
    bool syncedLastSample[(std::size_t) W];
    float driftFilters[6][(std::size_t) W];
    float driftDepth[(std::size_t) W], driftValue[(std::size_t) W];
    int32_t driftCounter[(std::size_t) W], driftInterval[(std::size_t) W];
    int32_t tableLevel[(std::size_t) W];
    // The frequencies above levelLow and up to levelHigh keep each lane's level.
    double levelLow[(std::size_t) W], levelHigh[(std::size_t) W];
    // The short form is the scalar oscillator's own arithmetic, so no
    // last-bit difference can come back round a cross-modulation ring.
    AdaaLanes<W, true> saturator;
    // The owner writes the phase and increment before every tick and reads
    // no wrap (the sub-oscillator): the free run's advance and its drift
    // would only move a phase that is overwritten unheard, so they are left
    // out.
    bool ownerSetsPhase = false;

    template <typename Get>
    void load (Get&& at, int count) noexcept
    {
        shape = at (0).shape;
        type = at (0).type;
        for (int i = 0; i < W; ++i)
        {
            const Oscillator& o = at (i < count ? i : 0);
            sampleRate[i] = o.sampleRate;
            frequency[i] = o.frequency;
            phase[i] = o.phase;
            phaseIncrement[i] = o.phaseIncrement;
            pwmPhase[i] = o.pwmPhase;
            pulseWidth[i] = o.pulseWidth;
            currentPulseWidth[i] = o.currentPulseWidth;
            pwmRate[i] = o.pwmRate;
            pwmDepth[i] = o.pwmDepth;
            noiseSeed[i] = o.noiseSeed;
            driftSeed[i] = o.driftSeed;
            noiseValue[i] = o.noiseValue;
            noiseCoefficient[i] = o.noiseCoefficient;
            output[i] = o.output;
            outputCoefficient[i] = o.outputCoefficient;
            blepCarry[i] = o.blepCarry;
            syncedLastSample[i] = o.syncedLastSample;
            for (int k = 0; k < 6; ++k)
                driftFilters[k][i] = o.driftFilters[k];
            driftDepth[i] = o.driftDepth;
            driftValue[i] = o.driftValue;
            driftCounter[i] = o.driftCounter;
            driftInterval[i] = o.driftInterval;
            setLevel (i, o.tableLevel);
        }
        syncResidue = false;
        for (int i = 0; i < W; ++i)
            syncResidue = syncResidue || syncedLastSample[i] || blepCarry[i] != 0.0f;
        saturator.load ([&at] (int i) -> const AdaaTanh& { return at (i).saturator; }, count);
    }

    template <typename Get>
    void store (Get&& at, int count) const noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            Oscillator& o = at (i);
            o.frequency = frequency[i];
            o.phase = phase[i];
            o.phaseIncrement = phaseIncrement[i];
            o.pwmPhase = pwmPhase[i];
            o.pulseWidth = pulseWidth[i];
            o.currentPulseWidth = currentPulseWidth[i];
            o.noiseSeed = noiseSeed[i];
            o.driftSeed = driftSeed[i];
            o.noiseValue = noiseValue[i];
            o.blepCarry = blepCarry[i];
            o.syncedLastSample = syncedLastSample[i];
            for (int k = 0; k < 6; ++k)
                o.driftFilters[k] = driftFilters[k][i];
            o.driftValue = driftValue[i];
            o.driftCounter = driftCounter[i];
            o.output = output[i];
            // The level always belongs to the frequency and rate: inside the
            // range of the lane's level, it is that level (see setLevel).
            const bool keeps = frequency[i] > levelLow[i] && frequency[i] <= levelHigh[i];
            o.tableLevel = keeps ? tableLevel[i] : Oscillator::wavetableLevel (o.frequency, o.sampleRate);
        }
        saturator.store ([&at] (int i) -> AdaaTanh& { return at (i).saturator; }, count);
    }

    // Copies lane i of another set (the same oscillators at another moment).
    void copyLane (const OscillatorLanes& from, int i) noexcept
    {
        frequency[i] = from.frequency[i];
        phase[i] = from.phase[i];
        phaseIncrement[i] = from.phaseIncrement[i];
        pwmPhase[i] = from.pwmPhase[i];
        pulseWidth[i] = from.pulseWidth[i];
        currentPulseWidth[i] = from.currentPulseWidth[i];
        noiseSeed[i] = from.noiseSeed[i];
        driftSeed[i] = from.driftSeed[i];
        noiseValue[i] = from.noiseValue[i];
        output[i] = from.output[i];
        blepCarry[i] = from.blepCarry[i];
        syncedLastSample[i] = from.syncedLastSample[i];
        for (int k = 0; k < 6; ++k)
            driftFilters[k][i] = from.driftFilters[k][i];
        driftValue[i] = from.driftValue[i];
        driftCounter[i] = from.driftCounter[i];
        tableLevel[i] = from.tableLevel[i];
        levelLow[i] = from.levelLow[i];
        levelHigh[i] = from.levelHigh[i];
        syncResidue = syncResidue || from.syncResidue;
        saturator.settle();
        float kept[(std::size_t) W];
        from.saturator.owedAntiderivatives (kept);
        saturator.primed[i] = from.saturator.primed[i];
        saturator.lastInput[i] = from.saturator.lastInput[i];
        saturator.lastAntiderivative[i] = kept[i];
    }

    // Lane i's table level, and the range of frequencies that keep it: the
    // level is the first j with (128 >> j) f <= limit (7 if none), and as
    // the partial counts are powers of two, level n holds exactly for
    // limit 2^(n - 8) < f <= limit 2^(n - 7).
    void setLevel (int i, int32_t level) noexcept
    {
        constexpr int top = WavetableBank::numLevels - 1;
        // 2^(n - 8) for n = 0 .. 8: products with them are exact. Static:
        // as a local the table is written out afresh at every call, and the
        // read that follows waits on that write.
        static constexpr double scale[top + 2] = { 1.0 / 256, 1.0 / 128, 1.0 / 64, 1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1.0 };
        constexpr double unbounded = std::numeric_limits<double>::infinity();
        level = level < 0 ? 0 : (level > top ? top : level);
        const double rate = sampleRate[i];
        const double limit = 0.95 * (rate > 1000.0 ? rate * 0.5 : 22050.0);
        tableLevel[i] = level;
        levelLow[i] = level > 0 ? limit * scale[level] : -unbounded;
        levelHigh[i] = level < top ? limit * scale[level + 1] : unbounded;
    }

    // Oscillator::setFrequency on the lanes where applies is set; says
    // whether some frequency moved. Inlined: it runs at every sample, mostly
    // to find that nothing moves, and a call would hand the mask over
    // through memory.
    template <typename Mask>
    [[gnu::always_inline]] bool setFrequency (const double* hz, Mask applies) noexcept
    {
        using namespace lanes;
        // A NaN moves nothing (it would spread into the phase).
        const D wanted = L::loadD (hz), step = wanted - L::loadD (frequency);
        const M still = absD (step) < L::splatD (0.0005);
        if (all (still))
            return false;
        const M moves = applies & (wanted >= wanted) & ! still;
        if (! any (moves))
            return false;
        const D rate = L::loadD (sampleRate), top = L::splatD (0.49) * rate, one = L::splatD (1.0);
        const D f = select (wanted > top, top, select (wanted < one, one, wanted));
        L::storeD (select (moves, f, L::loadD (frequency)), frequency);
        L::storeD (select (moves, f / rate, L::loadD (phaseIncrement)), phaseIncrement);
        if (Oscillator::isWavetableShape (shape))
        {
            // A level changes only where a frequency left its level's range
            // (the moved frequencies f are at least 1 already).
            const M leaves = moves & ! ((f > L::loadD (levelLow)) & (f <= L::loadD (levelHigh)));
            if (any (leaves))
            {
                bool relevel[(std::size_t) W];
                L::storeMask (leaves, relevel);
                for (int i = 0; i < W; ++i)
                    if (relevel[i])
                        setLevel (i, Oscillator::wavetableLevel (frequency[i], sampleRate[i]));
            }
        }
        return true;
    }

    // Oscillator::tick on every lane. syncReset may be null (no sync); wrapped
    // and wrapFraction may be null.
    void tick (const bool* syncReset, const double* syncFraction, float* out, bool* wrapped, double* wrapFraction) noexcept
    {
        using namespace lanes;
        if (type == oscNoise)
        {
            tickNoise (out, wrapped, wrapFraction);
            return;
        }

        // 1. Pulse width.
        updatePulseWidth();

        // 2. - 3. The band-limited value at the current phase.
        M synced = L::splat (1.0f) < L::splat (0.0f);
        if (syncResidue)
        {
            synced = L::mask (syncedLastSample);
            for (int i = 0; i < W; ++i)
                syncedLastSample[i] = false;
        }

        const D p = L::loadD (phase), dt = L::loadD (phaseIncrement);
        V v = valueAt (p, dt, synced);

        // 4. What the last sync reset owes this sample.
        if (syncResidue)
        {
            v = v + L::load (blepCarry);
            for (int i = 0; i < W; ++i)
                blepCarry[i] = 0.0f;
            syncResidue = false;
        }
        else
        {
            v = v + L::splat (0.0f);
        }

        // 5. - 6. Hard sync where the master wrapped, else the free run.
        bool syncing[(std::size_t) W] {};
        bool anySync = false;
        if (syncReset != nullptr)
            for (int i = 0; i < W; ++i)
            {
                syncing[i] = syncReset[i] && phaseIncrement[i] > 0.0;
                anySync = anySync || syncing[i];
            }

        bool didWrap[(std::size_t) W];
        M wraps = L::splat (1.0f) < L::splat (0.0f);
        if (ownerSetsPhase)
            L::storeD (p, phaseBefore);
        else
            wraps = advance (anySync ? syncing : nullptr, didWrap);

        if (anySync)
        {
            float values[(std::size_t) W];
            L::store (v, values);
            for (int i = 0; i < W; ++i)
                if (syncing[i])
                    syncLane (i, syncFraction[i], phaseBefore[i], values[i], didWrap[i]);
            v = L::load (values);
            wraps = L::mask (didWrap);
        }

        // 7. The wrap, for a sync slave.
        if (wrapped != nullptr)
            L::storeMask (wraps, wrapped);
        if (wrapFraction != nullptr)
        {
            if (any (wraps))
            {
                const D inc = L::loadD (phaseIncrement);
                const D f = L::loadD (phase) / inc;
                const D clamped = select (f < L::splatD (0.0), L::splatD (0.0), select (L::splatD (1.0) < f, L::splatD (1.0), f));
                L::storeD (select (wraps & (inc > L::splatD (0.0)), clamped, L::splatD (0.0)), wrapFraction);
            }
            else
            {
                for (int i = 0; i < W; ++i)
                    wrapFraction[i] = 0.0;
            }
        }

        // 8. - 9. Saturation and the output one-pole.
        finish (v, dt, synced, out);
    }

    // Whether the ticks may run free (runFree): no sync owes a later tick
    // anything, no owner sets the phase, and the shape has a phase.
    bool runsFree() const noexcept { return type != oscNoise && ! syncResidue && ! ownerSetsPhase; }

    // The ticks of `samples` samples, `factor` to a sample, as tick gives them
    // without sync and without wraps asked for: beforeSample (j) sets the
    // width and frequency of sample j and says whether some frequency (or
    // increment) may have moved, and tick s leaves its output in out[s].
    // Only while runsFree(). The lone call per run, rather than per tick,
    // keeps the tick's bookkeeping out of the loop: the shape is chosen once,
    // the phase and output stay in registers, and the drift's few updates
    // are worked out before the ticks (see DriftPlan).
    template <typename BeforeSample>
    void runFree (int samples, int factor, float (*out)[(std::size_t) W], BeforeSample&& beforeSample) noexcept
    {
        DriftPlan plan;
        if (planDrift (samples * factor, plan))
        {
            if (Oscillator::isWavetableShape (shape))
                return runPlanned<freeTable> (samples, factor, out, beforeSample, plan);
            switch (type)
            {
                case oscSaw: return runPlanned<oscSaw> (samples, factor, out, beforeSample, plan);
                case oscPulse: return runPlanned<oscPulse> (samples, factor, out, beforeSample, plan);
                case oscPwm: return runPlanned<oscPwm> (samples, factor, out, beforeSample, plan);
                case oscTriangle: return runPlanned<oscTriangle> (samples, factor, out, beforeSample, plan);
                case oscSine: return runPlanned<oscSine> (samples, factor, out, beforeSample, plan);
                default: break;
            }
        }
        runTickByTick (samples, factor, out, beforeSample);
    }

    // Steps 2. - 3. of a tick free of sync, for lanes that are one
    // oscillator's consecutive samples (a voice alone): the band-limited
    // value at phases p with increments dt. The pulse reads currentPulseWidth;
    // wavetables and noise are not shapes of this kind.
    template <typename D>
    auto freeShape (D p, D dt) noexcept
    {
        using namespace lanes;
        const M unsynced = L::splat (1.0f) < L::splat (0.0f);
        switch (type)
        {
            case oscSaw: return saw (p, dt, unsynced);
            case oscPulse:
            case oscPwm: return pulse (p, dt, unsynced);
            case oscTriangle: return triangle (p, dt);
            case oscSine: return toFloat (sinTwoPi (p));
            default: return L::splat (0.0f);
        }
    }

    // freeShape's saw, as a planned run takes it: for phases in [0, 1) and
    // increments dt in [0, 0.5], whose nearWrap is 1 - 2 dt - 1e-6 as floats.
    template <typename Doubles, typename Floats>
    [[gnu::always_inline]] Floats freeSawInCycle (Doubles p, Doubles dt, Floats nearWrap) const noexcept
    {
        return freeSaw (p, dt, nearWrap);
    }

private:
    using V = typename lanes::LanesOf<W>::V;
    using L = lanes::Wide<V>;
    using D = typename L::D;
    using M = typename L::M;

    double phaseBefore[(std::size_t) W]; // the phases of this tick before the advance
    // Some lane may hold a sync's flag or carry for its next tick.
    bool syncResidue = true;

    // The shape kind of a planned run beside the analytic types.
    static constexpr int freeTable = -1;

    // runFree's ticks one at a time, for the runs no plan covers.
    template <typename BeforeSample>
    void runTickByTick (int samples, int factor, float (*out)[(std::size_t) W], BeforeSample& beforeSample) noexcept
    {
        using namespace lanes;
        const M unsynced = L::splat (1.0f) < L::splat (0.0f);
        for (int j = 0; j < samples; ++j)
        {
            beforeSample (j);
            for (int k = 0; k < factor; ++k)
            {
                updatePulseWidth();
                const D p = L::loadD (phase), dt = L::loadD (phaseIncrement);
                const V v = valueAt (p, dt, unsynced) + L::splat (0.0f);
                bool didWrap[(std::size_t) W];
                advance (nullptr, didWrap);
                finish (v, dt, unsynced, out[j * factor + k]);
            }
        }
    }

    // Where a run's drift updates fall, worked out before its ticks. In a
    // sane lane (interval at least 1, counter below it) the counter only
    // counts up and wraps, so the ticks at which it falls due are known
    // ahead, and so is the noise of each update: no update depends on the
    // phase. A run gets at most two updates a lane (spans are shorter than
    // two intervals); any other run goes tick by tick.
    static constexpr int plannedTicks = 64;
    struct DriftPlan
    {
        uint64_t dueTicks = 0;                      // bit s: some lane is due at tick s
        float due[plannedTicks][(std::size_t) W];   // which lanes are (below 0), tick by tick
        bool updated[2][(std::size_t) W];           // the lanes that take a first, a second update
        int updates = 0;                            // the most any lane takes
        int32_t counterAfter[(std::size_t) W];
    };

    bool planDrift (int ticks, DriftPlan& plan) const noexcept
    {
        if (ticks > plannedTicks)
            return false;
        for (int s = 0; s < ticks; ++s)
            for (int i = 0; i < W; ++i)
                plan.due[s][i] = 0.0f;
        for (int i = 0; i < W; ++i)
        {
            plan.updated[0][i] = plan.updated[1][i] = false;
            plan.counterAfter[i] = driftCounter[i];
            if (! (driftDepth[i] > 0.001f))
                continue;
            const int32_t interval = driftInterval[i], counter = driftCounter[i];
            if (interval < 1 || counter < 0 || counter > interval - 1)
                return false;
            int n = 0;
            // The counter after tick s (from 0) is (counter + s + 1) mod interval.
            for (int64_t s = (int64_t) interval - counter - 1; s < ticks; s += interval)
            {
                if (n == 2)
                    return false;
                plan.due[s][i] = -1.0f;
                plan.dueTicks |= uint64_t { 1 } << s;
                plan.updated[n++][i] = true;
            }
            plan.updates = n > plan.updates ? n : plan.updates;
            plan.counterAfter[i] = (int32_t) ((int64_t) counter + ticks - (int64_t) n * interval);
        }
        return true;
    }

    // The drift noise's next value on every lane from the seeds and filters
    // given, which it moves on; the caller keeps it where it is due.
    [[gnu::always_inline]] V nextDrift (typename L::U& seed, V (&filters)[6]) const noexcept
    {
        using namespace lanes;
        seed = seed ^ shiftRight<13> (seed);
        seed = seed ^ shiftLeft<17> (seed);
        seed = seed ^ shiftRight<5> (seed);
        const V w = toFloat (signedToDouble (seed) * L::splatD (1.0 / 2147483648.0));
        V sum = L::splat (0.0f);
        for (int k = 0; k < 6; ++k)
        {
            filters[k] = filters[k] * L::splat (Oscillator::driftPoles[k][0]) + w * L::splat (Oscillator::driftPoles[k][1]);
            sum = sum + filters[k];
        }
        return sum * L::splat (0.22f) * (L::load (driftDepth) * L::splat (0.00065f));
    }

    // A planned run with the shape Kind (an oscillator type, or freeTable).
    template <int Kind, typename BeforeSample>
    void runPlanned (int samples, int factor, float (*out)[(std::size_t) W], BeforeSample& beforeSample,
                     const DriftPlan& plan) noexcept
    {
        using namespace lanes;
        const M unsynced = L::splat (1.0f) < L::splat (0.0f);
        const D one = L::splatD (1.0), zero = L::splatD (0.0);

        // The drift values the run's updates bring, in the order each lane
        // takes them, and the noise's state after the last one a lane takes.
        V drift = L::load (driftValue), next = drift, afterNext = drift;
        if (plan.updates > 0)
        {
            auto seed = L::loadU (driftSeed);
            V filters[6];
            for (int k = 0; k < 6; ++k)
                filters[k] = L::load (driftFilters[k]);
            for (int n = 0; n < plan.updates; ++n)
            {
                (n == 0 ? next : afterNext) = nextDrift (seed, filters);
                const M takes = L::mask (plan.updated[n]);
                L::storeU (select (takes, seed, L::loadU (driftSeed)), driftSeed);
                for (int k = 0; k < 6; ++k)
                    L::store (select (takes, filters[k], L::load (driftFilters[k])), driftFilters[k]);
            }
        }
        for (int i = 0; i < W; ++i)
            driftCounter[i] = plan.counterAfter[i];

        constexpr bool saturates = Kind == oscPulse || Kind == oscPwm || Kind == oscTriangle;
        if constexpr (! saturates)
            saturator.reset();
        const V coefficient = L::load (outputCoefficient);
        V o = L::load (output);
        D p = L::loadD (phase);
        // Phases inside the cycle that advance by less than a cycle stay
        // inside it after the wrap below (or are NaN, which nothing mends):
        // only other phases and advances need the mending. Drifts below a
        // half with increments in [0, 0.5) advance by less than 0.75.
        bool mend = any ((p < zero) | (p >= one));
        const V half = L::splat (0.5f);
        const bool calmDrift = all ((abs (drift) < half) & (abs (next) < half) & (abs (afterNext) < half));
        D dt = zero, step = zero;
        [[maybe_unused]] V nearWrap = L::splat (0.0f);
        bool wild = true;
        for (int j = 0, s = 0; j < samples; ++j)
        {
            const bool moved = beforeSample (j);
            if constexpr (Kind != oscPwm)
                L::store (L::load (pulseWidth), currentPulseWidth);
            if (moved || j == 0)
            {
                dt = L::loadD (phaseIncrement);
                step = (one + toDouble (drift)) * dt;
                wild = ! calmDrift || ! all ((dt >= zero) & (dt < L::splatD (0.5)));
                if constexpr (Kind == oscSaw)
                    nearWrap = toFloat (one - L::splatD (2.0) * dt - L::splatD (1.0e-6));
            }
            for (int k = 0; k < factor; ++k, ++s)
            {
                if constexpr (Kind == oscPwm)
                    updatePulseWidth();
                V v;
                if constexpr (Kind == freeTable)
                    v = readTables (p);
                else if constexpr (Kind == oscSaw)
                    v = freeSaw (p, dt, nearWrap);
                else if constexpr (Kind == oscPulse || Kind == oscPwm)
                    v = pulse (p, dt, unsynced);
                else if constexpr (Kind == oscTriangle)
                    v = triangle (p, dt);
                else
                    v = toFloat (sinTwoPi (p));
                v = v + L::splat (0.0f);

                if ((plan.dueTicks >> s) & 1u)
                {
                    const M due = L::load (plan.due[s]) < L::splat (0.0f);
                    drift = select (due, next, drift);
                    next = select (due, afterNext, next);
                    step = (one + toDouble (drift)) * dt;
                }
                D q = p + step;
                const M up = q >= one;
                q = select (up, q - one, q);
                if (wild || mend)
                {
                    L::storeD (q, phase);
                    if (any ((q >= one) | (q < zero)))
                    {
                        bool didWrap[(std::size_t) W];
                        mendPhases (up, didWrap);
                        q = L::loadD (phase);
                    }
                    mend = false;
                }

                if constexpr (Kind == oscPulse || Kind == oscPwm)
                    v = saturatePulse (v, p, dt, unsynced);
                else if constexpr (Kind == oscTriangle)
                    v = saturateTriangle (v);
                o = o + (v - o) * coefficient;
                L::store (o, out[s]);
                p = q;
            }
        }
        L::storeD (p, phase);
        L::store (o, output);
        L::store (drift, driftValue);
    }

    // 1. The pulse width of this tick.
    [[gnu::always_inline]] void updatePulseWidth() noexcept
    {
        using namespace lanes;
        if (type == oscPwm)
        {
            D p = L::loadD (pwmPhase) + toDouble (L::load (pwmRate)) / L::loadD (sampleRate);
            p = select (p >= L::splatD (1.0), p - L::splatD (1.0), p);
            L::storeD (p, pwmPhase);
            if (any (! ((p >= L::splatD (0.0)) & (p < L::splatD (1.0)))))
                for (int i = 0; i < W; ++i)
                    if (! (pwmPhase[i] >= 0.0 && pwmPhase[i] < 1.0))
                        pwmPhase[i] = std::isfinite (pwmPhase[i]) ? pwmPhase[i] - std::floor (pwmPhase[i]) : 0.0;
            const D w = sinTwoPi (L::loadD (pwmPhase)) * toDouble (L::load (pwmDepth)) * L::splatD (0.44) + L::splatD (0.5);
            L::store (toFloat (select (w < L::splatD (0.05), L::splatD (0.05), select (L::splatD (0.95) < w, L::splatD (0.95), w))),
                      currentPulseWidth);
        }
        else
        {
            L::store (L::load (pulseWidth), currentPulseWidth);
        }
    }

    // 2. - 3. The band-limited value at phases p with increments dt.
    [[gnu::always_inline]] V valueAt (D p, D dt, M synced) noexcept
    {
        using namespace lanes;
        if (Oscillator::isWavetableShape (shape))
            return readTables (p);
        switch (type)
        {
            case oscSaw: return saw (p, dt, synced);
            case oscPulse:
            case oscPwm: return pulse (p, dt, synced);
            case oscTriangle: return triangle (p, dt);
            case oscSine: return toFloat (sinTwoPi (p));
            default: return L::splat (0.0f);
        }
    }

    // 8. Soft saturation of the square and triangle, then 9. the output
    // one-pole, of the value v of a tick whose increments were dt.
    [[gnu::always_inline]] void finish (V v, D dt, M synced, float* out) noexcept
    {
        using namespace lanes;
        if (Oscillator::isWavetableShape (shape))
        {
            saturator.reset();
        }
        else if (type == oscPulse || type == oscPwm)
        {
            v = saturatePulse (v, L::loadD (phaseBefore), dt, synced);
        }
        else if (type == oscTriangle)
        {
            v = saturateTriangle (v);
        }
        else
        {
            saturator.reset();
        }

        V o = L::load (output);
        o = o + (v - o) * L::load (outputCoefficient);
        L::store (o, output);
        L::store (o, out);
    }


    // 8. for the pulse, whose value v came from phases p0 with increments dt.
    [[gnu::always_inline]] V saturatePulse (V v, D p0, D dt, M synced) noexcept
    {
        using namespace lanes;
        V g = toFloat ((L::splatD (2.0) * p0 - L::splatD (1.0)) * L::splatD (0.025));
        if (anyNearWrap (p0, dt))
            g = select (synced, g, g - toFloat (blepLanes (p0, dt)) * L::splat (0.025f));
        float x[(std::size_t) W], y[(std::size_t) W];
        L::store ((v - g) * L::splat (1.12f), x);
        saturator.process (x, y);
        return L::load (y) * L::splat (1.02f);
    }

    // 8. for the triangle.
    [[gnu::always_inline]] V saturateTriangle (V v) noexcept
    {
        using namespace lanes;
        float x[(std::size_t) W], y[(std::size_t) W];
        L::store (v * L::splat (1.32f), x);
        saturator.process (x, y);
        return L::load (y) * L::splat (1.12f);
    }

    // WavetableBank::readTable of every lane's table at its phase p, to the
    // bit: the positions lane-wide and both neighbours read by index, each
    // lane from the level of its own frequency.
    V readTables (D p) const noexcept
    {
        using namespace lanes;
        constexpr int size = WavetableBank::tableSize;
        const float* levels = WavetableBank::table (WavetableBank::get(), shape, 0); // level j follows at j x size
        // A phase strictly inside the cycle is its own fraction; the others
        // (0 itself after a reset, or a phase an owner left out of range)
        // read position 0 here and take the full read below.
        const auto inside = (p > L::splatD (0.0)) & (p < L::splatD (1.0));
        const D position = select (inside, p * L::splatD ((double) size), L::splatD (0.0));
        const auto whole = truncateToInt (position);
        const V frac = toFloat (position - signedToDouble (whole));
        const auto start = shiftLeft<11> (L::loadI (tableLevel));
        static_assert (size == 1 << 11, "a level's start is its number shifted by the table's size");
        const V a = gather (levels, start + whole);
        const V b = gather (levels, start + ((whole + L::splatU (1u)) & L::splatU ((uint32_t) size - 1u)));
        V v = a + (b - a) * frac;
        if (! all (inside))
        {
            bool in[(std::size_t) W];
            float values[(std::size_t) W];
            double at[(std::size_t) W];
            L::storeMask (inside, in);
            L::store (v, values);
            L::storeD (p, at);
            for (int i = 0; i < W; ++i)
                if (! in[i])
                    values[i] = WavetableBank::readTable (levels + (std::size_t) tableLevel[i] * size, at[i]);
            v = L::load (values);
        }
        return v;
    }

    void tickNoise (float* out, bool* wrapped, double* wrapFraction) noexcept
    {
        using namespace lanes;
        const D inc = L::loadD (phaseIncrement);
        D p = L::loadD (phase) + inc;
        const M wraps = p >= L::splatD (1.0);
        p = select (wraps, p - L::splatD (1.0), p);
        L::storeD (p, phase);
        if (wrapped != nullptr)
            L::storeMask (wraps, wrapped);
        if (wrapFraction != nullptr)
            L::storeD (select (wraps & (inc > L::splatD (0.0)), p / inc, L::splatD (0.0)), wrapFraction);

        auto seed = L::loadU (noiseSeed);
        seed = seed ^ shiftRight<13> (seed);
        seed = seed ^ shiftLeft<17> (seed);
        seed = seed ^ shiftRight<5> (seed);
        L::storeU (seed, noiseSeed);
        const V white = toFloat (signedToDouble (seed) * L::splatD (1.0 / 2147483648.0));
        V value = L::load (noiseValue);
        value = value + (white - value) * L::load (noiseCoefficient);
        L::store (value, noiseValue);
        L::store (value, out);
    }

    V saw (D p, D dt, M synced) const noexcept
    {
        using namespace lanes;
        const D s = L::splatD (2.0) * p - L::splatD (1.0);
        const D curve = (s * s - L::splatD (0.3333)) * L::splatD (0.08);
        const V plain = toFloat (s - curve);
        if (! anyNearWrap (p, dt))
            return plain;
        double at[(std::size_t) W], step[(std::size_t) W];
        L::storeD (p, at);
        L::storeD (dt, step);
        return select (synced, plain, sawNearWrap (at, step));
    }

    // The free saw, whose increments dt give nearWrap = 1 - 2 dt - 1e-6 as
    // floats (see sawNearWrap).
    [[gnu::always_inline]] V freeSaw (D p, D dt, V nearWrap) const noexcept
    {
        using namespace lanes;
        const D s = L::splatD (2.0) * p - L::splatD (1.0);
        const D curve = (s * s - L::splatD (0.3333)) * L::splatD (0.08);
        const V plain = toFloat (s - curve);
        // |s| > nearWrap wherever p < dt or p > 1 - dt (the margin is far
        // above the rounding of s and of nearWrap to floats), and in some
        // ticks beside: cheaper than anyNearWrap, and those ticks lose
        // nothing but time.
        if (! any (abs (toFloat (s)) > nearWrap))
            return plain;
        // Through memory, and only here: the loop stores nothing for it.
        double at[(std::size_t) W], step[(std::size_t) W];
        L::storeD (p, at);
        L::storeD (dt, step);
        return sawNearWrap (at, step);
    }

    // The saw with its residuals, in every lane: where they are 0 (away
    // from a wrap, or dt not above 0) the sum, s - 0 - curve + 0.64 x 0, is
    // s - curve to the bit, the value without them (s - curve is never -0:
    // the curve is not 0 where s is). Out of line: seldom wanted, and its
    // registers would crowd the ticks' loops.
    [[gnu::noinline]] static V sawNearWrap (const double* at, const double* step) noexcept
    {
        using namespace lanes;
        const D p = L::loadD (at), dt = L::loadD (step);
        const D s = L::splatD (2.0) * p - L::splatD (1.0);
        const D curve = (s * s - L::splatD (0.3333)) * L::splatD (0.08);
        const D blep = toDouble (toFloat (blepLanes (p, dt)));
        const D blamp = toDouble (toFloat (blampLanes (p, dt)));
        return toFloat (s - blep - curve + L::splatD (0.64) * blamp);
    }

    V pulse (D p, D dt, M synced) noexcept
    {
        using namespace lanes;
        const D width = toDouble (L::load (currentPulseWidth));
        D q = p - width;
        q = select (q < L::splatD (0.0), q + L::splatD (1.0), select (q >= L::splatD (1.0), q - L::splatD (1.0), q));
        if (any (! ((q >= L::splatD (0.0)) & (q < L::splatD (1.0)))))
        {
            double fixed[(std::size_t) W];
            L::storeD (q, fixed);
            for (int i = 0; i < W; ++i)
                if (! (fixed[i] >= 0.0 && fixed[i] < 1.0))
                    fixed[i] = std::isfinite (fixed[i]) ? fixed[i] - std::floor (fixed[i]) : 0.0;
            q = L::loadD (fixed);
        }

        V x = select (p < width, L::splat (1.0f), L::splat (-1.0f));
        if (anyNearWrap (p, dt))
            x = select (synced, x, x + toFloat (blepLanes (p, dt)));
        else
            x = select (synced, x, x + L::splat (0.0f));
        const V fall = anyNearWrap (q, dt) ? toFloat (blepLanes (q, dt)) : L::splat (0.0f);
        return x - fall;
    }

    V triangle (D p, D dt) const noexcept
    {
        using namespace lanes;
        const D half = L::splatD (0.5);
        const D other = select (p >= half, p - half, p + half);
        const D s = L::splatD (2.0) * p - L::splatD (1.0);
        const V ramp = toFloat (absD (s) * L::splatD (2.0) - L::splatD (1.0));
        const bool near = anyNearWrap (p, dt) || anyNearWrap (other, dt);
        const V a = near ? toFloat (blampLanes (p, dt)) : L::splat (0.0f);
        const V b = near ? toFloat (blampLanes (other, dt)) : L::splat (0.0f);
        return ramp - L::splat (8.0f) * a + L::splat (8.0f) * b;
    }

    // 6. The free run with the slow drift from the current phase, on every
    //    lane that is not synced (syncing null: none is). Gives the lanes that wrapped; didWrap gets
    //    them too where some lane syncs or a phase needed mending.
    // Inlined into the tick: a call of its own costs a fifth of its work
    // in entry and exit alone.
    [[gnu::always_inline]] M advance (const bool* syncing, bool* didWrap) noexcept
    {
        using namespace lanes;
        // Read from memory rather than passed along: a pair of wide registers
        // handed over the stack costs more than the whole drift step.
        const D p0 = L::loadD (phase);
        L::storeD (p0, phaseBefore);

        M movesOn = L::load (driftDepth) > L::splat (0.001f);
        if (syncing != nullptr)
            movesOn = movesOn & ! L::mask (syncing);
        const auto counter = L::loadI (driftCounter);
        const auto next = select (lessSigned (counter, L::loadI (driftInterval) - L::splatU (1u)), counter + L::splatU (1u),
                                  L::splatU (0u));
        L::storeI (select (movesOn, next, counter), driftCounter);
        const M due = movesOn & equal (next, L::splatU (0u));

        if (any (due))
        {
            auto seed = L::loadU (driftSeed);
            V filters[6];
            for (int k = 0; k < 6; ++k)
                filters[k] = L::load (driftFilters[k]);
            const V value = nextDrift (seed, filters);
            L::storeU (select (due, seed, L::loadU (driftSeed)), driftSeed);
            for (int k = 0; k < 6; ++k)
                L::store (select (due, filters[k], L::load (driftFilters[k])), driftFilters[k]);
            L::store (select (due, value, L::load (driftValue)), driftValue);
        }

        D p = p0 + (L::splatD (1.0) + toDouble (L::load (driftValue))) * L::loadD (phaseIncrement);
        const M up = p >= L::splatD (1.0);
        p = select (up, p - L::splatD (1.0), p);
        L::storeD (p, phase);
        if (syncing != nullptr)
            L::storeMask (up, didWrap);

        // A phase an owner left out of range, or an increment beyond a cycle.
        if (any ((p >= L::splatD (1.0)) | (p < L::splatD (0.0))))
            return mendPhases (up, didWrap);
        return up;
    }

    // The stored phases back into the cycle after an advance that left some
    // outside it (up: the lanes already wrapped once); didWrap gets, and the
    // result gives, the lanes that wrapped.
    M mendPhases (M up, bool* didWrap) noexcept
    {
        L::storeMask (up, didWrap);
        for (int i = 0; i < W; ++i)
        {
            double q = phase[i];
            if (didWrap[i] && q >= 1.0)
            {
                q = std::fmod (q, 1.0);
            }
            else if (! didWrap[i] && q < 0.0)
            {
                q += 1.0;
                if (q < 0.0)
                    q = std::fmod (q, 1.0) + 1.0;
                if (q >= 1.0)
                    q = 0.0;
                didWrap[i] = true;
            }
            phase[i] = q;
        }
        return L::mask (didWrap);
    }

    // 5. A hard-sync reset of lane i: restart where the master wrapped and
    //    spread the jump over this sample and the next.
    void syncLane (int i, double syncFraction, double p0, float& v, bool& didWrap) noexcept
    {
        const double f = syncFraction > 1.0 ? 1.0 : (syncFraction > 0.0 ? syncFraction : 0.0);
        double t = p0 + (1.0 - f) * phaseIncrement[i];
        if (t >= 1.0)
            t -= 1.0;
        const float d = oscillatorShapeValue (shape, type, currentPulseWidth[i], 0.0)
                        - oscillatorShapeValue (shape, type, currentPulseWidth[i], t);

        syncedLastSample[i] = true;
        syncResidue = true;
        phase[i] = f * phaseIncrement[i];

        const float x = (float) f;
        const float y = 1.0f - x;
        v += x * x * x * (2.0f * y + 1.0f) * 0.5f * d;
        blepCarry[i] = y * y * y * (2.0f * x + 1.0f) * (-0.5f * d);
        didWrap = true;
    }
};
} // namespace TYVESSA_LANES_ISA
} // namespace voicelanes
