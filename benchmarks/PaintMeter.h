#pragma once

#include <cstdint>
#include <memory>
#include <string>

// Counts the pixels drawn into a window, the windows inside it included, as
// the X server sees them (its damage extension reports each drawn rectangle),
// so an editor's repaints can be measured from outside the plug-in.
class PaintMeter
{
public:
    // Null when there is no display or the server lacks the damage extension.
    static std::unique_ptr<PaintMeter> watch (unsigned long window);
    // Watches only the innermost windows inside `window` (a hosted plug-in's
    // own view, not the host's frame around it), as they are now.
    static std::unique_ptr<PaintMeter> watchInnermost (unsigned long window);
    ~PaintMeter();

    // Reads the damage reported since the last call; returns the pixels added.
    std::uint64_t collect();

    void reset() noexcept { pixels = 0; }

    // Every rectangle drawn since the meter started, with how often (x y w h count).
    std::string describeRectangles() const;
    std::uint64_t getPixels() const noexcept { return pixels; }
    // The area of the windows watched, in pixels.
    std::uint64_t getWatchedArea() const noexcept;

private:
    struct State;
    explicit PaintMeter (std::unique_ptr<State> state);

    std::unique_ptr<State> state;
    std::uint64_t pixels = 0;
};
