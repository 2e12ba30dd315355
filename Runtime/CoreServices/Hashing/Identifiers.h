#pragma once
// Newly generated UUIDs and their text form (names of temporary cache
// directories).
//
// Contract:
// - GenerateUUID fills 16 bytes from the system's UUID generator (a random
//   UUID where the system has a good random source). Any thread.
// - UUIDToHexString reads the bytes as four little-endian 32-bit words and
//   writes each word's eight hexadecimal digits from the least significant to
//   the most significant: every byte appears low digit first (0x3A gives
//   "a3"). Names made this way must keep that order.
// - SetUUIDGenerator replaces the generator (tests make names predictable);
//   install and remove it while no other thread generates UUIDs.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

constexpr int kUUIDByteCount = 16;

using UUIDGenerator = void (*)(uint8_t out[kUUIDByteCount]);

void GenerateUUID(uint8_t out[kUUIDByteCount]);
// 32 lower-case hexadecimal characters.
core::string UUIDToHexString(const uint8_t uuid[kUUIDByteCount]);

// Installs a generator (null restores the system one); returns the previous
// one (null when it was the system one).
UUIDGenerator SetUUIDGenerator(UUIDGenerator generator);
