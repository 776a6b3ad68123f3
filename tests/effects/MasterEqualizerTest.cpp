/*
 * Checks the master equaliser itself: the coefficients it designs, the sound it makes, the XML it
 * saves and restores, and its output while another thread edits it. The tests write band fields
 * directly, then publish them with updateCoefficients or updateBandCoefficients; until then the
 * audio keeps the earlier settings. process glides from the coefficients in use to the published
 * target over 32 samples, unless jumpToTarget removes the glide, and skips a band that cannot
 * change the sound. measuredGainDb turns rendered audio into decibels, and statesAllZero tells
 * whether a filter ran.
 */
#include <gtest/gtest.h>

#include "effects/MasterEqualizer.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// An equaliser at `rate` whose only active band is the given one.
void setSingleBand (MasterEqualizer& eq, double rate, int type, float freq, float gain, float q)
{
    // The order counts. prepare sets the sample rate that the design depends on, the fields reach
    // the audio only once updateCoefficients has published them, and the jump comes last because
    // it takes over the target just computed. Without the jump, the first samples would still be
    // gliding.
    eq.prepare (rate);
    for (auto& b : eq.bands)
        b.active = false;
    eq.bands[0] = { true, true, type, freq, gain, q, juce::Colour (0xffffffff) };
    eq.updateCoefficients();
    eq.jumpToTarget (0, true);
}

// Gain in dB of a sine at `freq` rendered through the equaliser, measured
// by correlating the settled output with the sine and cosine at that frequency.
double measuredGainDb (MasterEqualizer& eq, double rate, double freq)
{
    // One second to settle and one to measure. A whole-hertz frequency then fits whole cycles into
    // the measured part, so the correlation has no remainder from a cut cycle.
    const int settle = (int) rate;
    const int measure = (int) rate;
    std::vector<float> left ((size_t) (settle + measure)), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = (float) (0.5 * std::sin (2.0 * pi * freq * (double) i / rate));

    for (size_t start = 0; start < left.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, left.size() - start);
        eq.process (left.data() + start, right.data() + start, n);
    }

    double re = 0.0, im = 0.0;
    for (int i = settle; i < settle + measure; ++i)
    {
        const double phase = 2.0 * pi * freq * i / rate;
        re += left[(size_t) i] * std::sin (phase);
        im += left[(size_t) i] * std::cos (phase);
    }
    // A sine multiplied by itself averages one half, hence the factor 2. An output of amplitude
    // 1.0 gives 20 log10 (1.0 / 0.5), about 6.02 dB, whatever its phase, because the sine and
    // cosine sums are combined.
    const double amplitude = 2.0 * std::sqrt (re * re + im * im) / measure;
    return 20.0 * std::log10 (amplitude / 0.5);
}

std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

// Noise run through an active filter leaves something in its states, so on a fresh equaliser all
// zeros after process means that no band filtered. This tells a skipped band from one that ran and
// happened to return its input.
bool statesAllZero (const MasterEqualizer& eq)
{
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
        if (eq.z1Left[b] != 0.0f || eq.z2Left[b] != 0.0f || eq.z1Right[b] != 0.0f || eq.z2Right[b] != 0.0f)
            return false;
    return true;
}

std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }
} // namespace

TEST (MasterEqualizer, DefaultBandsPassBitExact)
{
    MasterEqualizer eq;
    eq.prepare (48000.0);
    for (int b = 0; b < 5; ++b)
        EXPECT_TRUE (eq.bands[b].active) << b;
    for (int b = 5; b < 10; ++b)
        EXPECT_FALSE (eq.bands[b].active) << b;

    // The five default bands are active, yet both channels must come out exactly as they went in.
    // The zero states then show that the bands were skipped, not run at unity gain, where rounding
    // could creep in.
    const auto in = noise (1000, 1);
    auto left = in, right = in;
    eq.process (left.data(), right.data(), (int) left.size());
    EXPECT_EQ (left, in);
    EXPECT_EQ (right, in);
    EXPECT_TRUE (statesAllZero (eq));
}

