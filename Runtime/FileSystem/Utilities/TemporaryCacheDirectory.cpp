/*
 * Makes up to a given number of tries at creating a directory under a fresh random name, and
 * returns the first that works.
 */
#include "Runtime/FileSystem/Utilities/TemporaryCacheDirectory.h"

#include <cstdint>

#include "Runtime/CoreServices/Hashing/Identifiers.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/FileUtilities.h"

core::string CreateTemporaryCacheDirectory(const core::string& base, int attempts)
{
    // With attempts at zero or below no try is made, and the empty string comes back without a
    // warning.
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        uint8_t uuid[kUUIDByteCount];
        GenerateUUID(uuid);
        core::string path(base);
        path += UUIDToHexString(uuid);

        if (IsFileOrDirectoryCreated(path))
        {
            WarningString(Format("Temporary cache directory '%s' exists", path.c_str()));
            continue;
        }
        if (CreateDirectory(path))
            return path;
        WarningString(Format("Failed to create temporary cache directory '%s'", path.c_str()));
    }
    return core::string();
}
