// Xlib's headers define macros (None, Bool, Status) that clash with JUCE's
// names: this file sees no JUCE header.
#include "PaintMeter.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <map>
#include <sstream>
#include <tuple>
#include <vector>

struct PaintMeter::State
{
    Display* display = nullptr;
    int eventBase = 0;
    std::vector<Damage> damages;
    std::map<std::tuple<int, int, int, int>, int> rectangles;

    ~State()
    {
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
    XSync (state->display, False);
    return std::unique_ptr<PaintMeter> (new PaintMeter (std::move (state)));
}

PaintMeter::PaintMeter (std::unique_ptr<State> s) : state (std::move (s)) {}

PaintMeter::~PaintMeter() = default;

std::uint64_t PaintMeter::collect()
{
    std::uint64_t added = 0;
    XSync (state->display, False);
    while (XPending (state->display) > 0)
    {
        XEvent event;
        XNextEvent (state->display, &event);
        if (event.type == state->eventBase + XDamageNotify)
        {
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&> (event);
            added += (std::uint64_t) damage.area.width * (std::uint64_t) damage.area.height;
            ++state->rectangles[{ damage.area.x, damage.area.y, damage.area.width, damage.area.height }];
        }
    }
    pixels += added;
    return added;
}

std::string PaintMeter::describeRectangles() const
{
    std::ostringstream out;
    for (const auto& [r, count] : state->rectangles)
        out << std::get<0> (r) << " " << std::get<1> (r) << " " << std::get<2> (r) << " " << std::get<3> (r) << " x" << count << "\n";
    return out.str();
}
