/*
 * Pairs presets built in code with the exact text that saving them should give. padsAndStrings
 * belongs to padsAndStringsElement, and defaultFromPadsAndStrings to defaultElement; the golden
 * tests save the presets and put the expected files together from declaration, a root tag and
 * these elements. The elements also list the many fields that the builders leave alone, so a new
 * starting value in Preset or a new attribute has to be entered in both of them. favourites is
 * different: it is a whole file, with no builder of its own.
 */
#pragma once

#include "presets/Preset.h"

#include <string>

// Files as the library writes them, kept as they were checked by hand: any
// change to what is written shows here. Line ends are given as "\n"; the
// files carry "\r\n".
namespace tyvgolden
{
// Each value set here turns up in padsAndStringsElement, so the two have to be edited together:
// the "&" of the name as "&amp;", vcfCutoff as s10="3.5", delayTime as ef_dt="250.0" and
// seqPattern as seq_pat="4". defaultFromPadsAndStrings starts from this preset, so a change here
// reaches defaultElement as well.
inline Preset padsAndStrings()
{
    Preset p;
    p.name = "Pads & Strings";
    p.category = "Pads";
    p.tags = "Warm;Wide";
    p.synth.vcfCutoff = 3.5f;
    // A float cannot hold 0.1 exactly, so the element shows the value of the nearest float with
    // more digits, s11="0.1000000014901161". The 3.5 above is exact and stays short.
    p.synth.vcfResonance = 0.1f;
    // Small enough to be written with an exponent, as s17="1.000000011686097e-7"; the bank test
    // reads it back from that form and expects the same float.
    p.synth.egAttack = 1.0e-7f;
    p.delayTime = 250.0f;
    // A whole-number field is written without a decimal point, as "4", where the float 250 above
    // becomes "250.0".
    p.seqPattern = 4;
    // Slots count from zero, so this fills the one whose attributes start with fx_2_. The 5
    // appears as fx_2_t="5" and the five floats as fx_2_p1 to fx_2_p5, with 0.3f spelled out as
    // 0.300000011920929. In the element fx_2_on and fx_2_par are both "1", while the five other
    // slots have "0" for them.
    setPresetFxSlot (p, 2, 5, 1.0f, 2.5f, 0.3f, 10.0f, 5.0f, true);
    return p;
}

// The same sound saved as "Default", which keeps no category.
inline Preset defaultFromPadsAndStrings()
{
    // Attributes are wrapped by length, so the shorter name and the empty category move the line
    // breaks in the first lines of defaultElement. Its text therefore cannot be had from
    // padsAndStringsElement by swapping the name alone.
    auto p = padsAndStrings();
    // The category is still "Pads" at this point. It becomes the category="" of defaultElement
    // only when the library saves the preset, so preset and element differ in that attribute.
    p.name = "Default";
    return p;
}

// The first "\n" ends the declaration and the second leaves an empty line before the root tag. The
// tests put this in front of the goldens they build; favourites already carries the same lines and
// must not get them twice.
constexpr const char* declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";

// padsAndStrings() as an element of its own.
constexpr const char* padsAndStringsElement = R"(<TYVESSA_PRESET name="Pads &amp; Strings" category="Pads" tags="Warm;Wide" s1="1"
                s2="0" s3="0.5" s4="2.0" s5="0.0" s6="1" s7="0" s8="0.0" s9="0"
                s10="3.5" s11="0.1000000014901161" s12="1" s13="0.0" s14="0.0"
                s15="-1.0" s_vdrv="2.5" s16="0" s17="1.000000011686097e-7" s18="0.300000011920929"
                s19="0.699999988079071" s20="0.4000000059604645" s21="0" s22="0"
                s_legato="1" s23="1" s24="0.0" s25="8.0" s26="1" s27="0" s28="0"
                s29="0" s30="5.0" s31="0.0" s32="0.0" s33="0.2000000029802322"
                s_sw="0" s_adr="1.5" s_cag="1" s_tmp="0" s_um="0" s_udt="2.5"
                s_usp="6.0" s_vm="0" s_sl="0.0" s_so="0" s_hs="0" s_lfor="0"
                s_lfo2_en="0" s_lfo2_wav="0" s_lfo2_tgt="0" s_lfo2_spd="5.0"
                s_lfo2_dpt="0.0" s_lfo2_dly="0.0" s_lfo2_fad="0.2000000029802322"
                s_lfo2_ret="0" s_v1_lforoute="1" s_v2_lforoute="1" s_v3_lforoute="1"
                s_xmod="0.0" s_ffm="0.0" s_wvf="0.0" s_wmd="0" s_jch="0" s_vos="1"
                s_vco="3.5" s_vth="4.0" s_v2co="-1.0" s_v2res="-1.0" s_v2hpf="-1.0"
                s_v2vm="-1" s_v2kt="-1" s_v2egi="-999.0" s_v2vel="-1.0" s_v2em="-1"
                s_v2a="-1.0" s_v2d="-1.0" s_v2s="-1.0" s_v2r="-1.0" s_v2sr="0"
                s_v2lfo="1" s_v2xmod="0.0" s_v2ffm="0.0" s_v3on="0" s_v3sc="1"
                s_v3wf="0" s_v3dt="0.0" s_v3pw="0.5" s_v3pws="2.0" s_v3xmod="0.0"
                s_v3ffm="0.0" s_v3co="-1.0" s_v3res="-1.0" s_v3hpf="-1.0" s_v3vm="-1"
                s_v3kt="-1" s_v3egi="-999.0" s_v3vel="-1.0" s_v3em="-1" s_v3a="-1.0"
                s_v3d="-1.0" s_v3s="-1.0" s_v3r="-1.0" s_v3sr="0" s_v3lfo="1"
                s_v1lfo="1" s_hpf="15.0" b1="1" b2="0" b3="4.0" b4="2.0" b5="6.0"
                b6="0.03999999910593033" b7="0.4000000059604645" b8="0.5" b9="0.300000011920929"
                b10="1" b11="0" b12="2" b13="1" b14="7.0" b15="1" t1="1" t2="1"
                t3="0" t4="1.0" t5="2.0" t6="0.0" t7="0.0" t8="0" t9="5.0" t10="5.0"
                t11="1" t12="3.0" t13="5.0" t14="3.0" t15="0" t16="5.0" t17="1"
                t18="8.0" t19="1" f1="0.5" f2="0.0" f3="0.0" f4="0.5" f5="0"
                f6="0" f7="0" a1="0" a2="0" a3="1" a4="3" a5="8.0" a6="0" a7="1"
                a8="75.0" a9="50.0" a_rat="0.0" a10="1" a11="0" a12="0" ef_dt="250.0"
                ef_df="3.5" ef_dd="5.0" ef_dm="0.0" ef_dp="1" ef_rs="7.0" ef_rd="4.0"
                ef_rm="0.0" ef_mt="2" ef_tv="5.0" ef_tt="0.0" ef_trim="0.0" ef_dvo="0"
                ef_dvi="0.0" ef_ji="3.0" ef_js="4.0" ef_jbo="0" at_vcf="3.5"
                at_vib="2.5" at_xmod="0.0" at_bow="4.0" at_tim="3.0" mpe_on="1"
                seq_on="0" seq_pat="4" fx_on="1" fx_vol="7.0" fx_clip="1" fx_0_t="16"
                fx_0_on="0" fx_0_par="0" fx_0_p1="5.0" fx_0_p2="5.0" fx_0_p3="5.0"
                fx_0_p4="5.0" fx_0_p5="5.0" fx_1_t="16" fx_1_on="0" fx_1_par="0"
                fx_1_p1="5.0" fx_1_p2="5.0" fx_1_p3="5.0" fx_1_p4="5.0" fx_1_p5="5.0"
                fx_2_t="5" fx_2_on="1" fx_2_par="1" fx_2_p1="1.0" fx_2_p2="2.5"
                fx_2_p3="0.300000011920929" fx_2_p4="10.0" fx_2_p5="5.0" fx_3_t="16"
                fx_3_on="0" fx_3_par="0" fx_3_p1="5.0" fx_3_p2="5.0" fx_3_p3="5.0"
                fx_3_p4="5.0" fx_3_p5="5.0" fx_4_t="16" fx_4_on="0" fx_4_par="0"
                fx_4_p1="5.0" fx_4_p2="5.0" fx_4_p3="5.0" fx_4_p4="5.0" fx_4_p5="5.0"
                fx_5_t="16" fx_5_on="0" fx_5_par="0" fx_5_p1="5.0" fx_5_p2="5.0"
                fx_5_p3="5.0" fx_5_p4="5.0" fx_5_p5="5.0" s_v1on="1" s_v1dt="0.0"
                s_v2on="1" s_v2pw="0.5" s_v2pws="2.0" s_lfo_syn="0" s_lfo_sr="8"
                s_lfo2_syn="0" s_lfo2_sr="8" s_hmr="0.0" s_tbk="0.0" s_ken="0"
                s_kto="5.0" s_kdc="5.0" s_kun="5.0" b_xmod="0.0" b_ffm="0.0"
                b_cho="0" t_dec="3.0" t_sus="8.0"/>
)";

