/*
 * Builds the site's address from the host name that the build compiles in.
 */
#include "MakerSite.h"

#ifndef TRELLUM_MAKER_HOST
 #error "TRELLUM_MAKER_HOST must be defined by the build"
#endif

namespace MakerSite
{
juce::String getHost()
{
    return TRELLUM_MAKER_HOST;
}

juce::URL getHomeUrl()
{
    return juce::URL ("https://" + getHost() + "/");
}
}