TEST (MasterEqualizer, BypassOnlyWhileNoBandCanChangeTheSound)
{
    using E = MasterEqualizer;
    // Cuts, notch and band-pass run even at 0 dB, because their effect does not come from the
    // gain. The other types are skipped at 0 dB; for the bell, 0.04 dB is still skipped and 0.06
    // dB runs, so the limit lies between the two.
    const struct
    {
        int type;
        float gain;
        bool active, enabled;
        bool runs;
    } cases[] = {
        { E::lowCut, 0.0f, true, true, true },    { E::highCut, 0.0f, true, true, true },
        { E::notch, 0.0f, true, true, true },     { E::bandPass, 0.0f, true, true, true },
        { E::bell, 0.04f, true, true, false },    { E::bell, -0.04f, true, true, false },
        { E::bell, 0.06f, true, true, true },     { E::lowShelf, 0.0f, true, true, false },
        { E::tiltShelf, 0.0f, true, true, false }, { E::flatTilt, 0.0f, true, true, false },
        { E::bell, 6.0f, true, false, false },    { E::bell, 6.0f, false, true, false },
        { E::lowCut, 0.0f, true, false, false },
    };

    for (const auto& c : cases)
    {
        MasterEqualizer eq;
        // Low cuts sit at 30 Hz, where a 0 dB band still changes the sound.
        setSingleBand (eq, 44100.0, c.type, c.type == E::lowCut ? 30.0f : 1000.0f, c.gain, 1.0f);
        // setSingleBand turns both flags on, so the case's own flags are written afterwards and
        // published a second time.
        eq.bands[0].active = c.active;
        eq.bands[0].enabled = c.enabled;
        eq.updateCoefficients();
        eq.jumpToTarget (0, true);

        const auto in = noise (256, 2);
        auto left = in;
        eq.process (left.data(), nullptr, (int) left.size());
        EXPECT_EQ (! statesAllZero (eq), c.runs) << "type " << c.type << " gain " << c.gain;
        if (! c.runs)
        {
            EXPECT_EQ (left, in) << "type " << c.type << " gain " << c.gain;
        }
    }

    // A type the equaliser does not know passes the signal even when audible.
    MasterEqualizer eq;
    // A gain of 3 dB is well past the limit for skipping a bell, so an unchanged output here comes
    // from the type, not from the gain.
    setSingleBand (eq, 44100.0, 42, 1000.0f, 3.0f, 1.0f);
    const auto in = noise (256, 3);
    auto left = in;
    eq.process (left.data(), nullptr, (int) left.size());
    EXPECT_EQ (left, in);
}

TEST (MasterEqualizer, CoefficientChangesGlideOver32Samples)
{
    const double rate = 44100.0;
    MasterEqualizer glided, jumped;
    glided.prepare (rate);
    jumped.prepare (rate);

    BiquadCoefficients before = glided.currentCoeffs[2];
    glided.bands[2].gain = 6.0f;
    glided.updateBandCoefficients (2);
    EXPECT_EQ (glided.currentCoeffs[2], before) << "the editor only moves the target";

    jumped.bands[2].gain = 6.0f;
    jumped.updateBandCoefficients (2);
    jumped.jumpToTarget (2, true);

    std::vector<float> a (96), b (96);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = b[i] = (float) std::sin (2.0 * pi * 650.0 * (double) i / rate);
    // Sample 0 of the sine is 0 and gives 0 through either filter, so the comparison with the
    // untouched input has to start at sample 1.
    const auto in = a;

    // Exactly one chunk, so the coefficients can be looked at just as the glide ends.
    glided.process (a.data(), nullptr, 32);
    EXPECT_EQ (glided.currentCoeffs[2], glided.targetCoeffs[2]) << "target reached at the end of the chunk";
    glided.process (a.data() + 32, nullptr, 64);
    jumped.process (b.data(), nullptr, 96);

    // The glide starts from the coefficients in use: its first sample is
    // nearer the untouched input than the jumped filter's.
    EXPECT_LT (std::abs (a[1] - in[1]), std::abs (b[1] - in[1]));
    // Between, it is neither.
    EXPECT_NE (a[16], b[16]);
    EXPECT_NE (a[16], in[16]);
    // Then both run the +6 dB bell, and the difference left by the glide dies out.
    std::vector<float> tailA (4096), tailB (4096);
    for (size_t i = 0; i < tailA.size(); ++i)
        tailA[i] = tailB[i] = (float) std::sin (2.0 * pi * 650.0 * (double) (i + 96) / rate);
    glided.process (tailA.data(), nullptr, 4096);
    jumped.process (tailB.data(), nullptr, 4096);
    // Both filters now have equal coefficients and equal input, so all that separates them is the
    // difference in their states, which a stable filter lets die away.
    EXPECT_NEAR (tailA.back(), tailB.back(), 1.0e-4f);
}

