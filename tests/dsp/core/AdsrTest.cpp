/*
 * Checks the envelope by counting ticks per stage and comparing the counts with closed-form
 * exponential times. The tests drive a plain Adsr object through start, tick and noteOff or
 * hardStop, and read or write its fields directly to set up states and inspect results.
 * Coefficients derive from the sample rate and times, so several tests are about when they are
 * recomputed and when they are kept. Stage ends are checked for exact levels, since the next stage
 * begins from them.
 */
#include <gtest/gtest.h>

#include "dsp/core/Adsr.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The rate is a bare field, so writing it recomputes nothing, and setParameters keeps the old
// coefficients when its values are unchanged. The closing updateCoefficients makes the rate count
// in either case.
Adsr envelopeAt (double rate, float a, float d, float s, float r)
{
    Adsr env;
    env.sampleRate = rate;
    env.setParameters (a, d, s, r);
    env.updateCoefficients();
    return env;
}

// Ticks until the stage leaves `stage` (or a limit passes); returns the count.
int ticksWhileInStage (Adsr& env, int stage, int limit = 10000000)
{
    // The tick that changes the stage is counted too, and an envelope already in another stage
    // gives 0. The default limit has to stay above the longest stage measured here, a 6.01 s decay
    // at 96 kHz, whose upper bound is about 4.6 million ticks.
    int n = 0;
    while (env.stage == stage && n < limit)
    {
        env.tick();
        ++n;
    }
    return n;
}

// A one-pole aimed at `target` from `from`, with time constant tau samples,
// passes `goal` after tau x ln((target - from) / (target - goal)) samples.
double crossingSamples (double tau, double from, double target, double goal)
{
    // Works for rising and falling curves, as both differences then share a sign; goal must lie
    // strictly between from and target. A 0.1 s attack at 44100 has tau 4410 and aims at 1.35, so
    // it reaches 1 after 4410 x ln (1.35 / 0.35), about 5953 samples.
    return tau * std::log ((target - from) / (target - goal));
}

// The envelope runs in single precision, whose rounding of the small per-sample
// steps shifts long stages by a fraction of a percent.
double samplesTolerance (double expected)
{
    // The floor of 1.5 covers counting in whole ticks and applies below 500 expected samples;
    // above that the 0.3 % share takes over.
    return std::max (1.5, 0.003 * expected);
}
} // namespace

TEST (Adsr, SetParametersLimitsTheValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float a, d, s, r;
        float ea, ed, es, er;
    };

    // NaN ends at the lower limit of its range, just as negative values do: 0.0002 s for attack,
    // 0.002 s for decay and release, 0 for sustain.
    const Case cases[] = {
        { 0.0f, 0.0f, 1.5f, 0.0f, 0.0002f, 0.002f, 1.0f, 0.002f },
        { nan, nan, nan, nan, 0.0002f, 0.002f, 0.0f, 0.002f },
        { -1.0f, -1.0f, -0.5f, -1.0f, 0.0002f, 0.002f, 0.0f, 0.002f },
        { 0.5f, 1.0f, 0.25f, 2.0f, 0.5f, 1.0f, 0.25f, 2.0f },
    };

    for (const auto& c : cases)
    {
        Adsr env;
        env.setParameters (c.a, c.d, c.s, c.r);
        EXPECT_EQ (env.attack, c.ea);
        EXPECT_EQ (env.decay, c.ed);
        EXPECT_EQ (env.sustain, c.es);
        EXPECT_EQ (env.release, c.er);
        EXPECT_TRUE (std::isfinite (env.attackCoefficient) && std::isfinite (env.releaseCoefficient));
    }
}

TEST (Adsr, UnchangedParametersKeepTheCoefficients)
{
    Adsr env = envelopeAt (44100.0, 0.1f, 0.2f, 0.5f, 0.3f);
    env.attackCoefficient = 0.123f; // a marker: only a recomputation would replace it
    env.setParameters (0.1f, 0.2f, 0.5f, 0.3f);
    EXPECT_EQ (env.attackCoefficient, 0.123f);
    // Only the release differs, yet the attack marker must go: one changed value recomputes the
    // attack coefficient as well.
    env.setParameters (0.1f, 0.2f, 0.5f, 0.31f);
    EXPECT_NE (env.attackCoefficient, 0.123f);
}

