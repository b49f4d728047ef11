/*
 * Creates the one theme object on the first call, as a thread-safe function-local static.
 */
#include "UI/Theme/ThemeManager.h"

namespace Theme
{
Manager& Manager::getInstance()
{
    static Manager instance;
    return instance;
}
}
