#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::refreshSequencerSettings() noexcept
{
}
