/*
 * Holds a region's data and turns it into meshes and back into file records. A definition comes
 * from FromJson, which leaves the meshes to be built on request, or from Read, which loads them
 * ready made when the record has visuals. Both mesh getters work from the rounded path and keep
 * their result in fillMesh and edgeMesh, the same fields that Read fills and Write draws on. The
 * edge width comes from the map's theme, so building, writing and reading visuals all need the
 * owning map with its theme in place.
 */
#include "Game/Services/Gameplay/MapRegionDef.h"

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonPoints.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The region's edge is a centred band, its triangles welded.
constexpr std::int32_t kEdgeAlignment = 2;

}  // namespace

void MapRegionDef::QuarnDescribe(quarn::ClassBuilder<MapRegionDef>& quarnBuilder)
{
    QUARN_FIELD(path);
    QUARN_FIELD(cornerRadius);
    QUARN_FIELD(flagA);
    QUARN_FIELD(useThemeColour);
    QUARN_FIELD(optional);
    QUARN_FIELD(flagB);
    QUARN_FIELD(hasVisuals);
    QUARN_FIELD(map);
    QUARN_FIELD(fillMesh);
    QUARN_FIELD(edgeMesh);
    QUARN_METHOD(GetPath);
    QUARN_METHOD(SetPath);
    QUARN_METHOD(GetCornerRadius);
    QUARN_METHOD(SetCornerRadius);
    QUARN_METHOD(GetFlagA);
    QUARN_METHOD(SetFlagA);
    QUARN_METHOD(GetUseThemeColour);
    QUARN_METHOD(SetUseThemeColour);
    QUARN_METHOD(IsOptional);
    QUARN_METHOD(SetOptional);
    QUARN_METHOD(GetFlagB);
    QUARN_METHOD(SetFlagB);
    QUARN_METHOD(HasVisuals);
    QUARN_METHOD(SetHasVisuals);
    QUARN_METHOD(GetMap);
    QUARN_METHOD(SetMap);
    QUARN_METHOD(SetFillMesh);
    QUARN_METHOD(SetEdgeMesh);
    QUARN_METHOD(GetEdgeWidth);
    QUARN_METHOD(GetRoundedPath);
    QUARN_METHOD(GetFillMesh);
    QUARN_METHOD(GetEdgeMesh);
    QUARN_METHOD(Write);
    QUARN_METHOD(Read);
    QUARN_METHOD(FromJson);
}

// Leaves the corner radius at 0 where the default constructor sets -1. GetRoundedPath rounds for
// neither, but Write stores whichever value is there.
MapRegionDef::MapRegionDef(Ref<MapDefinition> owner) : path(quarn::New<PointPath>(true)), map(owner) {}

MapRegionDef::MapRegionDef() : path(quarn::New<PointPath>(true)), cornerRadius(kNoCornerRadius) {}

float MapRegionDef::GetEdgeWidth()
{
    return map->GetTheme()->GetStyle()->GetValue();
}

Ref<PointPath> MapRegionDef::GetRoundedPath()
{
    // Written as a negated test so that a NaN radius also means no rounding. The result is then
    // the region's own path, so a caller that changed it would change the outline itself.
    if (!(cornerRadius > 0.0f))
        return path;
    auto rounded = quarn::New<PointPath>(true);
    const std::int32_t count = path->get_Count();
    const Ref<quarn::List<OmbraEngine::Vector2>>& corners = path->points;
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The indices wrap because the path is closed. With 4 corners, corner 0 has previous (0 +
        // 4 - 1) % 4 = 3 and next 1, and corner 3 has previous 2 and next 0. An empty path never
        // enters the loop, so there is no division by zero.
        const OmbraEngine::Vector2 previous = (*corners)[(i + count - 1) % count];
        const OmbraEngine::Vector2 corner = (*corners)[i];
        const OmbraEngine::Vector2 next = (*corners)[(i + 1) % count];
        rounded->AddRoundedCorner(Segment2D(previous, corner), Segment2D(corner, next), cornerRadius);
    }
    return rounded;
}

Ref<MeshData> MapRegionDef::GetFillMesh()
{
    // A kept mesh is returned even if the path, radius or theme has changed since;
    // SetFillMesh(null) makes the next call build it afresh. A failed build is not kept, so the
    // next call tries again.
    if (fillMesh)
        return fillMesh;
    Ref<MeshData> mesh = GetRoundedPath()->CreateFill(PointPath::kFillTriangulated, nullptr, !(GetEdgeWidth() > 0.0f));
    if (!mesh)
        return nullptr;
    mesh->Refresh();
    fillMesh = mesh;
    return fillMesh;
}

