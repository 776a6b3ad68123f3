/*
 * Measures the wall time that the brass section, the strings section and the chorus take to render
 * 20 seconds of audio. The section cases prepare a section, strike a chord that is never released,
 * and hand a callback for one block to a shared timing loop. Each section case exists twice, once
 * rendering sample by sample and once by whole blocks, with the same notes and settings, so the
 * two figures can be compared. The chorus case has a loop of its own, as it has no voices. All
 * results feed a volatile sum.
 */
#include "Bench.h"

#include "dsp/core/BbdChorus.h"
#include "dsp/brass/BrassSection.h"
#include "dsp/strings/StringsSection.h"

#include <JuceHeader.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 64;
constexpr int seconds = 20;

// Keeps the compiler from dropping the rendered samples.
volatile float sink = 0.0f;

// The pitch inputs of a block, as the engine hands them to the sections.
float unityPitch[blockSize], noSemitones[blockSize];
// Arrays cannot be given these values by a plain initialiser, so a static flag's initialiser fills
// them before any case uses them. The values equal the 1.0 and 0.0 passed to renderSample, so both
// ways of rendering play the same pitch.
[[maybe_unused]] const bool pitchInputsFilled = [] {
    std::fill (std::begin (unityPitch), std::end (unityPitch), 1.0f);
    std::fill (std::begin (noSemitones), std::end (noSemitones), 0.0f);
    return true;
}();

float sum (const float* l, const float* r)
{
    float acc = 0.0f;
    for (int i = 0; i < blockSize; ++i)
        acc += l[i] + r[i];
    return acc;
}

// Both registers and the chorus are on, and the sustain is above zero so that the held notes go on
// sounding through the run.
BrassSettings fullBrass()
{
    BrassSettings s;
    s.scale16 = true;
    s.scale8 = true;
    s.chorusMode = 3; // I+II
    s.egSustain = 0.8f;
    return s;
}

// All three registers are on, and the two "Off" switches are cleared to bring in ensemble and
// vibrato. With no delay, the vibrato belongs to the load from the start.
StringsSettings fullStrings()
{
    StringsSettings s;
    s.scale16 = s.scale8 = s.scale4 = true;
    s.ensembleOff = false;
    s.vibratoOff = false;
    s.vibratoDelay = 0.0f;
    s.sustain = 10.0f;
    s.kbdBalance = 3.0f;
    s.eqLow = 1.5f;
    return s;
}

// Renders `seconds` of audio in 64-sample blocks with the per-block refresh,
// and reports the real-time factor.
template <typename RenderBlock>
void timeRender (const char* name, const char* voicesLabel, double voices, RenderBlock renderBlock)
{
    // The audio callback runs with denormals flushed; so does this.
    const juce::ScopedNoDenormals noDenormals;
    // Whole blocks only: 882000 samples make 13781 blocks, and the last 16 samples are dropped.
    // The audio length below is worked out from the blocks really played, so the ratio stays
    // exact.
    const int blocks = (int) (seconds * rate) / blockSize;
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
        renderBlock();
    const double elapsed = tyvbench::secondsSince (start);
    const double audio = (double) blocks * blockSize / rate;

    tyvbench::report (name, "real-time factor at 44.1k", audio / elapsed, "x");
    // If 20 s of audio took 0.8 s with 8 voices, the factor would be 25x and each voice would take
    // 0.5 % of a core. Shared work such as the chorus is spread over the voices too.
    tyvbench::report (name, voicesLabel, elapsed / audio / voices * 100.0, "% of one core");
}
} // namespace

