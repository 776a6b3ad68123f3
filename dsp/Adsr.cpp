#include "dsp/Adsr.h"

#include <algorithm>
#include <cmath>

namespace
{
// max() that turns a NaN into the minimum.
float atLeast (float value, float minimum) noexcept
{
    return value > minimum ? value : minimum;
}

float onePole (float rate, float seconds) noexcept
{
    return 1.0f - std::exp (-1.0f / (rate * seconds));
}
} // namespace

void Adsr::setParameters (float attackSeconds, float decaySeconds, float sustainLevel, float releaseSeconds) noexcept
{
    const float a = atLeast (attackSeconds, 0.0002f);
    const float d = atLeast (decaySeconds, 0.002f);
    const float s = sustainLevel > 0.0f ? std::min (sustainLevel, 1.0f) : 0.0f;
    const float r = atLeast (releaseSeconds, 0.002f);

    if (a == attack && d == decay && s == sustain && r == release)
        return;

    attack = a;
    decay = d;
    sustain = s;
    release = r;
    updateCoefficients();
}

void Adsr::updateCoefficients() noexcept
{
    // A rate that is not positive would give NaN coefficients.
    const float sr = sampleRate > 0.0 ? (float) sampleRate : 44100.0f;

    attackCoefficient = onePole (sr, attack);
    decayCoefficient = onePole (sr, decay);
    releaseCoefficient = onePole (sr, release);
    gateCoefficient = onePole (sr, 0.0015f);

    if (quickRelease)
        releaseCoefficient = std::max (releaseCoefficient, onePole (sr, 0.003f));

    made = { sampleRate, attack, decay, release, quickRelease };
}

float Adsr::tick() noexcept
{
    if (gateMode)
    {
        if (stage == sustainStage)
        {
            level += (1.0f - level) * gateCoefficient;
        }
        else
        {
            level += (0.0f - level) * gateCoefficient;

            if (stage == attackStage || stage == decayStage)
            {
                stage = sustainStage;
            }
            else if (stage == releaseStage && level <= 0.0001f)
            {
                stage = idle;
                level = 0.0f;
            }
        }
    }
    else
    {
        switch (stage)
        {
            case attackStage:
            {
                // Aiming past 1 makes the attack arrive in finite time; short
                // attacks aim further for a sharper knee.
                const float target = attack < 0.025f ? 1.65f : 1.35f;
                level += (target - level) * attackCoefficient;
                if (level >= 1.0f)
                {
                    level = 1.0f;
                    stage = decayStage;
                }
                break;
            }

            case decayStage:
            {
                // Runs faster far above the sustain level.
                const float d = level - sustain;
                const float m = decay < 0.35f ? 0.85f : 0.35f;
                const float previous = level;
                level -= d * decayCoefficient * (d * m + 1.0f);

                // Long decays close in by steps below the float resolution
                // near the sustain level; a step that no longer moves the
                // level has arrived.
                if (std::abs (level - sustain) < 0.0002f || level == previous)
                {
                    level = sustain;
                    stage = sustainStage;
                }
                break;
            }

            case sustainStage:
                level = sustain;
                break;

            case releaseStage:
            {
                const float l = std::min (level, 1.0f);
                level = l + (-0.015f - l) * releaseCoefficient;
                if (level <= 0.00004f)
                {
                    level = 0.0f;
                    stage = idle;
                }
                break;
            }

            default:
                level = 0.0f;
                break;
        }
    }

    if (! (level == level))
        level = 0.0f;

    return std::clamp (level, 0.0f, 1.0f);
}

void Adsr::start() noexcept
{
    quickRelease = false;
    // Four exponentials a stage set, six sets a note: most notes find them
    // as the last one left them. A NaN time is never equal, so it is redone.
    const bool current = made.sampleRate == sampleRate && made.attack == attack && made.decay == decay
                         && made.release == release && ! made.quickRelease;
    if (! current)
        updateCoefficients();
    stage = gateMode ? sustainStage : attackStage;
}

void Adsr::noteOff() noexcept
{
    if (stage != idle)
        stage = releaseStage;
}

void Adsr::hardStop() noexcept
{
    noteOff();
    quickRelease = true;
    updateCoefficients();
}
