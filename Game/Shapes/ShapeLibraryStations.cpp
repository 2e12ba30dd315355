// ShapeLibrary: station symbols. The ten station-type outlines in their two
// proportions, the per-type entries (outline band, station fill, small
// symbol) built on first request, the two-colour symbol of a map theme and
// the merge that marks its two parts for the two-colour material.

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

// Station types are tested as single bits: 8 is bit 3 and 256 is bit 8. A new type value must
// leave these two bits clear unless it is to be filled and ringed like a cross or a star.
constexpr std::int32_t kCrossType = 8;
constexpr std::int32_t kStarType = 256;

const ShapeOutlines::StationOutline* FindStationOutline(std::int32_t type, std::int32_t variant)
{
    // The first entry matching both type and variant wins, and the returned pointer refers into
    // the static table, so nobody frees it. Null means the pair has no entry.
    for (const ShapeOutlines::StationOutline& outline : ShapeOutlines::kStationOutlines)
        if (outline.type == type && outline.variant == variant)
            return &outline;
    return nullptr;
}

std::string StationShapeName(std::int32_t type, const char* part)
{
    return "station type " + std::to_string(type) + ", " + part;
}

}  // namespace

// ---- Outlines ----------------------------------------------------------------------------

std::int32_t ShapeLibrary::StationFillMode(std::int32_t type)
{
    // Cross and star have inward corners, so a fan from one outline corner would cover area
    // outside the shape. From the centre, each triangle stays within its own arm or notch. The
    // other types are fanned from their first point.
    return (type & kCrossType) != 0 || (type & kStarType) != 0 ? PointPath::kFillFanFromCentre
                                                               : PointPath::kFillFanFromFirst;
}

// Each call returns a new path that the caller may alter, or null for a type without an outline.
// Both branches multiply by size last, so the same table gives the station, the small symbol and
// the reduced themed centre.
Ref<PointPath> ShapeLibrary::BuildStationOutline(std::int32_t type, std::int32_t variant, float size)
{
    // Only variant 1 selects the small proportions; every other value is read as 0.
    const ShapeOutlines::StationOutline* outline = FindStationOutline(type, variant == 1 ? 1 : 0);
    if (outline == nullptr)
        return nullptr;
    auto path = New<PointPath>(true);
    // An entry without points stands for the circle, which is computed instead of listed.
    if (outline->points.empty())
    {
        // The circle, from the top, clockwise.
        const std::int32_t segments = g_CircleBaseSegments;
        // The small circle uses half the segments, rounded up: 32 gives 16 and 33 gives 17.
        const std::int32_t n = variant == 1 ? (segments + 1) / 2 : segments;
        const float radius = ShapeOutlines::kStationCircleRadius * size;
        for (std::int32_t i = 0; i < n; ++i)
        {
            // Sine for x and cosine for y put the first point at (0, radius) and the point a
            // quarter of the way round at (radius, 0), which is clockwise. The loop stops before a
            // full turn, so the first point is not repeated. The direction matters: the strokes
            // below tell inside from outside by it.
            const float angle = 6.2831855f * static_cast<float>(i) / static_cast<float>(n);
            path->AddPoint(radius * OmbraEngine::Mathf::Sin(angle), radius * OmbraEngine::Mathf::Cos(angle));
        }
        return path;
    }
    // Only y is shifted, once before and once after scaling. With y = 1, shifts of 0.5 and -1,
    // scale 2 and size 10, the result is ((1 + 0.5) x 2 - 1) x 10 = 20.
    for (const ShapeOutlines::Point& p : outline->points)
        path->AddPoint(p.x * outline->scale * size,
                       ((p.y + outline->shiftBefore) * outline->scale + outline->shiftAfter) * size);
    return path;
}

// ---- Entries -----------------------------------------------------------------------------

Ref<StationShapeEntry> ShapeLibrary::GetStationShapeEntry(std::int32_t type)
{
    for (const Ref<StationShapeEntry>& entry : *stationShapes)
        if (entry->type == type)
            return entry;

    // Both outlines are made before the entry, so an unknown type throws without leaving anything
    // in the list.
    Ref<PointPath> station = BuildStationOutline(type, 0, kStationSize);
    Ref<PointPath> small = BuildStationOutline(type, 1, kSmallStationSize);
    if (!station || !small)
        quarn::Throw<quarn::NullReferenceException>("ShapeLibrary.GetStationShapeEntry: station type " +
                                                    std::to_string(type) + " has no outline");
    const std::int32_t mode = StationFillMode(type);
    auto entry = New<StationShapeEntry>();
    entry->type = type;
    entry->themedSymbols = New<StationShapeEntry::ThemedList>();
    // A band 14 wide centred on the outline: one stroke on each side.
    Ref<MeshData> band = Stroke(station, kStationBandWidth, 1);
    // Alignments 1 and 0 put the two strokes on opposite sides of the same outline; merged, they
    // form one band drawn by one node.
    entry->outlineBand = Finish(Merge(band, Stroke(station, kStationBandWidth, 0)));
    entry->stationFill = Finish(Fill(station, mode, StationShapeName(type, "station fill").c_str()));
    entry->smallSymbol = Finish(Fill(small, mode, StationShapeName(type, "small symbol").c_str()));
    // The entry joins the list only once all its meshes exist. If a step above throws, the next
    // request starts afresh instead of finding a half-filled entry.
    stationShapes->Add(entry);
    return entry;
}

Ref<MeshData> ShapeLibrary::GetSmallStationSymbol(std::int32_t type)
{
    // This is the cached mesh itself, not a copy, so callers must not change it: every node over
    // the same station type shows it.
    return GetStationShapeEntry(type)->smallSymbol;
}

