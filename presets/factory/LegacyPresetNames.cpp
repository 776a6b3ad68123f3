/*
 * Translates older preset names into the current ones. A constant table is copied once into a hash
 * map, and currentPresetName looks a name up there, returning the current name or an empty
 * optional when the table has no such entry. Names are compared whole, with series prefix and
 * number, so a caller has to pass the full stored name.
 */
#include "presets/factory/LegacyPresetNames.h"

#include <iterator>

namespace
{
// Holds pointers only, so both texts must last as long as the table; string literals do. Each pair
// keeps its series prefix and number, and only the words after the colon may differ.
struct RenamedPreset
{
    // The lookup key, which must match a stored name to the letter, including case and spaces.
    const char* olderName;
    // Handed back as it stands, without a second lookup. A preset renamed twice therefore needs a
    // row for each older name, both pointing at the newest one.
    const char* currentName;
};

// Sorted by older name; one pair keeps its name, so a lookup of it is harmless.
constexpr RenamedPreset renamedPresets[] = {
    { "ARC 03: Autowah Clav", "ARC 03: Funky Autowah D6 Clavinet" },
    { "ARC 15: Spiral Poly", "ARC 15: Spiral Polyphonic CS Strings" },
    { "ARC 22: Talkbox Bass", "ARC 22: Talkbox Funky Filter Bass" },
    { "ARC 23: Bronx Slap", "ARC 23: NYC Slap Attack Synth Bass" },
    { "ARC 26: Boogie Square", "ARC 26: Electro Boogie Square Bass" },
    { "ARC 29: Rolling Disco", "ARC 29: Hypnotic Disco Rolling Bass" },
    { "ARC 31: Funk Staccato", "ARC 31: Purple Funk Staccato Horns" },
    { "ARC 33: Braam Blast", "ARC 33: Colossal Braam Brass Blast" },
    { "ARC 36: Midnight Chase", "ARC 36: Midnight Chase 16th Sequence" },
    { "ARC 37: Berlin Station Seq", "ARC 37: Berlin School Modular Sequencer" },
    { "ARC 38: Mystery Arp", "ARC 38: Nostalgic 80s Mystery Arp" },
    { "ARC 40: Autobahn Cruiser", "ARC 40: Autobahn Motorik Electro Arp" },
    { "ARP 01: Other Side 16ths", "ARP 01: Upside Down 16th Synthwave" },
    { "ARP 03: Munich Octaves", "ARP 03: Euro-Disco Octave Bassline" },
    { "ARP 04: Rooftop Chase", "ARP 04: Replicant Chase Pulse" },
    { "ARP 07: Computer Pulse", "ARP 07: Motorik Pulse Sequence" },
    { "AST 07: Cosmic Dust", "AST 07: Vintage Dust Ambient Keys" },
    { "AST 08: Moonchild Pad", "AST 08: Moonchild Ethereal Pad" },
    { "AST 12: Rave Orbit", "AST 12: Euphoric Rave Orbit Lead" },
    { "AST 13: Joyful Sunset", "AST 13: Sunset Joyful Chords" },
    { "AST 16: Portals of Orion", "AST 16: Soulful Orion Strings" },
    { "AST 17: Ice Glitch", "AST 17: Glitch Ice Percussion" },
    { "AST 21: Strobe Quasar", "AST 21: Strobe Euphoric Quasar" },
    { "AST 22: Drift Swell", "AST 22: Cosmic Drift Swell" },
    { "AST 24: Comet Sync", "AST 24: Comet Hard-Sync Lead" },
    { "AST 25: Gold Valley Stars", "AST 25: Gold Valley Shimmer Keys" },
    { "AST 26: Orbit Tapes", "AST 26: Celestial Orbit Mellotron" },
    { "AST 27: Turbo Highway", "AST 27: Turbo Highway Galaxy Arp" },
    { "AST 30: Sub Void", "AST 30: Warm Ambient Sub Void" },
    { "AST 31: Sunlight Anthem", "AST 31: Sunlight Cosmic Anthemic Chords" },
    { "AST 33: Day After Eclipse", "AST 33: Shadow Eclipse Dark Lead" },
    { "AST 34: Velvet Stardust", "AST 34: Warm Velvet Stardust Chords" },
    { "AST 35: Pyramid Mist", "AST 35: Mystic Pyramid Ambient Pad" },
    { "BAS 19: Autobahn Zap", "BAS 19: Motorik Zap Bass" },
    { "BAS 31: Taurus Lead Bass", "BAS 31: Taurus Lead Bass" },
    { "BAS 33: Android Bass", "BAS 33: Replicant CS Bass" },
    { "BRS 02: Neonfall CS-80 Brass", "BRS 02: Dystopian Replicant CS Brass" },
    { "BRS 03: Funk Poly Stabs", "BRS 03: Purple Funk Synth Stabs" },
    { "BRS 04: Lagos Poly Brass", "BRS 04: Afro-Poly Vintage Brass" },
    { "EXP 02: Harbour Foghorn", "EXP 02: Deep Cyberpunk Drone Foghorn" },
    { "EXP 08: Wormhole Crossing", "EXP 08: Event Horizon Wormhole Drone" },
    { "EXP 21: Shadow Entity", "EXP 21: Shadow Entity Sub Drone" },
    { "LED 01: Neon Alley Solo", "LED 01: Cyberpunk Expressive Solo Lead" },
    { "LED 02: Razor Sync", "LED 02: Neon Razor Sync Lead" },
    { "LED 05: Euphoric Horn Lead", "LED 05: Euphoric Colossal Horn Lead" },
    { "LED 07: Motorway Sine", "LED 07: Krautrock Melodic Sine Lead" },
    { "LED 14: Heliotrope Flute", "LED 14: Pure Analog Space Flute Lead" },
    { "LED 21: Arena Horn", "LED 21: Arena Anthem Brass Lead" },
    { "PAD 01: CS-80 Majestic", "PAD 01: Majestic CS-80 Analog Pad" },
    { "PAD 17: Berlin Drone", "PAD 17: Berlin Ambient Drone Nappe" },
    { "PAD 24: Rain City Finale", "PAD 24: Dystopian End Title Swell" },
    { "SEQ 08: Robot Pop", "SEQ 08: Electro-Pop Robotic Rhythm" },
    { "SEQ 17: Android Chase", "SEQ 17: Replicant Cyber 16th Sequence" },
    { "SPL 02: Cyber Split", "SPL 02: Dystopian Cyber Synth Split" },
    { "SPL 05: Mystery Pulse", "SPL 05: Dark Mystery Pulse Split" },
};
} // namespace

