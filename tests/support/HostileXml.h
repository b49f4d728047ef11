#pragma once

#include <string>

// Documents built to make XML handling slow, for the tests that bound its time.
// Every call uses attribute and element names never seen before in the process
// (new names are what cost most in JUCE's string pool), in descending order.
namespace HostileXml
{
    // A preset root ("PARAMETERS", presetId and presetPack "User") with `count`
    // further attributes on it.
    std::string rootWithAttributes (const std::string& presetId, int count);

    // A preset root holding as many elements and attributes as the safe XML
    // reader accepts, every element at its attribute limit, the document
    // padded to just under the reader's size limit.
    std::string documentAtTheCaps (const std::string& presetId);
}
