#pragma once
// StationDefinition: a station that a map places itself, with a fixed label
// and shape and, optionally, a fixed position (without one the random
// placer chooses where it goes).
//
// Binary form (the map file's little-endian primitives), in order: the label
// as a length-prefixed UTF-8 text, the shape as int32, a present flag byte
// followed by x and y as floats only when it is set, the rotation as a
// float, the hide-shape flag byte. A label read as the empty text stays
// empty; Write stores a null label as the empty text. A record cut short
// raises the reader's EndOfStreamException.
//
// JSON form (MapDataKeys): the position as a list (x, y), absent when the
// key is; the rotation in degrees (0 when absent); the label (null when
// absent); the shape by name (MapDataKeys::ShapeValueOf: an unknown name
// gives 0); the hide-shape flag (false when absent). A missing or non-text
// shape raises ArgumentException, as a malformed position does
// (JsonPoints). Main thread only.

#include <cstdint>

#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class JsonDict;

class StationDefinition final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;

    quarn::Ref<quarn::String> label;
    std::int32_t shape = 0;
    bool hasPosition = false;
    Vector2 position;
    float rotation = 0.0f;
    bool hideShape = false;

    quarn::Ref<quarn::String> GetLabel() { return label; }
    void SetLabel(quarn::Ref<quarn::String> value) { label = value; }
    std::int32_t GetShape() { return shape; }
    void SetShape(std::int32_t value) { shape = value; }
    bool HasPosition() { return hasPosition; }
    // (0, 0) while the position is absent.
    Vector2 GetPosition() { return position; }
    void SetPosition(float x, float y)
    {
        position = Vector2(x, y);
        hasPosition = true;
    }
    void ClearPosition()
    {
        position = Vector2();
        hasPosition = false;
    }
    float GetRotation() { return rotation; }
    void SetRotation(float degrees) { rotation = degrees; }
    bool GetHideShape() { return hideShape; }
    void SetHideShape(bool value) { hideShape = value; }

    static quarn::Ref<StationDefinition> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<StationDefinition> FromJson(quarn::Ref<JsonDict> data);

    // Described in StationDefinition.cpp, where JsonDict is complete.
    QUARN_CLASS("Game", StationDefinition, quarn::Object);
};

}  // namespace Game
