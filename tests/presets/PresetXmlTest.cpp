/*
 * Checks how a preset becomes an XML element and how an element is read back over a preset
 * supplied by the caller. Exact names, order and text forms are compared with a literal, while the
 * round-trip and hostile-value tests walk the attribute table, so a new row reaches them by itself
 * but must be added to the literal by hand. Where a test passes in a preset with unusual values,
 * it is finding out whether a key that is missing keeps, resets or derives its field.
 */
#include <gtest/gtest.h>

#include "presets/PresetTestTools.h"

#include <cfloat>
#include <cstring>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

using tyvtest::forEachCarriedField;
using tyvtest::throughText;

namespace
{
// The element of a default preset, attribute by attribute in order.
constexpr const char* defaultElement = R"(
name= category=Keys tags=Vintage
s1=1 s2=0 s3=0.5 s4=2.0 s5=0.0 s6=1 s7=0 s8=0.0 s9=0 s10=5.0 s11=0.0 s12=1 s13=0.0 s14=0.0 s15=-1.0
s_vdrv=2.5 s16=0 s17=0.009999999776482582 s18=0.300000011920929 s19=0.699999988079071
s20=0.4000000059604645 s21=0 s22=0 s_legato=1 s23=1 s24=0.0 s25=8.0 s26=1 s27=0 s28=0 s29=0 s30=5.0
s31=0.0 s32=0.0 s33=0.2000000029802322 s_sw=0 s_adr=1.5 s_cag=1 s_tmp=0 s_um=0 s_udt=2.5 s_usp=6.0
s_vm=0 s_sl=0.0 s_so=0 s_hs=0 s_lfor=0 s_lfo2_en=0 s_lfo2_wav=0 s_lfo2_tgt=0 s_lfo2_spd=5.0
s_lfo2_dpt=0.0 s_lfo2_dly=0.0 s_lfo2_fad=0.2000000029802322 s_lfo2_ret=0
s_v1_lforoute=1 s_v2_lforoute=1 s_v3_lforoute=1 s_xmod=0.0 s_ffm=0.0 s_wvf=0.0 s_wmd=0 s_jch=0
s_vos=1 s_vco=3.5 s_vth=4.0
s_v2co=-1.0 s_v2res=-1.0 s_v2hpf=-1.0 s_v2vm=-1 s_v2kt=-1 s_v2egi=-999.0 s_v2vel=-1.0 s_v2em=-1
s_v2a=-1.0 s_v2d=-1.0 s_v2s=-1.0 s_v2r=-1.0 s_v2sr=0 s_v2lfo=1 s_v2xmod=0.0 s_v2ffm=0.0
s_v3on=0 s_v3sc=1 s_v3wf=0 s_v3dt=0.0 s_v3pw=0.5 s_v3pws=2.0 s_v3xmod=0.0 s_v3ffm=0.0
s_v3co=-1.0 s_v3res=-1.0 s_v3hpf=-1.0 s_v3vm=-1 s_v3kt=-1 s_v3egi=-999.0 s_v3vel=-1.0 s_v3em=-1
s_v3a=-1.0 s_v3d=-1.0 s_v3s=-1.0 s_v3r=-1.0 s_v3sr=0 s_v3lfo=1 s_v1lfo=1 s_hpf=15.0
b1=1 b2=0 b3=4.0 b4=2.0 b5=6.0 b6=0.03999999910593033 b7=0.4000000059604645 b8=0.5
b9=0.300000011920929 b10=1 b11=0 b12=2 b13=1 b14=7.0 b15=1
t1=1 t2=1 t3=0 t4=1.0 t5=2.0 t6=0.0 t7=0.0 t8=0 t9=5.0 t10=5.0 t11=1 t12=3.0 t13=5.0 t14=3.0 t15=0
t16=5.0 t17=1 t18=8.0 t19=1
f1=0.5 f2=0.0 f3=0.0 f4=0.5 f5=0 f6=0 f7=0
a1=0 a2=0 a3=1 a4=3 a5=8.0 a6=0 a7=1 a8=75.0 a9=50.0 a_rat=0.0 a10=1 a11=0 a12=0
ef_dt=320.0 ef_df=3.5 ef_dd=5.0 ef_dm=0.0 ef_dp=1 ef_rs=7.0 ef_rd=4.0 ef_rm=0.0 ef_mt=2 ef_tv=5.0
ef_tt=0.0 ef_trim=0.0 ef_dvo=0 ef_dvi=0.0 ef_ji=3.0 ef_js=4.0 ef_jbo=0
at_vcf=3.5 at_vib=2.5 at_xmod=0.0 at_bow=4.0 at_tim=3.0 mpe_on=1
seq_on=0 seq_pat=-1 fx_on=0 fx_vol=7.0 fx_clip=1
fx_0_t=16 fx_0_on=0 fx_0_par=0 fx_0_p1=5.0 fx_0_p2=5.0 fx_0_p3=5.0 fx_0_p4=5.0 fx_0_p5=5.0
fx_1_t=16 fx_1_on=0 fx_1_par=0 fx_1_p1=5.0 fx_1_p2=5.0 fx_1_p3=5.0 fx_1_p4=5.0 fx_1_p5=5.0
fx_2_t=16 fx_2_on=0 fx_2_par=0 fx_2_p1=5.0 fx_2_p2=5.0 fx_2_p3=5.0 fx_2_p4=5.0 fx_2_p5=5.0
fx_3_t=16 fx_3_on=0 fx_3_par=0 fx_3_p1=5.0 fx_3_p2=5.0 fx_3_p3=5.0 fx_3_p4=5.0 fx_3_p5=5.0
fx_4_t=16 fx_4_on=0 fx_4_par=0 fx_4_p1=5.0 fx_4_p2=5.0 fx_4_p3=5.0 fx_4_p4=5.0 fx_4_p5=5.0
fx_5_t=16 fx_5_on=0 fx_5_par=0 fx_5_p1=5.0 fx_5_p2=5.0 fx_5_p3=5.0 fx_5_p4=5.0 fx_5_p5=5.0
s_v1on=1 s_v1dt=0.0 s_v2on=1 s_v2pw=0.5 s_v2pws=2.0 s_lfo_syn=0 s_lfo_sr=8 s_lfo2_syn=0 s_lfo2_sr=8
s_hmr=0.0 s_tbk=0.0 s_ken=0 s_kto=5.0 s_kdc=5.0 s_kun=5.0 b_xmod=0.0 b_ffm=0.0 b_cho=0 t_dec=3.0 t_sus=8.0
)";

