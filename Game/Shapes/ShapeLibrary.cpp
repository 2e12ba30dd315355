// ShapeLibrary: registration, the instance and its constructor, the shared
// fill and stroke helpers, and the sets the constructor builds (asset icons,
// padlocks, no-entry sign, dashed ring, playback icons, unit circle path)
// with the nodes made from them, the emblem and the marker sprites.

#include "Game/Shapes/ShapeLibrary.h"

#include <algorithm>
#include <set>
#include <string>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

// The shapes whose fill already reported that it cannot be triangulated.
std::set<std::string> s_ReportedFills;

}  // namespace

// ---- Registration ------------------------------------------------------------------------

void ShapeLibrary::QuarnDescribe(quarn::ClassBuilder<ShapeLibrary>& quarnBuilder)
{
    using quarn::FieldFlags;
    // Members are registered by name, so a renamed field or method must be renamed here too.
    // Internal helpers such as Fill, Stroke, Merge and Finish are not listed.
    QUARN_FIELD(stationShapes, FieldFlags::Private);
    QUARN_FIELD(assetIconSets, FieldFlags::Private);
    QUARN_FIELD(noEntrySign, FieldFlags::Private);
    QUARN_FIELD(vehicleShapes, FieldFlags::Private);
    QUARN_FIELD(unitCircle, FieldFlags::Private);
    QUARN_FIELD(unitCircleHighDetail, FieldFlags::Private);
    QUARN_FIELD(unitCircleMidDetail, FieldFlags::Private);
    QUARN_FIELD(unitCircleLowDetail, FieldFlags::Private);
    QUARN_FIELD(unitRing, FieldFlags::Private);
    QUARN_FIELD(unitSquare, FieldFlags::Private);
    QUARN_FIELD(unitCirclePath, FieldFlags::Private);
    QUARN_FIELD(arrowIcon, FieldFlags::Private);
    QUARN_FIELD(crossIcon, FieldFlags::Private);
    QUARN_FIELD(plusSign, FieldFlags::Private);
    QUARN_FIELD(barChartIcon, FieldFlags::Private);
    QUARN_FIELD(peopleIcon, FieldFlags::Private);
    QUARN_FIELD(videoCameraIcon, FieldFlags::Private);
    QUARN_FIELD(medalIcon, FieldFlags::Private);
    QUARN_FIELD(lineGraphIcon, FieldFlags::Private);
    QUARN_FIELD(shareIcon, FieldFlags::Private);
    QUARN_FIELD(speakerIcon, FieldFlags::Private);
    QUARN_FIELD(mutedSpeakerIcon, FieldFlags::Private);
    QUARN_FIELD(sunIcon, FieldFlags::Private);
    QUARN_FIELD(moonIcon, FieldFlags::Private);
    QUARN_FIELD(walkerIcon, FieldFlags::Private);
    QUARN_FIELD(padlockIcons, FieldFlags::Private);
    QUARN_FIELD(triangleIcons, FieldFlags::Private);
    QUARN_FIELD(cameraIcon, FieldFlags::Private);
    QUARN_FIELD(keyholePanelIcon, FieldFlags::Private);
    QUARN_FIELD(playbackIcons, FieldFlags::Private);
    QUARN_FIELD(dashedRing, FieldFlags::Private);
    QUARN_FIELD(markerRing, FieldFlags::Private);
    QUARN_FIELD(markerDot, FieldFlags::Private);
    // The one field that belongs to the class and not to an object, hence the separate macro.
    QUARN_STATIC_FIELD(instance, FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(GetDashedRing);
    QUARN_METHOD(CreatePlaybackIconNode);
    QUARN_METHOD(CreateEmblem);
    QUARN_METHOD(CreateMarkerSprite);
    QUARN_METHOD(BuildAssetIcon);
    QUARN_METHOD(BuildPadlock);
    QUARN_METHOD(BuildDashedRing);
    QUARN_METHOD(BuildPlaybackIcon);
    QUARN_METHOD(RebuildUnitCirclePath);
    QUARN_METHOD(GetUnitCircleLowDetail);
    QUARN_METHOD(GetUnitCircleMidDetail);
    QUARN_METHOD(GetUnitCircle);
    QUARN_METHOD(GetUnitCircleHighDetail);
    QUARN_METHOD(GetUnitRing);
    QUARN_METHOD(GetUnitSquare);
    QUARN_METHOD(CombineOutline);
    QUARN_METHOD(GetMarkerRing);
    QUARN_METHOD(GetMarkerDot);
    QUARN_METHOD(BuildShapeContainer);
    QUARN_METHOD(CreatePadlockNode);
    QUARN_METHOD(CreateNoEntryRing);
    QUARN_METHOD(CreateNoEntryBar);
    QUARN_METHOD(CreateBurst);
    QUARN_METHOD(CutUnitCirclePath);
    QUARN_METHOD(CreatePie);
    QUARN_METHOD(CreateArcBand);
    QUARN_METHOD(CreateShadedArcBand);
    QUARN_METHOD(CreateCycleDisc);
    QUARN_METHOD(CreateHalfCycleDisc);
    QUARN_METHOD(OnScreenResize);
    QUARN_METHOD(GetStationShapeEntry);
    QUARN_METHOD(GetSmallStationSymbol);
    QUARN_METHOD(GetStationFill);
    QUARN_METHOD(CreateStationFillNode);
    QUARN_METHOD(CreateOutlineBandNode);
    QUARN_METHOD(CreateThemedStationSymbol);
    QUARN_METHOD(BuildStationOutline);
    QUARN_METHOD(MergeTwoTone);
    QUARN_METHOD(CreateVehicleBodyNode);
    QUARN_METHOD(BuildVehicleBody);
    QUARN_METHOD(CreateWalkerIcon);
    QUARN_METHOD(CreateArrowIcon);
    QUARN_METHOD(CreateTriangleIcon);
    QUARN_METHOD(CreateCrossIcon);
    QUARN_METHOD(BuildPlusSign);
    QUARN_METHOD(CreateCameraIcon);
    QUARN_METHOD(CreatePeopleIcon);
    QUARN_METHOD(CreateKeyholePanelIcon);
    QUARN_METHOD(CreateLineGraphIcon);
    QUARN_METHOD(CreateVideoCameraIcon);
    QUARN_METHOD(CreateMedalIcon);
    QUARN_METHOD(CreateShareIcon);
    QUARN_METHOD(CreateSpeakerIcon);
    QUARN_METHOD(CreateMutedSpeakerIcon);
    QUARN_METHOD(CreateMoonIcon);
    QUARN_METHOD(CreateSunIcon);
    QUARN_METHOD(CreateBarChartIcon);
    QUARN_METHOD(CreateCheckMark);
    QUARN_METHOD(CreateConfirmBadge);
    QUARN_METHOD(CreateCloseBadge);
}

// ---- The instance ------------------------------------------------------------------------

ShapeLibrary::ShapeLibrary()
    : stationShapes(New<quarn::List<Ref<StationShapeEntry>>>()),
      assetIconSets(quarn::Array<Ref<MeshList>>::New(kAssetIconKinds)), noEntrySign(MeshArray::New(2)),
      vehicleShapes(New<quarn::List<Ref<VehicleShapeEntry>>>()), mutedSpeakerIcon(MeshArray::New(2)),
      padlockIcons(MeshArray::New(2)), triangleIcons(MeshArray::New(2)), cameraIcon(MeshArray::New(3)),
      keyholePanelIcon(MeshArray::New(2)), playbackIcons(MeshArray::New(kPlaybackIconCount))
{
    // A kind without an outline entry leaves a null list in its place, so the index always equals
    // the kind.
    for (std::int32_t kind = 0; kind < kAssetIconKinds; ++kind)
        assetIconSets[kind] = BuildAssetIcon(kind);

    // Index 0 is the open padlock and index 1 the closed one.
    padlockIcons[0] = BuildPadlock(false, kPadlockScale);
    padlockIcons[1] = BuildPadlock(true, kPadlockScale);

    // The no-entry ring: the band lies inside the clockwise circle, from
    // radius 37 in to about 24.75.
    auto ringPath = New<PointPath>(true);
    ringPath->AddCircle(0.0f, 0.0f, kNoEntryRadius, 2.0f);
    noEntrySign[0] = Finish(Stroke(ringPath, kNoEntryRingWidth, 0));
    // The bar: the band between the chords of two arcs, across the circle
    // from its upper right to its lower left.
    auto barPath = New<PointPath>(true);
    barPath->AddArc(false, 0.0f, 0.0f, kNoEntryRadius, kNoEntryBarStart, kNoEntryBarSweep, 1.0f);
    barPath->AddArc(false, 0.0f, 0.0f, kNoEntryRadius, kNoEntryBarSecondStart, kNoEntryBarSweep, 1.0f);
    noEntrySign[1] = Finish(Fill(barPath, PointPath::kFillFanFromCentre, "no-entry bar"));

    // This step depends on the application: if one exists but has no stage layers yet, Layers
    // raises and the library is not created.
    dashedRing = BuildDashedRing();

    for (std::int32_t i = 0; i < kPlaybackIconCount; ++i)
        playbackIcons[i] = BuildPlaybackIcon(i);

    RebuildUnitCirclePath();
}

Ref<ShapeLibrary> ShapeLibrary::GetInstance()
{
    // The instance is stored only once its constructor has returned. A constructor that raises
    // leaves it empty, so the next call tries again; code run by the constructor must not call
    // GetInstance, or it would start building a second library.
    if (!instance)
        instance = New<ShapeLibrary>();
    return instance;
}

// ---- Helpers -----------------------------------------------------------------------------

Ref<StageLayers> ShapeLibrary::Layers()
{
    // The two checks tell apart a missing application and one that has not set up its layers, so
    // callers get either valid layers or an exception, never null.
    if (!g_ApplicationHooks.GetApplication())
        quarn::Throw<quarn::NullReferenceException>("ShapeLibrary: no AppMain instance holds the stage layers");
    Ref<StageLayers> layers = g_ApplicationHooks.GetStageLayers();
    if (!layers)
        quarn::Throw<quarn::NullReferenceException>("ShapeLibrary: the AppMain instance has no stage layers yet");
    return layers;
}

// The scale goes into the points themselves, so strokes made from the path keep the width they are
// given, unscaled.
Ref<PointPath> ShapeLibrary::PathOf(const ShapeOutlines::Piece& piece, float scale)
{
    auto path = New<PointPath>(piece.closed);
    for (const ShapeOutlines::Point& p : piece.points)
        path->AddPoint(p.x * scale, p.y * scale);
    return path;
}

// Returns null when the outline cannot be triangulated, and callers must cope with that. The mesh
// is not refreshed yet; that is left to Finish.
Ref<MeshData> ShapeLibrary::Fill(const Ref<PointPath>& path, std::int32_t mode, const char* shape, bool outline)
{
    Ref<MeshData> mesh = path->CreateFill(mode, nullptr, outline);
    // The name is inserted only when the fill failed, and insert reports true only the first time,
    // so a shape that fails on every request logs one error. The set is shared by the whole
    // program, not kept per instance.
    if (!mesh && s_ReportedFills.insert(shape).second)
        OmbraEngine::Debug::LogError(quarn::Str(std::string("ShapeLibrary: the outline of ") + shape +
                                                " cannot be triangulated; the shape is left out (reported once)"));
    return mesh;
}

Ref<MeshData> ShapeLibrary::FillPiece(const ShapeOutlines::Piece& piece, float scale)
{
    return Fill(PathOf(piece, scale), piece.fillMode, piece.name);
}

// Alignment 2 centres the band on the path: width 0.09 on radius 1 covers 0.955 to 1.045.
// Alignment 0 lays it to one side, which for the clockwise no-entry circle is the inside.
Ref<MeshData> ShapeLibrary::Stroke(const Ref<PointPath>& path, float width, std::int32_t alignment)
{
    return path->CreateStroke(New<ShapeParams>(width, -1.0f, -1.0f), alignment, true, nullptr, true, 0.0f);
}

// Appends piece to into and returns into, changed in place. A null piece is skipped, but a null
// into stays null whatever follows, so the first piece decides whether a merged shape exists at
// all. Callers must go on with the returned mesh.
Ref<MeshData> ShapeLibrary::Merge(const Ref<MeshData>& into, const Ref<MeshData>& piece)
{
    if (!piece)
        return into;
    if (!into)
    {
        piece->Refresh();
        return nullptr;
    }
    into->Append(piece);
    return into;
}

Ref<MeshData> ShapeLibrary::CombineOutline(Ref<quarn::List<Ref<PointPath>>> outlines, float width)
{
    // Written as a negated comparison so that a NaN width is refused along with zero and negative
    // ones.
    if (!outlines || !(width > 0.0f))
        return nullptr;
    constexpr std::int32_t kCentred = 2;
    Ref<MeshData> mesh;
    for (const Ref<PointPath>& outline : *outlines)
    {
        // A band needs at least two points to run between; shorter or null outlines are passed
        // over without failing the rest.
        if (!outline || outline->get_Count() < 2)
            continue;
        Ref<MeshData> band = Stroke(outline, width, kCentred);
        // The first band becomes the mesh directly, because Merge would answer null for an empty
        // target. If no outline was usable, the result is null.
        mesh = mesh ? Merge(mesh, band) : band;
    }
    return Finish(mesh);
}

// The last step after all appends, so a mesh of many pieces is refreshed once and not per piece.
// Null passes through, which lets callers wrap a fill that may have failed.
Ref<MeshData> ShapeLibrary::Finish(const Ref<MeshData>& mesh)
{
    if (mesh)
        mesh->Refresh();
    return mesh;
}

// Needs at least one piece, since the first is read without a check. Later pieces that fail are
// left out; a failed first one makes the whole result null.
Ref<MeshData> ShapeLibrary::BuildPieces(std::span<const ShapeOutlines::Piece> pieces, float scale)
{
    Ref<MeshData> mesh = FillPiece(pieces[0], scale);
    for (const ShapeOutlines::Piece& piece : pieces.subspan(1))
        mesh = Merge(mesh, FillPiece(piece, scale));
    return Finish(mesh);
}

// Size and colour are set on the node and not in the mesh, so one cached mesh can serve icons of
// different sizes and colours.
Ref<MeshObjectNode> ShapeLibrary::IconNode(const Ref<MeshData>& mesh, Color32 colour, std::int32_t drawOrder,
                                           std::int32_t engineLayer, float size)
{
    auto node = New<MeshObjectNode>(mesh, drawOrder, engineLayer);
    node->set_Scale(size);
    node->set_Color(colour);
    return node;
}

// ---- Asset icons, padlocks ---------------------------------------------------------------

Ref<ShapeLibrary::MeshList> ShapeLibrary::BuildAssetIcon(std::int32_t kind)
{
    // Entries are found by their own kind value and not by position, so the table may be in any
    // order or have gaps.
    const auto icon = std::find_if(ShapeOutlines::kAssetIconShapes.begin(), ShapeOutlines::kAssetIconShapes.end(),
                                   [kind](const ShapeOutlines::AssetIconShape& entry) { return entry.kind == kind; });
    if (icon == ShapeOutlines::kAssetIconShapes.end())
        return nullptr;

    const float scale = ShapeOutlines::kAssetIconScale;
    auto meshes = New<MeshList>();
    Ref<MeshData> main = FillPiece(icon->main, scale);
    for (const ShapeOutlines::Piece& part : icon->mainParts)
        main = Merge(main, FillPiece(part, scale));
    // Entry 0 of the list is the main shape. Entry 1, the details, exists only for icons that have
    // some, so callers must check the count.
    meshes->Add(Finish(main));

    // Guards the read of the first detail below, which an empty span does not have.
    if (!icon->details.empty())
    {
        Ref<MeshData> details = FillPiece(icon->details[0], scale);
        for (const ShapeOutlines::Piece& piece : icon->details.subspan(1))
            details = Merge(details, FillPiece(piece, scale));
        meshes->Add(Finish(details));
    }
    return meshes;
}

Ref<MeshData> ShapeLibrary::BuildPadlock(bool closed, float scale)
{
    // The open padlock is a single outline, while the closed one is a body with its shackle merged
    // in. If the body fails, the closed padlock is null even when the shackle could be filled.
    if (!closed)
        return Finish(FillPiece(ShapeOutlines::kOpenPadlock, scale));
    Ref<MeshData> body = FillPiece(ShapeOutlines::kClosedPadlockBody, scale);
    return Finish(Merge(body, FillPiece(ShapeOutlines::kClosedPadlockShackle, scale)));
}

// ---- The dashed ring ---------------------------------------------------------------------

Ref<MeshObjectNode> ShapeLibrary::BuildDashedRing()
{
    const float dash = std::clamp(kDashDegrees, -kDashLimitDegrees, kDashLimitDegrees) * kRadiansPerDegree;
    auto path = New<PointPath>(false);
    path->AddArc(false, 0.0f, 0.0f, 1.0f, 0.0f, dash, 1.0f);
    // A dash from radius 0.955 to 1.045.
    Ref<MeshData> ring = Stroke(path, kDashWidth, 2);

    // Seven more dashes a seventh of a turn apart; the copies are turned
    // from the first copy, so the last lands on the original dash.
    Ref<MeshData> first = MeshData::CreateTransformed(ring, 0.0f, 0.0f, 1.0f, kDashStep);
    ring->Append(first);
    // The source already stands one step round, so copy i lands at i + 1 steps: i = 1 gives the
    // dash at two steps.
    for (std::int32_t i = 1; i <= kDashCopies; ++i)
        ring->Append(MeshData::CreateTransformed(first, 0.0f, 0.0f, 1.0f, static_cast<float>(i) * kDashStep));

    // The ring can be built without an application and then gets draw order -1; Layers would raise
    // in that case, so it is asked only when an application exists.
    const bool hasApp = OmbraEngine::Object::op_Inequality(g_ApplicationHooks.GetApplication(), nullptr);
    const std::int32_t drawOrder = hasApp ? Layers()->GetLayer26Index() : -1;
    return New<MeshObjectNode>(ring, drawOrder, 1);
}

// ---- Playback icons ----------------------------------------------------------------------

Ref<MeshData> ShapeLibrary::BuildPlaybackIcon(std::int32_t index)
{
    // An index beyond the table gives null, so if kPlaybackIconCount were larger than the table
    // the extra places would stay empty.
    if (index < 0 || index >= static_cast<std::int32_t>(ShapeOutlines::kPlaybackIcons.size()))
        return nullptr;
    // One path of each size, its points replaced for every piece.
    auto rectangle = New<PointPath>(4, true);
    auto triangle = New<PointPath>(3, true);
    Ref<MeshData> icon;
    bool first = true;
    for (const ShapeOutlines::Piece& piece : ShapeOutlines::kPlaybackIcons[static_cast<std::size_t>(index)].pieces)
    {
        // Only the point count picks the path, so a piece must have exactly three or four points;
        // any other count would not match the path it is written into.
        const Ref<PointPath>& path = piece.points.size() == 4 ? rectangle : triangle;
        for (std::size_t i = 0; i < piece.points.size(); ++i)
            path->SetPoint(static_cast<std::int32_t>(i), piece.points[i].x, piece.points[i].y);
        // The fill has to be made before the next round overwrites the shared points.
        Ref<MeshData> mesh = Fill(path, piece.fillMode, piece.name);
        // A flag is used and not a null test, so a first piece that failed is not replaced by the
        // second: the icon becomes null instead of showing only a part.
        icon = first ? mesh : Merge(icon, mesh);
        first = false;
    }
    return Finish(icon);
}

Ref<MeshObjectNode> ShapeLibrary::CreatePlaybackIconNode(std::int32_t index, Color32 colour, std::int32_t drawOrder,
                                                         std::int32_t engineLayer, float scale)
{
    // Checked before the array is read; unlike BuildPlaybackIcon, which answers null, a bad index
    // raises here.
    if (index < 0 || index >= kPlaybackIconCount)
        quarn::Throw<quarn::IndexOutOfRangeException>("ShapeLibrary.CreatePlaybackIconNode: playback icon " +
                                                      std::to_string(index) + " is outside 0-4");
    // -1 asks for the default layer. Only then are the stage layers needed, so a caller with its
    // own draw order can do without them.
    if (drawOrder == -1)
        drawOrder = Layers()->GetLayer19Index();
    auto node = New<MeshObjectNode>(playbackIcons[index], drawOrder, engineLayer);
    node->set_Scale(scale);
    node->set_Color(colour);
    return node;
}

// ---- The unit circle path ----------------------------------------------------------------

void ShapeLibrary::RebuildUnitCirclePath()
{
    // The new path is filled before it replaces the old one, so unitCirclePath never refers to a
    // half-built circle.
    auto path = New<PointPath>(true);
    // One full turn in the negative direction, starting a quarter turn round; the start point
    // matters to anything that cuts the path by position.
    path->AddArc(true, 0.0f, 0.0f, 1.0f, kQuarterTurn, -kFullTurn, 1.0f);
    unitCirclePath = path;
}

// ---- The emblem and the marker sprites ---------------------------------------------------

Ref<MeshNode> ShapeLibrary::CreateEmblem(float scale)
{
    // The line width grows with the emblem to keep its proportions: at scale 50 the lines are 0.5
    // wide. As the scale is part of the geometry, each call builds a new mesh instead of sharing a
    // cached one.
    Ref<MeshData> emblem = Stroke(PathOf(ShapeOutlines::kEmblemLines[0], scale), 0.01f * scale, 2);
    for (const ShapeOutlines::Piece& line : ShapeOutlines::kEmblemLines.subspan(1))
        emblem = Merge(emblem, Stroke(PathOf(line, scale), 0.01f * scale, 2));
    // The disc is appended after the lines, and the single refresh follows once everything is in
    // the mesh.
    emblem = Finish(Merge(emblem, FillPiece(ShapeOutlines::kEmblemDisc, scale)));
    return New<MeshNode>(emblem, Layers()->GetLayer20Index(), 1, nullptr);
}

// Triangle gives "shape-triangle". A value outside the enum, such as 9, gives "shape-9" instead of
// reading past the name table.
Ref<quarn::String> ShapeLibrary::MarkerSpriteName(MarkerKind value)
{
    const auto index = static_cast<std::int32_t>(value);
    std::string name(kMarkerSpritePrefix);
    // The lower bound is tested before the cast, since a negative index would turn into a huge
    // unsigned one.
    if (index >= 0 && index < static_cast<std::int32_t>(kMarkerKindNames.size()))
        name += kMarkerKindNames[static_cast<std::size_t>(index)];
    else
        name += std::to_string(index);
    return quarn::Str(name);
}

Ref<SpriteNode> ShapeLibrary::CreateMarkerSprite(MarkerKind value, float size)
{
    auto sprite = New<SpriteNode>(MarkerSpriteName(value), Layers()->GetLayer14Index(), 0);
    // The size is converted to a node scale by a fixed factor, so doubling the size doubles the
    // sprite's scale.
    sprite->set_Scale(size * kMarkerScalePerSize);
    sprite->set_Alpha(kMarkerAlpha);
    return sprite;
}

}  // namespace Game

// These stand outside the namespace and therefore use qualified names.
QUARN_DEFINE(Game::ArcCut);
QUARN_DEFINE(Game::ShapeLibrary);
