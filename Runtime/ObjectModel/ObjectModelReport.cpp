/*
 * Expands the variable arguments into a fixed stack buffer, then hands the finished text to
 * ReportMessage with the caller's mode.
 */
#include "Runtime/ObjectModel/ObjectModelReport.h"

#include <cstdarg>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"

void ReportObjectModelMessage(int mode, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    VFormatToBuffer(text, sizeof(text), format, args);
    va_end(args);
    ReportMessage(text, 0, "", 0, mode);
}
