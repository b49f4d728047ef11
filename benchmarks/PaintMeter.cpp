// Xlib's headers define macros (None, Bool, Status) that clash with JUCE's
// names: this file sees no JUCE header.
#include "PaintMeter.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <map>
#include <sstream>
#include <tuple>
#include <vector>

// Owns one X connection and the damage objects created on it. Defining it here keeps Xlib's types
// out of the header.
struct PaintMeter::State
{
    Display* display = nullptr;
    // The server assigns extension event numbers at run time, so damage events are recognised by
    // their offset from this base.
    int eventBase = 0;
    std::vector<Damage> damages;
    // Summed by watchInnermost only; it stays 0 for a meter made by watch.
    std::uint64_t area = 0;
    // Keyed by x, y, width and height without the window, so equal rectangles in different windows
    // share a count. PaintMeter::reset does not clear it.
    std::map<std::tuple<int, int, int, int>, int> rectangles;

    ~State()
    {
        // The damage objects need the open connection, so they go first.
        for (auto damage : damages)
            XDamageDestroy (display, damage);
        if (display != nullptr)
            XCloseDisplay (display);
    }

};

std::unique_ptr<PaintMeter> PaintMeter::watch (unsigned long window)
{
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay (nullptr);
    int errorBase = 0;
    if (state->display == nullptr || window == 0 || ! XDamageQueryExtension (state->display, &state->eventBase, &errorBase))
        return nullptr;

    // Damage to a window includes what is drawn into the windows inside it,
    // where the plug-in's view draws.
    state->damages.push_back (XDamageCreate (state->display, (Window) window, XDamageReportRawRectangles));
    // Waits until the server has handled the request, so drawing after the return is counted.
    XSync (state->display, False);
    return std::unique_ptr<PaintMeter> (new PaintMeter (std::move (state)));
}

namespace
{
    // Walks the window tree depth first and collects windows without children. The starting window
    // is itself collected when it has none.
    void findInnermost (Display* display, Window window, std::vector<Window>& found)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;
        if (count == 0)
            found.push_back (window);
        for (unsigned int i = 0; i < count; ++i)
            findInnermost (display, children[i], found);
        if (children != nullptr)
            XFree (children);
    }
}

std::unique_ptr<PaintMeter> PaintMeter::watchInnermost (unsigned long window)
{
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay (nullptr);
    int errorBase = 0;
    if (state->display == nullptr || window == 0 || ! XDamageQueryExtension (state->display, &state->eventBase, &errorBase))
        return nullptr;

    std::vector<Window> innermost;
    findInnermost (state->display, (Window) window, innermost);
    for (auto inner : innermost)
    {
        XWindowAttributes attributes {};
        // Skips the outer window, so a window with nothing inside leaves damages empty and the
        // function returns null.
        if (inner == (Window) window || XGetWindowAttributes (state->display, inner, &attributes) == 0)
            continue;
        state->area += (std::uint64_t) attributes.width * (std::uint64_t) attributes.height;
        state->damages.push_back (XDamageCreate (state->display, inner, XDamageReportRawRectangles));
    }
    XSync (state->display, False);
    if (state->damages.empty())
        return nullptr;
    return std::unique_ptr<PaintMeter> (new PaintMeter (std::move (state)));
}

std::uint64_t PaintMeter::getWatchedArea() const noexcept
{
    return state->area;
}

PaintMeter::PaintMeter (std::unique_ptr<State> s) : state (std::move (s)) {}

PaintMeter::~PaintMeter() = default;

std::uint64_t PaintMeter::collect()
{
    std::uint64_t added = 0;
    // The round trip brings events for drawing the server has already handled into the queue
    // before it is emptied.
    XSync (state->display, False);
    while (XPending (state->display) > 0)
    {
        XEvent event;
        XNextEvent (state->display, &event);
        if (event.type == state->eventBase + XDamageNotify)
        {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&> (event);
            // Raw rectangles are counted in full each time, overlaps included: a 100 by 20 area
            // drawn twice adds 4000 pixels.
            added += (std::uint64_t) damage.area.width * (std::uint64_t) damage.area.height;
            ++state->rectangles[{ damage.area.x, damage.area.y, damage.area.width, damage.area.height }];
        }
    }
    pixels += added;
    return added;
}

// Lines come out in the map's order, by x, then y, width and height, not in drawing order.
std::string PaintMeter::describeRectangles() const
{
    std::ostringstream out;
    for (const auto& [r, count] : state->rectangles)
        out << std::get<0> (r) << " " << std::get<1> (r) << " " << std::get<2> (r) << " " << std::get<3> (r) << " x" << count << "\n";
    return out.str();
}
