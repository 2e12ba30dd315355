/*
 * Moves a camera path between memory and its two stored forms. Both readers fill a fresh object
 * and return it only once it is complete, so a throw hands the caller nothing half read. The
 * binary form is bare values in sequence, which ties Read and Write to one order: points,
 * duration, ratio.
 */
#include "Game/Simulation/Map/MapCameraPath.h"

#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonPoints.h"
#include "Game/App/Json/MapDataKeys.h"

namespace Game
{

using quarn::Ref;

void MapCameraPath::QuarnDescribe(quarn::ClassBuilder<MapCameraPath>& quarnBuilder)
{
    QUARN_FIELD(path);
    QUARN_FIELD(duration);
    QUARN_FIELD(ratio);
    QUARN_METHOD(GetPath);
    QUARN_METHOD(SetPath);
    QUARN_METHOD(GetDuration);
    QUARN_METHOD(SetDuration);
    QUARN_METHOD(GetRatio);
    QUARN_METHOD(SetRatio);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(FromJson);
}

Ref<MapCameraPath> MapCameraPath::Read(Ref<quarn::BinaryReader> reader)
{
    Ref<PointPath> points = PointPath::Read(reader);
    if (!points)
        quarn::Throw<quarn::IOException>("A camera path's points could not be read");
    auto cameraPath = quarn::New<MapCameraPath>();
    // Replaces the open path the constructor made, so whether the path is closed comes from the
    // stream.
    cameraPath->path = points;
    cameraPath->duration = reader->ReadSingle();
    cameraPath->ratio = reader->ReadSingle();
    return cameraPath;
}

void MapCameraPath::Write(Ref<quarn::BinaryWriter> writer)
{
    path->Write(writer);
    writer->Write(duration);
    writer->Write(ratio);
}

// Points are appended to the constructor's open path in list order. An empty list is accepted and
// gives a path without points; only a missing list is refused here.
Ref<MapCameraPath> MapCameraPath::FromJson(Ref<JsonDict> data)
{
    Ref<JsonList> list = data->GetList(quarn::Str(MapDataKeys::kCameraPathPoints));
    if (!list)
        quarn::Throw<quarn::ArgumentException>("A camera path needs a list of points");
    auto cameraPath = quarn::New<MapCameraPath>();
    Ref<quarn::String> what = quarn::Str("A camera path's point");
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        const OmbraEngine::Vector2 p = JsonPoints::PointOf(list->GetList(i), what);
        cameraPath->path->AddPoint(p.x, p.y);
    }
    cameraPath->duration = data->GetFloat(quarn::Str(MapDataKeys::kCameraPathDuration), kDerivedDuration);
    cameraPath->ratio = data->GetFloat(quarn::Str(MapDataKeys::kCameraPathRatio), kDefaultRatio);
    return cameraPath;
}

}  // namespace Game

QUARN_DEFINE(Game::MapCameraPath);