Ref<MeshData> MapRegionDef::GetEdgeMesh()
{
    if (edgeMesh)
        return edgeMesh;
    const float width = GetEdgeWidth();
    if (!(width > 0.0f))
        return nullptr;
    Ref<MeshData> mesh = GetRoundedPath()->CreateStroke(quarn::New<ShapeParams>(width, -1.0f, -1.0f), kEdgeAlignment,
                                                        true, nullptr, true, 0.0f);
    if (!mesh)
        return nullptr;
    mesh->Refresh();
    edgeMesh = mesh;
    return edgeMesh;
}

// The order of the fields is the file format and must stay in step with Read.
bool MapRegionDef::Write(Ref<quarn::BinaryWriter> writer)
{
    path->Write(writer);
    writer->Write(cornerRadius);
    writer->Write(useThemeColour);
    writer->Write(optional);
    writer->Write(hasVisuals);
    if (!hasVisuals)
        return true;
    const bool needsEdge = GetEdgeWidth() > 0.0f;
    // Both meshes are fetched before either is written, so a failed edge cannot leave a lone fill
    // mesh in the stream. needsEdge tells a theme without edges, where a null edge is fine, from
    // an edge that could not be built.
    Ref<MeshData> fill = GetFillMesh();
    Ref<MeshData> edge = needsEdge ? GetEdgeMesh() : nullptr;
    if (!fill || (needsEdge && !edge))
        return false;
    fill->Write(writer);
    if (needsEdge)
        edge->Write(writer);
    return true;
}

Ref<MapRegionDef> MapRegionDef::Read(Ref<quarn::BinaryReader> reader, Ref<MapDefinition> owner)
{
    auto region = quarn::New<MapRegionDef>(owner);
    region->path = PointPath::Read(reader);
    if (!region->path)
        quarn::Throw<quarn::IOException>("A region's outline could not be read");
    region->cornerRadius = reader->ReadSingle();
    region->useThemeColour = reader->ReadBoolean();
    region->optional = reader->ReadBoolean();
    region->hasVisuals = reader->ReadBoolean();
    if (!region->hasVisuals)
        return region;
    region->fillMesh = MeshData::Read(reader);
    if (!region->fillMesh)
        quarn::Throw<quarn::IOException>("A region's fill mesh could not be read");
    // The record has no mark saying whether an edge mesh follows; the theme's edge width decides.
    // The owner's theme must therefore be set before its regions are read, and its width must be
    // on the same side of 0 as when the record was written, or the data after this region is read
    // from the wrong place.
    if (region->GetEdgeWidth() > 0.0f)
    {
        region->edgeMesh = MeshData::Read(reader);
        if (!region->edgeMesh)
            quarn::Throw<quarn::IOException>("A region's edge mesh could not be read");
    }
    return region;
}

Ref<MapRegionDef> MapRegionDef::FromJson(Ref<MapDefinition> owner, Ref<JsonDict> data)
{
    Ref<JsonList> corners = data->GetList(quarn::Str(MapDataKeys::kRegionCorners));
    if (!corners)
        quarn::Throw<quarn::ArgumentException>("A region needs a list of corners");
    auto region = quarn::New<MapRegionDef>(owner);
    Ref<quarn::String> what = quarn::Str("A region's corner");
    for (std::int32_t i = 0; i < corners->Count(); ++i)
    {
        const OmbraEngine::Vector2 p = JsonPoints::PointOf(corners->GetList(i), what);
        region->path->AddPoint(p.x, p.y);
    }
    // Paired by position with kRegionFlags, so the two must change together, and the key list must
    // not grow past these four pointers because the loop takes its length from the list.
    bool* flags[] = {&region->useThemeColour, &region->optional, &region->flagB, &region->hasVisuals};
    for (std::size_t i = 0; i < MapDataKeys::kRegionFlags.size(); ++i)
        *flags[i] = data->GetBool(quarn::Str(MapDataKeys::kRegionFlags[i]));
    region->flagA = data->GetBool(quarn::Str(MapDataKeys::kRegionFlagA));
    region->cornerRadius = data->GetFloat(quarn::Str(MapDataKeys::kRegionCornerRadius), kNoCornerRadius);
    return region;
}

}  // namespace Game

QUARN_DEFINE(Game::MapRegionDef);
