#pragma once
// Text and layout helpers the OpenGL ES back end uses when it turns a
// compiled shader into GL programs.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

class GpuProgramParameters;

// The concatenated bodies of every "#ifdef <name>" block of the source (the
// character after the name must be whitespace; nested #if blocks stay inside
// the body; an unterminated block ends the extraction), and optionally the
// source without those blocks (each block's #endif and the character after
// it dropped).
core::string ExtractIfdefBlocks(const char* name, const core::string& source, core::string* remainder);

// True when the name ends in "[0]" (length 4 or more) or the array size is
// above 1; `endsWithZeroIndex` says the former.
bool IsUniformArrayName(const char* name, int length, int arraySize, bool* endsWithZeroIndex);

// A slot offset into one flat float cache for every value parameter (global
// values first, then each constant buffer's), and the cache, filled with the
// quiet NaN pattern 0x7FC00000 so that the first upload always happens.
void LayoutUniformCache(dynamic_array<std::int32_t>& offsets, dynamic_array<float>& cache,
                        const GpuProgramParameters& parameters);