// Splits the literal at white space and each token at its first equals sign, keeping the written
// order. "s3=0.5" gives s3 and 0.5, and "name=" gives an empty value. A value with a space in it
// would fall apart into two tokens, so the literal cannot hold one.
std::vector<std::pair<std::string, std::string>> expectedAttributes()
{
    std::vector<std::pair<std::string, std::string>> out;
    std::istringstream in (defaultElement);
    std::string token;
    while (in >> token)
    {
        const auto eq = token.find ('=');
        out.emplace_back (token.substr (0, eq), token.substr (eq + 1));
    }
    return out;
}

// Holds just the given attributes, so every other key is missing and the reader's rule for missing
// keys decides those fields.
juce::XmlElement element (std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    juce::XmlElement e (presetElementTag);
    for (const auto& [key, value] : attributes)
        e.setAttribute (key, value);
    return e;
}

// The preset is taken by value, so the caller's copy stays as it was and can be compared with the
// result afterwards.
Preset read (const juce::XmlElement& e, Preset into = {})
{
    presetFromXml (e, into);
    return into;
}
} // namespace

TEST (PresetXml, DefaultPresetWritesEveryAttributeInOrderInItsTextForm)
{
    const auto xml = presetToXml (Preset {});
    EXPECT_EQ (xml->getTagName(), "TYVESSA_PRESET");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    const auto expected = expectedAttributes();
    // The 20 are the keys from s_v1on to t_sus that close the literal. Both sizes are asserted,
    // not just expected, because the loop below indexes the literal by attribute number and would
    // run past its end.
    ASSERT_EQ (expected.size(), PresetAttributes::numOriginalAttributes + 20);
    ASSERT_EQ (xml->getNumAttributes(), (int) expected.size());
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i).toStdString(), expected[(size_t) i].first) << "attribute " << i;
        EXPECT_EQ (xml->getAttributeValue (i).toStdString(), expected[(size_t) i].second)
            << expected[(size_t) i].first;
    }
}

