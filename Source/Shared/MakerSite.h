#pragma once

#include <juce_core/juce_core.h>

// The maker's web site: the header's link and the update check's server. The host
// name is a build setting (CMake cache variable TRELLUM_MAKER_HOST).
namespace MakerSite
{
    // The bare host name, for example "dorvane.example".
    juce::String getHost();

    // https://<host>/ : the page the header's link opens.
    juce::URL getHomeUrl();
}
