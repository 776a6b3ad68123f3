#include "dsp/core/Adsr.h"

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
