#include "Bench.h"

#include "analysis/CandidateRenderer.h"
#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFileMatch.h"

#include <JuceHeader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// A plucked-and-held sawtooth: 40 partials, 30 ms attack, settling to 0.6.
juce::AudioBuffer<float> fixture (double seconds, double rate)
{
    const int n = (int) std::lround (seconds * rate);
    juce::AudioBuffer<float> buffer (1, n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double env = t < 0.03 ? t / 0.03 : 0.6 + 0.4 * std::exp (-(t - 0.03) / 0.2);
        double v = 0.0;
        for (int k = 1; k <= 40 && k * 196.0 < 0.45 * rate; ++k)
            v += std::sin (6.283185307179586 * k * 196.0 * t) / k;
        buffer.setSample (0, i, (float) (0.4 * env * v));
    }
    return buffer;
}

void matchOnce (const std::string& name, double seconds, double rate, int threads)
{
    const auto buffer = fixture (seconds, rate);
    // The shared tables are built once per process, not per match.
    TyvDSP::renderCandidate (TyvDSP::SampleAnalysisResult(), 4410, 2000, rate);
    TyvDSP::MatchStatistics statistics;
    TyvDSP::MatchOptions options;
    options.threads = threads;
    options.statistics = &statistics;

    TyvDSP::SampleAnalysisResult result;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    TyvDSP::analyzeSample (result, buffer, rate, true, options);
    const double wall = tyvbench::secondsSince (start);
    // On a busy machine the wall time waits for other processes; the CPU
    // time (all threads together) does not.
    const double cpu = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;

    const std::string label = name + " " + std::to_string (threads) + "t";
    tyvbench::report (label, "wall time", wall * 1000.0, "ms");
    tyvbench::report (label, "CPU time", cpu * 1000.0, "ms");
    tyvbench::report (label, "renders per request", statistics.renders.load(), "");
    tyvbench::report (label, "candidates scored", result.testCount, "");
    tyvbench::report (label, "rendered audio", statistics.renderedSamples.load() / rate, "s");
    tyvbench::report (label, "wall time per rendered sample",
                      wall * 1.0e9 / (double) std::max<int64_t> (1, statistics.renderedSamples.load()), "ns");
    tyvbench::report (label, "CPU time per rendered sample",
                      cpu * 1.0e9 / (double) std::max<int64_t> (1, statistics.renderedSamples.load()), "ns");
    // The match itself, to the last bit, so that a faster search can be
    // seen to find the same thing.
    std::printf ("%-40s match: wave %d, distances %.9g -> %.9g, accuracy %.9g, cutoff %.9g, sub %.9g, brass %d, "
                 "strings %d\n",
                 label.c_str(), result.vco1Wave, (double) result.initialDistance, (double) result.finalDistance,
                 (double) result.accuracyPercent, (double) result.vcfCutoff, (double) result.subLevel,
                 (int) result.brassOn, (int) result.stringsOn);
}

// A whole request from its file, decoding included, on one thread: a file
// faster than the analysis rate is brought down to it first, so it should
// cost about what the same second at 48 kHz does.
void matchFile (const std::string& name, double rate)
{
    const auto buffer = fixture (1.0, rate);
    const auto file = juce::File::createTempFile (".wav");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), rate, 1, 24, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        {
            std::printf ("%-40s could not write its file\n", name.c_str());
            return;
        }
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    TyvDSP::renderCandidate (TyvDSP::SampleAnalysisResult(), 4410, 2000, 48000.0);

    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const auto result = TyvDSP::matchSampleFile (formats, file, true);
    const double wall = tyvbench::secondsSince (start);
    const double cpu = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    file.deleteFile();

    tyvbench::report (name, "wall time", wall * 1000.0, "ms");
    tyvbench::report (name, "CPU time", cpu * 1000.0, "ms");
    std::printf ("%-40s match: %s, note %d, wave %d, distances %.6g -> %.6g\n", name.c_str(),
                 result.success ? "ok" : result.errorMessage.toRawUTF8(), result.midiNote, result.vco1Wave,
                 (double) result.initialDistance, (double) result.finalDistance);
}

