// The state blob a host hands back from a project file, which may be damaged
// or written by anything: given as it is, and as the XML text of a blob with a
// valid header (so that mutations reach the XML reader). Whatever was taken
// in, the state saved next is one the reader accepts.

#include "FuzzSandbox.h"

#include "Presets/SafeXml.h"
#include "Processor/TrellumAudioProcessor.h"

#include <cstring>
#include <limits>

namespace
{
    constexpr size_t headerBytes = 8;

    // The framework's binary XML header: "VC2!" and the text's length.
    juce::MemoryBlock withStateHeader (const uint8_t* data, size_t size)
    {
        juce::MemoryOutputStream blob;
        blob.write ("VC2!", 4);
        blob.writeInt ((int) size + 1);
        blob.write (data, size);
        blob.writeByte (0);
        return blob.getMemoryBlock();
    }

    void checkSavedStateReadable (TrellumAudioProcessor& processor)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        const auto* bytes = static_cast<const char*> (saved.getData());
        fuzzCheck (saved.getSize() > headerBytes, "the saved state is empty");
        const auto textBytes = ::strnlen (bytes + headerBytes, saved.getSize() - headerBytes);
        fuzzCheck (SafeXml::parse (bytes + headerBytes, textBytes) != nullptr, "the saved state is refused by the reader");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSandbox::get();
    static TrellumAudioProcessor processor;

    if (size > (size_t) std::numeric_limits<int>::max() / 2)
        return 0;

    processor.setStateInformation (data, (int) size);

    const auto blob = withStateHeader (data, size);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    checkSavedStateReadable (processor);

    return 0;
}
