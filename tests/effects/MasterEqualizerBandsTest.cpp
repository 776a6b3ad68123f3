/*
 * Checks the helpers that add, change and remove the master equaliser's bands, and the curve
 * computed for those bands, against the audio that process produces. Tests edit through
 * MasterEqBands, mostly after clearAll has emptied the slots, then read the band fields back or
 * render samples. The response test sets the computed curve beside the gain from measuredGainDb.
 * The last test edits from a second thread while blocks play and asks only for finite output.
 */
#include <gtest/gtest.h>

#include "effects/MasterEqualizerBands.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// An equaliser at `rate` with no bands in use.
void clearAll (MasterEqualizer& eq, double rate)
{
    // A new equaliser comes with some bands already active, so all the slots are emptied here;
    // otherwise addBand would not hand out slot 0 first.
    eq.prepare (rate);
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
        MasterEqBands::removeBand (eq, b);
}

// Gain in dB of a sine at `freq` through the equaliser, from the settled
// output's correlation with the sine and cosine.
double measuredGainDb (MasterEqualizer& eq, double rate, double freq)
{
    // Half a second settles the filters and half a second is measured. The probe frequencies are
    // even whole numbers of hertz, so the measured part holds whole cycles, such as 20 cycles of
    // 40 Hz, and no cut cycle disturbs the sums.
    const int settle = (int) rate / 2, measure = (int) rate / 2;
    std::vector<float> left ((size_t) (settle + measure)), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = (float) (0.25 * std::sin (2.0 * pi * freq * (double) i / rate));
    for (size_t start = 0; start < left.size(); start += 256)
        eq.process (left.data() + start, right.data() + start, (int) std::min<size_t> (256, left.size() - start));

    double re = 0.0, im = 0.0;
    for (int i = settle; i < settle + measure; ++i)
    {
        const double phase = 2.0 * pi * freq * i / rate;
        re += left[(size_t) i] * std::sin (phase);
        im += left[(size_t) i] * std::cos (phase);
    }
    // A sine times itself averages one half, hence the factor 2. Combining both sums makes the
    // result independent of the phase shift the filters add, and 0.25 is the input's amplitude.
    return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / measure / 0.25);
}
} // namespace

TEST (MasterEqualizerBands, AddTakesTheLowestFreeSlotAndHoldsRanges)
{
    MasterEqualizer eq;
    clearAll (eq, 48000.0);
    EXPECT_EQ (MasterEqBands::addBand (eq, MasterEqualizer::bell, 5.0f, 40.0f, 0.01f), 0);
    EXPECT_EQ (eq.bands[0].freq, 20.0f);
    EXPECT_EQ (eq.bands[0].gain, 24.0f);
    EXPECT_EQ (eq.bands[0].q, 0.1f);
    EXPECT_EQ (eq.bands[0].colour, juce::Colour (0xFFFACC15));

    EXPECT_EQ (MasterEqBands::addBand (eq, MasterEqualizer::notch, 90000.0f, -90.0f, 50.0f), 1);
    EXPECT_EQ (eq.bands[1].freq, 20000.0f);
    EXPECT_EQ (eq.bands[1].gain, -24.0f);
    EXPECT_EQ (eq.bands[1].q, 18.0f);
    EXPECT_EQ (eq.bands[1].colour, juce::Colour (0xFF38BDF8));

    // Not-a-number settings never reach the filter design.
    const int nanBand = MasterEqBands::addBand (eq, MasterEqualizer::bell, std::nanf (""), std::nanf (""), std::nanf (""));
    ASSERT_EQ (nanBand, 2);
    EXPECT_TRUE (std::isfinite (eq.bands[2].freq) && std::isfinite (eq.bands[2].gain) && std::isfinite (eq.bands[2].q));

    MasterEqBands::removeBand (eq, 0);
    // Slots 3 to 9 are free as well, so a result of 0 shows that the lowest gap is taken, not the
    // slot after the last one in use.
    EXPECT_EQ (MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 0.0f, 1.0f), 0);
    for (int b = 3; b < MasterEqualizer::numBands; ++b)
        EXPECT_EQ (MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 0.0f, 1.0f), b);
    EXPECT_EQ (MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 0.0f, 1.0f), -1);
    EXPECT_EQ (MasterEqBands::countActiveBands (eq), 10);
}

TEST (MasterEqualizerBands, SetAndRemoveIgnoreSlotsNotInUse)
{
    MasterEqualizer eq;
    clearAll (eq, 44100.0);
    // setBand must not bring an empty slot into use, even with valid settings and enabled passed
    // as true.
    MasterEqBands::setBand (eq, 3, MasterEqualizer::bell, 1000.0f, 6.0f, 1.0f, true);
    EXPECT_FALSE (eq.bands[3].active);
    MasterEqBands::setBand (eq, -1, 0, 1000.0f, 6.0f, 1.0f, true);
    MasterEqBands::setBand (eq, 10, 0, 1000.0f, 6.0f, 1.0f, true);
    MasterEqBands::removeBand (eq, -1);
    MasterEqBands::removeBand (eq, 10);

    const int b = MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 6.0f, 1.0f);
    MasterEqBands::setBand (eq, b, MasterEqualizer::highCut, 30000.0f, 30.0f, 0.0f, false);
    EXPECT_EQ (eq.bands[b].type, MasterEqualizer::highCut);
    EXPECT_EQ (eq.bands[b].freq, 20000.0f);
    EXPECT_EQ (eq.bands[b].gain, 24.0f);
    EXPECT_EQ (eq.bands[b].q, 0.1f);
    EXPECT_FALSE (eq.bands[b].enabled);
    EXPECT_EQ (MasterEqBands::responseDb (eq, 1000.0f), 0.0f); // a disabled band adds nothing
}

