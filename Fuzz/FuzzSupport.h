#pragma once
// Shared by fuzz targets: set up once as the player does
// (label routing on, the thread's temporary stack in place), with reports of
// rejected input -- the expected outcome here -- kept off the console and
// without stack traces.
//
// Without the set-up every allocation goes to the start-up fallback
// allocator, which makes and frees a 1 MiB pool around each input; with the
// stack traces every rejected input also pays for capturing one. Together
// they held the archive targets to under a hundred inputs per second.

#include <cstdarg>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace FuzzSupport
{
// The hook answers whether the line is printed.
inline bool SwallowConsole(ConsoleLevel, const char*, std::va_list)
{
    return false;
}

inline void Quiet()
{
    static bool done = false;
    if (!done)
    {
        GetMemoryManager().EnsureMainThreadInitialized();
        SetConsolePrintHook(&SwallowConsole);
        SetStackTraceLogTypeAll(kStackTraceNone);
    }
    done = true;
}
}  // namespace FuzzSupport