int parallelThreads()
{
    return std::clamp ((int) std::thread::hardware_concurrency() - 1, 1, 4);
}
} // namespace

TYV_BENCH ("sample-match/2.5s-44.1k")
{
    matchOnce ("sample-match/2.5s-44.1k", 2.5, 44100.0, 1);
    matchOnce ("sample-match/2.5s-44.1k", 2.5, 44100.0, parallelThreads());
}

TYV_BENCH ("sample-match/2.5s-96k")
{
    matchOnce ("sample-match/2.5s-96k", 2.5, 96000.0, 1);
    matchOnce ("sample-match/2.5s-96k", 2.5, 96000.0, parallelThreads());
}

// The target: a 2 s file matched in under 3 s on one core.
TYV_BENCH ("sample-match/2s-44.1k-one-core")
{
    matchOnce ("sample-match/2s-44.1k", 2.0, 44100.0, 1);
}

TYV_BENCH ("sample-match/1s-file-by-rate")
{
    matchFile ("sample-match/1s-48k-file", 48000.0);
    matchFile ("sample-match/1s-192k-file", 192000.0);
    matchFile ("sample-match/1s-768k-file", 768000.0);
}

// What one candidate render costs, by the sections it plays.
TYV_BENCH ("sample-match/render-per-section")
{
    TyvDSP::SampleAnalysisResult c;
    c.midiNote = 55;
    c.brassScale8 = true;
    TyvDSP::renderCandidate (c, 4410, 2000, 44100.0); // builds the shared tables first
    struct Row
    {
        const char* label;
        bool brass, strings;
    };
    for (const Row row : { Row { "synth voice", false, false }, Row { "synth + brass", true, false },
                           Row { "synth + strings", false, true }, Row { "all three", true, true } })
    {
        c.brassOn = row.brass;
        c.stringsOn = row.strings;
        constexpr int samples = 44100;
        constexpr int renders = 20;
        // CPU time: on a busy machine the wall clock also counts the waits.
        const std::clock_t start = std::clock();
        for (int i = 0; i < renders; ++i)
            TyvDSP::renderCandidate (c, samples, samples - 4410, 44100.0);
        const double cpu = (double) (std::clock() - start) / CLOCKS_PER_SEC;
        tyvbench::report ("sample-match/render " + std::string (row.label), "CPU time per rendered sample",
                          cpu * 1.0e9 / (samples * (double) renders), "ns");

        // The search renders its candidates in batches; one candidate's
        // share of a full batch is what a match pays per sample.
        constexpr int together = TyvDSP::maxCandidatesTogether;
        std::vector<TyvDSP::SampleAnalysisResult> batch ((size_t) together, c);
        for (int k = 0; k < together; ++k)
            batch[(size_t) k].vcfCutoff = 3.0f + 0.25f * (float) k; // alike, yet each its own
        const TyvDSP::SampleAnalysisResult* candidates[together];
        std::vector<float> renders16[together];
        std::vector<float>* outputs[together];
        for (int k = 0; k < together; ++k)
        {
            candidates[k] = &batch[(size_t) k];
            outputs[k] = &renders16[k];
        }
        constexpr int batches = 3;
        const std::clock_t batchStart = std::clock();
        for (int i = 0; i < batches; ++i)
            TyvDSP::renderCandidates (candidates, outputs, together, samples, samples - 4410, 44100.0);
        const double batchCpu = (double) (std::clock() - batchStart) / CLOCKS_PER_SEC;
        tyvbench::report ("sample-match/render " + std::string (row.label) + ", "
                              + std::to_string (together) + " together",
                          "CPU time per rendered sample", batchCpu * 1.0e9 / (samples * (double) (batches * together)),
                          "ns");
    }
}
