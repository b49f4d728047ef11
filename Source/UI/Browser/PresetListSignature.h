#pragma once

#include "UI/Browser/PresetListFilter.h"

// A text that changes whenever anything a row, a tooltip or a filter shows
// changes: one line per entry with its source, id, display id, display order,
// name, pack, the six tag flags, the favourite star, the file, the type and
// the description. The browser rebuilds its rows only when it changes.
juce::String buildPresetListSignature (const juce::Array<PresetInfo>& entries, const FavoriteTest& isFavorite);
