#pragma once
// DataFileReader: whole data files for the game's own readers (JSON data
// files, tween paths), read through the platform's bounded reader.
//
// Contract:
// - ReadAllBytes reads a regular file of at most `maxBytes` bytes; the open
//   never blocks (a FIFO in the file's place is refused, not waited on) and
//   nothing larger than the bound is read or allocated.
// - A missing file raises FileNotFoundException ("Could not find file
//   '<path>'."); a folder, FIFO, device or a file beyond the bound raises
//   IOException with the reader's reason, which names the path.
// - ReadAllText decodes the bytes as File.ReadAllText does (byte-order mark
//   honoured, UTF-8 otherwise).
// Any thread the runtime is attached to.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class DataFileReader final
{
public:
    static quarn::Ref<quarn::Array<std::uint8_t>> ReadAllBytes(const std::string& path, std::size_t maxBytes);
    static quarn::Ref<quarn::String> ReadAllText(const std::string& path, std::size_t maxBytes);
};

}  // namespace Game