TEST (PresetXml, EveryKeyAndEveryFieldAppearsOnce)
{
    Preset p;
    std::set<std::string> keys;
    std::set<const void*> fields;
    forEachCarriedField (p, [&] (const PresetAttributes::Row& row, const PresetAttributes::Field& f) {
        EXPECT_TRUE (keys.insert (row.key).second) << row.key;
        // Picks the pointer that is set, with real as the remaining case. Two keys bound to one
        // field would both write it, and the key read last would win; unique key names alone would
        // not show that, but a repeated address does.
        const void* address = f.text != nullptr      ? (const void*) f.text
                              : f.integer != nullptr ? (const void*) f.integer
                              : f.flag != nullptr    ? (const void*) f.flag
                                                     : (const void*) f.real;
        EXPECT_TRUE (fields.insert (address).second) << row.key << " shares its field";
    });
}

// Fields whose default alone cannot show which key carries them.
TEST (PresetXml, KeysCarryTheirOwnFields)
{
    // Every value differs from its default, and sibling fields differ from one another, so a
    // swapped pair of keys shows up. The three waves 11, 12 and 13, for example, must come out
    // under s2, s7 and s_v3wf in that order.
    Preset p;
    p.synth.vco1Wave = 11;
    p.synth.vco2Wave = 12;
    p.synth.vco3Wave = 13;
    p.synth.noiseColor = 0.25f;
    p.synth.warpAmount = 6.5f;
    p.synth.lfo1Depth = 1.5f;
    p.synth.lfo2Depth = 2.5f;
    p.synth.vco2VcfMode = 3;
    p.synth.vco3VcfMode = 4;
    p.synth.vco1Detune = 0.75f;
    p.synth.keyEngine = 2;
    p.brass.chorusMode = 3;
    p.brass.silenceNoteCount = 8;
    p.strings.decay = 6.25f;
    p.strings.sustain = 1.5f;
    p.strings.vibratoOff = false;
    p.reverbMix = 2.5f;
    p.delayMix = 3.5f;
    p.totalTune = -1.5f;
    p.seqPattern = 7;
    // Slots count from 0 in the key but parameters from 1, so params[1] of slot 3 is written as
    // fx_3_p2.
    p.fxSlots[3].params[1] = 9.5f;
    p.fxSlots[4].parallel = true;

    const struct
    {
        const char* key;
        const char* text;
    } expected[] = {
        { "s2", "11" },     { "s7", "12" },    { "s_v3wf", "13" }, { "s5", "0.25" },   { "s_wvf", "6.5" },
        { "s31", "1.5" },   { "s_lfo2_dpt", "2.5" }, { "s_v2vm", "3" }, { "s_v3vm", "4" }, { "s_v1dt", "0.75" },
        { "s_ken", "2" },   { "b_cho", "3" },  { "b12", "8" },     { "t_dec", "6.25" }, { "t_sus", "1.5" },
        { "t11", "0" },     { "ef_rm", "2.5" }, { "ef_dm", "3.5" }, { "ef_tt", "-1.5" }, { "seq_pat", "7" },
        { "fx_3_p2", "9.5" }, { "fx_4_par", "1" },
    };

    const auto xml = presetToXml (p);
    for (const auto& e : expected)
        EXPECT_EQ (xml->getStringAttribute (e.key), e.text) << e.key;
}

