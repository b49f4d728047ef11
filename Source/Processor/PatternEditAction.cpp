/*
 * Undo and redo both go through the processor's storePattern and report success, which keeps the
 * step in the undo manager's history.
 */
#include "Processor/PatternEditAction.h"

#include "Processor/TrellumAudioProcessor.h"

PatternEditAction::PatternEditAction (TrellumAudioProcessor& p, int slotIndex, VolumePattern beforePattern, VolumePattern afterPattern)
    : processor (p), slot (slotIndex), before (std::move (beforePattern)), after (std::move (afterPattern))
{
}

PatternEditAction::~PatternEditAction() = default;

bool PatternEditAction::perform()
{
    processor.storePattern (slot, after);
    return true;
}

bool PatternEditAction::undo()
{
    processor.storePattern (slot, before);
    return true;
}

int PatternEditAction::getSizeInUnits()
{
    // Every edit weighs one unit towards the undo manager's limit.
    return 1;
}
