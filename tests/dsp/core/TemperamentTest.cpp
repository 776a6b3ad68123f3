/*
 * Checks how far, in semitones, a temperament moves a MIDI note from equal temperament.
 * Temperaments 1 to 4 depend on the pitch class alone, 5 grows with the distance from note 60, and
 * 0 or an unknown number gives no offset.
 */
#include <gtest/gtest.h>

#include "dsp/core/Temperament.h"

TEST (Temperament, Offsets)
{
    struct Case
    {
        const char* what;
        int note;
        int temperament;
        float semitones;
    };

    // Temperament 5 moves each key by -0.22, so note 72 gives 12 x -0.22 = -2.64. Note -1 must
    // count as pitch class 11, where a plain remainder would be -1.
    const Case cases[] = {
        { "equal temperament", 61, 0, 0.0f },
        { "J Inton E", 64, 1, -0.1369f },
        { "J Inton C#", 61, 1, 0.1173f },
        { "J Inton A", 69, 1, -0.1564f },
        { "J Inton Bb", 70, 1, 0.176f },
        { "Werck III F#", 66, 2, -0.1173f },
        { "Pythagorean B", 71, 3, 0.0978f },
        { "Pythagorean E", 52, 3, 0.0782f },
        { "1/4 Meantone G#", 68, 4, -0.2737f },
        { "1/4 Meantone C# an octave down", 49, 4, -0.24f },
        { "Carlos Alpha middle C stays", 60, 5, 0.0f },
        { "Carlos Alpha an octave of keys up", 72, 5, -2.64f },
        { "Carlos Alpha an octave of keys down", 48, 5, 2.64f },
        { "Carlos Alpha one key", 61, 5, -0.22f },
        { "negative note takes its non-negative pitch class", -1, 1, -0.1173f },
        { "negative note a whole octave below", -12, 3, 0.0f },
        { "unknown temperament", 64, 6, 0.0f },
        { "negative temperament", 64, -1, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (temperamentOffset (c.note, c.temperament), c.semitones, 1.0e-5f) << c.what;
}

TEST (Temperament, ExtremeNotesStayFinite)
{
    // Near 4.7e8 neighbouring floats are 32 apart, hence the wide tolerance. The lowest int minus
    // 60 does not fit an int.
    EXPECT_NEAR (temperamentOffset (2147483647, 5), (2147483647.0 - 60.0) * -0.22, 1.0e3);
    EXPECT_NEAR (temperamentOffset (-2147483647 - 1, 5), (-2147483648.0 - 60.0) * -0.22, 1.0e3);
    EXPECT_EQ (temperamentOffset (-2147483647 - 1, 1), temperamentOffset (4, 1)); // -2^31 is pitch class 4
}
