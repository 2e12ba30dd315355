#pragma once
// The metadata file ("Data/Managed/Metadata/global-metadata.dat").
//
// The build writes it from the compiled registration (Tools/QuarnMetadata);
// the runtime checks it at start against the same registration, so that a
// data folder built for another version of the code is noticed. It only
// describes: nothing is ever loaded from it.
//
// Layout: the magic "QUARNMD\0", a version (uint32 little endian), the byte
// count of the description (uint32), its FNV-1a 64-bit hash (uint64), then
// the description: UTF-8 lines, one per image, class, field and method of the
// registered (non-generic-instance, non-array) classes, sorted.

#include <string>

namespace quarn
{

// The description of the compiled registration, as the file stores it.
std::string DescribeRegistration();
// Writes the file (creating its folder); false with a report on failure.
bool WriteMetadataFile(const std::string& path);

enum class MetadataCheck
{
    Match,
    Missing,
    Corrupt,
    Mismatch
};
// Compares the file with the compiled registration and reports anything but
// a match through the runtime's log handler.
MetadataCheck CheckMetadataFile(const std::string& path);

}  // namespace quarn
