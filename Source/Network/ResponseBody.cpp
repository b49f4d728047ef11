/*
 * Collects the body as bytes and converts it once at the end, so a character split between two
 * pieces stays whole.
 */
#include "Network/ResponseBody.h"

#include "Shared/Utf8Text.h"

juce::String readResponseBody (juce::InputStream& stream, NetworkRequestState* state)
{
    juce::MemoryOutputStream body (256);
    juce::HeapBlock<char> piece (responseReadPieceBytes);
    juce::int64 total = 0;

    while (state == nullptr || ! state->cancelled.load())
    {
        const auto numRead = stream.read (piece.get(), responseReadPieceBytes);
        if (numRead <= 0)
            break;

        body.write (piece.get(), (size_t) numRead);
        total += numRead;

        // Tested after the write: with 1,048,575 bytes held, one more piece can bring the total to
        // 1,056,767.
        if (total >= responseBodyLimitBytes)
            break;
    }

    return utf8TextFrom (body.getData(), body.getDataSize()).value_or (juce::String());
}
