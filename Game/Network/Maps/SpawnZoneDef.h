#pragma once
// SpawnZoneDef: one spawn zone of a map, an area in which the station
// spawner may place new stations: its outline triangles, the points of the
// 50-unit grid inside them (the candidates a placement chooses from), the
// zone's rules (ShapeRule: which shapes it takes, how likely and how many)
// and a factor on the map's station spacing. The map keeps one per zone;
// the spawner of every world built on the map makes a SpawnZone of each.
//
// The bounds start empty (min 3.4028235e38, max -3.4028235e38: Grow makes
// them the first point) and grow with every outline point. The radius factor
// is 1 unless the data gives a value v, then 1 / v.
//
// Binary form (the map file, little-endian): int32 id; bounds as float32 x,
// y, width, height; float32 radius factor; int32 rule count, then the
// ShapeRule records (16 bytes each); int32 triangle count, then the Triangle
// records (24 bytes each); int32 candidate count, then x, y as float32 per
// candidate. Read refuses a negative count, or one that needs more bytes
// than the stream holds, with IOException before anything is sized; a
// record cut short raises the reader's EndOfStreamException. Write writes
// null lists as empty ones. Main thread only.

#include <cstdint>

#include "Game/Simulation/Map/ShapeRule.h"
#include "Game/Simulation/Map/Triangle.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class SpawnZoneDef final : public quarn::Object
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using RuleList = quarn::List<quarn::Ref<ShapeRule>>;
    using TriangleList = quarn::List<quarn::Ref<Triangle>>;

    // The corner of the empty bounds, and the grid the candidates lie on.
    static constexpr float kEmptyMin = 3.4028235e38f;
    static constexpr float kEmptyMax = -3.4028235e38f;
    static constexpr float kGridStep = 50.0f;

    std::int32_t id = 0;
    OmbraEngine::Rect bounds = OmbraEngine::Rect::MinMaxRect(kEmptyMin, kEmptyMin, kEmptyMax, kEmptyMax);
    float radiusFactor = 1.0f;
    quarn::Ref<RuleList> rules;
    quarn::Ref<TriangleList> triangles;
    quarn::Ref<quarn::Array<Vector2>> candidates;

    // Empty lists, no candidates, empty bounds.
    SpawnZoneDef();

    std::int32_t GetId() { return id; }
    void SetId(std::int32_t value) { id = value; }
    OmbraEngine::Rect GetBounds() { return bounds; }
    // The bounds grown to hold the point.
    void Grow(float x, float y);
    float GetRadiusFactor() { return radiusFactor; }
    void SetRadiusFactor(float value) { radiusFactor = value; }
    quarn::Ref<RuleList> GetRules() { return rules; }
    quarn::Ref<TriangleList> GetTriangles() { return triangles; }
    quarn::Ref<quarn::Array<Vector2>> GetCandidates() { return candidates; }
    void SetCandidates(quarn::Ref<quarn::Array<Vector2>> points) { candidates = points; }
    std::int32_t GetCandidateCount() { return candidates ? candidates->Length() : 0; }

    static quarn::Ref<SpawnZoneDef> Read(quarn::Ref<quarn::BinaryReader> reader);
    void Write(quarn::Ref<quarn::BinaryWriter> writer);

    // Described in SpawnZoneDef.cpp.
    QUARN_CLASS("Game", SpawnZoneDef, quarn::Object);
};

}  // namespace Game
