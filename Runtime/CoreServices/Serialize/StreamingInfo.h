#pragma once
// StreamingInfo: where a class's separately stored bulk data lies -- a byte
// offset and size in the file named by `path`. Stored as "StreamingInfo" with
// "offset" and "size" ("unsigned int") and "path" (a string); every backend
// has its own TransferStreamingInfo for it.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    core::string path;
};