TEST (MasterEqualizer, MeasuredResponses)
{
    using E = MasterEqualizer;
    // The expected values follow from the filter shapes. A shelf gives half its gain at its own
    // frequency, so +6 dB reads 3 dB there. A cut with a q of 0.7071 is 3.01 dB down at its
    // corner; two octaves below, at 250 Hz, it has lost about 10 log10 (1 + 4^4), or 24.1 dB. A
    // tilt shelf set to 6 dB must give 3 dB at 20 Hz and 0 dB at 20 kHz, and a flat tilt 12 dB at
    // its centre.
    const struct
    {
        int type;
        float freq, gain, q;
        double rate, probe, expectDb, toleranceDb;
    } cases[] = {
        { E::highShelf, 8500.0f, 6.0f, 0.707f, 48000.0, 20.0, 0.0, 0.1 },
        { E::highShelf, 8500.0f, 6.0f, 0.707f, 48000.0, 8500.0, 3.0, 0.1 },
        { E::highShelf, 8500.0f, 6.0f, 0.707f, 48000.0, 23000.0, 6.0, 0.3 },
        { E::lowShelf, 120.0f, -6.0f, 0.707f, 44100.0, 120.0, -3.0, 0.1 },
        { E::lowShelf, 120.0f, -6.0f, 0.707f, 44100.0, 20.0, -6.0, 0.3 },
        { E::bell, 1000.0f, 9.0f, 2.0f, 44100.0, 1000.0, 9.0, 0.05 },
        { E::bell, 1000.0f, 9.0f, 2.0f, 44100.0, 8000.0, 0.0, 0.2 },
        { E::lowCut, 1000.0f, 0.0f, 0.70710678f, 44100.0, 1000.0, -3.01, 0.05 },
        { E::lowCut, 1000.0f, 0.0f, 0.70710678f, 44100.0, 250.0, -24.1, 0.5 },
        { E::highCut, 2000.0f, 0.0f, 0.70710678f, 48000.0, 2000.0, -3.01, 0.05 },
        { E::notch, 3000.0f, 0.0f, 1.0f, 44100.0, 3000.0, -40.0, 0.0 }, // at least 40 dB down
        { E::bandPass, 3000.0f, 0.0f, 1.0f, 44100.0, 3000.0, 0.0, 0.05 },
        { E::tiltShelf, 1000.0f, 6.0f, 0.707f, 48000.0, 20.0, 3.0, 0.1 },
        { E::tiltShelf, 1000.0f, 6.0f, 0.707f, 48000.0, 20000.0, 0.0, 0.1 },
        { E::flatTilt, 1000.0f, 6.0f, 5.0f, 48000.0, 1000.0, 12.0, 0.05 },
        { E::flatTilt, 1000.0f, 6.0f, 5.0f, 48000.0, 20.0, 0.0, 0.1 },
    };

    for (const auto& c : cases)
    {
        MasterEqualizer eq;
        setSingleBand (eq, c.rate, c.type, c.freq, c.gain, c.q);
        const double db = measuredGainDb (eq, c.rate, c.probe);
        // Little but rounding residue is left at a notch's centre, so there is no exact figure to
        // expect and only a bound is checked: an amplitude of 0.5 has to drop below 0.005. The
        // expected value and tolerance in the table are not read for this type.
        if (c.type == E::notch)
        {
            EXPECT_LT (db, -40.0);
        }
        else
        {
            EXPECT_NEAR (db, c.expectDb, c.toleranceDb) << "type " << c.type << " probe " << c.probe;
        }
    }
}

