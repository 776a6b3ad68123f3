#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::refreshEffectSettings() noexcept
{
}
