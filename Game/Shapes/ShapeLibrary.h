#pragma once
// ShapeLibrary: the one process-wide store of the game's vector artwork. Every
// symbol that is neither text nor a drawn line is an outline of literal
// points (ShapeOutlines.h) turned into a MeshData through PointPath and kept
// for the rest of the process; callers get drawable nodes over the shared
// meshes, scaled and coloured as they ask.
//
// Contract:
// - GetInstance creates the library on its first call (which builds the
//   asset icons, padlocks, no-entry sign, dashed ring, playback icons and
//   the unit circle path at once) and returns that object ever after.
//   Nothing is ever removed; only unitCirclePath is replaced, on screen
//   resize (OnScreenResize). ResetInstance forgets the library, for tests
//   that run one player after another.
// - Stored meshes are shared, never copied and never changed after they are
//   built; nodes are created detached (the caller adds them where it wants)
//   and own nothing of their mesh. Builders marked static cache nothing.
// - Colours are 32-bit colours the caller resolved from a ColorPair; a
//   draw-order index is one of the StageLayers indices of the AppMain
//   instance (a default of -1 is replaced where a builder says so; a
//   default asked for without an AppMain instance raises
//   NullReferenceException); an engine layer is the render layer of the
//   node's own engine object (MeshObjectNode) or its batch (MeshNode).
// - Errors: an index outside a fixed table (asset icon kind, padlock,
//   playback icon) raises IndexOutOfRangeException; an empty slot gives
//   null where the builder says so. A fill that cannot be triangulated is
//   stored as null and reported once, naming its shape.
// - Circles and arcs take their point counts from the framework's circle
//   detail (g_CircleBaseSegments, PointPath.h; the game's
//   GameTuning::CircleSegments), so the counts below hold for its base value
//   32.
// - Main thread only; every cache is filled without locks.
//
// File index: the library object and the constructor's sets (here and
// ShapeLibrary.cpp); unit shapes, shape containers and the burst
// (ShapeLibraryUnitShapes.cpp); progress arcs (ShapeLibraryArcs.cpp);
// station symbols and the two-colour merge (ShapeLibraryStations.cpp);
// vehicle bodies (ShapeLibraryVehicles.cpp); interface icons and badges
// (ShapeLibraryIcons.cpp).

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/MeshNodeHolder.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Shapes/MarkerSprites.h"
#include "Game/Shapes/ShapeEntries.h"
#include "Game/Shapes/ShapeOutlines.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Atlas;
class StageLayers;

QUARN_ENUM("Game", MarkerKind);

// Where a fraction of a turn ends on the unit circle path: the number of
// whole path points before the end, the end point and the direction of the
// arc's last piece.
struct ArcCut
{
    std::int32_t count = 0;
    OmbraEngine::Vector2 end;
    OmbraEngine::Vector2 direction;

    QUARN_STRUCT("Game", ArcCut)
    {
        QUARN_FIELD(count);
        QUARN_FIELD(end);
        QUARN_FIELD(direction);
    }
};

class ShapeLibrary final : public quarn::Object
{
public:
    using Color32 = OmbraEngine::Color32;
    using MeshList = quarn::List<quarn::Ref<MeshData>>;
    using MeshArray = quarn::Array<quarn::Ref<MeshData>>;

