#pragma once
// The console mode of a script log line: error 0x100, assert 0x200000,
// warning 0x200, log 0x400, exception 0x20000, each with 0x4000 (from
// script code); any other log type is an assert (0x204000).

#include <cstdint>

int32_t ScriptLogMode(int32_t logType);
