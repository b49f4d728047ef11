#include "UI/Browser/PresetBrowser.h"

// Saving, renaming and deleting come with their own change; the header buttons
// already call these entry points.

void PresetBrowser::savePreset (bool)
{
}

void PresetBrowser::renameCurrentPreset()
{
}

void PresetBrowser::deleteCurrentPreset()
{
}
