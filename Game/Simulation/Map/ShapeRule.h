#pragma once
// ShapeRule: how the random station placement treats the shapes a mask
// names, from a game day on: the chance weight of a matching shape, and the
// most stations of it the map may hold (-1 no limit, 0 the shape is
// excluded). The map answers its questions from the first rule in list
// order that matches a shape and a day.
//
// Binary form, 16 bytes little-endian: shapeMask int32, weight float32,
// maxCount int32, fromDay int32. A record cut short raises the reader's
// EndOfStreamException.
//
// JSON form (MapDataKeys): the mask by shape name under the station
// definition's shape key (MapDataKeys::ShapeValueOf: an unknown name gives
// 0; a missing or non-text name raises ArgumentException), the weight (0
// when absent), the maximum count and the first day (-1 each when absent).
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class ShapeRule final : public quarn::Object
{
public:
    static constexpr std::int32_t kRecordSize = 16;
    static constexpr std::int32_t kNoLimit = -1;
    static constexpr std::int32_t kFromStart = -1;

    std::int32_t shapeMask = 0;
    float weight = 0.0f;
    std::int32_t maxCount = kNoLimit;
    std::int32_t fromDay = kFromStart;

    std::int32_t GetShapeMask() { return shapeMask; }
    void SetShapeMask(std::int32_t value) { shapeMask = value; }
    float GetWeight() { return weight; }
    void SetWeight(float value) { weight = value; }
    std::int32_t GetMaxCount() { return maxCount; }
    void SetMaxCount(std::int32_t value) { maxCount = value; }
    std::int32_t GetFromDay() { return fromDay; }
    void SetFromDay(std::int32_t value) { fromDay = value; }

    static quarn::Ref<ShapeRule> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<ShapeRule> FromJson(quarn::Ref<JsonDict> data);

    // Described in ShapeRule.cpp, where JsonDict is complete.
    QUARN_CLASS("Game", ShapeRule, quarn::Object);
};

}  // namespace Game