TEST (MasterEqualizer, DesignLimits)
{
    // Equal coefficients mean that both pairs of settings were held to the same values. The gain
    // is 6 dB, not 0, so that frequency and q have an effect on the design.
    const auto same = [] (int type, float f1, float q1, float f2, float q2, double rate)
    {
        BiquadCoefficients a, b;
        designBiquad (a, type, f1, 6.0f, q1, rate);
        designBiquad (b, type, f2, 6.0f, q2, rate);
        return a == b;
    };
    // 5 Hz must design as 10 Hz does, and 30000 Hz as 23760 Hz, which is 0.495 of the 48000 Hz
    // rate and so stays under half of it. A q of 0 or below ends at one shared minimum, and 20 and
    // 50 at one shared maximum.
    EXPECT_TRUE (same (MasterEqualizer::bell, 5.0f, 1.0f, 10.0f, 1.0f, 48000.0));
    EXPECT_TRUE (same (MasterEqualizer::bell, 30000.0f, 1.0f, 23760.0f, 1.0f, 48000.0));
    EXPECT_TRUE (same (MasterEqualizer::bell, 1000.0f, 0.0f, 1000.0f, -5.0f, 48000.0));
    EXPECT_TRUE (same (MasterEqualizer::bell, 1000.0f, 50.0f, 1000.0f, 20.0f, 48000.0));

    BiquadCoefficients low, fallback;
    designBiquad (low, MasterEqualizer::bell, 1000.0f, 6.0f, 1.0f, 0.0);
    designBiquad (fallback, MasterEqualizer::bell, 1000.0f, 6.0f, 1.0f, 44100.0);
    EXPECT_EQ (low, fallback) << "a rate of 0 designs at 44100";

    BiquadCoefficients unknown;
    designBiquad (unknown, 17, 1000.0f, 6.0f, 1.0f, 44100.0);
    EXPECT_TRUE (unknown.isIdentity());

    BiquadCoefficients nanDesign;
    // A single not-a-number setting would spread through the arithmetic into the coefficients, so
    // all three are tried at once.
    designBiquad (nanDesign, MasterEqualizer::bell, std::nanf (""), std::nanf (""), std::nanf (""), 44100.0);
    for (float v : { nanDesign.b0, nanDesign.b1, nanDesign.b2, nanDesign.a1, nanDesign.a2 })
        EXPECT_TRUE (std::isfinite (v));

    MasterEqualizer eq;
    eq.prepare (0.0);
    EXPECT_EQ (eq.sampleRate, 44100.0);
}

TEST (MasterEqualizer, XmlRoundTrip)
{
    MasterEqualizer eq;
    eq.bands[1].enabled = false;
    eq.bands[3].gain = -7.3f;
    eq.bands[3].q = 2.71828f;
    // Values with many digits and a colour that is not fully opaque: the comparison after the
    // round trip is exact, so digits lost in the text would show.
    eq.bands[7] = { true, true, MasterEqualizer::flatTilt, 1234.567f, 0.1f, 0.3333333f, juce::Colour (0x80123456) };
    // Band 7 is switched on and band 2 off, so 5 + 1 - 1 = 5 bands are written: 0, 1, 3, 4 and 7.
    // Only active bands are saved; band 1 is disabled but still active, so it has to be kept.
    eq.bands[2].active = false;

    const auto xml = eq.toXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("MasterEqualizer"));
    EXPECT_EQ (xml->getNumChildElements(), 5);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("color"), "fffacc15");

    // Through text, as the host stores it.
    const auto reparsed = juce::parseXML (xml->toString());
    ASSERT_NE (reparsed, nullptr);

    MasterEqualizer restored;
    // This equaliser starts with the default bands, band 2 among them, so the restore must also
    // switch off what the saved state does not contain.
    restored.prepare (44100.0);
    restored.fromXml (*reparsed);

    // The audio thread takes the restored bands over at its next chunk, with
    // no glide from the old ones.
    float left[32] {}, right[32] {};
    restored.process (left, right, 32);

    for (int b = 0; b < MasterEqualizer::numBands; ++b)
    {
        const auto& x = eq.bands[b];
        const auto& y = restored.bands[b];
        EXPECT_EQ (x.active, y.active) << b;
        if (! x.active)
            continue;
        EXPECT_EQ (x.enabled, y.enabled) << b;
        EXPECT_EQ (x.type, y.type) << b;
        EXPECT_EQ (x.freq, y.freq) << b;
        EXPECT_EQ (x.gain, y.gain) << b;
        EXPECT_EQ (x.q, y.q) << b;
        EXPECT_EQ (x.colour, y.colour) << b;
        EXPECT_EQ (restored.currentCoeffs[b], restored.targetCoeffs[b]) << "restored without a glide";
    }
}

TEST (MasterEqualizer, DefaultStateWritesFiveBands)
{
    MasterEqualizer eq;
    const auto xml = eq.toXml();
    // ASSERT, because getChildElement gives null past the last child and the loop uses its result
    // straight away.
    ASSERT_EQ (xml->getNumChildElements(), 5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_TRUE (xml->getChildElement (i)->hasTagName ("Band"));
        EXPECT_EQ (xml->getChildElement (i)->getIntAttribute ("index"), i);
    }
}