TEST (PresetXml, AnEmptyElementReadsAsTheDefaultsWithMarkersResolved)
{
    const Preset p = read (juce::XmlElement ("TYVESSA_PRESET"));
    const Preset defaults;

    EXPECT_EQ (p.name, "Untitled");
    EXPECT_EQ (p.category, "Keys");
    EXPECT_EQ (p.tags, "Vintage");

    // A default preset is not itself the expected result: its name is empty, and its VCO2 and VCO3
    // settings hold markers such as -1 and -999. Both are replaced here as a read replaces them.
    // The false in the comparison makes attribute order count as well.
    auto resolved = defaults;
    resolved.name = "Untitled";
    resolved.synth.resolveInheritedVoiceSettings();
    EXPECT_TRUE (presetToXml (p)->isEquivalentTo (presetToXml (resolved).get(), false));
    EXPECT_EQ (p.synth.vco2VcfEgIntensity, 0.0f) << "the main EG intensity";
    EXPECT_EQ (p.synth.vco3VcfCutoff, 5.0f);
    EXPECT_EQ (p.synth.vco2HpfCutoff, 15.0f);
}

TEST (PresetXml, TheNameComesFromNameThenNThenUntitled)
{
    EXPECT_EQ (read (element ({ { "n", "Slot Name" } })).name, "Slot Name");
    EXPECT_EQ (read (element ({ { "n", "Slot Name" }, { "name", "Real Name" } })).name, "Real Name");
    // An attribute that is present but empty counts as a name; the fallbacks are for missing
    // attributes.
    EXPECT_EQ (read (element ({ { "name", "" } })).name, "");

    // The name the preset held is not a fallback either: with both keys missing it is overwritten.
    Preset named;
    named.name = "Before";
    EXPECT_EQ (read (juce::XmlElement ("P"), named).name, "Untitled");
}

TEST (PresetXml, TheTagIsNotTheReadersBusiness)
{
    juce::XmlElement older (olderPresetElementTag);
    older.setAttribute ("s10", "7.5");
    EXPECT_EQ (read (older).synth.vcfCutoff, 7.5f);
}

