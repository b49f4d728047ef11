/*
 * Lays the channels out one after another in a single block of zero pages and points the buffer at
 * it without copying, so the pages must outlive the buffer's use of them.
 */
#include "Engine/ZeroPageBuffer.h"

namespace ZeroPageBuffer
{
void allocate (juce::AudioBuffer<float>& buffer, Platform::ZeroPages& pages, int channels, int samples)
{
    constexpr int maxChannels = 32;
    constexpr int floatsPerLine = 16;
    channels = juce::jlimit (0, maxChannels, channels);
    samples = juce::jmax (0, samples);
    // Rounds up to whole lines of 16 floats: 100 samples give 115 / 16 = 7 lines, so 112 floats.
    const auto stride = (samples + floatsPerLine - 1) / floatsPerLine * floatsPerLine;

    // The buffer lets go of the old pages before they are unmapped.
    buffer.setSize (0, 0);
    auto* data = allocate (pages, channels * stride);
    if (data == nullptr || channels == 0 || samples == 0)
        return;

    float* channelData[maxChannels] {};
    for (int ch = 0; ch < channels; ++ch)
        channelData[ch] = data + (size_t) ch * (size_t) stride;
    buffer.setDataToReferTo (channelData, channels, samples);
}

float* allocate (Platform::ZeroPages& pages, int count)
{
    return pages.reset ((size_t) juce::jmax (0, count) * sizeof (float)) ? static_cast<float*> (pages.get()) : nullptr;
}
}