TEST (MasterEqualizerBands, ResponseMatchesTheFiltersThatPlay)
{
    const struct
    {
        double rate;
        float probe;
    } probes[] = { { 44100.0, 40.0f }, { 44100.0, 150.0f }, { 44100.0, 1000.0f }, { 44100.0, 3000.0f },
                   { 48000.0, 9000.0f }, { 48000.0, 15000.0f }, { 96000.0, 500.0f }, { 96000.0, 12000.0f } };

    for (const auto& p : probes)
    {
        MasterEqualizer eq;
        clearAll (eq, p.rate);
        MasterEqBands::addBand (eq, MasterEqualizer::lowShelf, 120.0f, -6.0f, 0.707f);
        MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 9.0f, 2.0f);
        // Retyped after being added, so the curve and the playing filter must both have dropped
        // the 4 dB bell for the high cut.
        const int retyped = MasterEqBands::addBand (eq, MasterEqualizer::bell, 10000.0f, 4.0f, 0.7f);
        MasterEqBands::setBand (eq, retyped, MasterEqualizer::highCut, 10000.0f, 0.0f, 0.7f, true);
        // Left in place, this band would pull the 3000 Hz probe down by 12 dB, far beyond the 0.1
        // dB tolerance.
        const int removed = MasterEqBands::addBand (eq, MasterEqualizer::bell, 3000.0f, -12.0f, 1.0f);
        MasterEqBands::removeBand (eq, removed);

        EXPECT_NEAR (measuredGainDb (eq, p.rate, p.probe), MasterEqBands::responseDb (eq, p.probe), 0.1) << p.rate << " Hz rate, " << p.probe << " Hz";
    }
}

TEST (MasterEqualizerBands, NewBandSoundsAtOnceAndARemovedBandStopsAtOnce)
{
    MasterEqualizer eq;
    clearAll (eq, 48000.0);
    const int b = MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 12.0f, 1.0f);
    // Not a glide from the identity: the first chunk already filters fully.
    std::vector<float> impulse (64, 0.0f), reference (64, 0.0f);
    impulse[0] = reference[0] = 1.0f;
    eq.process (impulse.data(), nullptr, 64);
    MasterEqualizer settled;
    clearAll (settled, 48000.0);
    MasterEqBands::addBand (settled, MasterEqualizer::bell, 1000.0f, 12.0f, 1.0f);
    std::vector<float> silence (4096, 0.0f);
    // Silence lets any glide run out while the filter states stay at zero, so the impulse that
    // follows meets the final coefficients from rest.
    settled.process (silence.data(), nullptr, 4096); // no state to ring
    settled.process (reference.data(), nullptr, 64);
    EXPECT_EQ (impulse, reference);

    MasterEqBands::removeBand (eq, b);
    // With a constant input, state left over from the impulse would show as samples that are not
    // exactly 0.5.
    std::vector<float> after (64, 0.5f);
    eq.process (after.data(), nullptr, 64);
    for (float v : after)
        ASSERT_EQ (v, 0.5f);
}

TEST (MasterEqualizerBands, BandEditsWhileBlocksPlayKeepTheOutputFinite)
{
    MasterEqualizer eq;
    eq.prepare (48000.0);

    std::atomic<bool> done { false };
    std::thread editor ([&] {
        std::mt19937 rng (5);
        std::uniform_real_distribution<float> wide (-1.0e6f, 1.0e6f);
        for (int i = 0; i < 20000; ++i)
        {
            const int b = (int) (rng() % MasterEqualizer::numBands);
            switch (rng() % 4)
            {
                case 0: MasterEqBands::addBand (eq, (int) (rng() % 9), wide (rng), wide (rng), wide (rng)); break;
                case 1: MasterEqBands::removeBand (eq, b); break;
                default:
                    // Types run from -1 to 9, gain from -30 to 29 and q from 0.05 to about 20, so
                    // values beyond both ends of the gain and q ranges come up.
                    MasterEqBands::setBand (eq, b, (int) (rng() % 11) - 1, 20.0f + (float) (rng() % 20000), -30.0f + (float) (rng() % 60),
                                0.05f + 0.01f * (float) (rng() % 2000), rng() % 5 != 0);
                    break;
            }
        }
        done = true;
    });

    std::mt19937 rng (9);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> block (256);
    // Collected in a flag, not asserted in the loop: a failed ASSERT would return with the thread
    // still joinable, and its destructor would then end the program.
    bool finite = true;
    int blocks = 0;
    while (! done || blocks < 100)
    {
        for (auto& v : block)
            v = dist (rng);
        eq.process (block.data(), block.data() + 128, 128);
        for (float v : block)
            finite = finite && std::isfinite (v);
        ++blocks;
    }
    editor.join();
    EXPECT_TRUE (finite);
}
