#pragma once
// How the binary forms of the scene graph's vector data (MeshData,
// PointPath) check a count read from a stream before anything is sized:
// against what the stream still holds, where the stream can tell.

#include <algorithm>
#include <cstdint>

#include "Platform/Quarn/IO/BinaryReader.h"

namespace Game
{

// What the reader's stream has left, or -1 when it cannot tell.
inline std::int64_t StreamBytesLeft(const quarn::Ref<quarn::BinaryReader>& reader)
{
    quarn::Ref<quarn::Stream> stream = reader->get_BaseStream();
    if (!stream->get_CanSeek())
        return -1;
    return std::max<std::int64_t>(0, stream->get_Length() - stream->get_Position());
}

// Whether count records of recordSize bytes cannot be there: a negative
// count, or more than the bytes left (when known, else -1).
inline bool CountExceedsStream(std::int64_t count, std::int64_t recordSize, std::int64_t left)
{
    return count < 0 || (left >= 0 && count * recordSize > left);
}

}  // namespace Game
