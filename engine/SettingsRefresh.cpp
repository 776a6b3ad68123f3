#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::updateEngineSettings() noexcept
{
    refreshSectionSettings();
    refreshEffectSettings();
    refreshRackSettings();
    refreshSequencerSettings();
}