Ref<MeshData> ShapeLibrary::GetStationFill(std::int32_t type)
{
    return GetStationShapeEntry(type)->stationFill;
}

Ref<MeshObjectNode> ShapeLibrary::CreateStationFillNode(Color32 colour, std::int32_t type, std::int32_t drawOrder,
                                                        std::int32_t engineLayer)
{
    auto node = New<MeshObjectNode>(GetStationFill(type), drawOrder, engineLayer);
    node->set_Color(colour);
    return node;
}

Ref<MeshObjectNode> ShapeLibrary::CreateOutlineBandNode(std::int32_t type, Color32 colour)
{
    auto node = New<MeshObjectNode>(GetStationShapeEntry(type)->outlineBand, Layers()->GetLayer13Index(), 0);
    node->set_Color(colour);
    return node;
}

// ---- The themed two-colour symbol --------------------------------------------------------

Ref<MeshNodeHolder> ShapeLibrary::CreateThemedStationSymbol(Ref<MapTheme> theme, std::int32_t type,
                                                            std::int32_t engineLayer, bool singleColour)
{
    // An unknown type throws here, before the theme is looked at.
    Ref<StationShapeEntry> entry = GetStationShapeEntry(type);
    if (!theme)
        quarn::Throw<quarn::NullReferenceException>("ShapeLibrary.CreateThemedStationSymbol: no map theme");
    Ref<ColourStyle> style = theme->GetFirstStyle();
    if (!style)
        quarn::Throw<quarn::NullReferenceException>("ShapeLibrary.CreateThemedStationSymbol: the theme has no "
                                                    "station style");

    // Keyed by the theme object itself: a new theme object gets its own mesh.
    Ref<ThemedStationShape> themed;
    for (const Ref<ThemedStationShape>& candidate : *entry->themedSymbols)
        if (candidate->key == theme)
        {
            themed = candidate;
            break;
        }
    if (!themed)
    {
        // The ring width is built into the cached mesh and so is read once per theme object, while
        // the colours are read again on every call.
        const float ringWidth = style->GetValue();
        const bool narrow = (type & kCrossType) != 0 || (type & kStarType) != 0;
        // The ring lies inside the clockwise outline; the centre, filled
        // without a soft edge, reaches under it.
        Ref<MeshData> ring =
            Stroke(BuildStationOutline(type, 0, kStationSize), narrow ? ringWidth * kNarrowRingFactor : ringWidth, 0);
        // Half the ring width comes off the size, not the radius: for a ring 10 wide the centre is
        // built at a size 5 smaller than the station. Cross and star also use the full width here,
        // although their ring is narrower.
        Ref<MeshData> centre = Fill(BuildStationOutline(type, 0, kStationSize - ringWidth / 2.0f),
                                    StationFillMode(type), StationShapeName(type, "themed centre").c_str(), false);
        themed = New<ThemedStationShape>();
        themed->key = theme;
        // The order counts: MergeTwoTone marks the vertices of its first mesh, and that has to be
        // the centre.
        themed->mesh = MergeTwoTone(Finish(centre), Finish(ring));
        entry->themedSymbols->Add(themed);
    }

    // The two-colour material draws the marked centre in the secondary colour.
    auto node = New<MeshObjectNode>(themed->mesh, Layers()->GetLayer16Index(), engineLayer);
    node->set_Color(ColorPair::ResolveCurrent(style->GetSecondary()));
    // With singleColour, both colours come from the style's secondary colour, so centre and ring
    // look alike while mesh and material stay the same.
    node->set_SecondaryColor(ColorPair::ResolveCurrent(singleColour ? style->GetSecondary() : style->GetColour()));
    return New<MeshNodeHolder>(node);
}

Ref<MeshData> ShapeLibrary::MergeTwoTone(Ref<MeshData> first, Ref<MeshData> second)
{
    if (!first || !second)
        quarn::Throw<quarn::NullReferenceException>("ShapeLibrary.MergeTwoTone: a mesh to merge is missing");
    // Offset 0, scale 1 and rotation 0 make this a plain copy, so the append below does not grow
    // the caller's first mesh.
    Ref<MeshData> merged = MeshData::CreateTransformed(first, 0.0f, 0.0f, 1.0f, 0.0f);
    // This count must be taken before the append, while the merged mesh still holds only the first
    // mesh's vertices.
    const std::int32_t marked = merged->GetPositions()->Length();
    merged->Append(MeshData::CreateTransformed(second, 0.0f, 0.0f, 1.0f, 0.0f));
    merged->Refresh();

    Ref<OmbraEngine::Mesh> engineMesh = merged->GetEngineMesh();
    const std::int32_t count = merged->GetPositions()->Length();
    const std::int32_t engineCount = engineMesh->get_vertices()->Length();
    if (engineCount != count)
    {
        // A marker for only some vertices would paint the wrong parts.
        OmbraEngine::Debug::LogError(quarn::Str("ShapeLibrary.MergeTwoTone: the engine mesh has " +
                                                std::to_string(engineCount) + " vertices for the merged mesh's " +
                                                std::to_string(count) + "; its two-colour marker is left out"));
        return merged;
    }
    auto marker = quarn::Array<Vector2>::New(count);
    // Entries past the first mesh keep their zero value. With 20 centre and 40 ring vertices,
    // entries 0 to 19 become (1, 0) and 20 to 59 stay (0, 0), which is how the material tells the
    // parts apart.
    for (std::int32_t i = 0; i < marked; ++i)
        (*marker)[i] = Vector2(1.0f, 0.0f);
    engineMesh->set_uv2(marker);
    return merged;
}

}  // namespace Game