    // ---- Fixed figures ----
    static constexpr std::int32_t kAssetIconKinds = 10;
    static constexpr std::int32_t kPlaybackIconCount = 5;
    static constexpr float kPadlockScale = 0.7f;
    static constexpr float kFullTurn = 6.2831855f;
    static constexpr float kQuarterTurn = 1.5707964f;
    // The no-entry sign.
    static constexpr float kNoEntryRadius = 37.0f;
    static constexpr float kNoEntryRingWidth = 12.25f;
    static constexpr float kNoEntryBarStart = 0.9738938f;
    static constexpr float kNoEntryBarSecondStart = 4.1154861f;
    static constexpr float kNoEntryBarSweep = -0.3769911f;
    // The dashed ring: the dash angle in degrees, its limit, the dash band.
    static constexpr float kDashDegrees = 33.0f;
    static constexpr float kDashLimitDegrees = 51.0f;
    static constexpr float kRadiansPerDegree = 0.017453292f;
    static constexpr float kDashWidth = 0.09f;
    static constexpr float kDashStep = 0.8975979f;
    static constexpr std::int32_t kDashCopies = 6;
    // The marker sprites.
    static constexpr float kMarkerScalePerSize = 0.012f;
    static constexpr std::int32_t kMarkerAlpha = 128;
    static constexpr float kMarkerRingRadius = 24.0f;
    static constexpr float kMarkerRingWidth = 4.0f;
    static constexpr float kMarkerDotRadius = 6.0f;
    // Station symbols: the sizes of the two variants, the outline band's
    // stroke width, and the ring of the cross and the star, 9/11 as wide.
    static constexpr float kStationSize = 36.0f;
    static constexpr float kSmallStationSize = 15.0f;
    static constexpr float kStationBandWidth = 7.0f;
    static constexpr float kNarrowRingFactor = 0.8181818f;
    // Vehicle bodies: the width, the length of a row of two, the length
    // all bodies are pulled halfway towards, the pointed tip (x width).
    static constexpr float kVehicleWidth = 26.0f;
    static constexpr float kVehicleRowLength = 13.0f;
    static constexpr float kVehicleMiddleLength = 52.0f;
    static constexpr float kVehicleTip = 0.4f;
    static constexpr std::int32_t kVehicleNoseSamples = 20;
    // Icons: the arrow's head, the cross's turn, degrees per radian of the
    // scene graph's rotation, the badges' circle and ring.
    static constexpr float kArrowHeadStep = 0.40305084f;
    static constexpr float kArrowHeadBack = 0.14142136f;
    static constexpr float kArrowShaftX = 0.11715729f;
    static constexpr float kArrowShaftHalfWidth = 0.1f;
    static constexpr float kEighthTurnCosine = 0.70710677f;
    static constexpr float kDegreesPerRadian = -57.29578f;
    static constexpr float kBadgeRadius = 0.85f;
    static constexpr float kBadgeRingWidth = 2.5f;
    static constexpr float kCheckMarkWidth = 0.2f;

    // ---- Fields, in declaration order ----
    quarn::Ref<quarn::List<quarn::Ref<StationShapeEntry>>> stationShapes;
    quarn::Ref<quarn::Array<quarn::Ref<MeshList>>> assetIconSets;
    quarn::Ref<MeshArray> noEntrySign;
    quarn::Ref<quarn::List<quarn::Ref<VehicleShapeEntry>>> vehicleShapes;
    quarn::Ref<MeshData> unitCircle;
    quarn::Ref<MeshData> unitCircleHighDetail;
    quarn::Ref<MeshData> unitCircleMidDetail;
    quarn::Ref<MeshData> unitCircleLowDetail;
    quarn::Ref<MeshData> unitRing;
    quarn::Ref<MeshData> unitSquare;
    quarn::Ref<PointPath> unitCirclePath;
    quarn::Ref<MeshData> arrowIcon;
    quarn::Ref<MeshData> crossIcon;
    quarn::Ref<MeshData> plusSign;
    quarn::Ref<MeshData> barChartIcon;
    quarn::Ref<MeshData> peopleIcon;
    quarn::Ref<MeshData> videoCameraIcon;
    quarn::Ref<MeshData> medalIcon;
    quarn::Ref<MeshData> lineGraphIcon;
    quarn::Ref<MeshData> shareIcon;
    quarn::Ref<MeshData> speakerIcon;
    quarn::Ref<MeshArray> mutedSpeakerIcon;
    quarn::Ref<MeshData> sunIcon;
    quarn::Ref<MeshData> moonIcon;
    quarn::Ref<MeshData> walkerIcon;
    quarn::Ref<MeshArray> padlockIcons;
    quarn::Ref<MeshArray> triangleIcons;
    quarn::Ref<MeshArray> cameraIcon;
    quarn::Ref<MeshArray> keyholePanelIcon;
    quarn::Ref<MeshArray> playbackIcons;
    quarn::Ref<MeshObjectNode> dashedRing;
    quarn::Ref<MeshData> markerRing;
    quarn::Ref<MeshData> markerDot;

    static inline quarn::Ref<ShapeLibrary> instance;

    // Builds the constructor's sets (see the contract).
    ShapeLibrary();

    static quarn::Ref<ShapeLibrary> GetInstance();
    static void ResetInstance() { instance = nullptr; }

