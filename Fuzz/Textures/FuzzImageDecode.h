#pragma once
// Shared body of the decoder fuzz targets: header, then a decode into an
// image of the decoder's size in each output format the decoder offers.
// Images above a million pixels are not decoded (the header check is still
// run): a valid header of that size needs no fuzzing and would only make each
// run slow.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageDecoding.h"

// Set-up once: the engine's allocators as in the player (temporary memory on
// the thread's stack), and decoder reports off the console and without stack
// traces (a fuzz run makes millions of them).
inline bool QuietConsole(ConsoleLevel, const char*, std::va_list)
{
    return false;
}

template <class Decoder>
void FuzzDecode(const uint8_t* data, size_t size, const int32_t* formats, int formatCount)
{
    static const bool ready = (GetMemoryManager().EnsureMainThreadInitialized(), SetConsolePrintHook(&QuietConsole),
                               SetStackTraceLogTypeAll(kStackTraceNone), true);
    (void)ready;
    for (int i = 0; i < formatCount; ++i)
    {
        MemoryImageSource source{data, size};
        Decoder decoder;
        decoder.SetInput(&MemoryImageSource::Read, &source);
        if (decoder.IsFailed() || int64_t(decoder.GetWidth()) * decoder.GetHeight() > 1024 * 1024)
            return;
        Image image(decoder.GetWidth(), decoder.GetHeight(), formats[i]);
        if (!image.IsValid())
            return;
        decoder.Decode(image.GetImageData(), image.GetRowBytes(), (i & 1) == 0, formats[i]);
    }
}
