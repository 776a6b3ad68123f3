#include "ui/editor/FaceplateTables.h"

namespace TyvUI::Faceplate
{
const PanelRow panelRows[8] = {
    { "KEY ASSIGN", 47, 82, 150, 444, false },    { "FLANGER", 201, 82, 138, 174, false },
    { "ARPEGGIATOR", 201, 260, 138, 266, false }, { "", 343, 82, 132, 444, false },
    { "SYNTHESIZER", 479, 82, 513, 444, true },   { "BRASS", 996, 82, 158, 444, false },
    { "STRINGS", 1158, 82, 175, 444, false },     { "MASTER & EFFECTS", 1337, 82, 176, 444, false },
};

const SubsectionRow subsectionRows[4] = {
    { "ENVELOPE & VCA", 186, true },
    { "FILTER (VCF)", 270, true },
    { "SUB OSCILLATOR & EFFECTS", 364, false },
    { "VOICE & MASTER", 442, false },
};

const TopCaptionRow topCaptionRows[5] = {
    { "PRESET PROGRAM", 346, 12, 200, 15, true }, { "VOICE OS", 1001, 12, 88, 15, false },
    { "FX RACK OS", 1099, 12, 88, 15, false },    { "CIRCUIT AGE", 1197, 12, 100, 15, false },
    { "TEMPERAMENT", 1307, 12, 104, 15, false },
};

namespace
{
    constexpr MarkRow cap (const char* text, float centreX, float top, float width)
    {
        return { MarkKind::caption, text, centreX, top, width, 0 };
    }
    constexpr MarkRow div (float left, float right, float y) { return { MarkKind::divider, "", left, right, y, 0 }; }
    constexpr MarkRow sub (float x, float y, float w, float h) { return { MarkKind::subPanel, "", x, y, w, h }; }

