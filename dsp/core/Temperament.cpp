#include "dsp/core/Temperament.h"

namespace
{
constexpr int numPeriodicTemperaments = 5;

// Cents by pitch class, C first.
constexpr float centsByPitchClass[numPeriodicTemperaments][12] = {
    { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    { 0.0f, 11.73f, 3.91f, 15.64f, -13.69f, -1.96f, -9.78f, 1.96f, 13.69f, -15.64f, 17.6f, -11.73f },
    { 0.0f, -9.78f, -7.82f, -5.87f, -9.78f, -1.96f, -11.73f, -3.91f, -7.82f, -11.73f, -3.91f, -7.82f },
    { 0.0f, -9.78f, 3.91f, -5.87f, 7.82f, -1.96f, 5.87f, 1.96f, -7.82f, 5.87f, -3.91f, 9.78f },
    { 0.0f, -24.0f, -6.84f, 10.26f, -13.69f, 3.42f, -20.53f, -3.42f, -27.37f, -10.26f, 6.84f, -17.11f },
};

constexpr int carlosAlpha = 5;
constexpr int carlosAlphaStepCents = 78;
constexpr int carlosAlphaCentreNote = 60;
} // namespace

float temperamentOffset (int note, int temperament) noexcept
{
    if (temperament == carlosAlpha)
    {
        // Not periodic: every key step is 78 cents, middle C stays in place.
        // The difference is formed in float so that extreme notes cannot overflow.
        return ((float) note - (float) carlosAlphaCentreNote) * (float) (carlosAlphaStepCents - 100) * 0.01f;
    }

    if (temperament < 0 || temperament >= numPeriodicTemperaments)
        return 0.0f;

    const int pitchClass = ((note % 12) + 12) % 12;
    return centsByPitchClass[temperament][pitchClass] * 0.01f;
}
