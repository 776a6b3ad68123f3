/*
 * Checks the text that formatParameterValue gives for a slider, largely from tables of a parameter
 * ID, a value, a range and the expected text. Readouts holds one processor per test suite and
 * builds a throwaway slider for each table reading, so what carries over between rows is the slot
 * types written into the processor. Tests on rack knobs therefore set the slot's type first and
 * read the knob afterwards. The last test checks the module descriptor table, which holds the knob
 * captions.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"
#include "support/TestNames.h"
#include "ui/editor/ValueReadouts.h"
#include "ui/fxrack/ModuleDescriptors.h"

#include <memory>
#include <ostream>

namespace
{
// One processor for every row: the readouts only read its tree.
class Readouts : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        processor = std::make_unique<TyvAudioProcessor>();
    }
    static void TearDownTestSuite()
    {
        // Reverse order of construction: the processor goes while JUCE's message manager still
        // exists.
        processor.reset();
        gui.reset();
    }

    // A knob bound the way the attachment binds it: "paramID" and the parameter's range.
    static juce::String readout (const juce::String& paramId, double value, double lo = 0.0, double hi = 10.0)
    {
        juce::Slider slider;
        slider.getProperties().set ("paramID", paramId);
        // The range comes before the value because a slider clamps what it is given: in JUCE's
        // default range of 0 to 10, a cutoff of 9990 would be cut to 10. The interval of 0.0 means
        // no snapping, so 0.0123 arrives unrounded.
        slider.setRange (lo, hi, 0.0);
        slider.setValue (value, juce::dontSendNotification);
        return formatParameterValue (&slider, processor->parameters);
    }

    // Setting a parameter takes a value from 0 to 1, so the type number is converted first. The
    // new type stays in the shared processor, so each test that depends on a slot's type has to
    // set it itself.
    static void setSlotType (int slot, int type)
    {
        auto* parameter = processor->parameters.getParameter ("FX_SLOT_" + juce::String (slot) + "_TYPE");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) type));
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    static inline std::unique_ptr<TyvAudioProcessor> processor;
};

struct ReadoutRow
{
    const char* paramId;
    double value, lo, hi;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing row with it instead of
// its raw bytes.
void PrintTo (const ReadoutRow& row, std::ostream* os) { *os << row.paramId << " at " << row.value << " -> " << row.text; }

// Several rows pin a curve or a rounding. The VCF cutoff runs by ratio, so half travel gives the
// square root of 20 * 20000, about 632 Hz. 9995 Hz rounds up to 10.0 kHz with one decimal, where
// 9990 Hz still has two. The balance counts from the centre: 3.0 is (5 - 3) / 5 = 40 % towards L,
// while 4.8 is near enough to read MID. A volume of 0 has no finite level in dB, hence -inf.
const ReadoutRow readoutRows[] = {
    { "SYNTH_EG_ATTACK", 0.0, 0, 10, "1 ms" },
    { "SYNTH_EG_ATTACK", 10.0, 0, 10, "4.50 s" },
    { "SYNTH_EG_RELEASE", 0.0, 0, 10, "20 ms" },
    { "BRASS_EG_ATTACK", 0.0, 0, 10, "4 ms" },
    { "STRINGS_ATTACK", 0.0, 0, 10, "5 ms" },
    { "SYNTH_VCF_CUTOFF", 0.0, 0, 10, "20 Hz" },
    { "SYNTH_VCF_CUTOFF", 5.0, 0, 10, "632 Hz" },
    { "SYNTH_VCF_CUTOFF", 10.0, 0, 10, "20.0 kHz" },
    { "SYNTH_HPF_CUTOFF", 9990.0, 15, 20000, "9.99 kHz" },
    { "SYNTH_HPF_CUTOFF", 9995.0, 15, 20000, "10.0 kHz" },
    { "LFO_DELAY", 0.0123, 0, 5, "12 ms" },
    { "LFO_DELAY", 0.0042, 0, 5, "4.2 ms" },
    { "LFO_DELAY", 0.004, 0, 5, "4 ms" },
    { "LFO_DELAY", 0.0001, 0, 5, "0 ms" },
    { "SYNTH_VOLUME", 8.0, 0, 10, "0.0 dB" },
    { "SYNTH_VOLUME", 10.0, 0, 10, "+6.0 dB" },
    { "SYNTH_VOLUME", 4.0, 0, 10, "-18.0 dB" },
    { "SYNTH_VOLUME", 0.0, 0, 10, "-inf dB" },
    { "TOTAL_VOLUME", 5.01, 0, 10, "0.0 dB" },
    { "TOTAL_VOLUME", 10.0, 0, 10, "+12.0 dB" },
    { "TOTAL_VOLUME", 2.5, 0, 10, "-18.1 dB" },
    { "STRINGS_KBD_BALANCE", 4.8, 0, 10, "MID" },
    { "STRINGS_KBD_BALANCE", 3.0, 0, 10, "L 40 %" },
    { "STRINGS_KBD_BALANCE", 7.0, 0, 10, "H 40 %" },
    { "SYNTH_PORTA_TIME", 0.0, 0, 5, "OFF" },
    { "SYNTH_EG_SUSTAIN", 7.0, 0, 10, "70 %" },
    { "STRINGS_EQ_HIGH", 2.0, -5, 5, "+2.4 dB" },
    { "STRINGS_EQ_LOW", -2.0, -5, 5, "-2.4 dB" },
    { "SYNTH_VCF_EG_INT", -2.5, -5, 5, "-50 %" },
    { "SYNTH_VCO2_DETUNE", 5.0, -5, 5, "+50 ct" },
    { "TOTAL_TUNE", 0.0, -100, 100, "0 ct" },
    { "MASTER_TRANSPOSE", 0.0, 0, 4, "-24 st" },
    { "MASTER_TRANSPOSE", 4.0, 0, 4, "+24 st" },
    { "SYNTH_PITCH_BEND_RANGE", 2.0, 0, 24, "2 st" },
    { "SYNTH_UNISON_DETUNE", 3.0, 0, 10, "15 ct" },
    { "LFO_SPEED", 2.5, 0, 20, "2.50 Hz" },
    { "LFO_SPEED", 12.0, 0, 20, "12.0 Hz" },
    { "LFO_SYNC_RATE", 8.0, 0, 16, "1/4 (Sync)" },
    { "LFO2_SYNC_RATE", 16.0, 0, 16, "1/32 (Sync)" },
    { "STRINGS_VIB_SPEED", 10.0, 0, 10, "12.0 Hz" },
    { "SEQ_FILTER_DEPTH", 30.0, -100, 100, "+30 %" },
    { "ARP_GATE", 55.0, 0, 100, "55 %" },
    { "SYNTH_VCF_DRIVE", 2.5, 0, 10, "2.5 Drive" },
    // The master-volume rule belongs to the parameter that knob is bound to.
    { "FX_RACK_OUT_VOL", 7.0, 0, 10, "0.0 dB" },
    { "FX_RACK_OUT_VOL", 10.0, 0, 10, "+6.0 dB" },
    // OSC 2 and OSC 3 read in the units of their OSC 1 twins.
    { "SYNTH_VCO1_DETUNE", -5.0, -5, 5, "-50 ct" },
    { "SYNTH_VCO3_DETUNE", 2.5, -5, 5, "+25 ct" },
    { "SYNTH_VCO2_VCF_CUTOFF", 10.0, 0, 10, "20.0 kHz" },
    { "SYNTH_VCO3_VCF_CUTOFF", 5.0, 0, 10, "632 Hz" },
    { "SYNTH_VCO2_HPF_CUTOFF", 150.0, 15, 1500, "150 Hz" },
    { "SYNTH_VCO3_VCF_EG_INT", 5.0, -5, 5, "+100 %" },
    { "SYNTH_VCO2_EG_ATTACK", 10.0, 0, 10, "4.50 s" },
    { "SYNTH_VCO3_EG_DECAY", 0.0, 0, 10, "20 ms" },
    { "SYNTH_VCO2_EG_RELEASE", 10.0, 0, 10, "6.02 s" },
    // Everything else: the share of the knob's travel.
    { "SYNTH_VCO1_PW", 2.5, 0, 10, "25 %" },
};

class ReadoutTable : public Readouts, public testing::WithParamInterface<ReadoutRow>
{
};

TEST_P (ReadoutTable, ShowsTheUnitText)
{
    const auto& row = GetParam();
    EXPECT_EQ (readout (row.paramId, row.value, row.lo, row.hi), juce::String (row.text));
}

// The row index goes into the name because several rows share a parameter ID and test names within
// a suite must be unique.
INSTANTIATE_TEST_SUITE_P (Rows, ReadoutTable, testing::ValuesIn (readoutRows), [] (const testing::TestParamInfo<ReadoutRow>& p) {
    return tyvtest::identifierWords (std::string (p.param.paramId) + " " + std::to_string (p.index), true);
});

// Each caption rule, through a module whose knob carries that caption.
struct FxRow
{
    int type, knob;
    double value;
    const char* text;
};

void PrintTo (const FxRow& row, std::ostream* os) { *os << "type " << row.type << " knob " << row.knob << " -> " << row.text; }

// End points show a wrong scale best: 10.0 gives +24.0 dB on OUTPUT but +12.0 dB on LOW. The rows
// with 4.2 fall through to the share of the travel, 4.2 / 10 = 42 %.
const FxRow fxRows[] = {
    { 2, 1, 10.0, "20.0 kHz" },  // CUTOFF
    { 9, 3, 0.0, "20 Hz" },      // MID F
    { 6, 1, 10.0, "1.50 s" },    // TIME
    { 8, 1, 0.0, "100 ms" },     // DECAY
    { 33, 1, 0.0, "1 ms" },      // ATTACK
    { 4, 1, 0.0, "0.05 Hz" },    // RATE
    { 31, 2, 5.0, "3.80 Hz" },   // ROTOR
    { 9, 1, 10.0, "+12.0 dB" },  // LOW
    { 20, 2, 0.0, "-12.0 dB" },  // TREBLE
    { 1, 1, 5.0, "-20.0 dB" },   // THRESH
    { 44, 4, 10.0, "+24.0 dB" }, // OUTPUT
    { 1, 2, 10.0, "INF:1" },     // RATIO
    { 15, 1, 0.0, "4 bit" },     // BITS
    { 15, 2, 10.0, "44.1 kHz" }, // SRATE
    { 14, 1, 10.0, "+1000 Hz" }, // SHIFT
    { 7, 3, 0.0, "-24 st" },     // PITCH
    { 0, 1, 4.2, "42 %" },       // DRIVE: any other caption
    { 16, 1, 4.2, "42 %" },      // the empty module has no captions
};

class FxCaptionTable : public Readouts, public testing::WithParamInterface<FxRow>
{
};

TEST_P (FxCaptionTable, FollowsTheModuleInTheSlot)
{
    const auto& row = GetParam();
    setSlotType (3, row.type);
    EXPECT_EQ (readout ("FX_SLOT_3_P" + juce::String (row.knob), row.value), juce::String (row.text));
}

INSTANTIATE_TEST_SUITE_P (Rows, FxCaptionTable, testing::ValuesIn (fxRows), [] (const testing::TestParamInfo<FxRow>& p) {
    return tyvtest::fxTypeTestName (p.param.type) + "_knob" + std::to_string (p.param.knob);
});

// The arpeggiator's synced rate names its division, as the LFOs' do, and
// the names are the parameter's own choices in their order.
TEST_F (Readouts, TheArpeggiatorSyncedRateNamesItsDivision)
{
    auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (processor->parameters.getParameter ("ARP_RATE_SYNC"));
    ASSERT_NE (parameter, nullptr);
    const auto& choices = parameter->choices;
    ASSERT_EQ (choices.size(), 6);
    // Six choices give indices 0 to 5, so the slider's range must end at 5 to reach the last one.
    const double last = (double) choices.size() - 1.0;
    for (int i = 0; i < choices.size(); ++i)
        EXPECT_EQ (readout ("ARP_RATE_SYNC", (double) i, 0.0, last), choices[i] + " (Sync)") << "choice " << i;

    // The default division, which read as a share of the knob's travel.
    EXPECT_EQ (readout ("ARP_RATE_SYNC", 3.0, 0.0, last), "1/16 (Sync)");
}

TEST_F (Readouts, TheSwitchOfAnFxSlotIsNoKnob)
{
    // Type 15 has captions for its knobs, so matching the ID on "_P" alone would give this switch
    // a knob's unit. Read as a plain parameter, 1.0 in a range of 0 to 1 is 100 %.
    setSlotType (0, 15);
    EXPECT_EQ (readout ("FX_SLOT_0_PARALLEL", 1.0, 0.0, 1.0), "100 %");
}

TEST_F (Readouts, TheSameKnobChangesUnitWithTheModule)
{
    // Both readings use the same ID and value, so the change from 10 ms to 20 Hz can come only
    // from the slot's type. A unit remembered from the first reading would fail the second.
    setSlotType (1, 6);
    EXPECT_EQ (readout ("FX_SLOT_1_P1", 0.0), "10 ms");
    setSlotType (1, 2);
    EXPECT_EQ (readout ("FX_SLOT_1_P1", 0.0), "20 Hz");
}

TEST_F (Readouts, FallsBackOnTheSuffixThenTheRange)
{
    EXPECT_EQ (formatParameterValue (nullptr, processor->parameters), "");

    juce::Slider named;
    named.setName ("SYNTH_EG_SUSTAIN"); // no "paramID": the name stands in
    named.setRange (0.0, 10.0);
    named.setValue (5.0);
    EXPECT_EQ (formatParameterValue (&named, processor->parameters), "50 %");

    // With neither an ID nor a name, the slider's own suffix is used. A whole number loses its
    // decimals, 2.0 giving "2 x", while 2.5 keeps one.
    juce::Slider suffixed;
    suffixed.setRange (0.0, 10.0);
    suffixed.setTextValueSuffix (" x");
    suffixed.setValue (2.0);
    EXPECT_EQ (formatParameterValue (&suffixed, processor->parameters), "2 x");
    suffixed.setValue (2.5);
    EXPECT_EQ (formatParameterValue (&suffixed, processor->parameters), "2.5 x");

    // The rack's output knob known only by its component ID.
    juce::Slider master;
    master.setComponentID ("master_vol");
    master.setRange (0.0, 10.0);
    master.setValue (7.0);
    EXPECT_EQ (formatParameterValue (&master, processor->parameters), "0.0 dB");
}

TEST (ModuleDescriptors, EveryRowIsItsTypeAndEveryEffectEndsInMix)
{
    // The table is indexed by type, so a row out of place would describe the wrong module.
    for (int t = 0; t < TyvUI::numModuleTypes; ++t)
    {
        const auto& row = TyvUI::moduleDescriptors[(size_t) t];
        EXPECT_EQ (row.moduleType, t);
        EXPECT_STREQ (row.key, row.knobStyle);
        EXPECT_STREQ (row.knobLabels[4], t == TyvUI::emptyModuleType ? "" : "MIX");
    }
    EXPECT_EQ (TyvUI::moduleDescriptorFor (99).width, 175.0f);
}
} // namespace
