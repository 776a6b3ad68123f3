/*
 * Runs each file of a folder through the matcher and prints one table row and one line of cues for
 * it; nothing here is timed. The source is decoded again for its own measurements, while the
 * matched patch is rendered afresh. Both then go through the same partial finder, so the last two
 * columns can be compared directly. The cue measurement depends on the pitch the match found, so
 * it has to come after it. A file that fails to match prints its error and the loop moves on.
 */
#include "Bench.h"

#include "analysis/CandidateRenderer.h"
#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFileMatch.h"


#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// What the analysis reads from real sounds: every audio file of the folder in
// $TYVESSA_MATCH_SAMPLES is matched as a dropped file would be, and its
// pitch, envelope, register, sections and figures are printed beside the
// lowest strong partial of the source and of the matched patch. Sounds made elsewhere (rendered
// instruments, other synthesizers, compressed files) are the point; none is
// kept in the repository. $TYVESSA_MATCH_REFINE=0 skips the search.
namespace
{
// The lowest partial that carries a quarter of the strongest one's level,
// between 0.3 s and 1.1 s: a patch that plays an octave or two low shows it
// there whatever a pitch detector makes of it.
float lowestStrongPartial (const std::vector<float>& x, double rate)
{
    constexpr int order = 15;
    constexpr int size = 1 << order;
    // JUCE's frequency-only transform works in place and needs twice the FFT size. The zeros also
    // pad a sound shorter than the full 32768 points.
    std::vector<float> work (2 * size, 0.0f);
    const int start = (int) (0.3 * rate);
    // The FFT size caps the window: at 44.1 kHz, 0.8 s would be 35280 samples, so 32768 are used
    // and the reading ends near 1.04 s. For a sound shorter than 0.3 s the length comes out
    // negative, which the next check also turns away.
    const int length = std::min ((int) (0.8 * rate), std::min (size, (int) x.size() - start));
    if (length < 1024)
        return 0.0f;
    // A Hann window keeps a strong partial from leaking into distant bins, where it could pass for
    // a lower one.
    for (int j = 0; j < length; ++j)
        work[(size_t) j] = x[(size_t) (start + j)] * (float) (0.5 - 0.5 * std::cos (6.283185307179586 * j / (length - 1)));
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (work.data());
    const double binHz = rate / size;
    // At 44.1 kHz a bin is about 1.35 Hz wide, so the search covers bins 14 to 3715.
    const int lo = (int) (20.0 / binHz), hi = (int) (5000.0 / binHz);
    float strongest = 0.0f;
    for (int b = lo; b <= hi; ++b)
        strongest = std::max (strongest, work[(size_t) b]);
    // Going upwards, the first local peak at a quarter of the maximum or more wins: with a
    // strongest bin of 8, a peak of 2 is enough. The peak test stops the rising slope of a partial
    // from being reported below its true frequency. The loop leaves out both end bins because it
    // reads a neighbour on each side.
    for (int b = lo + 1; b < hi; ++b)
        if (work[(size_t) b] >= 0.25f * strongest && work[(size_t) b] >= work[(size_t) b - 1]
            && work[(size_t) b] >= work[(size_t) b + 1])
            return (float) (b * binHz);
    return 0.0f;
}

float soundingPartial (const TyvDSP::SampleAnalysisResult& match, double rate)
{
    // The render has to outlast the 1.1 s at which the measured stretch can end.
    const int n = (int) (1.5 * rate);
    return lowestStrongPartial (TyvDSP::renderCandidate (match, n, (int) (1.2 * rate), rate), rate);
}

TyvDSP::analysis::SectionCues sourceCues (juce::AudioFormatManager& formats, const juce::File& file, float f0)
{
    const auto decoded = TyvDSP::decodeSampleFile (formats, file);
    const int n = decoded.buffer.getNumSamples();
    if (n == 0)
        return {};
    const float* l = decoded.buffer.getReadPointer (0);
    // A mono file is read as both left and right, so the average below leaves it unchanged.
    const float* r = decoded.buffer.getReadPointer (decoded.buffer.getNumChannels() > 1 ? 1 : 0);
    std::vector<float> mono ((size_t) n);
    // The tiny floor keeps a silent file from dividing by zero when it is scaled.
    float peak = 1.0e-9f;
    for (size_t i = 0; i < mono.size(); ++i)
        peak = std::max (peak, std::abs (mono[i] = 0.5f * (l[i] + r[i])));
    // The loudest sample ends up at 0.95 whatever the file's own level.
    for (auto& x : mono)
        x *= 0.95f / peak;
    return TyvDSP::analysis::measureSectionCues (mono.data(), n, decoded.sampleRate, f0);
}

// No scaling is needed here, since the partial finder compares each bin only with the strongest
// one.
float sourcePartial (juce::AudioFormatManager& formats, const juce::File& file)
{
    const auto decoded = TyvDSP::decodeSampleFile (formats, file);
    if (decoded.buffer.getNumSamples() == 0)
        return 0.0f;
    const float* l = decoded.buffer.getReadPointer (0);
    const float* r = decoded.buffer.getReadPointer (decoded.buffer.getNumChannels() > 1 ? 1 : 0);
    std::vector<float> mono ((size_t) decoded.buffer.getNumSamples());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (l[i] + r[i]);
    return lowestStrongPartial (mono, decoded.sampleRate);
}
} // namespace