TEST (PresetXml, DefaultsThatDependOnOtherFieldsFollowTheReadingOrder)
{
    // The sequencer follows the category only when seq_on is missing.
    EXPECT_TRUE (read (element ({ { "category", "SEQ" } })).seqOn);
    EXPECT_FALSE (read (element ({ { "category", "SEQ" }, { "seq_on", "0" } })).seqOn);
    // The category must match exactly; another case or a trailing space does not switch the
    // sequencer on.
    EXPECT_FALSE (read (element ({ { "category", "Seq" } })).seqOn);
    EXPECT_FALSE (read (element ({ { "category", "SEQ " } })).seqOn);
    EXPECT_TRUE (read (element ({ { "category", "Pads" }, { "seq_on", "1" } })).seqOn);

    // Fixed defaults win over what the preset held.
    Preset held;
    held.synth.vcfDrive = 9.0f;
    held.synth.legato = false;
    held.synth.vco2LfoOn = false;
    held.synth.vco2CrossMod = 4.0f;
    held.synth.vco3FilterFm = 4.0f;
    const Preset p = read (juce::XmlElement ("TYVESSA_PRESET"), held);
    EXPECT_EQ (p.synth.vcfDrive, 2.5f);
    EXPECT_TRUE (p.synth.legato);
    EXPECT_TRUE (p.synth.vco2LfoOn);
    EXPECT_EQ (p.synth.vco2CrossMod, 0.0f);
    EXPECT_EQ (p.synth.vco3FilterFm, 0.0f);

    // The routes are read before the flags, so they follow the flags as held.
    const Preset routed = read (element ({ { "s_v1lfo", "0" } }));
    // A fresh preset holds the flag as on, so the missing route becomes 1 before s_v1lfo switches
    // the flag off. Below it is the reverse: the held flag is off, the route becomes 0, and the
    // flag is switched on too late to change it.
    EXPECT_EQ (routed.synth.vco1LfoRoute, 1);
    EXPECT_FALSE (routed.synth.vco1LfoOn);
    Preset flagsOff;
    flagsOff.synth.vco2LfoOn = false;
    EXPECT_EQ (read (element ({ { "s_v2lfo", "1" } }), flagsOff).synth.vco2LfoRoute, 0);

    // The oscillators' high-pass follows the main one as it was before s_hpf.
    Preset hpf;
    hpf.synth.hpfCutoff = 100.0f;
    const Preset h = read (element ({ { "s_hpf", "300" } }), hpf);
    // Reading s_hpf first would give 300 in all three fields instead of 100, 100 and 300.
    EXPECT_EQ (h.synth.vco2HpfCutoff, 100.0f);
    EXPECT_EQ (h.synth.vco3HpfCutoff, 100.0f);
    EXPECT_EQ (h.synth.hpfCutoff, 300.0f);

    // Missing VCO2/VCO3 filter and envelope keys take the main values read just before.
    const Preset m = read (element ({ { "s10", "7.5" }, { "s17", "1.25" }, { "s_vm", "2" }, { "s_v3egi", "-500" } }));
    // The element has no s_v2co, s_v3a or s_v2vm, so 7.5, 1.25 and 2 come from s10, s17 and s_vm.
    // The -500 shows that -999 alone marks an inherited intensity, not negative numbers in
    // general.
    EXPECT_EQ (m.synth.vco2VcfCutoff, 7.5f);
    EXPECT_EQ (m.synth.vco3EgAttack, 1.25f);
    EXPECT_EQ (m.synth.vco2VcfMode, 2);
    EXPECT_EQ (m.synth.vco3VcfEgIntensity, -500.0f) << "a real negative intensity";

    // Markers written into an element never survive a read.
    const Preset marked = read (element ({ { "s10", "7.0" }, { "s_v2co", "-1.0" }, { "s_v3egi", "-999.0" } }));
    // A written marker acts like a missing key: -1.0 takes the 7.0 from s10, and -999.0 takes the
    // main intensity, which is 0 by default.
    EXPECT_EQ (marked.synth.vco2VcfCutoff, 7.0f);
    EXPECT_EQ (marked.synth.vco3VcfEgIntensity, 0.0f);
}

// The fraction is dropped toward zero, so -1.5 gives -1, not -2. Flags are cut to a whole number
// before the test for non-zero: 2 is on, while 0.5 becomes 0 and is off. As b1 is on by default,
// that last result also proves the value was read and not ignored.
TEST (PresetXml, WholeNumberKeysTakeTheWholePartOfADecimal)
{
    EXPECT_EQ (read (element ({ { "b12", "6.7" } })).brass.silenceNoteCount, 6);
    EXPECT_EQ (read (element ({ { "s1", "1.9" } })).synth.vco1Scale, 1);
    EXPECT_EQ (read (element ({ { "s1", "2.0" } })).synth.vco1Scale, 2);
    EXPECT_EQ (read (element ({ { "a4", "-1.5" } })).arpRateSync, -1);
    EXPECT_TRUE (read (element ({ { "s9", "2" } })).synth.detuneMemory) << "any non-zero number is on";
    EXPECT_FALSE (read (element ({ { "b1", "0.5" } })).brass.scale16);
}

