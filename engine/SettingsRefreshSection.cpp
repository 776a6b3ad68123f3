#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::refreshSectionSettings() noexcept
{
}