TEST (Adsr, AttackTimeInSamples)
{
    struct Case
    {
        double rate;
        float attack;
        double target; // short attacks aim higher
    };

    // The attack value is a time constant, not the full rise time. Aiming at 1.65 reaches 1 after
    // about 0.93 of it, aiming at 1.35 after about 1.35 of it.
    const Case cases[] = {
        { 44100.0, 0.01f, 1.65 }, { 96000.0, 0.01f, 1.65 },
        { 44100.0, 0.1f, 1.35 },  { 96000.0, 0.1f, 1.35 },
        { 44100.0, 1.0f, 1.35 },
    };

    for (const auto& c : cases)
    {
        Adsr env = envelopeAt (c.rate, c.attack, 0.3f, 0.5f, 0.3f);
        env.start();
        ASSERT_EQ (env.stage, Adsr::attackStage);

        int n = 0;
        float value = 0.0f;
        while (env.stage == Adsr::attackStage)
        {
            // Keeps the output of the tick that ends the stage, which ticksWhileInStage would
            // discard.
            value = env.tick();
            ++n;
        }

        const double expected = crossingSamples (c.attack * c.rate, 0.0, c.target, 1.0);
        EXPECT_NEAR (n, expected, samplesTolerance (expected)) << c.attack << " s at " << c.rate;
        EXPECT_EQ (value, 1.0f) << "the attack ends exactly at 1";
        EXPECT_EQ (env.stage, Adsr::decayStage) << "and the decay takes the next sample";
    }
}

TEST (Adsr, DecayEndsExactlyAtSustainSoonerThanAPlainExponential)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        // Long decays at high rates close in by steps finer than a float can
        // hold near the sustain level; they must still arrive.
        for (float decay : { 0.1f, 0.8f, 6.01f })
        {
            Adsr env = envelopeAt (rate, 0.001f, decay, 0.4f, 0.3f);
            env.start();
            ticksWhileInStage (env, Adsr::attackStage);
            const int n = ticksWhileInStage (env, Adsr::decayStage);

            EXPECT_EQ (env.stage, Adsr::sustainStage);
            EXPECT_EQ (env.level, 0.4f);
            // The plain curve counts as arrived 0.0002 above sustain, after ln (0.6 / 0.0002),
            // about 8 time constants. For 0.1 s at 44100 that is about 35308 samples, so the decay
            // must take between 10592 and 35308.
            const double plain = crossingSamples (decay * rate, 1.0, 0.4, 0.4002);
            EXPECT_LT (n, plain) << decay << " s at " << rate;
            EXPECT_GT (n, 0.3 * plain);
        }
    }
}

TEST (Adsr, FullSustainEndsTheDecayAtOnce)
{
    Adsr env = envelopeAt (44100.0, 0.005f, 2.0f, 1.0f, 0.3f);
    env.start();
    ticksWhileInStage (env, Adsr::attackStage);
    // The decay starts at 1, which is already the sustain level, so a single tick finishes it
    // despite the 2 s time.
    EXPECT_EQ (env.tick(), 1.0f);
    EXPECT_EQ (env.stage, Adsr::sustainStage);
}

TEST (Adsr, SustainChangesApplyAtOnce)
{
    Adsr env = envelopeAt (44100.0, 0.001f, 0.01f, 0.5f, 0.3f);
    env.start();
    ticksWhileInStage (env, Adsr::attackStage);
    ticksWhileInStage (env, Adsr::decayStage);
    env.setParameters (0.001f, 0.01f, 0.8f, 0.3f);
    EXPECT_EQ (env.tick(), 0.8f);
}

