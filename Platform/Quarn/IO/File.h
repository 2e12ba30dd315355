#pragma once
// System.IO.File: whole-file operations over FileStream.
//
// Contract:
// - Exists is true for a regular file the process can see; a null or empty
//   path, a folder or anything missing gives false, never an exception.
// - ReadAllBytes and ReadAllText open the file for reading with shared
//   reading and raise FileStream's exceptions (FileNotFoundException, ...).
//   A file of 2 GiB or more raises IOException before anything is read.
// - ReadAllText decodes by the byte-order mark: UTF-8 (EF BB BF), UTF-16
//   little-endian (FF FE) or big-endian (FE FF), the mark itself dropped;
//   without a mark as UTF-8. Malformed sequences become U+FFFD.

#include <cstdint>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

class File final : public Object
{
public:
    static bool Exists(Ref<String> path);
    static Ref<Array<std::uint8_t>> ReadAllBytes(Ref<String> path);
    static Ref<String> ReadAllText(Ref<String> path);
    // The text of a file's bytes, decoded as ReadAllText does.
    static Ref<String> DecodeText(const std::uint8_t* bytes, std::size_t count);

    QUARN_CLASS("System.IO", File, Object)
    {
        QUARN_METHOD(Exists);
        QUARN_METHOD(ReadAllBytes);
        QUARN_METHOD(ReadAllText);
    }
};

}  // namespace quarn
