/*
 * Turns the result of a sample analysis into one line of text and shows it, or the error, in the
 * editor's status banner. The line grows from left to right, and optional sections are added only
 * when their switch is on or their level passes a threshold.
 */
#include "ui/editor/SampleAnalysisReport.h"

#include "dsp/oscillators/WaveShapes.h"
#include "ui/editor/TyvAudioProcessorEditor.h"

namespace
{
juce::String x1 (float value) { return juce::String (value, 1); }
} // namespace

juce::String describeAnalysis (const TyvDSP::SampleAnalysisResult& r)
{
    juce::String text ("Note: " + r.noteName + " (" + x1 (r.pitchHz) + " Hz");
    // Deviations up to half a cent are left out. A negative number brings its own sign, so only
    // the plus is added: 3.2 gives " +3.2c" and -3.2 gives " -3.2c".
    if (std::abs (r.cents) > 0.5f)
        text << (r.cents > 0.0f ? " +" : " ") << x1 (r.cents) << "c";
    text << ")";

    // A second oscillator with a wave of its own sounds as much as the
    // first: the report names both waves that the match chose.
    text << " | Wave: " << r.waveName;
    if (r.vco2On && r.vco2Wave != r.vco1Wave)
        text << " + " << waveShapeInfo (r.vco2Wave).name;
    text << " | VCF: " << x1 (r.vcfCutoff) << " (Reso " << x1 (r.vcfResonance) << ")";
    text << " | ADSR: " << x1 (r.egAttack) << "/" << x1 (r.egDecay) << "/" << x1 (r.egSustain) << "/" << x1 (r.egRelease);

    if (r.subLevel > 0.5f)
    {
        static const char* const subWaves[] = { "SQR", "SIN", "PLS" };
        // The wave number is limited to the three names, so a value of 5 reads PLS instead of
        // running past the array.
        text << " | Sub: " << x1 (r.subLevel) << " (" << (r.subOctave != 0 ? "-2 OCT " : "-1 OCT ")
             << subWaves[juce::jlimit (0, 2, r.subWave)] << ")";
    }
    if (r.brassOn)
        text << " | Brass: ON (" << x1 (r.brassCutoff) << ")";
    if (r.stringsOn)
        text << " | Strings: ON" << (r.stringsEnsemble ? " (Ensemble)" : "");
    // Mode 1 is I, mode 2 is II, and anything higher reads I+II.
    if (r.chorusMode > 0)
        text << (r.chorusMode == 1 ? " | Chorus I" : r.chorusMode == 2 ? " | Chorus II" : " | Chorus I+II");
    if (r.tapeSlotOn)
        text << " | Tape: " << x1 (r.tapeAmount);
    // A mix of 0.5 or less counts as off, here and for the reverb.
    if (r.delayMix > 0.5f)
        text << " | Delay: " << x1 (r.delayMix);
    if (r.reverbMix > 0.5f)
        text << " | Reverb: " << x1 (r.reverbMix);

    // A measured accuracy takes precedence; the improvement is shown only without one, and with
    // neither the line ends here.
    if (r.accuracyPercent > 0.0f)
        text << " | Accuracy: " << x1 (r.accuracyPercent) << "% (" << r.testCount << " tests)";
    else if (r.improvementPercent > 0.0f)
        text << " | Accuracy: +" << juce::String (r.improvementPercent, 0) << "% (" << r.testCount << " tests)";
    return text;
}

// The engine's report of a finished sample analysis goes to the status
// banner, which the editor's timer counts down.
void TyvAudioProcessorEditor::handleSampleAnalysis (const TyvDSP::SampleAnalysisResult& result)
{
    if (result.success)
    {
        statusMessage = "High-Precision Audio Clone: " + describeAnalysis (result);
        // The editor's timer runs at 30 Hz, so at one count per tick this lasts about four
        // seconds, and the 90 of a failure about three.
        statusTicks = 120;
    }
    else
    {
        statusMessage = "Audio Clone Failed: " + result.errorMessage;
        statusTicks = 90;
    }
    repaint();
}