    // ---- The constructor's sets and their nodes ----
    quarn::Ref<MeshObjectNode> GetDashedRing() { return dashedRing; }
    // A node over playback icon `index` (0 pause, 1 play, 2 fast forward,
    // 3 skip to end, 4 skip to start); draw order -1 means StageLayers
    // layer 19.
    quarn::Ref<MeshObjectNode> CreatePlaybackIconNode(std::int32_t index, Color32 colour, std::int32_t drawOrder,
                                                      std::int32_t engineLayer, float scale);
    // The emblem built anew at `scale`, on layer 20, engine layer 1.
    quarn::Ref<MeshNode> CreateEmblem(float scale);
    // The marker kind's atlas frame on layer 14, scaled by size x 0.012,
    // alpha 128. A kind without a frame raises NullReferenceException.
    quarn::Ref<SpriteNode> CreateMarkerSprite(MarkerKind value, float size);
    // kMarkerSpritePrefix and the kind's name (its number for a value that
    // is no kind).
    static quarn::Ref<quarn::String> MarkerSpriteName(MarkerKind value);

    // The meshes of asset icon kind 0-9 (null for 0, 5 and any other kind):
    // the main outline and, where the kind has them, its detail pieces.
    static quarn::Ref<MeshList> BuildAssetIcon(std::int32_t kind);
    static quarn::Ref<MeshData> BuildPadlock(bool closed, float scale);
    static quarn::Ref<MeshObjectNode> BuildDashedRing();
    // Null for an index outside 0-4.
    static quarn::Ref<MeshData> BuildPlaybackIcon(std::int32_t index);
    // The unit circle from (0, 1) clockwise, CircleSegments points.
    void RebuildUnitCirclePath();

    // ---- Unit shapes, containers, padlock and no-entry nodes, the burst ----
    quarn::Ref<MeshData> GetUnitCircleLowDetail();
    quarn::Ref<MeshData> GetUnitCircleMidDetail();
    quarn::Ref<MeshData> GetUnitCircle();
    quarn::Ref<MeshData> GetUnitCircleHighDetail();
    quarn::Ref<MeshData> GetUnitRing();
    quarn::Ref<MeshData> GetUnitSquare();
    // The combined outline of a map's areas: each outline of two points or
    // more stroked centred with a band of `width`, all in one finished mesh.
    // Null without outlines or for a width not above 0 (nothing to draw).
    static quarn::Ref<MeshData> CombineOutline(quarn::Ref<quarn::List<quarn::Ref<PointPath>>> outlines, float width);
    // The two shapes of a map marker (ShapeMarker), in map units about the
    // origin: a ring of radius kMarkerRingRadius, kMarkerRingWidth wide,
    // drawn inwards, and a disc of radius kMarkerDotRadius at its centre.
    quarn::Ref<MeshData> GetMarkerRing();
    quarn::Ref<MeshData> GetMarkerDot();
    // A container of one node per mesh of the asset icon kind (the first in
    // `first`, the others in `other`); null for an empty slot.
    quarn::Ref<SceneContainer> BuildShapeContainer(std::int32_t kind, Color32 first, Color32 other,
                                                   std::int32_t drawOrder, std::int32_t engineLayer, float scale);
    // Padlock 0 open, 1 closed; draw order -1 means layer 25.
    quarn::Ref<MeshObjectNode> CreatePadlockNode(std::int32_t index, Color32 colour, std::int32_t drawOrder,
                                                 std::int32_t engineLayer, float x, float y, float scale);
    // The no-entry ring (layer 7) and bar (layer 10), engine layer 0, in
    // UiPalette entry 11 resolved for the theme (which may be null).
    quarn::Ref<MeshNode> CreateNoEntryRing(quarn::Ref<MapTheme> theme);
    quarn::Ref<MeshNode> CreateNoEntryBar(quarn::Ref<MapTheme> theme);
    // Six rays at the radii of the frame's row (frames 7 and above, and
    // negative ones, share the last row).
    static quarn::Ref<MeshData> CreateBurst(std::int32_t frame);

    // ---- Progress arcs: fractions of a turn clockwise from twelve o'clock ----
    ArcCut CutUnitCirclePath(float fraction);
    quarn::Ref<MeshNode> CreatePie(bool softRim, std::int32_t drawOrder, std::int32_t engineLayer, float scale,
                                   float fraction);
    // `texture` is the atlas whose page the band draws with (null: the
    // framework's default).
    quarn::Ref<MeshNode> CreateArcBand(std::int32_t drawOrder, std::int32_t engineLayer, quarn::Ref<Atlas> texture,
                                       float radius, float thickness, float fraction);
    quarn::Ref<MeshNode> CreateShadedArcBand(std::int32_t outerAlpha, std::int32_t innerAlpha, std::int32_t drawOrder,
                                             std::int32_t engineLayer, float radius, float thickness, float fraction);
    quarn::Ref<MeshNode> CreateCycleDisc(std::int32_t drawOrder, std::int32_t engineLayer, float radius, float phase);
    quarn::Ref<MeshNode> CreateHalfCycleDisc(std::int32_t drawOrder, std::int32_t engineLayer, float radius,
                                             float phase);
    void OnScreenResize() { RebuildUnitCirclePath(); }

