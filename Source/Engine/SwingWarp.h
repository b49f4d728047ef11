#pragma once

// Maps a linear cycle phase to the swung phase at which pattern cells are read.
// Cells are shifted in pairs: with swing above 0.5 the first cell of each pair
// lasts longer and the second shorter (4/3 and 2/3 of a cell at swing 1).
// Odd or single-cell patterns and neutral swing (0.5) pass the phase unchanged.
float applySwingWarp (float phase, int cellCount, float swing) noexcept;

// applySwingWarp for one cell count and swing, with the pair geometry worked
// out once for the per-sample loops that read many phases.
class SwingWarp
{
public:
    SwingWarp (int cellCount, float swing) noexcept;

    float operator() (float phase) const noexcept;

    // True when the warp, as computed here in single precision, cannot decrease
    // between the finite phases a <= b: it is monotonic within each pair of
    // cells, but rounding where a pair ends could let it step back.
    bool monotonicBetween (float a, float b) const noexcept;

private:
    enum class Mode { straight, clampOnly, swung };

    Mode mode = Mode::straight;
    float cells = 1.0f;
    float pairLength = 0.0f;
    float firstLength = 0.0f;
    float secondLength = 0.0f;
};
