#pragma once

#include "Network/NetworkRequestState.h"

// Reading a response body with a size limit, so that a hostile or broken
// server cannot make the editor buffer without bound.

inline constexpr int responseReadPieceBytes = 8192;
inline constexpr juce::int64 responseBodyLimitBytes = 1024 * 1024;

// The body as UTF-8 text, read in pieces until the stream ends, the request is
// cancelled (checked before every piece; state may be null) or the limit has
// been reached. Everything read is kept, so the text can exceed the limit by
// up to one piece less one byte; a cancelled read returns what it has. Bytes
// that are not UTF-8 (a body cut inside a character included) give an empty text.
juce::String readResponseBody (juce::InputStream& stream, NetworkRequestState* state);