TEST (MasterEqualizer, RestoredValuesAreHeldToTheEditorRanges)
{
    // Numbers that are out of range but finite are clamped to the nearest limit and the band is
    // kept: 20 to 20000 Hz, -24 to 24 dB, and 0.1 to 18 for q. Even 1e30 still fits in a float, so
    // it is clamped like the others.
    auto xml = parse ("<MasterEqualizer>"
                      "<Band index='1' type='0' freq='5' gain='80' q='0'/>"
                      "<Band index='2' type='3' freq='96000' gain='-300' q='400'/>"
                      "<Band index='3' type='1' freq='1e30' gain='-1e30' q='1e30'/>"
                      "</MasterEqualizer>");
    ASSERT_NE (xml, nullptr);
    MasterEqualizer eq;
    eq.fromXml (*xml);

    EXPECT_EQ (eq.bands[1].freq, 20.0f);
    EXPECT_EQ (eq.bands[1].gain, 24.0f);
    EXPECT_EQ (eq.bands[1].q, 0.1f);
    EXPECT_EQ (eq.bands[2].freq, 20000.0f);
    EXPECT_EQ (eq.bands[2].gain, -24.0f);
    EXPECT_EQ (eq.bands[2].q, 18.0f);
    EXPECT_EQ (eq.bands[3].freq, 20000.0f);
    EXPECT_EQ (eq.bands[3].gain, -24.0f);
    EXPECT_EQ (eq.bands[3].q, 18.0f);

    // The clamped bands filter sanely.
    std::vector<float> x (4096, 0.0f);
    // An impulse followed by silence: a filter made unstable by extreme settings would keep
    // growing over the 4096 samples.
    x[0] = 1.0f;
    eq.process (x.data(), nullptr, (int) x.size());
    for (float v : x)
        ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 100.0f);
}

TEST (MasterEqualizer, MalformedStatesNeverCrashOrPoison)
{
    // The indices include a word, a fraction, values outside 0 to 9 and one too large for an
    // integer type. The settings include not-a-number, infinity, 1e999, which overflows a double,
    // and a number with a unit. The last document mixes in loose text, an unknown element and a
    // nested band.
    const char* documents[] = {
        "<MasterEqualizer/>",
        "<MasterEqualizer><Band/></MasterEqualizer>",
        "<MasterEqualizer><Band index='abc' type='0'/></MasterEqualizer>",
        "<MasterEqualizer><Band index='1.5'/></MasterEqualizer>",
        "<MasterEqualizer><Band index='10'/><Band index='-1'/><Band index='99999999999999999999'/></MasterEqualizer>",
        "<MasterEqualizer><Band index='0' freq='nan'/></MasterEqualizer>",
        "<MasterEqualizer><Band index='0' gain='inf'/></MasterEqualizer>",
        "<MasterEqualizer><Band index='0' q='1e999'/></MasterEqualizer>",
        "<MasterEqualizer><Band index='0' freq='12kHz'/></MasterEqualizer>",
        "<MasterEqualizer><Band index='0' type='bell'/></MasterEqualizer>",
        "<MasterEqualizer><Band index='0' freq=''/></MasterEqualizer>",
        "<MasterEqualizer>text<Other index='0'/><Band index='0' color='nonsense'><Band index='1'/></Band></MasterEqualizer>",
    };

    for (const char* doc : documents)
    {
        auto xml = parse (doc);
        ASSERT_NE (xml, nullptr) << doc;
        MasterEqualizer eq;
        eq.fromXml (*xml);

        // A bad document may lose its band or have it filled with usable values; both pass here,
        // as long as a band that is active lies within the editor ranges.
        for (const auto& band : eq.bands)
        {
            if (! band.active)
                continue;
            EXPECT_TRUE (std::isfinite (band.freq) && band.freq >= 20.0f && band.freq <= 20000.0f) << doc;
            EXPECT_TRUE (std::isfinite (band.gain) && std::abs (band.gain) <= 24.0f) << doc;
            EXPECT_TRUE (std::isfinite (band.q) && band.q >= 0.1f && band.q <= 18.0f) << doc;
        }

        auto x = noise (512, 4);
        eq.process (x.data(), x.data(), 256);
        for (float v : x)
            ASSERT_TRUE (std::isfinite (v)) << doc;
    }

    // Bands whose values are not numbers are left out; the rest is kept.
    auto xml = parse ("<MasterEqualizer><Band index='0' freq='nan'/><Band index='1' freq='abc'/>"
                      "<Band index='2' type='2' freq='300'/></MasterEqualizer>");
    MasterEqualizer eq;
    eq.fromXml (*xml);
    EXPECT_FALSE (eq.bands[0].active);
    EXPECT_FALSE (eq.bands[1].active);
    EXPECT_TRUE (eq.bands[2].active);
    EXPECT_EQ (eq.bands[2].freq, 300.0f);

    // Missing attributes take their defaults.
    xml = parse ("<MasterEqualizer><Band index='4'/></MasterEqualizer>");
    // The same equaliser is restored again. Band 2 from the previous document must be gone
    // afterwards, so a restore replaces the whole set of bands and does not add to it.
    eq.fromXml (*xml);
    EXPECT_TRUE (eq.bands[4].active && eq.bands[4].enabled);
    EXPECT_EQ (eq.bands[4].type, 0);
    EXPECT_EQ (eq.bands[4].freq, 1000.0f);
    EXPECT_EQ (eq.bands[4].q, 1.0f);
    EXPECT_EQ (eq.bands[4].colour, juce::Colour (0xfff59e0b));
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ (eq.bands[b].active, b == 4);

    // Another element leaves the equaliser alone.
    xml = parse ("<Parameters><Band index='7'/></Parameters>");
    // The element's name has to be checked before anything is cleared, so that band 4 from the
    // restore above survives.
    eq.fromXml (*xml);
    EXPECT_TRUE (eq.bands[4].active);
    EXPECT_FALSE (eq.bands[7].active);
}