TYV_BENCH ("sample-match/measures-of-files")
{
    const char* folderName = std::getenv ("TYVESSA_MATCH_SAMPLES");
    if (folderName == nullptr || *folderName == 0)
    {
        std::printf ("sample-match/measures-of-files: set TYVESSA_MATCH_SAMPLES to a folder of audio files\n");
        return;
    }
    const char* refineFlag = std::getenv ("TYVESSA_MATCH_REFINE");
    // Only the exact text "0" turns the search off; an unset variable or any other value leaves it
    // on.
    const bool refine = refineFlag == nullptr || std::string (refineFlag) != "0";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto files = juce::File (folderName).findChildFiles (juce::File::findFiles, false,
                                                         "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3");
    // Directory order depends on the file system; sorting keeps the rows of two runs in the same
    // order.
    files.sort();

    TyvDSP::MatchOptions options;
    options.threads = 3;
    std::printf ("%-24s %8s %-6s %5s %7s %6s %5s %3s %4s %2s %2s %6s %6s %6s %8s %9s\n", "file", "pitch", "note", "conf",
                 "attack", "decay", "sus", "reg", "sub", "br", "st", "dist", "acc%", "impr%", "src-low", "match-low");
    for (const auto& file : files)
    {
        const auto r = TyvDSP::matchSampleFile (formats, file, refine, options);
        if (! r.success)
        {
            std::printf ("%-24s failed: %s\n", file.getFileName().toRawUTF8(), r.errorMessage.toRawUTF8());
            continue;
        }
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // The patch is rendered at the file's own rate; 44.1 kHz stands in when no reader can be
        // opened.
        const double rate = reader != nullptr ? reader->sampleRate : 44100.0;
        std::printf ("%-24s %8.2f %-6s %5.2f %7.3f %6.3f %5.2f %3d %4.1f %2d %2d %6.3f %6.1f %6.1f %8.1f %9.1f\n",
                     file.getFileNameWithoutExtension().substring (0, 24).toRawUTF8(), (double) r.pitchHz,
                     r.noteName.substring (0, 6).toRawUTF8(), (double) r.confidence, (double) r.attackSeconds,
                     (double) r.decaySeconds, (double) r.sustainLevel, r.vco1Scale, (double) r.subLevel,
                     (int) r.brassOn, (int) r.stringsOn, (double) r.finalDistance, (double) r.accuracyPercent,
                     (double) r.improvementPercent, (double) sourcePartial (formats, file), (double) soundingPartial (r, rate));
        const auto cues = sourceCues (formats, file, r.pitchHz);
        std::printf ("%-24s   cues: wave %d width %.2f held %.2f brightening %.2f rich %.2f vibrato %.1f cents at %.1f Hz\n", "",
                     r.vco1Wave, (double) r.stereoWidth, (double) cues.held, (double) cues.brightening, (double) cues.richness,
                     (double) cues.vibratoCents, (double) cues.vibratoRate);
        // Each result shows as soon as its file is done, even when the output goes to a pipe.
        std::fflush (stdout);
    }
}
