#pragma once
// Uniquely named temporary cache directories (downloads and cache entries
// are assembled in one before they are moved into place).
//
// CreateTemporaryCacheDirectory (base, attempts): up to attempts times, the
// name base + 32 hexadecimal characters of a new UUID (UUIDToHexString); a
// name that exists already, or a directory that cannot be created, gives a
// warning and the next attempt. Returns the created directory's path, or the
// empty string when every attempt failed. base is used as given: end it with
// "/" to create the directory inside a folder. The parent must exist.

#include "Runtime/CoreServices/Strings/CoreString.h"

core::string CreateTemporaryCacheDirectory(const core::string& base, int attempts);