    // The middle of the master section.
    constexpr float masterCentre = 1425.0f;
} // namespace

const MarkRow markRows[] = {
    // Key assign
    cap ("KEY ASSIGN", 85, 108, 66), cap ("SYNTH SPLIT", 159, 108, 66), cap ("BRASS SPLIT", 85, 156, 66),
    cap ("STRINGS SPLIT", 159, 156, 66), cap ("VIB ON", 85, 247, 56), cap ("VIB INT", 159, 247, 56),
    cap ("JOY INT", 85, 304, 56), cap ("SPEED", 159, 304, 56), div (55, 189, 238),
    // Flanger
    cap ("SPEED", 239, 105, 48), cap ("F.BACK", 301, 105, 48), cap ("INTENS", 239, 160, 50), cap ("MANUAL", 301, 160, 54),
    cap ("SYN", 232, 216, 32), cap ("BRS", 270, 216, 32), cap ("STR", 308, 216, 32),
    // Arpeggiator
    cap ("OCT", 246, 334, 42), cap ("RATE", 237, 377, 44), cap ("GATE", 301, 377, 44), cap ("SWING", 237, 433, 48),
    cap ("RATCHET", 301, 433, 56), cap ("SYN", 232, 488, 32), cap ("BRS", 270, 488, 32), cap ("STR", 308, 488, 32),
    // LFO
    cap ("ON", 368, 112, 32), cap ("RETRIG", 411, 112, 44), cap ("SYNC", 451, 112, 36), cap ("WAVE", 409, 168, 62),
    cap ("TARGET", 409, 222, 62), cap ("RATE", 409, 278, 52), cap ("DEPTH", 409, 338, 52), cap ("DELAY", 409, 398, 52),
    cap ("FADE", 409, 458, 52),
    // Synthesizer: oscillator, envelope, filter, sub and voice rows
    cap ("OCT", 530, 118, 44), cap ("PW", 719, 118, 32), cap ("PWM SPD", 781, 118, 50), cap ("DETUNE", 843, 118, 46),
    cap ("X-MOD", 904, 118, 44), cap ("FLT FM", 961, 118, 44),
    cap ("VCA MODE", 523, 200, 68), cap ("LFO", 593, 200, 44), cap ("SYNC", 661, 200, 38), cap ("ATTACK", 717, 200, 54),
    cap ("DECAY", 787, 200, 50), cap ("SUSTAIN", 857, 200, 56), cap ("RELEASE", 927, 200, 56),
    cap ("CUTOFF", 508, 284, 50), cap ("RESO", 554, 284, 40), cap ("HPF", 600, 284, 38), cap ("DRIVE", 646, 284, 44),
    cap ("WARM", 685, 284, 40), cap ("MODE", 761, 284, 60), cap ("KBD TRK", 859, 284, 66), cap ("EG INT", 919, 284, 48),
    cap ("VEL>VCF", 963, 284, 54),
    cap ("SUB LVL", 508, 378, 54), cap ("SUB OCT", 572, 378, 58), cap ("SUB WAVE", 656, 378, 66),
    cap ("WARP MODE", 747, 378, 78), cap ("WARP", 816, 378, 48), cap ("POLY CHORUS", 915, 378, 92),
    cap ("UNISON MODE", 545, 455, 90), cap ("DETUNE", 628, 455, 52), cap ("SPREAD", 682, 455, 52),
    cap ("GLIDE", 740, 455, 48), cap ("DRIFT", 794, 455, 48), cap ("VOLUME", 873, 455, 56), cap ("OUTPUT", 942, 455, 56),
    // Brass
    cap ("16'", 1038, 107, 32), cap ("8'", 1112, 107, 32), cap ("CUTOFF", 1038, 166, 56), cap ("RESO", 1112, 166, 48),
    cap ("EG INT", 1038, 234, 54), cap ("MULTI TRIG", 1112, 234, 68), cap ("ATTACK", 1038, 312, 56),
    cap ("DECAY", 1112, 312, 52), cap ("SUSTAIN", 1038, 378, 58), cap ("RELEASE", 1112, 378, 58),
    cap ("VOLUME", 1038, 454, 56), cap ("OUTPUT", 1112, 454, 52), div (1004, 1146, 160), div (1004, 1146, 302),
    div (1004, 1146, 442),
    // Strings
    cap ("16'", 1186, 107, 32), cap ("8'", 1245.5f, 107, 32), cap ("4'", 1305, 107, 32), cap ("ATTACK", 1208, 164, 54),
    cap ("DECAY", 1283, 164, 54), cap ("SUSTAIN", 1208, 220, 56), cap ("RELEASE", 1283, 220, 56),
    cap ("EQ HIGH", 1208, 282, 56), cap ("EQ LOW", 1283, 282, 54), cap ("VIBRATO", 1186, 346, 56),
    cap ("SPEED", 1245.5f, 346, 44), cap ("INTENS", 1305, 346, 46), cap ("DELAY", 1186, 404, 44),
    cap ("ENS", 1245.5f, 404, 38), cap ("KBD BAL", 1305, 404, 50), cap ("VOLUME", 1208, 458, 52),
    cap ("OUTPUT", 1283, 458, 50), div (1166, 1325, 160), div (1166, 1325, 274), div (1166, 1325, 338),
    div (1166, 1325, 450),
    // Master & effects: the sub-panels go under the captions that follow them
    cap ("TOTAL VOL", 1383, 106, 68), cap ("TUNE", 1467, 106, 46), cap ("TRANSPOSE", masterCentre, 172, 84),
    sub (1342, 218, 166, 142), cap ("STEREO DELAY", masterCentre, 222, 100), cap ("TIME", 1372, 236, 42),
    cap ("F.BACK", 1425, 236, 48), cap ("DAMP", 1478, 236, 42), cap ("P-PONG", 1389, 292, 54),
    cap ("WET MIX", 1467, 292, 58), sub (1342, 368, 166, 148), cap ("STEREO REVERB", masterCentre, 372, 104),
    cap ("SIZE", 1386, 388, 42), cap ("DAMP", 1464, 388, 42), cap ("WET MIX", masterCentre, 448, 58),
};

const std::size_t numMarkRows = sizeof (markRows) / sizeof (markRows[0]);
} // namespace TyvUI::Faceplate
