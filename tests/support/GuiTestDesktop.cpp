#include "GuiTestSupport.h"

// Xlib's macros (None, Bool, Status) clash with JUCE code: keep them in this file.
#include <X11/Xlib.h>

namespace
{
int ignoreXError (::Display*, ::XErrorEvent*)
{
    return 0;
}
}

void GuiTest::allowDesktopWindows()
{
    static const bool installed = [] {
        XInitThreads();
        XSetErrorHandler (ignoreXError);
        return true;
    }();
    juce::ignoreUnused (installed);
}
