#pragma once
// SHA-1 digests as text: names of asset-bundle cache entries are derived from
// a download address and its version this way.
//
// Not for security decisions: SHA-1 collisions can be made. Any thread.

#include <cstddef>

#include "Runtime/CoreServices/Strings/CoreString.h"

constexpr size_t kSHA1DigestSize = 20;

// The SHA-1 digest (FIPS 180-4) of length bytes at data as 40 lower-case
// hexadecimal characters, two per digest byte in digest order (label
// "String"). data may be null when length is 0.
core::string Sha1HexDigest(const void* data, size_t length);
