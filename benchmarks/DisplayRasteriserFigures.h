#pragma once

// The stereo display's line rasteriser alone, on a window of white noise.
void reportDisplayRasteriser (int rounds);
