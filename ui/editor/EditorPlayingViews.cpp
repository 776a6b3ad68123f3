#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/performance/JoystickComponent.h"
#include "ui/performance/KeyboardComponent.h"

// The joystick and the keyboard exist before the panel's controls, which
// bind the joystick's orbit switch with the others; both stay on the canvas
// whatever page is open (the panel hides the joystick under a page).
void TyvAudioProcessorEditor::createPlayingViews()
{
    auto stick = std::make_unique<TyvUI::JoystickComponent> (processor);
    stick->setComponentID ("joystick");
    content.addAndMakeVisible (*stick);
    attachButton ("JOYSTICK_BOUNCE", stick->orbitButton);
    joystick = std::move (stick);

    auto keys = std::make_unique<TyvUI::KeyboardComponent> (processor);
    keys->setComponentID ("keyboard");
    content.addAndMakeVisible (*keys);
    keyboard = std::move (keys);
}
