#pragma once
// The console mode of a script log line: error 0x100, assert 0x200000,
// warning 0x200, log 0x400, exception 0x20000, each with 0x4000 (from
// script code); any other log type is an assert (0x204000).

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

int32_t ScriptLogMode(int32_t logType);

// The last managed exception nothing caught, as the managed handler reported
// it after logging it (class name, message, stack trace), kept for the crash
// reporter. The player goes on running: an uncaught managed exception never
// ends the process. Main thread.
struct UnhandledManagedException
{
    bool reported = false;
    core::string typeName;
    core::string message;
    core::string stackTrace;
};
const UnhandledManagedException& GetLastUnhandledManagedException();
void ClearLastUnhandledManagedException();
