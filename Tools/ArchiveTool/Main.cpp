// ombra-archive: the archive tool's program (ArchiveTool.h has the commands).

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Tools/ArchiveTool/ArchiveTool.h"

namespace
{
// The engine's reports are error lines of the tool: on the error stream,
// without the stack-trace and source-line decoration.
bool PrintReportToStandardError(ConsoleLevel level, const char* format, std::va_list args)
{
    std::fputs("ombra-archive: ", stderr);
    std::vfprintf(stderr, format, args);
    return false;
}
}  // namespace

int main(int argc, char** argv)
{
    SetStackTraceLogTypeAll(kStackTraceNone);
    SetConsolePrintHook(&PrintReportToStandardError);
    std::string current(4096, '\0');
    if (getcwd(current.data(), current.size()) != nullptr)
        FileSystem::SetCurrentDirectory(current.c_str());

    CreateFileSystem();
    const int status = RunArchiveTool(argc, argv, stdout, stderr);
    DestroyFileSystem();
    SetConsolePrintHook(nullptr);
    return status;
}
