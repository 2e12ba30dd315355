/*
 * Loads and stores one placement rule. Map files go through Read and Write, which must agree field
 * by field because the record carries no tags; JSON map data goes through FromJson, which looks
 * fields up by key and fills in defaults.
 */
#include "Game/Simulation/Map/ShapeRule.h"

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Simulation/Map/ShapeNames.h"

namespace Game
{

using quarn::Ref;

void ShapeRule::QuarnDescribe(quarn::ClassBuilder<ShapeRule>& quarnBuilder)
{
    QUARN_FIELD(shapeMask);
    QUARN_FIELD(weight);
    QUARN_FIELD(maxCount);
    QUARN_FIELD(fromDay);
    QUARN_METHOD(GetShapeMask);
    QUARN_METHOD(SetShapeMask);
    QUARN_METHOD(GetWeight);
    QUARN_METHOD(SetWeight);
    QUARN_METHOD(GetMaxCount);
    QUARN_METHOD(SetMaxCount);
    QUARN_METHOD(GetFromDay);
    QUARN_METHOD(SetFromDay);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(FromJson);
}

Ref<ShapeRule> ShapeRule::Read(Ref<quarn::BinaryReader> reader)
{
    auto rule = quarn::New<ShapeRule>();
    // The order fixes the offsets: mask at 0, weight at 4, maximum at 8, day at 12. Reordering or
    // retyping a field here or in Write breaks stored maps.
    rule->shapeMask = reader->ReadInt32();
    rule->weight = reader->ReadSingle();
    rule->maxCount = reader->ReadInt32();
    rule->fromDay = reader->ReadInt32();
    return rule;
}

void ShapeRule::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(shapeMask);
    writer->Write(weight);
    writer->Write(maxCount);
    writer->Write(fromDay);
}

Ref<ShapeRule> ShapeRule::FromJson(Ref<JsonDict> data)
{
    auto rule = quarn::New<ShapeRule>();
    rule->shapeMask =
        ShapeNames::FromName(data->GetString(quarn::Str(MapDataKeys::kStationShape)), quarn::Str("A shape rule"));
    // An absent weight becomes 0, while an absent maximum below becomes kNoLimit, since 0 there
    // would exclude the shape.
    rule->weight = data->GetFloat(quarn::Str(MapDataKeys::kShapeRuleWeight), 0.0f);
    // GetInt gives the default for a missing key (and for one of another type).
    rule->maxCount = data->GetInt(quarn::Str(MapDataKeys::kShapeRuleMaxCount), kNoLimit);
    rule->fromDay = data->GetInt(quarn::Str(MapDataKeys::kShapeRuleFromDay), kFromStart);
    return rule;
}

}  // namespace Game

QUARN_DEFINE(Game::ShapeRule);