// defaultFromPadsAndStrings() as the first entry of the user presets.
constexpr const char* defaultElement = R"(<TYVESSA_PRESET name="Default" category="" tags="Warm;Wide" s1="1" s2="0" s3="0.5"
                s4="2.0" s5="0.0" s6="1" s7="0" s8="0.0" s9="0" s10="3.5" s11="0.1000000014901161"
                s12="1" s13="0.0" s14="0.0" s15="-1.0" s_vdrv="2.5" s16="0" s17="1.000000011686097e-7"
                s18="0.300000011920929" s19="0.699999988079071" s20="0.4000000059604645"
                s21="0" s22="0" s_legato="1" s23="1" s24="0.0" s25="8.0" s26="1"
                s27="0" s28="0" s29="0" s30="5.0" s31="0.0" s32="0.0" s33="0.2000000029802322"
                s_sw="0" s_adr="1.5" s_cag="1" s_tmp="0" s_um="0" s_udt="2.5"
                s_usp="6.0" s_vm="0" s_sl="0.0" s_so="0" s_hs="0" s_lfor="0"
                s_lfo2_en="0" s_lfo2_wav="0" s_lfo2_tgt="0" s_lfo2_spd="5.0"
                s_lfo2_dpt="0.0" s_lfo2_dly="0.0" s_lfo2_fad="0.2000000029802322"
                s_lfo2_ret="0" s_v1_lforoute="1" s_v2_lforoute="1" s_v3_lforoute="1"
                s_xmod="0.0" s_ffm="0.0" s_wvf="0.0" s_wmd="0" s_jch="0" s_vos="1"
                s_vco="3.5" s_vth="4.0" s_v2co="-1.0" s_v2res="-1.0" s_v2hpf="-1.0"
                s_v2vm="-1" s_v2kt="-1" s_v2egi="-999.0" s_v2vel="-1.0" s_v2em="-1"
                s_v2a="-1.0" s_v2d="-1.0" s_v2s="-1.0" s_v2r="-1.0" s_v2sr="0"
                s_v2lfo="1" s_v2xmod="0.0" s_v2ffm="0.0" s_v3on="0" s_v3sc="1"
                s_v3wf="0" s_v3dt="0.0" s_v3pw="0.5" s_v3pws="2.0" s_v3xmod="0.0"
                s_v3ffm="0.0" s_v3co="-1.0" s_v3res="-1.0" s_v3hpf="-1.0" s_v3vm="-1"
                s_v3kt="-1" s_v3egi="-999.0" s_v3vel="-1.0" s_v3em="-1" s_v3a="-1.0"
                s_v3d="-1.0" s_v3s="-1.0" s_v3r="-1.0" s_v3sr="0" s_v3lfo="1"
                s_v1lfo="1" s_hpf="15.0" b1="1" b2="0" b3="4.0" b4="2.0" b5="6.0"
                b6="0.03999999910593033" b7="0.4000000059604645" b8="0.5" b9="0.300000011920929"
                b10="1" b11="0" b12="2" b13="1" b14="7.0" b15="1" t1="1" t2="1"
                t3="0" t4="1.0" t5="2.0" t6="0.0" t7="0.0" t8="0" t9="5.0" t10="5.0"
                t11="1" t12="3.0" t13="5.0" t14="3.0" t15="0" t16="5.0" t17="1"
                t18="8.0" t19="1" f1="0.5" f2="0.0" f3="0.0" f4="0.5" f5="0"
                f6="0" f7="0" a1="0" a2="0" a3="1" a4="3" a5="8.0" a6="0" a7="1"
                a8="75.0" a9="50.0" a_rat="0.0" a10="1" a11="0" a12="0" ef_dt="250.0"
                ef_df="3.5" ef_dd="5.0" ef_dm="0.0" ef_dp="1" ef_rs="7.0" ef_rd="4.0"
                ef_rm="0.0" ef_mt="2" ef_tv="5.0" ef_tt="0.0" ef_trim="0.0" ef_dvo="0"
                ef_dvi="0.0" ef_ji="3.0" ef_js="4.0" ef_jbo="0" at_vcf="3.5"
                at_vib="2.5" at_xmod="0.0" at_bow="4.0" at_tim="3.0" mpe_on="1"
                seq_on="0" seq_pat="4" fx_on="1" fx_vol="7.0" fx_clip="1" fx_0_t="16"
                fx_0_on="0" fx_0_par="0" fx_0_p1="5.0" fx_0_p2="5.0" fx_0_p3="5.0"
                fx_0_p4="5.0" fx_0_p5="5.0" fx_1_t="16" fx_1_on="0" fx_1_par="0"
                fx_1_p1="5.0" fx_1_p2="5.0" fx_1_p3="5.0" fx_1_p4="5.0" fx_1_p5="5.0"
                fx_2_t="5" fx_2_on="1" fx_2_par="1" fx_2_p1="1.0" fx_2_p2="2.5"
                fx_2_p3="0.300000011920929" fx_2_p4="10.0" fx_2_p5="5.0" fx_3_t="16"
                fx_3_on="0" fx_3_par="0" fx_3_p1="5.0" fx_3_p2="5.0" fx_3_p3="5.0"
                fx_3_p4="5.0" fx_3_p5="5.0" fx_4_t="16" fx_4_on="0" fx_4_par="0"
                fx_4_p1="5.0" fx_4_p2="5.0" fx_4_p3="5.0" fx_4_p4="5.0" fx_4_p5="5.0"
                fx_5_t="16" fx_5_on="0" fx_5_par="0" fx_5_p1="5.0" fx_5_p2="5.0"
                fx_5_p3="5.0" fx_5_p4="5.0" fx_5_p5="5.0" s_v1on="1" s_v1dt="0.0"
                s_v2on="1" s_v2pw="0.5" s_v2pws="2.0" s_lfo_syn="0" s_lfo_sr="8"
                s_lfo2_syn="0" s_lfo2_sr="8" s_hmr="0.0" s_tbk="0.0" s_ken="0"
                s_kto="5.0" s_kdc="5.0" s_kun="5.0" b_xmod="0.0" b_ffm="0.0"
                b_cho="0" t_dec="3.0" t_sus="8.0"/>
)";

// The file for the set that the favourites test writes, with its entries in byte order: the name
// whose first byte is 0xc3 follows "Zebra" instead of standing near "Alpha". Its first letter is
// U+00C4 and is written as the decimal reference "&#196;", while "&" becomes "&amp;". The empty
// name keeps an entry of its own. The text has to begin right after the opening bracket, since a
// line break there would put a line feed before the declaration.
constexpr const char* favourites = R"(<?xml version="1.0" encoding="UTF-8"?>

<TYVESSA_FAVORITES>
  <FAV name=""/>
  <FAV name="Alpha"/>
  <FAV name="Pads &amp; Strings"/>
  <FAV name="Zebra"/>
  <FAV name="&#196;rger"/>
</TYVESSA_FAVORITES>
)";
} // namespace tyvgolden
