#pragma once
// How the map asset's records read a count from the file: before anything
// is sized, the count must be 0 or more and its records must fit in the
// bytes the stream has left (each at least `recordBytes` long), else the
// read ends with IOException naming what was counted. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>

#include "Game/Scene2D/Geometry/StreamLimits.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

inline std::int32_t ReadRecordCount(const quarn::Ref<quarn::BinaryReader>& reader, std::int64_t recordBytes,
                                    std::string_view what)
{
    const std::int32_t count = reader->ReadInt32();
    if (CountExceedsStream(count, recordBytes, StreamBytesLeft(reader)))
        quarn::Throw<quarn::IOException>("The map lists " + std::to_string(count) + " " + std::string(what) +
                                         ", more than its data holds");
    return count;
}

}  // namespace Game
