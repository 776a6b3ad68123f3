#include "engine/EngineFixture.h"

#include <algorithm>

// Every note a section was given is released in that section, whatever the
// arpeggiator's switch, routes and key hold have done meanwhile.

using tyvtest::EngineFixture;
using tyvtest::Section;

namespace
{
constexpr Section allSections[] = { Section::synth, Section::brass, Section::strings };

const char* routeId (Section s)
{
    return s == Section::synth ? "ARP_ROUTE_SYNTHE" : (s == Section::brass ? "ARP_ROUTE_BRASS" : "ARP_ROUTE_STRINGS");
}

class NoteReleaseTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        plainPatch();
    }

    // Whatever the first preset chose: every section poly over the whole
    // keyboard, a plain arpeggiator over two octaves, no hold.
    void plainPatch()
    {
        sectionsOn (true, true, true);
        setParameter ("SYNTH_UNISON_MODE", 0.0f);
        for (const char* split : { "SYNTH_SPLIT", "BRASS_SPLIT", "STRINGS_SPLIT" })
            setParameter (split, 1.0f);
        setParameter ("ARP_ON", 0.0f);
        setParameter ("ARP_MODE", 0.0f);
        setParameter ("ARP_OCTAVE", 1.0f);
        setParameter ("ARP_GATE", 75.0f);
        setParameter ("ARP_SWING", 50.0f);
        setParameter ("ARP_RATCHET", 0.0f);
        setParameter ("ARP_LATCH", 0.0f);
        setParameter ("KEY_HOLD", 0.0f);
        setParameter ("MPE_ENABLED", 1.0f); // a note-off on channel 5 is that channel's
    }

    // A slow free-running arpeggiator playing only `routed`.
    void arpeggiateInto (Section routed, float rateHz = 4.0f)
    {
        setParameter ("ARP_ON", 1.0f);
        setParameter ("ARP_SYNC", 0.0f);
        setParameter ("ARP_RATE_FREE", rateHz);
        for (auto s : allSections)
            setParameter (routeId (s), s == routed ? 1.0f : 0.0f);
    }

    bool arpSounds (int note) const
    {
        const auto& sounding = processor->arpeggiator.soundingNotes;
        return std::find (sounding.begin(), sounding.end(), note) != sounding.end();
    }

    // Renders block by block until the arpeggiator sounds `note`; false
    // when it does not within `seconds`.
    bool renderUntilArpSounds (int note, double seconds)
    {
        const int blocks = (int) (seconds * processor->getSampleRate() / block);
        for (int b = 0; b < blocks && ! arpSounds (note); ++b)
            send ({});
        return arpSounds (note);
    }
};
} // namespace

TEST_F (NoteReleaseTest, KeyHoldOffReleasesTheOctaveCopyTheArpeggiatorSounds)
{
    arpeggiateInto (Section::synth, 8.0f); // two octaves by default: 60 then 72
    setParameter ("ARP_GATE", 90.0f);
    setParameter ("KEY_HOLD", 1.0f);
    start();
    send ({});

    noteOn (60);
    noteOff (60); // latched by key hold
    ASSERT_TRUE (renderUntilArpSounds (72, 1.0));
    ASSERT_EQ (gated (Section::synth, 72), 1);

    setParameter ("KEY_HOLD", 0.0f);
    send ({});
    renderSeconds (0.5);

    EXPECT_EQ (gated (Section::synth, 72), 0) << "the arpeggiator's own note must not stay gated";
    EXPECT_EQ (gated (Section::synth, 60), 0);
    EXPECT_TRUE (processor->arpeggiator.soundingNotes.empty());

    // With every note released the engine can go to sleep.
    renderSeconds (4.0);
    EXPECT_FALSE (processor->synthSection.hasActiveVoice());
}

TEST_F (NoteReleaseTest, ArpNoteOffReachesTheSectionAfterItsRouteIsSwitchedOff)
{
    for (auto section : allSections)
    {
        SCOPED_TRACE (tyvtest::sectionName (section));
        freshProcessor();
        plainPatch();
        arpeggiateInto (section);
        start();

        // The key on channel 5 sounds the other sections itself; the
        // arpeggiator plays on channel 1.
        noteOn (60, 5);
        ASSERT_TRUE (renderUntilArpSounds (60, 1.0));
        ASSERT_EQ (gatedOnChannel (section, 1), 1);

        setParameter (routeId (section), 0.0f);
        send ({});
        noteOff (60, 5); // the arpeggiator lets its note go at once
        renderSeconds (0.1);

        EXPECT_EQ (gatedOnChannel (section, 1), 0) << "the note-off goes where the note-on went";
        for (auto other : allSections)
            EXPECT_EQ (gatedOnChannel (other, 5), 0) << tyvtest::sectionName (other);
    }
}

TEST_F (NoteReleaseTest, KeyReleaseReachesTheSectionAfterTheArpeggiatorTakesItOver)
{
    // The key sounds the synth itself; then the arpeggiator is switched on,
    // routed to the synth, and plays the key's upper octave first. The key's
    // release must still reach the synth voice it started.
    setParameter ("ARP_MODE", 1.0f); // DOWN: 72 before 60
    setParameter ("ARP_SYNC", 0.0f);
    setParameter ("ARP_RATE_FREE", 2.0f);
    start();

    noteOn (60, 5);
    ASSERT_EQ (gatedOnChannel (Section::synth, 5), 1);

    setParameter ("ARP_ON", 1.0f);
    ASSERT_TRUE (renderUntilArpSounds (72, 0.2));
    noteOff (60, 5);
    renderSeconds (0.1);

    for (auto s : allSections)
        EXPECT_EQ (gatedOnChannel (s, 5), 0) << tyvtest::sectionName (s);
    EXPECT_EQ (gated (Section::synth, 72), 0);
}
