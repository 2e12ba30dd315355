/*
 * Converts a fixed station between its object, its binary record and its JSON form. Read and Write
 * mirror each other in field order, and the optional position makes the record's length vary. Both
 * loaders set a position through SetPosition, so the coordinates and hasPosition change together.
 */
#include "Game/Simulation/Map/StationDefinition.h"

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonPoints.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Simulation/Map/ShapeNames.h"

namespace Game
{

using quarn::Ref;

void StationDefinition::QuarnDescribe(quarn::ClassBuilder<StationDefinition>& quarnBuilder)
{
    QUARN_FIELD(label);
    QUARN_FIELD(shape);
    QUARN_FIELD(hasPosition);
    QUARN_FIELD(position);
    QUARN_FIELD(rotation);
    QUARN_FIELD(hideShape);
    QUARN_METHOD(GetLabel);
    QUARN_METHOD(SetLabel);
    QUARN_METHOD(GetShape);
    QUARN_METHOD(SetShape);
    QUARN_METHOD(HasPosition);
    QUARN_METHOD(GetPosition);
    QUARN_METHOD(SetPosition);
    QUARN_METHOD(ClearPosition);
    QUARN_METHOD(GetRotation);
    QUARN_METHOD(SetRotation);
    QUARN_METHOD(GetHideShape);
    QUARN_METHOD(SetHideShape);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(FromJson);
}

Ref<StationDefinition> StationDefinition::Read(Ref<quarn::BinaryReader> reader)
{
    auto definition = quarn::New<StationDefinition>();
    definition->label = reader->ReadString();
    definition->shape = reader->ReadInt32();
    // The flag decides whether eight more bytes belong to the position. Taking them
    // unconditionally would read the rotation and what follows as coordinates.
    if (reader->ReadBoolean())
    {
        const float x = reader->ReadSingle();
        const float y = reader->ReadSingle();
        definition->SetPosition(x, y);
    }
    definition->rotation = reader->ReadSingle();
    definition->hideShape = reader->ReadBoolean();
    return definition;
}

void StationDefinition::Write(Ref<quarn::BinaryWriter> writer)
{
    // A null label therefore comes back from Read as an empty text, not as null.
    writer->Write(label ? label : quarn::Str(""));
    writer->Write(shape);
    // After the label, a record takes 10 bytes without a position and 18 with one. The flag also
    // keeps a station placed at (0, 0) distinct from one without a position.
    writer->Write(hasPosition);
    if (hasPosition)
    {
        writer->Write(position.x);
        writer->Write(position.y);
    }
    writer->Write(rotation);
    writer->Write(hideShape);
}

Ref<StationDefinition> StationDefinition::FromJson(Ref<JsonDict> data)
{
    auto definition = quarn::New<StationDefinition>();
    definition->label = data->GetString(quarn::Str(MapDataKeys::kStationLabel));
    definition->shape = ShapeNames::FromName(data->GetString(quarn::Str(MapDataKeys::kStationShape)),
                                             quarn::Str("A station definition"));
    Ref<quarn::String> positionKey = quarn::Str(MapDataKeys::kStationPosition);
    // Testing for the key first lets a missing position mean "not fixed", while a key that is
    // present must hold a valid point.
    if (data->ContainsKey(positionKey))
    {
        const Vector2 at = JsonPoints::PointOf(data->GetList(positionKey), quarn::Str("A station's position"));
        definition->SetPosition(at.x, at.y);
    }
    definition->rotation = data->GetFloat(quarn::Str(MapDataKeys::kStationRotation), 0.0f);
    // GetBool reads false for a missing key.
    definition->hideShape = data->GetBool(quarn::Str(MapDataKeys::kStationHideShape));
    return definition;
}

}  // namespace Game

QUARN_DEFINE(Game::StationDefinition);
