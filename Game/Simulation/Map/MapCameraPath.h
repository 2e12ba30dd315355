#pragma once
// MapCameraPath: one of a map's named camera paths, the control points of a
// camera flight (CameraFlight) with the flight's preferred duration (-1:
// derived from the path's length) and a ratio of it the flight keeps for
// its users (0.66 unless given).
//
// Stored forms:
// - Binary (the map file, little-endian; the map reader calls Read after a
//   path's name): the point path (PointPath::Write's form: int32 count,
//   closed flag byte, count (x, y) float32 pairs), then duration and ratio as
//   float32. A path PointPath::Read refuses (reported there) makes Read
//   raise IOException; a record cut short raises EndOfStreamException.
// - JSON (MapDataKeys): a list of points (each a list x, y) forming an open
//   path, the duration (-1 when absent) and the ratio (0.66 when absent). A
//   missing points list or a malformed point raises ArgumentException.
// Main thread only.

#include "Game/Scene2D/Geometry/PointPath.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class MapCameraPath final : public quarn::Object
{
public:
    static constexpr float kDerivedDuration = -1.0f;
    static constexpr float kDefaultRatio = 0.66f;

    quarn::Ref<PointPath> path;
    float duration = kDerivedDuration;
    float ratio = kDefaultRatio;

    MapCameraPath() : path(quarn::New<PointPath>(false)) {}

    quarn::Ref<PointPath> GetPath() { return path; }
    void SetPath(quarn::Ref<PointPath> value) { path = value; }
    float GetDuration() { return duration; }
    void SetDuration(float seconds) { duration = seconds; }
    float GetRatio() { return ratio; }
    void SetRatio(float value) { ratio = value; }

    static quarn::Ref<MapCameraPath> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<MapCameraPath> FromJson(quarn::Ref<JsonDict> data);

    // Described in MapCameraPath.cpp, where JsonDict is complete.
    QUARN_CLASS("Game", MapCameraPath, quarn::Object);
};

}  // namespace Game
