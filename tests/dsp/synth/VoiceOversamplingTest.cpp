#include <gtest/gtest.h>

#include "dsp/VoiceTestTools.h"

#include <cmath>
#include <string>
#include <vector>

using namespace tyvtest;

// A higher voice oversampling factor is bought to hear less aliasing; every
// other thing a listener hears (pitch, level, the small wander of the
// oscillators) must mean the same in seconds at 1x, 2x and 4x.
namespace
{
constexpr double rate = 44100.0;
constexpr size_t fftSize = 1 << 16;

struct HeldSaw
{
    double fundamentalHz = 0.0;
    double levelDb = 0.0;
    double betweenHarmonicsDb = 0.0; // energy away from the harmonics, relative to the whole
};

// A plain sawtooth on VCO1 alone, filter open, held; its spectrum over
// 1.5 s after the attack has settled.
HeldSaw holdSaw (int oversampling, int note)
{
    SynthSettings s = resolvedSettings();
    s.vco1Wave = 0;
    s.vco2On = s.vco3On = false;
    s.vcfCutoff = 10.0f;
    s.vcfResonance = 0.0f;
    s.vcfKbdTrack = 0;
    s.egSustain = 1.0f;
    s.voiceOversampling = oversampling;
    s.resolveInheritedVoiceSettings();

    auto voice = makeVoice (rate, oversampling);
    playNote (*voice, note, 0.9f, s);
    render (*voice, s, 8192);
    const auto y = render (*voice, s, fftSize);

    HeldSaw r;
    r.levelDb = toDb (rms (y));
    const auto mag = magnitudeSpectrum (y, fftSize, Window::blackmanHarris);
    const double binHz = rate / (double) fftSize;
    r.fundamentalHz = lowestPeakHz (mag, rate, fftSize, 15.0, 30.0);

    // Bins more than a window's main lobe away from every harmonic count as
    // "between"; only the band up to 16 kHz, where the saw's own harmonics
    // stand well above any fold.
    const double guardHz = 6.0 * binHz;
    double between = 0.0, all = 0.0;
    for (size_t k = 1; k < mag.size() && (double) k * binHz < 16000.0; ++k)
    {
        const double hz = (double) k * binHz;
        const double e = mag[k] * mag[k];
        all += e;
        const double harmonic = std::round (hz / r.fundamentalHz) * r.fundamentalHz;
        if (std::abs (hz - harmonic) > guardHz)
            between += e;
    }
    r.betweenHarmonicsDb = toDb (std::sqrt (between / all));
    return r;
}

std::string factorName (int index)
{
    return index == 0 ? "1x" : (index == 1 ? "2x" : "4x");
}
} // namespace

TEST (VoiceOversampling, AHigherFactorNeverAddsEnergyBetweenTheHarmonics)
{
    for (int note : { 45, 69, 84 })
    {
        SCOPED_TRACE ("note " + std::to_string (note));
        HeldSaw r[3];
        for (int index = 0; index <= 2; ++index)
            r[index] = holdSaw (index, note);

        for (int index = 1; index <= 2; ++index)
        {
            SCOPED_TRACE (factorName (index) + " against " + factorName (index - 1));
            EXPECT_LE (r[index].betweenHarmonicsDb, r[index - 1].betweenHarmonicsDb + 0.5);
            EXPECT_NEAR (cents (r[index].fundamentalHz / r[0].fundamentalHz), 0.0, 2.0);
            EXPECT_NEAR (r[index].levelDb, r[0].levelDb, 0.3);
        }
    }
}
