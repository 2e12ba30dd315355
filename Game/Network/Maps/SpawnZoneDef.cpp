/*
 * Keeps the extent of a spawn zone and moves the whole zone to and from the map file. Grow widens
 * the bounds point by point, while Read restores the finished bounds as stored and does not work
 * them out again from the triangles. Read and Write mirror each other field by field, each list
 * led by its count, so a change to one needs the same change in the other.
 */
#include "Game/Network/Maps/SpawnZoneDef.h"

#include <algorithm>

#include "Game/Network/Maps/MapAssetCounts.h"

namespace Game
{

using quarn::Ref;

namespace
{

// A candidate is two float32, x then y, with nothing between records.
constexpr std::int64_t kCandidateBytes = 8;

}  // namespace

void SpawnZoneDef::QuarnDescribe(quarn::ClassBuilder<SpawnZoneDef>& quarnBuilder)
{
    QUARN_FIELD(id);
    QUARN_FIELD(bounds);
    QUARN_FIELD(radiusFactor);
    QUARN_FIELD(rules);
    QUARN_FIELD(triangles);
    QUARN_FIELD(candidates);
    QUARN_METHOD(GetId);
    QUARN_METHOD(SetId);
    QUARN_METHOD(GetBounds);
    QUARN_METHOD(Grow);
    QUARN_METHOD(GetRadiusFactor);
    QUARN_METHOD(SetRadiusFactor);
    QUARN_METHOD(GetRules);
    QUARN_METHOD(GetTriangles);
    QUARN_METHOD(GetCandidates);
    QUARN_METHOD(SetCandidates);
    QUARN_METHOD(GetCandidateCount);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
}

SpawnZoneDef::SpawnZoneDef()
    : rules(quarn::New<RuleList>()), triangles(quarn::New<TriangleList>()), candidates(quarn::Array<Vector2>::New(0))
{
}

// Each edge moves only outward, so the order of the points does not matter and a point already
// inside changes nothing. Points (10, 20) and (-5, 40) give x from -5 to 10 and y from 20 to 40.
void SpawnZoneDef::Grow(float x, float y)
{
    bounds = OmbraEngine::Rect::MinMaxRect(std::min(bounds.get_xMin(), x), std::min(bounds.get_yMin(), y),
                                           std::max(bounds.get_xMax(), x), std::max(bounds.get_yMax(), y));
}

Ref<SpawnZoneDef> SpawnZoneDef::Read(Ref<quarn::BinaryReader> reader)
{
    auto zone = quarn::New<SpawnZoneDef>();
    zone->id = reader->ReadInt32();
    const float x = reader->ReadSingle();
    const float y = reader->ReadSingle();
    const float width = reader->ReadSingle();
    const float height = reader->ReadSingle();
    // The file holds a corner and a size, not two corners, so these four values go straight into
    // the rectangle.
    zone->bounds = OmbraEngine::Rect(x, y, width, height);
    // The factor is stored ready for use: the 1 / v step is not repeated on reading.
    zone->radiusFactor = reader->ReadSingle();

    const std::int32_t ruleCount = ReadRecordCount(reader, ShapeRule::kRecordSize, "zone rules");
    zone->rules = quarn::New<RuleList>(ruleCount);
    for (std::int32_t i = 0; i < ruleCount; ++i)
        zone->rules->Add(ShapeRule::Read(reader));

    const std::int32_t triangleCount = ReadRecordCount(reader, Triangle::kRecordSize, "zone triangles");
    zone->triangles = quarn::New<TriangleList>(triangleCount);
    for (std::int32_t i = 0; i < triangleCount; ++i)
        zone->triangles->Add(Triangle::Read(reader));

    // The array has a fixed length, so the count must pass the check before the allocation. Three
    // candidates need 24 bytes.
    const std::int32_t candidateCount = ReadRecordCount(reader, kCandidateBytes, "zone candidates");
    zone->candidates = quarn::Array<Vector2>::New(candidateCount);
    for (std::int32_t i = 0; i < candidateCount; ++i)
    {
        const float cx = reader->ReadSingle();
        const float cy = reader->ReadSingle();
        (*zone->candidates)[i] = Vector2(cx, cy);
    }
    return zone;
}

void SpawnZoneDef::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(id);
    writer->Write(bounds.x);
    writer->Write(bounds.y);
    writer->Write(bounds.width);
    writer->Write(bounds.height);
    writer->Write(radiusFactor);
    // The count is written even for a null list, since Read expects one here; it then makes an
    // empty list, so null does not survive a round trip.
    writer->Write(rules ? rules->Count() : 0);
    if (rules)
        for (const Ref<ShapeRule>& rule : *rules)
            rule->Write(writer);
    writer->Write(triangles ? triangles->Count() : 0);
    if (triangles)
        for (const Ref<Triangle>& triangle : *triangles)
            triangle->Write(writer);
    // GetCandidateCount gives 0 for a null array, which also keeps the loop below from touching
    // it.
    writer->Write(GetCandidateCount());
    for (std::int32_t i = 0; i < GetCandidateCount(); ++i)
    {
        writer->Write((*candidates)[i].x);
        writer->Write((*candidates)[i].y);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::SpawnZoneDef);
