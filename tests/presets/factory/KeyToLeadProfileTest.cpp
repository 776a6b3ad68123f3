/*
 * Checks the written values of the KEY, PAD, BAS, BRS, ARP and LED series against the shape each
 * series is meant to have. Each test builds one Profile from a prefix and asks it for sets of
 * preset numbers: those naming a field, holding a value, falling outside a range or satisfying a
 * predicate. Those sets are compared with fixed lists, counts or none, and a result is often
 * passed back in as the subset for the next query. The tests share no state and can run in any
 * order. Editing a preset, or adding one to a series, can therefore break exact lists and counts
 * as well as ranges.
 */
#include <gtest/gtest.h>

#include "SeriesProfile.h"

#include <algorithm>
#include <string>

// What each keyboard-to-lead series has in common, checked over its build
// records.
namespace
{
using namespace buildField;
using namespace tyvtest::profile;
using PresetAttributes::Locate;

// The series is split by number, with 1 to 30 checked as analog voices and 31 to 36 as tine
// pianos. A keyboard added above 36 belongs to neither span until these are widened.
TEST (SeriesProfile, KeyboardsPlayAnalogKeysOrgansAndTheTineEngine)
{
    const Profile key ("KEY");
    const auto analog = span (1, 30), tine = span (31, 36);

    EXPECT_EQ (key.valued (output, 1), key.all());
    EXPECT_EQ (key.setting (volume), key.all());
    // This line and the next divide the whole series between two volumes, so a third level
    // anywhere in KEY fails. KEY 04 belongs to the louder group because the clavinet template it
    // copies is at 9.3.
    EXPECT_EQ (key.valued (volume, 9.3), (Numbers { 4, 5, 30 }));
    EXPECT_EQ (key.valued (volume, 9.2), without (key.all(), { 4, 5, 30 }));
    EXPECT_EQ (key.copies, (Numbers { 1, 3, 4 }));

    // Naming and range are checked separately: setting proves that each analog keyboard gives the
    // field, while outside proves that the values given are sensible.
    for (const auto field : { vco1Scale, vco1Wave, vcfCutoff, vcfResonance, egSustain, egRelease })
        EXPECT_EQ (key.setting (field, analog), analog);
    // More than 15 of 30 means a strict majority, so individual keyboards may change scale or wave
    // without breaking the test.
    EXPECT_GT (count (key.valued (vco1Scale, 1, analog)), 15);
    EXPECT_GT (count (key.valued (vco1Wave, 1, analog)), 15);
    EXPECT_EQ (key.outside (vcfCutoff, 1.2, 8.5), none);
    EXPECT_EQ (key.outside (vcfResonance, 0.4, 9.0), none);
    EXPECT_EQ (key.outside (egRelease, 0.01, 1.2), none);

    // These four fields are optional, so a majority is enough here, and the range checks below
    // cover the values that are given.
    EXPECT_GT (count (key.setting (egAttack, analog)), 15);
    EXPECT_GT (count (key.setting (egDecay, analog)), 15);
    EXPECT_GT (count (key.setting (vcfKbdTrack, analog)), 15);
    EXPECT_GT (count (key.setting (vco1PulseWidth, analog)), 15);
    EXPECT_EQ (key.outside (egAttack, 0.001, 0.03), none);
    EXPECT_EQ (key.outside (egDecay, 0.35, 2.4), none);
    // With both ends at 2, each key tracking value that is given must be exactly 2. This also
    // shows that the bounds of outside are inclusive.
    EXPECT_EQ (key.outside (vcfKbdTrack, 2, 2), none);
    EXPECT_EQ (key.outside (vco1PulseWidth, 0.35, 0.92), none);

    EXPECT_EQ (count (key.setting (vco2Detune, analog)), 16);
    // A keyboard that detunes VCO 2 must also name its scale. The reverse is not required: KEY 04
    // gives a VCO 2 scale and no detune.
    EXPECT_EQ (key.setting (vco2Scale, key.setting (vco2Detune)), key.setting (vco2Detune));
    EXPECT_EQ (key.outside (vco2Detune, 0.02, 0.22), none);

    const Numbers organs { 7, 8, 9, 16, 17, 18, 21 };
    // The list must match in both directions: a keyboard outside it that takes this mode fails
    // just like an organ that loses it. KEY 07 shows the pattern, with mode 1, sustain 1 and a
    // release of 0.01, well under the 0.15 limit.
    EXPECT_EQ (key.valued (vcaEgMode, 1), organs);
    EXPECT_EQ (key.valued (egSustain, 1, organs), organs);
    EXPECT_EQ (key.outside (egRelease, 0.0, 0.15, organs), none) << "organs stop when the key does";

    EXPECT_EQ (key.valued (flangerRouteSynth, 1), (Numbers { 7, 8, 26 }));
    EXPECT_EQ (key.valued (delayVibratoOn, 1), (Numbers { 12, 18, 30 }));
    EXPECT_EQ (key.outside (delayVibratoIntensity, 1.8, 3.0), none);

    // The tine pianos name nothing but their level, the key engine and their
    // tremolo or chorus.
    const Numbers tremolo { 31, 34 };
    // The LFO switch, wave and target must pick out the same two pianos, so a tine piano cannot
    // switch on LFO 1 without also taking the tremolo's wave and target.
    EXPECT_EQ (key.valued (lfo1On, 1, tine), tremolo);
    EXPECT_EQ (key.valued (lfo1Wave, 0, tine), tremolo);
    EXPECT_EQ (key.valued (lfo1Target, 2, tine), tremolo);
    EXPECT_EQ (key.valued (chorusMode, 1, tine), (Numbers { 32 }));
    for (const auto field : { keyEngine, hammerStrike, tineBark, keyTone, keyDecay, keyUnison })
        EXPECT_EQ (key.setting (field, tine), tine);
    // This is the complete list of fields a tine piano may name. A new field in one of those
    // records has to be added here as well, or the loop below reports it.
    const Locate allowed[] = { volume,       output,  keyEngine, hammerStrike, tineBark,  keyTone,   keyDecay,
                               keyUnison,    lfo1On,  lfo1Wave,  lfo1Target,   lfo1Speed, lfo1Depth, chorusMode };
    const auto isAllowed = [&] (Locate field) {
        // Two fields count as the same when addressOf gives equal results for them.
        return std::any_of (std::begin (allowed), std::end (allowed),
                            [&] (Locate a) { return addressOf (a) == addressOf (field); });
    };
    for (const auto& record : tyvtest::seriesNamed ("KEY").records)
    {
        // There is no upper limit here, so a keyboard numbered 37 or more would fall under this
        // restriction even though tine stops at 36.
        if (record.number < 31)
            continue;
        // Walks the values written in the record, not the finished preset, so a forbidden field is
        // reported even when it is written with its default value.
        for (const auto& v : record.values)
            EXPECT_TRUE (isAllowed (v.field)) << "KEY " << record.number << " names a field beyond the key engine's";
    }
}

// Pads are sorted by which sections sound. The ten with strings alone are checked on their strings
// envelope, and the remaining pads on the synth envelope.
TEST (SeriesProfile, PadsAreStringEnsemblesOrSlowSynthPads)
{
    const Profile pad ("PAD");
    // Each pad has to name all three output switches, so the sorting below rests on written values
    // instead of defaults.
    for (const auto field : { output, brassOutput, stringsOutput })
        EXPECT_EQ (pad.setting (field), pad.all());

    const Numbers ensembles { 2, 3, 4, 5, 8, 12, 15, 18, 20, 30 };
    // An ensemble needs strings on with both synth and brass off. A pad that layers strings with
    // another section, such as PAD 22 with its brass, does not qualify.
    EXPECT_EQ (pad.where ([&] (int n) {
        return pad.is (n, output, 0) && pad.is (n, brassOutput, 0) && pad.is (n, stringsOutput, 1);
    }),
               ensembles);
    for (const auto field : { stringsScale16, stringsScale8, stringsScale4, stringsAttack, stringsRelease, stringsVolume })
        EXPECT_EQ (pad.setting (field, ensembles), ensembles);
    EXPECT_EQ (pad.outside (stringsAttack, 0.4, 2.8, ensembles), none);
    EXPECT_EQ (pad.outside (stringsRelease, 1.8, 5.0, ensembles), none);
    EXPECT_EQ (pad.outside (stringsVolume, 8.5, 8.9, ensembles), none);

    // Naming the switch and setting it to 1 are different things: PAD 01 names it but is missing
    // from the next list, so its value is not 1.
    EXPECT_EQ (pad.setting (stringsEnsembleOff), (Numbers { 1, 2, 3, 4, 5, 11, 12, 15, 18, 20 }));
    EXPECT_EQ (pad.valued (stringsEnsembleOff, 1), (Numbers { 12, 18, 20 }));
    const Numbers spare { 2, 4, 5, 14, 15, 18, 20 };
    // The switch and its two levels must be given by the same seven pads, so a level without the
    // switch, or a switch without both levels, fails.
    EXPECT_EQ (pad.valued (stringsSpareSwitch, 1), spare);
    EXPECT_EQ (pad.setting (stringsSpareLevelA), spare);
    EXPECT_EQ (pad.setting (stringsSpareLevelB), spare);

    const auto synthPads = without (pad.all(), ensembles);
    // An assertion that ends the test, because the range checks below would pass without testing
    // anything if this set were empty.
    ASSERT_EQ (count (synthPads), 20);
    for (const auto field : { egAttack, egDecay, egSustain, egRelease, vcfCutoff, volume })
        EXPECT_EQ (pad.setting (field, synthPads), synthPads);
    // PAD 06 passes this group with attack 0.9, decay 2.5, sustain 0.75, release 1.8, cutoff 3.2
    // and volume 9.2.
    EXPECT_EQ (pad.outside (egAttack, 0.8, 2.5, synthPads), none);
    EXPECT_EQ (pad.outside (egDecay, 1.5, 3.5, synthPads), none);
    EXPECT_EQ (pad.outside (egSustain, 0.5, 0.9, synthPads), none);
    EXPECT_EQ (pad.outside (egRelease, 1.5, 4.0, synthPads), none);
    EXPECT_EQ (pad.outside (vcfCutoff, 1.0, 8.5, synthPads), none);
    EXPECT_EQ (pad.outside (volume, 9.0, 9.3, synthPads), none);
    EXPECT_EQ (count (pad.setting (vco2Detune, synthPads)), 12);
    EXPECT_EQ (pad.outside (vco2Detune, 0.05, 0.16), none);

    EXPECT_EQ (pad.valued (stringsOutput, 1, synthPads), (Numbers { 1, 7, 11, 14, 22, 23, 27 }));
    EXPECT_EQ (pad.valued (brassOutput, 1), (Numbers { 10, 22 }));
    // One route is enough for a pad to be listed, whichever section it sends to the flanger.
    EXPECT_EQ (pad.where ([&] (int n) {
        return pad.is (n, flangerRouteSynth, 1) || pad.is (n, flangerRouteBrass, 1) || pad.is (n, flangerRouteStrings, 1);
    }),
               (Numbers { 7, 8, 19, 29 }));
    EXPECT_EQ (pad.valued (delayVibratoOn, 1), (Numbers { 13 }));

    // PAD 01 is pinned on its own for its extras: a unison mode, both LFOs running and a fixed
    // amount of drift.
    EXPECT_GT (pad.value (1, unisonMode), 0);
    EXPECT_TRUE (pad.is (1, lfo1On, 1) && pad.is (1, lfo2On, 1));
    EXPECT_TRUE (pad.is (1, analogDrift, 3.2));
}

// BAS 07 and 08 play brass with the synth off, so the synth ranges are applied to the other
// basses.
TEST (SeriesProfile, BassesAreLowSynthVoicesSaveTwoBrassBasses)
{
    const Profile bas ("BAS");
    EXPECT_EQ (bas.setting (output), bas.all());
    EXPECT_EQ (bas.setting (brassOutput), bas.all());
    const Numbers brassBasses { 7, 8 };
    EXPECT_EQ (bas.where ([&] (int n) { return bas.is (n, output, 0) && bas.is (n, brassOutput, 1); }), brassBasses);
    const auto synthBasses = without (bas.all(), brassBasses);
    // Together with the brass check above, this means each bass sounds exactly one of the two
    // sections, never both and never neither.
    EXPECT_EQ (bas.where ([&] (int n) { return bas.is (n, output, 1) && bas.is (n, brassOutput, 0); }), synthBasses);

    EXPECT_EQ (bas.valued (vco1Scale, 1, synthBasses), (Numbers { 52 }));
    EXPECT_EQ (bas.valued (vco1Scale, 0, synthBasses), without (synthBasses, { 52 }));
    EXPECT_EQ (bas.outside (vco1Wave, 0, 1, synthBasses), none) << "saw or pulse";

    EXPECT_EQ (bas.outside (vcfCutoff, 0.5, 6.5, synthBasses), none);
    // Counts the synth basses whose cutoff is between 0.8 and 2.0 by removing the outliers from
    // those that name it. BAS 01, at exactly 0.8, is counted.
    EXPECT_GT (count (without (bas.setting (vcfCutoff, synthBasses), bas.outside (vcfCutoff, 0.8, 2.0))), 25);
    EXPECT_EQ (bas.outside (vcfResonance, 0.8, 8.5, synthBasses), none);
    EXPECT_EQ (count (bas.setting (vcfEgIntensity, synthBasses)), 45);
    // The range reaches below zero, so a bass may have its envelope pull the cutoff down.
    EXPECT_EQ (bas.outside (vcfEgIntensity, -2.5, 7.2, synthBasses), none);
    EXPECT_EQ (bas.outside (egAttack, 0.001, 0.2, synthBasses), none);
    EXPECT_EQ (bas.outside (egDecay, 0.18, 3.0, synthBasses), none);
    EXPECT_EQ (bas.outside (egRelease, 0.05, 1.8, synthBasses), none);
    EXPECT_EQ (bas.outside (volume, 9.2, 10.0, synthBasses), none);
    EXPECT_GT (count (bas.valued (volume, 9.3, synthBasses)), 25);
    EXPECT_EQ (count (bas.setting (vcfKbdTrack, synthBasses)), 29);
    // Naming either the scale or the detune of VCO 2 counts as using it. BAS 01 names both and is
    // counted once.
    EXPECT_EQ (count (bas.where ([&] (int n) { return bas.sets (n, vco2Scale) || bas.sets (n, vco2Detune); })), 24);

    const auto withSub = bas.setting (subLevel);
    EXPECT_EQ (count (withSub), 18);
    EXPECT_EQ (bas.setting (subWave, withSub), withSub);
    EXPECT_EQ (bas.outside (subLevel, 3.8, 9.5), none);
    EXPECT_TRUE (bas.sets (6, subLevel) && bas.sets (15, subLevel));
    // At least 12 of the 18 sub users must be in this span, which leaves at most 6 among the lower
    // numbers.
    EXPECT_GT (count (bas.setting (subLevel, span (31, 52))), 11) << "most from BAS 31 on";
    EXPECT_EQ (count (bas.setting (vcfDrive)), 13);
    EXPECT_EQ (bas.outside (vcfDrive, 1.8, 4.8), none);
    EXPECT_EQ (count (bas.setting (velocityToFilter)), 13);
    EXPECT_EQ (count (bas.setting (portamentoTime)), 9);
    EXPECT_EQ (bas.outside (portamentoTime, 0.035, 0.12), none);
    const Numbers monoUnison { 12, 15, 35, 39, 44 };
    EXPECT_EQ (bas.where ([&] (int n) { return bas.is (n, unisonMode, 3) || bas.is (n, unisonMode, 4); }), monoUnison);
    // Any mode above zero must give the same list as modes 3 and 4 did, so no bass may use mode 1
    // or 2.
    EXPECT_EQ (bas.where ([&] (int n) { return bas.value (n, unisonMode) > 0; }), monoUnison);

    // BAS 46 to 52 form a group with a shared attack and a narrower drive range than the series as
    // a whole.
    EXPECT_EQ (bas.valued (egAttack, 0.0012, span (46, 52)), span (46, 52));
    EXPECT_EQ (bas.setting (vcfDrive, span (46, 52)), span (46, 52));
    EXPECT_EQ (bas.outside (vcfDrive, 1.8, 2.8, span (46, 52)), none);
    // The span stops at 51, so these two lines require nothing of BAS 52's sub oscillator.
    EXPECT_EQ (bas.setting (subLevel, span (46, 51)), span (46, 51));
    EXPECT_EQ (bas.outside (subLevel, 7.5, 9.5, span (46, 51)), none);
}

TEST (SeriesProfile, BrassPlaysTheBrassSectionWithSixSynthLayers)
{
    const Profile brs ("BRS");
    const auto brassOn = without (brs.all(), { 24 });
    // Equality with brassOn works both ways: each other preset names all nine brass fields, and
    // BRS 24 names none of them.
    for (const auto field : { brassScale16, brassVcfCutoff, brassVcfResonance, brassVcfEgIntensity, brassEgAttack,
                              brassEgDecay, brassEgSustain, brassEgRelease, brassVolume })
        EXPECT_EQ (brs.setting (field), brassOn);
    EXPECT_EQ (brs.valued (brassOutput, 1), brassOn);
    EXPECT_EQ (brs.outside (brassVcfCutoff, 0.5, 4.2), none);
    EXPECT_EQ (brs.outside (brassVcfResonance, 0.5, 7.5), none);
    EXPECT_EQ (brs.outside (brassVcfEgIntensity, 4.5, 9.5), none);
    EXPECT_EQ (brs.outside (brassEgAttack, 0.005, 0.6), none);
    EXPECT_EQ (brs.outside (brassEgDecay, 0.3, 2.2), none);
    EXPECT_EQ (brs.outside (brassEgSustain, 0.1, 0.8), none);
    EXPECT_EQ (brs.outside (brassEgRelease, 0.15, 0.8), none);
    // BRS 01 sits on the lower edge at 8.8.
    EXPECT_EQ (brs.outside (brassVolume, 8.8, 9.1), none);
    EXPECT_EQ (count (brs.valued (brassMultiTrigger, 1)), 8);

    const Numbers layered { 2, 10, 14, 20, 25, 30 };
    // The 23 with the synth off, the six layered ones and BRS 24, which plays the synth alone, add
    // up to 30.
    EXPECT_EQ (count (brs.valued (output, 0)), 23);
    EXPECT_EQ (brs.valued (output, 1, brassOn), layered);
    EXPECT_EQ (brs.valued (volume, 9.0, layered), layered);

    EXPECT_TRUE (brs.is (24, output, 1) && brs.is (24, brassOutput, 0));
    EXPECT_TRUE (brs.is (24, vcfEgIntensity, -3.0)) << "the synth's filter closes as the note swells";
    EXPECT_EQ (brs.valued (flangerRouteBrass, 1), (Numbers { 13, 27 }));
}

TEST (SeriesProfile, ArpeggiosSetTheirPatternAndLeaveTheArpeggiatorToTheRule)
{
    const Profile arp ("ARP");
    for (const auto field : { arpRateSync, arpMode, arpOctave, arpGate, arpSwing })
        EXPECT_EQ (arp.setting (field), arp.all());
    // No arpeggio record may name the on switch, even to turn it off. Writing it in a record fails
    // here.
    EXPECT_EQ (arp.setting (arpOn), none);
    EXPECT_EQ (count (arp.valued (arpRateSync, 3)), 24);
    EXPECT_EQ (arp.outside (arpMode, 0, 5), none);
    EXPECT_EQ (arp.outside (arpOctave, 0, 3), none);
    EXPECT_EQ (arp.outside (arpGate, 30, 95), none);
    // ARP 02 is one of the exceptions, with a swing of 54.
    EXPECT_EQ (count (arp.valued (arpSwing, 50)), 26);
    EXPECT_EQ (count (arp.valued (arpRouteSynth, 1)), 29);

    // ARP 13 is left out because it plays brass with the synth off, so its synth envelope and
    // filter say nothing about its sound.
    const auto plucks = without (arp.all(), { 13 });
    EXPECT_EQ (count (arp.valued (egAttack, 0.001, plucks)), 25);
    // ARP 02 is a typical pluck, with attack 0.001, decay 0.22, sustain 0 and release 0.1.
    EXPECT_EQ (arp.outside (egDecay, 0.15, 0.8, plucks), none);
    EXPECT_EQ (count (arp.valued (egSustain, 0, plucks)), 20);
    EXPECT_EQ (arp.outside (egRelease, 0.05, 0.6, plucks), none);
    EXPECT_EQ (arp.outside (vcfCutoff, 0.9, 9.0, plucks), none);
    EXPECT_EQ (arp.setting (vcfCutoff, plucks), plucks);

    EXPECT_TRUE (arp.is (13, arpRouteBrass, 1) && arp.is (13, output, 0) && arp.is (13, brassOutput, 1));
    EXPECT_EQ (arp.valued (stringsOutput, 1), (Numbers { 18 }));
    EXPECT_EQ (count (arp.where ([&] (int n) {
                   return arp.is (n, flangerRouteSynth, 1) || arp.is (n, flangerRouteBrass, 1)
                          || arp.is (n, flangerRouteStrings, 1);
               })),
               6);
    EXPECT_EQ (arp.valued (delayVibratoOn, 1), (Numbers { 22 }));
}

// The first checks cover what each lead must name, and the later ones pin down which leads carry
// each extra.
TEST (SeriesProfile, LeadsShareTheirCoreAndDifferInTheirExtras)
{
    const Profile led ("LED");
    EXPECT_EQ (led.valued (output, 1), led.all());
    EXPECT_EQ (led.setting (circuitAge), led.all());
    EXPECT_EQ (led.outside (circuitAge, 0, 3), none);
    for (const auto field : { vco1Scale, vco1Wave, vcfCutoff, vcfResonance, egAttack, egDecay, egSustain, egRelease })
        EXPECT_EQ (led.setting (field), led.all());

    const auto withVco2 = led.setting (vco2Detune);
    EXPECT_EQ (count (withVco2), 22);
    // LED 04 sets the upper edge with its detune of 0.45.
    EXPECT_EQ (led.outside (vco2Detune, 0.01, 0.45), none);
    // More than 11 of the 22 leads that detune VCO 2, a strict majority, must have it at scale 2.
    EXPECT_GT (count (led.valued (vco2Scale, 2, withVco2)), 11);
    EXPECT_EQ (count (led.setting (portamentoTime)), 19);
    EXPECT_EQ (led.outside (portamentoTime, 0.03, 0.22), none);

    const auto withDelay = led.setting (delayMix);
    EXPECT_EQ (count (withDelay), 16);
    // Mix, time and feedback have to be named by the same 16 leads, so a delay given in part is
    // caught.
    EXPECT_EQ (led.setting (delayTime), withDelay);
    EXPECT_EQ (led.setting (delayFeedback), withDelay);
    EXPECT_EQ (led.outside (delayTime, 220, 440), none);
    EXPECT_EQ (led.outside (delayFeedback, 2.5, 5.0), none);
    EXPECT_EQ (led.outside (delayMix, 1.6, 3.0), none);
    EXPECT_EQ (count (led.setting (reverbMix)), 10);
    EXPECT_EQ (count (led.setting (analogDrift)), 8);
    EXPECT_EQ (led.outside (analogDrift, 1.8, 4.2), none);

    EXPECT_EQ (led.valued (hardSync, 1), (Numbers { 2, 4, 16, 26 }));
    EXPECT_EQ (led.where ([&] (int n) { return led.value (n, unisonMode) > 0; }), (Numbers { 8, 15, 18, 28 }));
    EXPECT_EQ (led.where ([&] (int n) {
        return led.is (n, flangerRouteSynth, 1) || led.is (n, flangerRouteBrass, 1) || led.is (n, flangerRouteStrings, 1);
    }),
               (Numbers { 4, 11, 14, 23 }));
    EXPECT_EQ (led.valued (brassOutput, 1), (Numbers { 5, 21 }));
    EXPECT_EQ (led.valued (stringsOutput, 1), (Numbers { 25 }));
    // Other leads may run one LFO, but LED 01 alone may run both.
    EXPECT_EQ (led.where ([&] (int n) { return led.is (n, lfo1On, 1) && led.is (n, lfo2On, 1); }), (Numbers { 1 }));
}
} // namespace