TEST (MasterEqualizer, OlderLowCutFirstBandBecomesTheBell)
{
    // Conversion needs index 0, type 2, a low frequency and a gain near 0 together. 30 Hz converts
    // and 45 Hz does not; 0.01 dB converts and 1 dB does not. The last three cases each break one
    // condition and must stay low cuts.
    const struct
    {
        const char* band;
        bool converted;
    } cases[] = {
        { "<Band index='0' type='2' freq='30' gain='0'/>", true },
        { "<Band index='0' type='2' freq='5' gain='0.01'/>", true },
        { "<Band index='0' type='2' freq='45' gain='0'/>", false },
        { "<Band index='0' type='2' freq='30' gain='1'/>", false },
        { "<Band index='1' type='2' freq='30' gain='0'/>", false },
    };

    for (const auto& c : cases)
    {
        // The temporary string lives until the end of this statement, so the raw pointer stays
        // valid while parse reads it.
        auto xml = parse ((juce::String ("<MasterEqualizer>") + c.band + "</MasterEqualizer>").toRawUTF8());
        MasterEqualizer eq;
        eq.fromXml (*xml);
        const int index = xml->getChildElement (0)->getIntAttribute ("index");
        const auto& band = eq.bands[index];
        if (c.converted)
        {
            EXPECT_EQ (band.type, MasterEqualizer::bell) << c.band;
            EXPECT_EQ (band.freq, 50.0f);
            EXPECT_EQ (band.gain, 0.0f);
            EXPECT_EQ (band.q, 1.0f);
        }
        else
        {
            EXPECT_EQ (band.type, MasterEqualizer::lowCut) << c.band;
        }
    }
}

TEST (MasterEqualizer, MonoFiltersOnlyTheLeftChannel)
{
    MasterEqualizer eq;
    setSingleBand (eq, 44100.0, MasterEqualizer::bell, 1000.0f, 6.0f, 1.0f);
    auto x = noise (300, 5);
    const auto in = x;
    eq.process (x.data(), nullptr, (int) x.size());
    EXPECT_NE (x, in);
    // Without a right buffer the right-hand states must stay untouched, or a later stereo block
    // would start from leftovers.
    EXPECT_NE (eq.z1Left[0], 0.0f);
    EXPECT_EQ (eq.z1Right[0], 0.0f);
    EXPECT_EQ (eq.z2Right[0], 0.0f);
}

