#include "Runtime/ObjectModel/ObjectModelReport.h"

#include <cstdarg>
#include <cstdio>

void ReportObjectModelMessage(int mode, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    std::fprintf(stderr, "%s (mode 0x%x)\n", text, mode);
}