// The twenty later keys keep the held value when missing, unlike keys such as s_vdrv, which go
// back to a fixed default. Each value set here differs from its default, so a reset would be
// noticed.
TEST (PresetXml, AnElementWithoutTheLaterKeysReadsAsBefore)
{
    Preset held;
    held.synth.vco1On = false;
    held.synth.vco1Detune = 0.5f;
    held.synth.vco2On = false;
    held.synth.vco2PulseWidth = 0.2f;
    held.synth.vco2PwmSpeed = 7.0f;
    held.synth.lfo1Sync = true;
    held.synth.lfo1SyncRate = 3;
    held.synth.lfo2Sync = true;
    held.synth.lfo2SyncRate = 5;
    held.synth.hammerStrike = 6.0f;
    held.synth.tineBark = 4.0f;
    held.synth.keyEngine = 1;
    held.synth.keyTone = 1.0f;
    held.synth.keyDecay = 2.0f;
    held.synth.keyUnison = 3.0f;
    held.brass.crossMod = 1.5f;
    held.brass.filterFm = 2.5f;
    held.brass.chorusMode = 2;
    held.strings.decay = 9.0f;
    held.strings.sustain = 0.5f;

    // The original element, that is every attribute but the twenty later ones.
    auto original = presetToXml (Preset {});
    while (original->getNumAttributes() > (int) PresetAttributes::numOriginalAttributes)
        original->removeAttribute (original->getAttributeName (original->getNumAttributes() - 1));

    const Preset kept = read (*original, held);
    EXPECT_EQ (presetToXml (kept)->getStringAttribute ("s_v1on"), "0");
    const auto heldXml = presetToXml (held);
    const auto keptXml = presetToXml (kept);
    for (int i = (int) PresetAttributes::numOriginalAttributes; i < heldXml->getNumAttributes(); ++i)
        EXPECT_EQ (keptXml->getAttributeValue (i), heldXml->getAttributeValue (i)) << heldXml->getAttributeName (i);

    // With them, a default preset takes them over.
    const Preset carried = throughText (held);
    for (int i = (int) PresetAttributes::numOriginalAttributes; i < heldXml->getNumAttributes(); ++i)
        EXPECT_EQ (presetToXml (carried)->getAttributeValue (i), heldXml->getAttributeValue (i))
            << heldXml->getAttributeName (i);
}

TEST (PresetXml, RandomFinitePresetsComeBackExactly)
{
    std::mt19937 rng (20240611u);
    for (int round = 0; round < 200; ++round)
    {
        Preset source = tyvtest::randomPreset (rng);
        // Set on purpose, so that the false expected below shows the mark was left out of the
        // text.
        source.favorite = true;
        Preset back = throughText (source);

        // Reading resolves the markers; what it resolves to is the source's own main values.
        source.synth.resolveInheritedVoiceSettings();
        EXPECT_FALSE (back.favorite) << "the favourite mark stays in memory";

        // The fields hold pointers into source and back, so both presets must stay in place,
        // unmoved, until the comparison is done.
        std::vector<PresetAttributes::Field> before, after;
        forEachCarriedField (source, [&] (const auto&, const auto& f) { before.push_back (f); });
        forEachCarriedField (back, [&] (const auto&, const auto& f) { after.push_back (f); });
        // Walks beside the two lists only to name the key in a failure. It relies on
        // forEachCarriedField visiting the rows in table order.
        auto* row = PresetAttributes::begin();
        for (size_t i = 0; i < before.size(); ++i, ++row)
        {
            // Real values are compared byte by byte, because == would let a -0.0 come back as 0.0
            // unnoticed. Flags and whole numbers are compared through number().
            if (before[i].text != nullptr)
                EXPECT_EQ (*after[i].text, *before[i].text) << row->key;
            else if (before[i].real != nullptr)
                EXPECT_EQ (std::memcmp (after[i].real, before[i].real, sizeof (float)), 0)
                    << row->key << ": " << *before[i].real << " came back as " << *after[i].real;
            else
                EXPECT_EQ (after[i].number(), before[i].number()) << row->key;
        }
        EXPECT_EQ (back.seqSteps.has_value(), source.seqSteps.has_value());
        // Presence has been compared just above; the contents are compared only when both sides
        // hold steps, since dereferencing an empty optional is undefined.
        if (back.seqSteps && source.seqSteps)
        {
            EXPECT_TRUE (*back.seqSteps == *source.seqSteps);
        }
        if (testing::Test::HasFailure())
            break;
    }
}