TEST (MasterEqualizer, NonFiniteSamplesAndStatesDoNotLatch)
{
    MasterEqualizer eq;
    setSingleBand (eq, 44100.0, MasterEqualizer::bell, 1000.0f, 6.0f, 1.0f);
    auto x = noise (256, 6);
    // Both bad samples fall into the first 32-sample chunk. The filter feeds its output back, so a
    // not-a-number left in its states would spoil the samples after it as well.
    x[10] = std::nanf ("");
    x[11] = INFINITY;
    auto y = x;
    eq.process (x.data(), y.data(), 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (x[(size_t) i]) && std::isfinite (y[(size_t) i])) << i;

    // The states were cleared at the end of the poisoned chunk; the next
    // block filters normally.
    auto z = noise (256, 7);
    eq.process (z.data(), nullptr, 256);
    for (float v : z)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_TRUE (std::isfinite (eq.z1Left[0]) && std::isfinite (eq.z2Left[0]));
}

TEST (MasterEqualizer, AudioFollowsOnlyPublishedBands)
{
    // The editor has changed a band but not yet published it: the audio keeps
    // the published band until it is.
    const auto edits = { +[] (MasterEqBand& b) { b.active = false; }, +[] (MasterEqBand& b) { b.enabled = false; },
                         +[] (MasterEqBand& b) { b.gain = 0.0f; } };
    // The unary plus turns each lambda into a plain function pointer; otherwise the three would
    // have different types and could not share one list. Each edit alone is enough to silence the
    // band's effect once it is published.
    for (auto edit : edits)
    {
        MasterEqualizer published, edited;
        setSingleBand (published, 44100.0, MasterEqualizer::bell, 1000.0f, 12.0f, 1.0f);
        setSingleBand (edited, 44100.0, MasterEqualizer::bell, 1000.0f, 12.0f, 1.0f);
        edit (edited.bands[0]);

        const auto in = noise (512, 7);
        auto a = in, b = in;
        published.process (a.data(), nullptr, (int) a.size());
        edited.process (b.data(), nullptr, (int) b.size());
        // The first check shows that the edited equaliser still filters, the second that it does
        // so exactly like the untouched one.
        EXPECT_NE (b, in);
        EXPECT_EQ (b, a);

        // Once published, the band no longer changes the sound.
        edited.updateBandCoefficients (0);
        // The output must equal the input from the first sample, so the band drops out at once,
        // although it was running and may have leftovers in its states.
        auto c = in;
        edited.process (c.data(), nullptr, (int) c.size());
        EXPECT_EQ (c, in);
    }
}

TEST (MasterEqualizer, EditsOnAnotherThreadKeepTheOutputSane)
{
    MasterEqualizer eq;
    eq.prepare (48000.0);
    auto restore = parse ("<MasterEqualizer><Band index='0' type='2' freq='80'/>"
                          "<Band index='3' type='0' freq='2000' gain='9' q='2'/></MasterEqualizer>");
    ASSERT_NE (restore, nullptr);

    std::atomic<bool> done { false };
    std::thread editor ([&]
    {
        std::mt19937 rng (11);
        for (int i = 0; i < 20000; ++i)
        {
            const int b = (int) (rng() % MasterEqualizer::numBands);
            auto& band = eq.bands[b];
            // The numbers stay within the editor's ranges, for example gain from -24 to 24 dB, so
            // this test is about the timing of edits, not about bad values.
            band.active = rng() % 4 != 0;
            band.enabled = rng() % 5 != 0;
            band.type = (int) (rng() % 9);
            band.freq = 20.0f + (float) (rng() % 19980);
            band.gain = -24.0f + (float) (rng() % 49);
            band.q = 0.1f + 0.01f * (float) (rng() % 1790);
            eq.updateBandCoefficients (b);
            // Every seventh edit also jumps, with the second argument true at i = 0 and 14 and
            // false at 7 and 21, so both forms run against the audio loop.
            if (i % 7 == 0)
                eq.jumpToTarget (b, i % 14 == 0);
            if (i % 1000 == 0)
                eq.fromXml (*restore);
        }
        done = true;
    });

    auto x = noise (256, 8);
    int blocks = 0;
    bool sane = true;
    while (! done || blocks < 100)
    {
        // A fresh copy for each block, since process works in place and would otherwise filter its
        // own output again and again.
        auto block = x;
        eq.process (block.data(), block.data() + 128, 128);
        for (float v : block)
            sane = sane && std::isfinite (v);
        ++blocks;
    }
    // The thread holds references to locals of this test, so it has to end before they go out of
    // scope.
    editor.join();
    EXPECT_TRUE (sane);
}
