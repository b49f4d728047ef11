#pragma once

#include "Presets/FactoryPresetCatalogue.h"

#include <vector>

class PatternLibrary;

// The factory preset recipes in catalogue order. The factory patterns of `library`
// supply the step counts and volume lanes that the lane generators read.
std::vector<FactoryPreset> createFactoryPresetRecipes (const PatternLibrary& library);