TEST (Adsr, ReleaseTimeInSamples)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        for (float release : { 0.05f, 0.5f })
        {
            Adsr env = envelopeAt (rate, 0.001f, 0.01f, 0.7f, release);
            env.start();
            ticksWhileInStage (env, Adsr::attackStage);
            ticksWhileInStage (env, Adsr::decayStage);
            env.noteOff();
            const int n = ticksWhileInStage (env, Adsr::releaseStage);

            // Aimed at -0.015, so it ends after a finite time at 0.00004.
            const double expected = crossingSamples (release * rate, 0.7, -0.015, 0.00004);
            // For 0.05 s at 44100 this is 2205 x ln (0.715 / 0.01504), about 8515 samples, with
            // 25.5 allowed either way.
            EXPECT_NEAR (n, expected, samplesTolerance (expected)) << release << " s at " << rate;
            EXPECT_EQ (env.stage, Adsr::idle);
            EXPECT_EQ (env.level, 0.0f);
        }
    }
}

TEST (Adsr, ReleaseFromAboveOneStartsFromOne)
{
    Adsr over = envelopeAt (44100.0, 0.01f, 0.3f, 0.7f, 0.2f);
    Adsr atOne = over;
    over.level = 1.4f;
    atOne.level = 1.0f;
    // Level and stage are set by hand, because the attack itself ends at 1. Both copies share
    // their coefficients, so equal outputs mean the excess was dropped before the first step.
    over.stage = atOne.stage = Adsr::releaseStage;

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (over.tick(), atOne.tick());
}

TEST (Adsr, HardStopEndsWithinMilliseconds)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        Adsr env = envelopeAt (rate, 0.001f, 0.01f, 0.8f, 2.0f);
        env.start();
        ticksWhileInStage (env, Adsr::attackStage);
        ticksWhileInStage (env, Adsr::decayStage);

        // Copied before hardStop, so that this one keeps the ordinary 2 s release coefficient for
        // the comparisons below.
        Adsr plain = env;
        env.hardStop();
        plain.noteOff();

        const int n = ticksWhileInStage (env, Adsr::releaseStage);
        EXPECT_LT (n / rate, 0.015) << rate;
        EXPECT_EQ (env.stage, Adsr::idle);

        // The limit is one second of ticks; a full release from 0.8 would take about 8 s.
        ticksWhileInStage (plain, Adsr::releaseStage, (int) rate);
        EXPECT_EQ (plain.stage, Adsr::releaseStage) << "the 2 s release is still sounding after 1 s";

        // The next note start turns the quick release off again.
        env.start();
        EXPECT_FALSE (env.quickRelease);
        EXPECT_NEAR (env.releaseCoefficient, plain.releaseCoefficient, 1.0e-9f);
    }
}

TEST (Adsr, GateModeIsA1point5msSmoother)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        Adsr env = envelopeAt (rate, 2.0f, 2.0f, 0.2f, 3.0f);
        env.gateMode = true;
        env.start();
        EXPECT_EQ (env.stage, Adsr::sustainStage);

        // 66 samples at 44100 and 144 at 96000. After one time constant a one-pole rising from 0
        // to 1 stands at 1 - 1/e, about 0.632.
        const int tau = (int) std::lround (0.0015 * rate);
        float value = 0.0f;
        for (int i = 0; i < tau; ++i)
            value = env.tick();
        EXPECT_NEAR (value, 1.0 - std::exp (-1.0), 0.01) << rate;

        for (int i = 0; i < 20 * tau; ++i)
            value = env.tick();
        // The level settles at 1 although sustain is 0.2, so the sustain setting is ignored as
        // well.
        EXPECT_NEAR (value, 1.0f, 1.0e-5f) << "times play no part in gate mode";

        env.noteOff();
        const int n = ticksWhileInStage (env, Adsr::releaseStage);
        // The gate release aims at 0 itself, so it needs a cut-off to end: from 1 down to 0.0001
        // takes about 9.2 time constants, or 609 samples at 44100.
        const double expected = crossingSamples (0.0015 * rate, value, 0.0, 0.0001);
        EXPECT_NEAR (n, expected, samplesTolerance (expected));
        EXPECT_EQ (env.level, 0.0f);
    }
}

