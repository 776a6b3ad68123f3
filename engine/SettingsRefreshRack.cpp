#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::refreshRackSettings() noexcept
{
}
