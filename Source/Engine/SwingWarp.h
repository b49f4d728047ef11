#pragma once

// Maps a linear cycle phase to the swung phase at which pattern cells are read.
// Cells are shifted in pairs: with swing above 0.5 the first cell of each pair
// lasts longer and the second shorter (4/3 and 2/3 of a cell at swing 1).
// Odd or single-cell patterns and neutral swing (0.5) pass the phase unchanged.
float applySwingWarp (float phase, int cellCount, float swing) noexcept;
