#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::updateEngineSettings() noexcept
{
    // The block's reads start here; readBlockValues and the master stage follow.
    blockReads.rewind();
    refreshSectionSettings();
    refreshEffectSettings();
    refreshRackSettings();
    refreshSequencerSettings();
}
