#pragma once
// Shared by the file-system fuzz targets: reports of rejected input are the
// expected outcome here, so they are kept off the console.

#include <cstdarg>

#include "Runtime/CoreServices/Logging/LogAssert.h"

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
        SetConsolePrintHook(&SwallowConsole);
    done = true;
}
}  // namespace FuzzSupport