TEST (PresetXml, DrawnStepsAreTakenOnlyWhenTheyReadWhole)
{
    Preset p;
    PresetSequencerSteps steps;
    steps.levels.fill (0.5f);
    steps.shapes.fill (2);
    steps.length = 12;
    p.seqSteps = steps;
    const auto good = presetToXml (p);
    ASSERT_TRUE (good->hasAttribute ("seq_lv"));
    EXPECT_FALSE (presetToXml (Preset {})->hasAttribute ("seq_lv")) << "only a preset with drawn steps writes them";

    // Copies the good element and overwrites one attribute, so whatever changes in the result is
    // due to that attribute alone.
    const auto withOne = [&] (const char* key, const juce::String& text) {
        juce::XmlElement e (*good);
        e.setAttribute (key, text);
        return read (e);
    };
    // Makes exactly count entries, with the given text first and zeros after it: a count of 31
    // with "0.5" gives 0.5 and thirty zeros. A bad text therefore spoils one entry, and the tests
    // show that one is enough to drop all the steps.
    const auto list = [] (const juce::String& first, int count) {
        juce::StringArray parts;
        parts.add (first);
        while (parts.size() < count)
            parts.add ("0");
        return parts.joinIntoString (",");
    };

    EXPECT_FALSE (withOne ("seq_lv", list ("0.5", 31)).seqSteps.has_value()) << "a step short";
    EXPECT_FALSE (withOne ("seq_lv", list ("0.5", 33)).seqSteps.has_value()) << "a step over";
    EXPECT_FALSE (withOne ("seq_lv", list ("nan", 32)).seqSteps.has_value());
    EXPECT_FALSE (withOne ("seq_sh", list ("7", 32)).seqSteps.has_value()) << "no such shape";
    // Shapes are stricter than the whole-number keys elsewhere: 1.5 is refused here, not cut to 1.
    EXPECT_FALSE (withOne ("seq_sh", list ("1.5", 32)).seqSteps.has_value());
    EXPECT_FALSE (withOne ("seq_len", "long").seqSteps.has_value());
    // A level out of range is pulled in, 5 to 1.0, while an unknown shape drops the steps. The
    // length is treated like a level and held to 2..32, so 99 gives 32 and 1 gives 2.
    EXPECT_EQ (withOne ("seq_lv", list ("5", 32)).seqSteps->levels[0], 1.0f) << "a level is held to 0..1";
    EXPECT_EQ (withOne ("seq_len", "99").seqSteps->length, 32);
    EXPECT_EQ (withOne ("seq_len", "1").seqSteps->length, 2);

    juce::XmlElement partial (*good);
    partial.removeAttribute ("seq_gt");
    EXPECT_FALSE (read (partial).seqSteps.has_value());
}

//==============================================================================
// Hostile values: whatever the text, the reader finishes and every field it
// leaves is finite and within the reader's own bounds.
namespace
{
struct HostileCase
{
    // Becomes the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* label;
    std::string text;
    bool isNumber = false; // a finite number, which some rows clamp rather than refuse
};

// googletest finds this through the argument's namespace, so it must stay beside HostileCase. It
// also keeps the ten-kilobyte texts out of the test output.
void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.label; }

// The flag follows what the text is as a double. 1e39 is finite there though no float holds it, so
// it is marked as a number; 1e400 and the 10240 nines overflow to infinity and are not. The long
// fraction is about 1e-10241 and underflows to zero, so it is marked.
std::vector<HostileCase> hostileCases()
{
    return {
        { "empty", "" },
        { "text", "loud" },
        { "inf", "inf" },
        { "minusInf", "-inf" },
        { "nan", "nan" },
        { "minusNan", "-nan" },
        { "beyondFloat", "1e39", true },
        { "beyondDouble", "1e400" },
        { "hugeWhole", "99999999999999999999", true },
        { "tenKilobyteNumber", std::string (10240, '9') },
        { "tenKilobyteFraction", "0." + std::string (10240, '0') + "1", true },
        { "hex", "0x10" },
        { "trailingJunk", "5.0abc" },
        { "spaces", "   " },
        { "minusZero", "-0.0", true },
    };
}

