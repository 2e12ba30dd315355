#pragma once
// MapRegionDef: one region of a map as its data gives it: a closed outline
// drawn as a filled area with an edge stroke under the network, in the
// colours of the map's theme. The map keeps one per region; every world
// built on the map makes a MapRegion of it.
//
// Drawing data:
// - GetRoundedPath: the outline itself when the corner radius is not above
//   0 (the same object); else a new closed path that rounds every corner
//   with the radius (PointPath::AddRoundedCorner).
// - GetFillMesh: the rounded path filled by triangulation, with the soft
//   outline fringe when the theme's region style has no edge (edge width
//   not above 0); built on first request, refreshed and kept. Null while
//   the outline cannot be triangulated.
// - GetEdgeMesh: null when the edge width is not above 0; else the rounded
//   path stroked centred with that width; built, refreshed and kept.
// The region style is the theme's second colour style (MapTheme::GetStyle):
// its primary colour fills regions that do not use the theme's main colour,
// its secondary colour draws the edges, its value is the edge width. A map
// without a theme or style raises NullReferenceException when asked.
//
// Record of the map file (little-endian): the outline (PointPath's form),
// the corner radius as float32, then the flags use-theme-colour, optional
// and has-visuals as one byte each; only with has-visuals, the fill mesh
// (MeshData's form) and, when the edge width is above 0, the edge mesh.
// Flags A and B are not stored. Read raises IOException for an outline or
// mesh the readers refuse (they report why) and EndOfStreamException for a
// record cut short. Write returns false, having written the record up to
// the flags, when a mesh it needs cannot be built.
//
// JSON form (MapDataKeys): the corners (each a list x, y) of a closed path,
// the four flags of kRegionFlags in their order, flag A and the corner
// radius (-1 when absent); a missing flag is false. A missing corner list
// or a malformed corner raises ArgumentException. Main thread only.

#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Platform/Quarn/IO/BinaryReader.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;
class MapDefinition;

class MapRegionDef final : public quarn::Object
{
public:
    static constexpr float kNoCornerRadius = -1.0f;

    quarn::Ref<PointPath> path;
    float cornerRadius = 0.0f;
    bool flagA = false;
    bool useThemeColour = false;
    bool optional = false;
    bool flagB = false;
    bool hasVisuals = false;
    quarn::Ref<MapDefinition> map;
    quarn::Ref<MeshData> fillMesh;
    quarn::Ref<MeshData> edgeMesh;

    explicit MapRegionDef(quarn::Ref<MapDefinition> owner);
    // No map yet, and no corner radius (-1).
    MapRegionDef();

    quarn::Ref<PointPath> GetPath() { return path; }
    void SetPath(quarn::Ref<PointPath> value) { path = value; }
    float GetCornerRadius() { return cornerRadius; }
    void SetCornerRadius(float value) { cornerRadius = value; }
    bool GetFlagA() { return flagA; }
    void SetFlagA(bool value) { flagA = value; }
    bool GetUseThemeColour() { return useThemeColour; }
    void SetUseThemeColour(bool value) { useThemeColour = value; }
    bool IsOptional() { return optional; }
    void SetOptional(bool value) { optional = value; }
    bool GetFlagB() { return flagB; }
    void SetFlagB(bool value) { flagB = value; }
    bool HasVisuals() { return hasVisuals; }
    void SetHasVisuals(bool value) { hasVisuals = value; }
    quarn::Ref<MapDefinition> GetMap() { return map; }
    void SetMap(quarn::Ref<MapDefinition> value) { map = value; }
    void SetFillMesh(quarn::Ref<MeshData> mesh) { fillMesh = mesh; }
    void SetEdgeMesh(quarn::Ref<MeshData> mesh) { edgeMesh = mesh; }

    // The width of the region edges of the map's theme.
    float GetEdgeWidth();
    quarn::Ref<PointPath> GetRoundedPath();
    quarn::Ref<MeshData> GetFillMesh();
    quarn::Ref<MeshData> GetEdgeMesh();

    bool Write(quarn::Ref<quarn::BinaryWriter> writer);
    static quarn::Ref<MapRegionDef> Read(quarn::Ref<quarn::BinaryReader> reader, quarn::Ref<MapDefinition> owner);
    static quarn::Ref<MapRegionDef> FromJson(quarn::Ref<MapDefinition> owner, quarn::Ref<JsonDict> data);

    // Described in MapRegionDef.cpp.
    QUARN_CLASS("Game", MapRegionDef, quarn::Object);
};

}  // namespace Game