    // ---- Station symbols ----
    // The type's entry, built on the first request; a type without an
    // outline raises NullReferenceException and adds no entry.
    quarn::Ref<StationShapeEntry> GetStationShapeEntry(std::int32_t type);
    quarn::Ref<MeshData> GetSmallStationSymbol(std::int32_t type);
    quarn::Ref<MeshData> GetStationFill(std::int32_t type);
    quarn::Ref<MeshObjectNode> CreateStationFillNode(Color32 colour, std::int32_t type, std::int32_t drawOrder,
                                                     std::int32_t engineLayer);
    // On layer 13, engine layer 0.
    quarn::Ref<MeshObjectNode> CreateOutlineBandNode(std::int32_t type, Color32 colour);
    // The theme's two-colour symbol (its mesh built once per theme object
    // and type) on layer 16, in a holder: the ring in the first style's
    // second pair, the centre in its first pair (with `singleColour` in the
    // second pair too), both resolved for the current palette. A null theme
    // raises NullReferenceException.
    quarn::Ref<MeshNodeHolder> CreateThemedStationSymbol(quarn::Ref<MapTheme> theme, std::int32_t type,
                                                         std::int32_t engineLayer, bool singleColour);
    // The type's closed clockwise outline at `size` (variant 1 the small
    // one), or null for a type without one.
    static quarn::Ref<PointPath> BuildStationOutline(std::int32_t type, std::int32_t variant, float size);
    // 1 (from the centre) for the cross and the star, 0 for the others.
    static std::int32_t StationFillMode(std::int32_t type);
    // Copies of both meshes in one, the first's vertices marked (1, 0) and
    // the second's (0, 0) in the engine mesh's second texture coordinates;
    // the sources are left as they were. A null mesh raises
    // NullReferenceException.
    static quarn::Ref<MeshData> MergeTwoTone(quarn::Ref<MeshData> first, quarn::Ref<MeshData> second);

    // ---- Vehicle bodies ----
    // A node over the cached body: a pointed request is served by any pointed
    // body of the capacity, another by the body of its kind and capacity.
    quarn::Ref<MeshObjectNode> CreateVehicleBodyNode(Color32 colour, std::int32_t kind, std::int32_t capacity,
                                                     bool pointed, std::int32_t drawOrder, std::int32_t engineLayer);
    // Halfway between the rows' length and 52.
    static float VehicleLength(std::int32_t capacity);
    // Kinds 2, 4, 6: a rectangle; 3: a rounded nose; others (not pointed):
    // an empty mesh. Pointed: the rectangle with a tip, whatever the kind.
    static quarn::Ref<MeshData> BuildVehicleBody(std::int32_t kind, bool pointed, float width, float length);