class PresetXmlHostile : public testing::TestWithParam<HostileCase>
{
};
} // namespace

TEST_P (PresetXmlHostile, EveryKeyAloneLeavesItsFieldAsIfMissing)
{
    const auto& c = GetParam();
    // What a read leaves when every key is missing; a refused value must give the same element.
    const Preset reference = read (juce::XmlElement ("TYVESSA_PRESET"));
    const auto referenceXml = presetToXml (reference);

    for (auto* row = PresetAttributes::begin(); row != PresetAttributes::end(); ++row)
    {
        juce::XmlElement e ("TYVESSA_PRESET");
        e.setAttribute (row->key, juce::String::fromUTF8 (c.text.c_str()));
        Preset p = read (e);
        tyvtest::expectSaneAfterReading (p, row->key);

        // Serves only to ask the row whether its field is text. Text fields may keep any string
        // and finite numbers may be stored or clamped, so for those the sanity check above is all
        // that can be demanded; everything else must equal the reference.
        Preset probe;
        if (c.isNumber || row->field (probe).text != nullptr)
            continue;
        EXPECT_TRUE (presetToXml (p)->isEquivalentTo (referenceXml.get(), false)) << row->key;
    }
}

TEST_P (PresetXmlHostile, EveryKeyAtOnceLeavesEveryFieldFinite)
{
    juce::XmlElement e ("TYVESSA_PRESET");
    for (auto* row = PresetAttributes::begin(); row != PresetAttributes::end(); ++row)
        e.setAttribute (row->key, juce::String::fromUTF8 (GetParam().text.c_str()));
    // Goes out as text and back, so escaping and parsing also meet the hostile values. With every
    // key set at once, fields that derive from others also meet hostile sources.
    const auto text = e.toString();
    auto parsed = juce::parseXML (text);
    ASSERT_NE (parsed, nullptr);
    Preset p = read (*parsed);
    tyvtest::expectSaneAfterReading (p, "all keys");
}

INSTANTIATE_TEST_SUITE_P (Values, PresetXmlHostile, testing::ValuesIn (hostileCases()),
                          [] (const testing::TestParamInfo<HostileCase>& row) { return std::string (row.param.label); });

//==============================================================================
TEST (PresetXml, TheLoudnessTrimIsHeldToAUsableGain)
{
    // A finite float is held to -80..24, and anything else leaves the trim as it was. 3e38 still
    // fits a float and is clamped to 24, whereas 1e300 does not and is ignored.
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        { "1000", 24.0f }, { "24", 24.0f }, { "-6.5", -6.5f }, { "-80", -80.0f }, { "-1e30", -80.0f },
        { "3e38", 24.0f }, { "inf", -3.0f }, { "nan", -3.0f }, { "-inf", -3.0f },
        { "1e300", -3.0f }, // no float holds it: as good as infinite
    };
    for (const auto& c : cases)
    {
        Preset held;
        // Not the default of 0, so a value that was kept can be told from one that was reset.
        held.gainTrimDb = -3.0f;
        EXPECT_EQ (read (element ({ { "ef_trim", c.text } }), held).gainTrimDb, c.expected) << c.text;
    }
}

// The limits must be applied while the value is still a double, because converting an out-of-range
// double to int is undefined. 4294967296.5 gives the largest int, where wrapping to 32 bits would
// give 0. "nan" leaves the default of 2, and 8.99 is cut to 8.
TEST (PresetXml, TheSilenceNoteCountIsHeldBeforeItIsTruncated)
{
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        { "1e300", std::numeric_limits<int>::max() },
        { "-1e300", std::numeric_limits<int>::min() },
        { "4294967296.5", std::numeric_limits<int>::max() },
        { "nan", 2 },
        { "8.99", 8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (read (element ({ { "b12", c.text } })).brass.silenceNoteCount, c.expected) << c.text;
}
