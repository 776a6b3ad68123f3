/*
 * Fills the amplitude and phase of each partial of one wavetable shape, from partial 1 up to a
 * limit the caller sets. shapeRecipe looks the shape up in a table of explicit partial lists
 * first; a shape not found there goes to formulaPartial, which computes one partial per call. A
 * shape known to neither becomes a single partial of amplitude 1. Nothing here keeps state, so the
 * same shape and limit give the same result on each call.
 */
#include "dsp/oscillators/WavetableBank.h"

#include <cmath>

// The harmonic recipe of every shape: partial lists are data, the rest are
// short formulas of the partial number n. All of it in single precision.

namespace
{
constexpr float pi = 3.14159265358979f;

enum class ListRule
{
    given,       // the amplitudes of the row
    inverseSqrt, // 1 / sqrt(n)
    glass        // 0.9 / (0.03 n + 1)
};

struct PartialList
{
    int shape;
    ListRule rule;
    // Number of entries in use, at most 9: shapeRecipe loops up to it without checking it against
    // the array size.
    int count;
    int partials[9];
    // Read only under ListRule::given. The other rules compute the value from the partial number,
    // so their rows leave this zeroed.
    float amplitudes[9];
};

// This table is searched before the formulas, so a row added for a number that formulaPartial also
// handles would override that case. Partials count from 1, the fundamental, and those not listed
// stay silent.
constexpr PartialList kPartialLists[] = {
    { 11, ListRule::given, 7, { 1, 2, 3, 4, 6, 8, 12 }, { 1.0f, 0.85f, 0.7f, 0.55f, 0.4f, 0.35f, 0.2f } },
    { 12, ListRule::given, 8, { 1, 3, 7, 11, 19, 27, 37, 49 }, { 0.95f, 0.75f, 0.6f, 0.45f, 0.35f, 0.25f, 0.18f, 0.12f } },
    { 13, ListRule::given, 8, { 1, 2, 3, 7, 8, 14, 21, 28 }, { 1.0f, 0.45f, 0.15f, 0.55f, 0.25f, 0.35f, 0.2f, 0.12f } },
    { 14, ListRule::given, 6, { 1, 4, 10, 15, 23, 33 }, { 1.0f, 0.7f, 0.35f, 0.2f, 0.1f, 0.06f } },
    { 16, ListRule::inverseSqrt, 8, { 1, 3, 5, 8, 13, 21, 34, 55 }, {} },
    { 21, ListRule::given, 7, { 1, 3, 5, 7, 9, 11, 13 }, { 1.0f, 0.45f, 0.28f, 0.18f, 0.12f, 0.08f, 0.05f } },
    { 22, ListRule::glass, 8, { 1, 4, 9, 15, 22, 31, 42, 56 }, {} },
    { 24, ListRule::given, 3, { 1, 2, 3 }, { 1.0f, 0.85f, 0.8f } },
    { 25, ListRule::given, 9, { 1, 2, 3, 4, 6, 8, 10, 12, 16 }, { 1.0f, 0.9f, 0.85f, 0.8f, 0.7f, 0.7f, 0.5f, 0.4f, 0.35f } },
    { 27, ListRule::given, 5, { 1, 2, 3, 4, 5 }, { 1.0f, 0.24f, 0.14f, 0.08f, 0.05f } },
    { 28, ListRule::given, 9, { 1, 2, 3, 4, 6, 8, 11, 15, 20 }, { 1.0f, 0.75f, 0.6f, 0.55f, 0.4f, 0.35f, 0.25f, 0.2f, 0.14f } },
    { 31, ListRule::inverseSqrt, 9, { 1, 2, 5, 8, 14, 21, 32, 45, 61 }, {} },
    { 35, ListRule::given, 5, { 1, 2, 4, 8, 16 }, { 1.0f, 0.7f, 0.45f, 0.3f, 0.18f } },
};

const PartialList* findPartialList (int shape) noexcept
{
    for (const auto& row : kPartialLists)
        if (row.shape == shape)
            return &row;
    return nullptr;
}

// Resonance-like bump around partial c.
float G (float n, float c, float w) noexcept
{
    const float d = n - c;
    // Peaks at 1 when n equals c and drops to a half at a distance of 1 / sqrt(w). With w = 0.25
    // that is two partials: G (8, 10, 0.25) = 1 / (0.25 * 4 + 1) = 0.5.
    return 1.0f / (w * d * d + 1.0f);
}

// Gaussian bump around partial c.
float E (float n, float c, float s) noexcept
{
    const float d = n - c;
    // Dies away much faster than the long tail of G. E (5, 7, 2.5) = exp(-4 / 2.5), about 0.2.
    return std::exp (-(d * d) / s);
}

// Amplitude (and phase, through the reference) of partial n of a formula
// shape; false when the shape has no formula.
bool formulaPartial (int shape, int partial, float& amplitude, float& phase) noexcept
{
    const float n = (float) partial;
    const bool odd = (partial & 1) != 0;
    float a = 0.0f;

    switch (shape)
    {
        case 0: a = 1.0f / n; break;
        case 1: a = odd ? 1.0f / n : 0.0f; break;
        // The magnitudes of a pulse wave with a 25% duty cycle: every fourth partial practically
        // vanishes.
        case 2: a = std::abs (std::sin (n * pi / 4.0f)) / n; break;
        case 3:
            // The sines of n only scatter the values, repeatably: the amplitude factor stays
            // within 0.2 to 1 and the phase within -pi to pi.
            a = (0.4f * std::sin (3.7f * n) + 0.6f) / std::sqrt (n);
            phase = pi * std::sin (11.3f * n);
            break;
        case 4:
            a = odd ? 1.0f / (n * n) : 0.0f;
            // Partials 3, 7, 11 and so on are inverted, which gives the alternating signs of a
            // triangle wave.
            if (partial % 4 == 3)
                phase = pi;
            break;
        case 6:
            a = (0.45f * std::cos (1.85f * n) + 0.55f) / n;
            phase = 0.25f * std::sin (2.3f * n);
            break;
        case 7:
            a = odd ? 1.0f / n : 0.22f / n;
            phase = 0.15f * std::sin (0.4f * n);
            break;
        case 8:
            // Partials 4 and 8 stand out: 4 gets 0.25 + 0.35 = 0.6, more than the 0.5 of partial
            // 3.
            a = 1.0f / n + (odd ? 0.5f / n : 0.0f) + (partial == 4 || partial == 8 ? 0.35f : 0.0f);
            break;
        case 9: a = std::exp (-0.02f * n) / n + (odd ? 0.25f / std::pow (n, 1.3f) : 0.0f); break;
        case 10:
        {
            // The bump is centred between partials 4 and 5, so both get the same share of it,
            // about 0.96.
            const float z = (n - 4.5f) / 1.7f;
            a = std::exp (-0.5f * z * z) + 0.25f / n;
            break;
        }
        case 15: a = std::abs (std::sin (0.42f * n)) / std::sqrt (n); break;
        case 17: a = (1.0f - 0.45f * std::cos (n * pi / 8.0f)) / n; break;
        case 18: a = G (n, 8.0f, 0.12f) + 0.15f / n; break;
        case 19: a = G (n, 6.0f, 0.18f) + (odd ? 0.15f / n : 0.0f); break;
        case 20: a = partial % 4 == 1 ? 1.0f / (0.05f * n + 1.0f) : 0.0f; break;
        case 23: a = G (n, 10.0f, 0.25f) + 0.05f / n; break;
        case 26:
            a = odd ? 1.0f / n : 0.4f / n;
            // Replaces the 1/3 and 1/5 set just above, so partial 3 is as strong as the
            // fundamental.
            if (partial == 3)
                a = 1.0f;
            else if (partial == 5)
                a = 0.85f;
            break;
        case 29: a = 1.0f / std::pow (n, 0.75f); break;
        case 30: a = odd ? 1.0f / n : 0.0f; break;
        case 32: a = std::abs (std::cos (0.12f * n * n)) / n; break;
        case 33: a = 0.8f * E (n, 3.0f, 1.5f) + E (n, 7.0f, 2.5f) + 0.6f * E (n, 12.0f, 3.5f) + 0.1f / n; break;
        // A hard band limit that silences the fundamental too. Inside it the bump runs from 0.2 at
        // partial 6 through 1 at partial 16 to about 0.06 at partial 36.
        case 34: a = partial >= 6 && partial <= 36 ? G (n, 16.0f, 0.04f) : 0.0f; break;
        case 36: a = G (n, 6.0f, 0.35f) + 0.8f * G (n, 9.0f, 0.3f) + 0.4f * G (n, 19.0f, 0.2f) + 0.1f / n; break;
        case 37: a = G (n, 2.0f, 0.4f) + 0.9f * G (n, 18.0f, 0.25f) + 0.6f * G (n, 23.0f, 0.2f); break;
        case 38: a = G (n, 2.3f, 0.45f) + 0.45f * G (n, 6.7f, 0.35f) + 0.15f * G (n, 17.0f, 0.2f); break;
        case 39: a = G (n, 3.8f, 0.4f) + 0.65f * G (n, 7.0f, 0.35f) + 0.25f * G (n, 18.5f, 0.2f); break;
        case 40: a = G (n, 4.0f, 0.35f) + 0.85f * G (n, 14.0f, 0.25f) + 0.45f * G (n, 19.0f, 0.2f); break;
        case 41: a = G (n, 4.5f, 0.5f) + 0.9f * G (n, 11.0f, 0.45f) + 0.5f * G (n, 16.0f, 0.35f); break;
        case 42:
            a = (0.25f * std::cos (0.9f * n) + 0.75f)
                * (G (n, 3.5f, 0.25f) + 0.9f * G (n, 7.5f, 0.2f) + 0.7f * G (n, 15.0f, 0.18f));
            break;
        case 43: a = 1.0f / n + 0.9f * E (n, 5.0f, 1.8f) + 0.8f * E (n, 6.0f, 1.8f); break;
        case 44:
            // 0.4 cos(n pi) + 0.6: weight 1 on even partials, 0.2 on odd ones.
            a = (odd ? 0.2f : 1.0f) * (G (n, 3.0f, 0.3f) + 0.8f * G (n, 8.0f, 0.25f));
            break;
        case 45: a = 0.6f * G (n, 2.5f, 0.3f) + 0.6f * G (n, 6.0f, 0.3f) + 0.7f * G (n, 16.0f, 0.25f); break;
        case 46: a = G (n, 3.0f, 0.35f) + 0.6f * G (n, 10.0f, 0.25f) + 1.1f * G (n, 22.0f, 0.2f); break;
        case 47:
            a = 0.9f * G (n, 4.2f, 0.3f) + 0.8f * G (n, 9.7f, 0.25f) + 0.7f * G (n, 17.3f, 0.2f);
            phase = 0.4f * std::sin (1.618f * n);
            break;
        default: return false;
    }

    // The phase is written only by the cases that need one, so the caller must set it to zero
    // beforehand.
    amplitude = a;
    return true;
}
} // namespace