    // ---- Interface icons (cached outline, a new node per call) ----
    // Single-piece icons without a draw order of their own are on layer 25,
    // engine layer 1, scaled by the size and coloured.
    quarn::Ref<MeshObjectNode> CreateWalkerIcon(quarn::Ref<MapTheme> theme, float size);
    // Rotated to the direction's angle (Direction8): 0 up, 2 right.
    quarn::Ref<MeshObjectNode> CreateArrowIcon(std::int32_t direction, Color32 colour, std::int32_t drawOrder,
                                               std::int32_t engineLayer, float size);
    // Flip 0 pointing right, 1 left; another flip raises
    // IndexOutOfRangeException.
    quarn::Ref<MeshObjectNode> CreateTriangleIcon(std::int32_t flip, Color32 colour, std::int32_t drawOrder,
                                                  std::int32_t engineLayer, float size);
    quarn::Ref<MeshObjectNode> CreateCrossIcon(Color32 colour, std::int32_t drawOrder, std::int32_t engineLayer,
                                               float size);
    // The upright plus sign, arms 0.2 wide reaching 0.5 from the centre.
    quarn::Ref<MeshObjectNode> BuildPlusSign(Color32 colour, std::int32_t drawOrder, std::int32_t engineLayer,
                                             float scale);
    quarn::Ref<SceneContainer> CreateCameraIcon(Color32 first, Color32 second, float size);
    quarn::Ref<MeshObjectNode> CreatePeopleIcon(Color32 colour, float size);
    quarn::Ref<SceneContainer> CreateKeyholePanelIcon(Color32 first, Color32 second, float size);
    quarn::Ref<MeshObjectNode> CreateLineGraphIcon(Color32 colour, float size);
    quarn::Ref<MeshObjectNode> CreateVideoCameraIcon(Color32 colour, float size);
    quarn::Ref<MeshObjectNode> CreateMedalIcon(Color32 colour, float size);
    quarn::Ref<MeshObjectNode> CreateShareIcon(Color32 colour, float size);
    quarn::Ref<MeshObjectNode> CreateSpeakerIcon(Color32 colour, float size);
    quarn::Ref<SceneContainer> CreateMutedSpeakerIcon(Color32 first, Color32 second, float size);
    quarn::Ref<MeshObjectNode> CreateMoonIcon(Color32 colour, float size);
    quarn::Ref<MeshObjectNode> CreateSunIcon(Color32 colour, float size);
    // Draw order -1 means layer 25.
    quarn::Ref<MeshObjectNode> CreateBarChartIcon(Color32 colour, std::int32_t drawOrder, float size);
    // Built at the size on every call. Where the band shows nothing (size
    // 0) the mesh is one zero-area triangle at the centre: the node draws
    // nothing, its bounds are empty, nothing is raised.
    static quarn::Ref<MeshNode> CreateCheckMark(Color32 colour, std::int32_t drawOrder, std::int32_t engineLayer,
                                                float size);
    // A ring 2.5 wide inside radius 0.85 x size (layer 20) with the check
    // mark (layer 25) in UiPalette entry 2 resolved for the theme. At size
    // 0 the ring is a zero-area triangle too (as the check mark).
    static quarn::Ref<SceneContainer> CreateConfirmBadge(quarn::Ref<MapTheme> theme, std::int32_t engineLayer,
                                                         float size);
    // A disc of radius 0.85 x size (layer 20) with the cross (layer 25) in
    // UiPalette entry 0 resolved for the theme.
    static quarn::Ref<SceneContainer> CreateCloseBadge(quarn::Ref<MapTheme> theme, std::int32_t engineLayer,
                                                       float size);

    // ---- Helpers the builders share ----
    // The StageLayers of the AppMain instance; NullReferenceException
    // without one.
    static quarn::Ref<StageLayers> Layers();
    // A closed path of the piece's points, each times scale.
    static quarn::Ref<PointPath> PathOf(const ShapeOutlines::Piece& piece, float scale);
    // The path filled in `mode`, with its soft edge unless `outline` is
    // clear (null, reported once under `shape`, when it cannot be
    // triangulated).
    static quarn::Ref<MeshData> Fill(const quarn::Ref<PointPath>& path, std::int32_t mode, const char* shape,
                                     bool outline = true);
    // The piece filled in its own mode.
    static quarn::Ref<MeshData> FillPiece(const ShapeOutlines::Piece& piece, float scale);
    // The path stroked with a band of `width`, with its soft edge.
    static quarn::Ref<MeshData> Stroke(const quarn::Ref<PointPath>& path, float width, std::int32_t alignment);
    // Moves `piece` into `into` (both under construction); a null piece adds
    // nothing, and a piece without a mesh to go into is finished and dropped,
    // so its builder returns to the pool. Returns the mesh that holds both.
    static quarn::Ref<MeshData> Merge(const quarn::Ref<MeshData>& into, const quarn::Ref<MeshData>& piece);
    // Refresh, letting null through.
    static quarn::Ref<MeshData> Finish(const quarn::Ref<MeshData>& mesh);
    // The pieces filled in their modes and merged into the first, finished.
    static quarn::Ref<MeshData> BuildPieces(std::span<const ShapeOutlines::Piece> pieces, float scale);
    // A node over an icon mesh, scaled and coloured.
    static quarn::Ref<MeshObjectNode> IconNode(const quarn::Ref<MeshData>& mesh, Color32 colour, std::int32_t drawOrder,
                                               std::int32_t engineLayer, float size);

    QUARN_CLASS("Game", ShapeLibrary, quarn::Object);
};

}  // namespace Game
