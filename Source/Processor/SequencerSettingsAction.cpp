/*
 * Writes one of two stored settings pairs back through the processor's setters, the later pair on
 * perform or redo and the earlier on undo; a setter tells the host only when its value changes.
 */
#include "Processor/SequencerSettingsAction.h"

#include "Processor/TrellumAudioProcessor.h"

SequencerSettingsAction::SequencerSettingsAction (TrellumAudioProcessor& p, Settings beforeSettings, Settings afterSettings)
    : processor (p), before (beforeSettings), after (afterSettings)
{
}

bool SequencerSettingsAction::perform()
{
    apply (after);
    return true;
}

bool SequencerSettingsAction::undo()
{
    apply (before);
    return true;
}

void SequencerSettingsAction::apply (const Settings& settings)
{
    processor.setShuffleBars (settings.shuffleBars);
    processor.setLockedStepMask (settings.lockedMask);
}