void WavetableBank::shapeRecipe (int shape, float* amplitudes, float* phases, int maxPartial)
{
    // Both arrays need maxPartial + 1 elements, because they are indexed by partial number.
    // Element 0 is never written.
    if (amplitudes == nullptr || phases == nullptr || maxPartial < 1)
        return;

    // The list branch and the sine fallback set only a few partials and rely on the rest being
    // zero.
    for (int n = 1; n <= maxPartial; ++n)
        amplitudes[n] = phases[n] = 0.0f;

    if (const auto* list = findPartialList (shape))
    {
        for (int i = 0; i < list->count; ++i)
        {
            const int n = list->partials[i];
            // A low limit drops the upper partials without rescaling the others: with maxPartial
            // 32, shape 16 keeps 1 to 21 and loses 34 and 55.
            if (n > maxPartial)
                continue;
            const float nf = (float) n;
            switch (list->rule)
            {
                case ListRule::given: amplitudes[n] = list->amplitudes[i]; break;
                case ListRule::inverseSqrt: amplitudes[n] = 1.0f / std::sqrt (nf); break;
                case ListRule::glass: amplitudes[n] = 0.9f / (0.03f * nf + 1.0f); break;
            }
        }
        return;
    }

    float amplitude = 0.0f, phase = 0.0f;
    // Whether a shape has a formula does not depend on the partial, so asking for partial 1
    // settles it for the loop below.
    if (! formulaPartial (shape, 1, amplitude, phase))
    {
        // The pure sine, and any shape without a recipe of its own.
        amplitudes[1] = 1.0f;
        return;
    }

    for (int n = 1; n <= maxPartial; ++n)
    {
        // Cleared for each partial, since formulaPartial may leave the phase alone. Without this,
        // shape 4 would carry the pi of partial 3 over to partials 4, 5 and 6.
        amplitude = 0.0f;
        phase = 0.0f;
        formulaPartial (shape, n, amplitude, phase);
        amplitudes[n] = amplitude;
        phases[n] = phase;
    }
}