namespace
{
// One block of a section: by renderSample, sample after sample, as these
// cases always measured it, or by renderBlock, as the engine drives it (the
// voices side by side).
template <typename Section, typename Settings>
float playBlock (Section& section, const Settings& settings, bool blocks)
{
    float l[blockSize], r[blockSize];
    if (blocks)
        section.renderBlock (settings, unityPitch, noSemitones, nullptr, l, r, blockSize);
    else
        for (int i = 0; i < blockSize; ++i)
            section.renderSample (settings, 1.0f, 0.0f, &l[i], &r[i]);
    return sum (l, r);
}

// Preparing the section and striking the notes happen before the clock starts, so only the steady
// rendering counts. The chord climbs in minor thirds from note 48 to 69.
void brassEightNotes (const char* name, bool blocks)
{
    auto brass = std::make_unique<BrassSection>();
    brass->prepare (rate);
    const auto settings = fullBrass();
    for (int k = 0; k < 8; ++k)
        brass->noteOn (48 + 3 * k, 0.8f, settings, 1);

    // The lambda may capture locals by reference because timeRender calls it only before
    // returning. The voices are refreshed once a block in both modes, so that cost is in both
    // figures.
    timeRender (name, "per voice", 8.0, [&] {
        brass->updateVoices (settings);
        sink = sink + playBlock (*brass, settings, blocks);
    });
}

// Works as the brass case does, with sixteen notes from 36 to 81.
void stringsSixteenNotes (const char* name, bool blocks)
{
    auto strings = std::make_unique<StringsSection>();
    strings->prepare (rate);
    const auto settings = fullStrings();
    for (int k = 0; k < 16; ++k)
        strings->noteOn (36 + 3 * k, 0.8f, settings, 1);

    timeRender (name, "per voice", 16.0, [&] {
        strings->updateVoices (settings);
        sink = sink + playBlock (*strings, settings, blocks);
    });
}

void brassAndStrings (const char* name, bool blocks)
{
    auto brass = std::make_unique<BrassSection>();
    auto strings = std::make_unique<StringsSection>();
    brass->prepare (rate);
    strings->prepare (rate);
    const auto brassSettings = fullBrass();
    const auto stringsSettings = fullStrings();
    for (int k = 0; k < 8; ++k)
        brass->noteOn (48 + 3 * k, 0.8f, brassSettings, 1);
    for (int k = 0; k < 16; ++k)
        strings->noteOn (36 + 3 * k, 0.8f, stringsSettings, 1);

    // Both sections render within each block, one after the other, so they compete for the
    // processor's caches as they would not when timed alone. The divisor 24 is the 8 brass and 16
    // strings notes.
    timeRender (name, "per voice (24)", 24.0, [&] {
        brass->updateVoices (brassSettings);
        strings->updateVoices (stringsSettings);
        sink = sink + playBlock (*brass, brassSettings, blocks) + playBlock (*strings, stringsSettings, blocks);
    });
}
} // namespace

TYV_BENCH ("sections/brass 8 notes, chorus I+II")
{
    brassEightNotes ("sections/brass 8 notes, chorus I+II", false);
}

TYV_BENCH ("sections/brass 8 notes, chorus I+II, blocks")
{
    brassEightNotes ("sections/brass 8 notes, chorus I+II, blocks", true);
}

TYV_BENCH ("sections/strings 16 notes, ensemble")
{
    stringsSixteenNotes ("sections/strings 16 notes, ensemble", false);
}

TYV_BENCH ("sections/strings 16 notes, ensemble, blocks")
{
    stringsSixteenNotes ("sections/strings 16 notes, ensemble, blocks", true);
}

TYV_BENCH ("sections/brass 8 + strings 16 notes")
{
    brassAndStrings ("sections/brass 8 + strings 16 notes", false);
}

TYV_BENCH ("sections/brass 8 + strings 16 notes, blocks")
{
    brassAndStrings ("sections/brass 8 + strings 16 notes, blocks", true);
}

TYV_BENCH ("sections/chorus alone, mode I+II")
{
    BbdChorus chorus;
    chorus.prepare (rate);
    const int samples = seconds * (int) rate;
    const auto start = std::chrono::steady_clock::now();
    float acc = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        // The input is a ramp from 0 to 0.255 that restarts every 256 samples, about 172 times a
        // second, with the right channel inverted. Fresh values are set each time because process
        // changes both in place.
        float l = (float) (i & 255) * 0.001f, r = -l;
        chorus.process (l, r, 3);
        acc += l + r;
    }
    const double elapsed = tyvbench::secondsSince (start);
    // Adding the total to the volatile once, after the clock is read, keeps the loop's work alive
    // without timing a volatile write per sample.
    sink = sink + acc;
    tyvbench::report ("sections/chorus alone, mode I+II", "real-time factor at 44.1k", samples / rate / elapsed, "x");
}