// Callers share the one map by reference, and it stays valid until the program ends. It is const,
// so they can read it at the same time without a lock.
const std::unordered_map<std::string, std::string>& legacyPresetNameMap()
{
    // Built on first use (thread-safely) and only read afterwards.
    static const std::unordered_map<std::string, std::string> map = []
    {
        std::unordered_map<std::string, std::string> m;
        // Makes room for every row up front, so the map does not rehash while it is filled.
        m.reserve (std::size (renamedPresets));
        // emplace leaves an existing key alone, so if an older name stood in the table twice, the
        // first row would win without notice. The order of the rows has no other effect on
        // lookups.
        for (const auto& pair : renamedPresets)
            m.emplace (pair.olderName, pair.currentName);
        return m;
    }();
    return map;
}

// "SEQ 08: Robot Pop" gives "SEQ 08: Electro-Pop Robotic Rhythm", while "Robot Pop" alone gives
// nothing. A name that is already current also gives nothing, apart from the BAS 31 pair, which
// returns itself.
std::optional<std::string> currentPresetName (std::string_view olderName)
{
    const auto& map = legacyPresetNameMap();
    // The map is keyed by std::string and has no lookup by view, so a temporary string is made for
    // the search.
    if (const auto it = map.find (std::string (olderName)); it != map.end())
        return it->second;
    // Says only that no rename is recorded, not whether a preset of that name exists.
    return std::nullopt;
}
