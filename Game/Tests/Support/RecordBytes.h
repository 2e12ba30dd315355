#pragma once
// Byte records for the tests of the game's binary forms: a reader over a
// list of bytes, the bytes a writer call produces, and the bytes of floats
// and int32s as the map file stores them (little-endian), so a golden
// record is written as a table of annotated rows.
//
//   Bytes expected = Cat({I32(7), F32(0.5f), I32(2)});
//   EXPECT_EQ(Written([&](auto w) { entry->Write(w); }), expected);

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/Quarn.h"

namespace GameTests
{

using Bytes = std::vector<std::uint8_t>;

inline quarn::Ref<quarn::BinaryReader> ReaderOver(const Bytes& bytes)
{
    auto data = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(data->Data(), bytes.data(), bytes.size());
    return quarn::New<quarn::BinaryReader>(quarn::New<quarn::MemoryStream>(data, false));
}

// Whatever the reader has not read yet.
inline std::int64_t BytesLeft(const quarn::Ref<quarn::BinaryReader>& reader)
{
    quarn::Ref<quarn::Stream> stream = reader->get_BaseStream();
    return stream->get_Length() - stream->get_Position();
}

template <class WriteCall>
Bytes Written(WriteCall write)
{
    auto stream = quarn::New<quarn::MemoryStream>();
    write(quarn::New<quarn::BinaryWriter>(stream));
    quarn::Ref<quarn::Array<std::uint8_t>> array = stream->ToArray();
    return Bytes(array->begin(), array->end());
}

inline Bytes I32(std::int32_t value)
{
    Bytes out(4);
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    return out;
}

inline Bytes F32(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return I32(static_cast<std::int32_t>(bits));
}

inline Bytes Flag(bool value)
{
    return Bytes{static_cast<std::uint8_t>(value ? 1 : 0)};
}

// A length-prefixed UTF-8 text of fewer than 128 bytes.
inline Bytes TextBytes(const std::string& utf8)
{
    Bytes out{static_cast<std::uint8_t>(utf8.size())};
    out.insert(out.end(), utf8.begin(), utf8.end());
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace GameTests