TEST (Adsr, GateModeTurnsAttackOrDecayIntoSustain)
{
    for (int stage : { Adsr::attackStage, Adsr::decayStage })
    {
        Adsr env = envelopeAt (44100.0, 0.01f, 0.3f, 0.7f, 0.4f);
        // Gate mode is switched on in mid-note here, without a start, so it is tick that has to
        // move the stage on.
        env.gateMode = true;
        env.level = 0.5f;
        env.stage = stage;
        env.tick();
        EXPECT_EQ (env.stage, Adsr::sustainStage);
        EXPECT_LT (env.level, 0.5f) << "that sample still falls";
    }
}

TEST (Adsr, RetriggerRisesFromTheCurrentLevel)
{
    Adsr env = envelopeAt (44100.0, 0.05f, 0.3f, 0.6f, 0.5f);
    env.start();
    for (int i = 0; i < 5000; ++i)
        env.tick();
    env.noteOff();
    for (int i = 0; i < 2000; ++i)
        env.tick();

    const float before = env.level;
    // A restart from zero would give a first sample far below this level, so the check after start
    // can tell the two apart.
    ASSERT_GT (before, 0.1f);
    env.start();
    EXPECT_GT (env.tick(), before);
}

TEST (Adsr, NoSampleRateFallsBackTo44100)
{
    Adsr fallback = envelopeAt (0.0, 0.1f, 0.2f, 0.5f, 0.3f);
    Adsr reference = envelopeAt (44100.0, 0.1f, 0.2f, 0.5f, 0.3f);
    EXPECT_EQ (fallback.attackCoefficient, reference.attackCoefficient);
    EXPECT_EQ (fallback.releaseCoefficient, reference.releaseCoefficient);
    EXPECT_EQ (fallback.gateCoefficient, reference.gateCoefficient);

    fallback.sampleRate = -5.0;
    fallback.updateCoefficients();
    EXPECT_TRUE (std::isfinite (fallback.decayCoefficient));
}

TEST (Adsr, IdleOutputsSilence)
{
    Adsr env;
    // A level left over in the idle stage must not reach the output.
    env.level = 0.3f;
    EXPECT_EQ (env.tick(), 0.0f);
    EXPECT_TRUE (env.isIdle());
    env.noteOff();
    EXPECT_TRUE (env.isIdle()) << "note end leaves an idle envelope idle";
}

// A note start reuses the coefficients it finds only while they still match
// the envelope's rate and times, however those were changed since.
TEST (Adsr, NoteStartFollowsEveryChangeSinceTheLastCoefficients)
{
    struct Change
    {
        const char* name;
        // A plain function pointer is enough, as none of the lambdas captures anything.
        void (*apply) (Adsr&);
    };
    const Change changes[] = {
        { "nothing", [] (Adsr&) {} },
        { "rate", [] (Adsr& e) { e.sampleRate = 96000.0; } },
        { "attack", [] (Adsr& e) { e.attack = 0.5f; } },
        { "decay", [] (Adsr& e) { e.decay = 1.5f; } },
        { "release", [] (Adsr& e) { e.release = 0.05f; } },
        { "quick release", [] (Adsr& e) { e.hardStop(); } },
    };
    for (const Change& c : changes)
    {
        Adsr env = envelopeAt (44100.0, 0.01f, 0.3f, 0.5f, 0.4f);
        env.start();
        // The changes write fields directly or call hardStop, bypassing setParameters, so the
        // second start has to notice them by itself.
        c.apply (env);
        env.start();

        // The reference computes its coefficients from scratch with the values env holds now.
        // Exact equality is expected, since both sides run the same computation on the same
        // numbers.
        Adsr fresh;
        fresh.sampleRate = env.sampleRate;
        fresh.attack = env.attack;
        fresh.decay = env.decay;
        fresh.release = env.release;
        fresh.updateCoefficients();
        EXPECT_EQ (env.attackCoefficient, fresh.attackCoefficient) << c.name;
        EXPECT_EQ (env.decayCoefficient, fresh.decayCoefficient) << c.name;
        EXPECT_EQ (env.releaseCoefficient, fresh.releaseCoefficient) << c.name;
        EXPECT_EQ (env.gateCoefficient, fresh.gateCoefficient) << c.name;
    }
}
