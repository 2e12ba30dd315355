/*
 * Builds a fixed demo scene once and hands its nodes to the stages of the application's
 * StageLayers. Update waits for the application controller, then Build reads the theme and runs
 * the Add steps in turn; those that colour by theme need it loaded first. The constants at the top
 * hold the layout, and the small helpers turn them into paths, bands, fonts and labels. The marker
 * group ties its instanced batch to its own time on a stage, so its markers are added before the
 * group joins one. A failed step throws and leaves the nodes added so far in place.
 */
#include "Game/App/Demo/Scene2DDemo.h"

#include <array>

#include "Game/App/AppMain.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Localisation/ArabicShaper.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/SymbolOrder.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Geometry/DashParams.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Geometry/ShapeParams.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Scene2D/Text/FontFormat.h"
#include "Game/Scene2D/Text/FontRegistry.h"
#include "Game/Scene2D/Text/FontSpec.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

namespace
{

// Fixed figures of the layout (the engine's vector and colour types have no
// constant constructors).
struct Point
{
    float x, y;
};
struct Rgba
{
    std::uint8_t r, g, b, a;
    Color32 Get() const { return Color32(r, g, b, a); }
};

// Engine layers: what the framework's main camera draws.
constexpr std::int32_t kSceneLayer = 0;

// The station row: ten two-colour symbols left to right, then two fills.
constexpr float kStationRowY = 300.0f;
constexpr float kStationRowX = -450.0f;
// Ten symbols at this step run from x = -450 to -450 + 9 * 90 = 360, inside the half width of 512.
constexpr float kStationStep = 90.0f;
// AddStations compares with the first entry to pick the colour, so swapping the two entries also
// swaps the colours.
constexpr std::array<std::int32_t, 2> kFillTypes = {1, 128};
constexpr float kFillRowY = 200.0f;

// The lines: each from a station on the left to one on the right.
struct LinePoints
{
    // Stage coordinates. Stations stand at from and to only; the bend is just a corner of the
    // path.
    Point from, bend, to;
};
constexpr LinePoints kPlainLine = {{-450.0f, 120.0f}, {-100.0f, 120.0f}, {100.0f, 40.0f}};
constexpr LinePoints kDashedLine = {{-450.0f, 20.0f}, {-150.0f, 20.0f}, {200.0f, -40.0f}};
constexpr LinePoints kDottedLine = {{-450.0f, -80.0f}, {-100.0f, -80.0f}, {250.0f, -140.0f}};
constexpr float kLineWidth = 10.0f;
constexpr float kDash = 15.0f;
constexpr float kGap = 10.0f;
constexpr float kFadeFrom = 100.0f;
constexpr float kFadeOver = 75.0f;
constexpr float kDotEdge = 3.0f;
constexpr float kDot = 4.0f;
constexpr float kDotGap = 6.0f;
// A station at each end of a line.
constexpr std::int32_t kLineStationType = 4;

// Vehicle bodies on the plain line: kind 2 (rectangular), four carriages.
constexpr std::int32_t kVehicleKind = 2;
constexpr std::int32_t kVehicleCapacity = 4;
// Both bodies must lie on the first segment, y = 120 between x = -450 and -100, because AddLines
// turns them by that segment's heading alone.
constexpr Point kVehicleAt = {-330.0f, 120.0f};
constexpr Point kPointedVehicleAt = {-230.0f, 120.0f};

// Labels.
constexpr std::int32_t kLabelSlot = 18;  // NotoSans 24 regular, per locale
constexpr const char* kLatinText = "Ombra Metro\nLine 1 to Harbour";
constexpr const char* kArabicText = "مترو الميناء";
constexpr const char* kCjkText = "迷你地铁 开始";
constexpr const char* kEngineText = "Engine font 24";
constexpr Point kLatinAt = {150.0f, 210.0f};
constexpr Point kArabicAt = {490.0f, 120.0f};
constexpr Point kCjkAt = {150.0f, 120.0f};
constexpr Point kEngineAt = {150.0f, 50.0f};

// Sprites of the first atlas (region names without their extension).
struct SpritePlace
{
    const char* region;
    Point at;
    float rotation;
    std::int32_t alpha;
};
// The order matters: AddSprites makes the first entry the tappable sprite.
constexpr std::array<SpritePlace, 4> kSprites = {{
    {"shape-star", {-440.0f, -250.0f}, 0.0f, 255},
    {"pin", {-370.0f, -250.0f}, 0.0f, 255},
    {"shape-square", {-300.0f, -250.0f}, 30.0f, 255},
    {"marker-ring", {-230.0f, -250.0f}, 0.0f, 96},
}};
constexpr float kSpriteScale = 1.5f;

// The markers: a 5-wide grid beside the dotted line's right station.
constexpr Point kMarkersAt = {290.0f, -150.0f};
// A marker is 2 * 11.5 = 23 points wide, so a step of 26 leaves a gap of 3 between neighbours.
constexpr float kMarkerStep = 26.0f;
constexpr std::int32_t kMarkerColumns = 5;
// Equal to the column count, so the transparent markers 4, 9 and 14 all fall in the rightmost
// column. The last row has only four markers and shows them all.
constexpr std::int32_t kTransparentEvery = 5;

// The overlay stage: pie, arc band and dashed ring in the lower right.
constexpr Point kPieAt = {250.0f, -260.0f};
constexpr float kPieRadius = 50.0f;
constexpr float kPieFraction = 0.625f;
constexpr Point kArcAt = {380.0f, -260.0f};
constexpr float kArcRadius = 50.0f;
constexpr float kArcThickness = 12.0f;
constexpr float kArcFraction = 0.8f;
// The same centre as the arc. The arc reaches at most 50 + 12 = 62 from it, so a ring of 70 runs
// around the arc without touching it.
constexpr Point kRingAt = {380.0f, -260.0f};
constexpr float kRingRadius = 70.0f;

constexpr Rgba kInk{40, 40, 48, 255};
constexpr Rgba kPieColour{250, 170, 40, 255};
constexpr Rgba kArcColour{60, 150, 220, 255};
constexpr Rgba kVehicleColour{220, 60, 60, 255};

// Reads the controller on every call and does not test it for null, so it may be used only once
// AppMain has an instance, as Update ensures before it builds.
Ref<StageLayers> Layers()
{
    return AppMain::GetInstance()->GetStageLayers();
}

Ref<PointPath> LinePath(const LinePoints& points)
{
    auto path = New<PointPath>(false);
    path->AddPoint(points.from.x, points.from.y);
    path->AddPoint(points.bend.x, points.bend.y);
    path->AddPoint(points.to.x, points.to.y);
    return path;
}

// The direction from one point to another as a node's rotation: degrees
// clockwise from up.
float Heading(Point from, Point to)
{
    // Atan2 takes x before y here, which measures from +y towards +x. The plain line's first
    // segment has the difference (350, 0) and gives 90 degrees, pointing right.
    return OmbraEngine::Mathf::Atan2(to.x - from.x, to.y - from.y) * OmbraEngine::Mathf::Rad2Deg;
}

// The band of the builder along the line, as a batched node of the line
// layer in the colour.
void AddLine(const LinePoints& points, const Ref<quarn::Object>& builder, Color32 colour)
{
    // The builder decides the look: ShapeParams makes a plain band, DashParams a broken one. The
    // path is already in stage coordinates, so the node is given no position of its own.
    Ref<MeshData> mesh = ShapeLibrary::Finish(LinePath(points)->CreateStroke(builder, 2, false, nullptr, true, 0.0f));
    if (!mesh)
        quarn::Throw<FrameworkException>("The demo's line has no visible band");
    auto node = New<MeshNode>(mesh, Layers()->GetLayer5Index(), kSceneLayer, nullptr);
    node->set_Color(colour);
    Layers()->GetMainStack()->AddChild(node);
}

// Picks the face that the label slot holds for this locale, so the same slot yields a different
// font for Latin, Arabic and CJK text. The locale has to be loaded beforehand.
Ref<FontFace> LocaleFace(const char* localeName)
{
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->FindLocale(quarn::Str(localeName));
    if (!locale)
        quarn::Throw<FrameworkException>(std::string("The demo's locale ") + localeName + " is not loaded");
    return FontSlots::Get(kLabelSlot)->GetFont(locale);
}

// The anchor decides which part of the text sits at the given point: 0 is the left edge, 1 the
// right edge, and 0.5 centres it vertically.
Ref<LabelNode> AddLabel(Ref<FontFace> face, Ref<quarn::String> text, std::int32_t direction, Point at, float anchorX)
{
    auto label = New<LabelNode>(face, text, direction, Layers()->GetLayer25Index(), kSceneLayer, nullptr);
    label->set_Color(kInk.Get());
    label->SetAnchor(anchorX, 0.5f);
    label->SetPosition(at.x, at.y);
    Layers()->GetMainStack()->AddChild(label);
    return label;
}

}  // namespace

bool DemoTapSprite::TouchBegan(Ref<SceneTouch> touch)
{
    // The touch is brought into the sprite's own space first, so the test against the local
    // rectangle holds for a scaled or moved sprite too. A miss returns false and changes nothing.
    if (!get_LocalRect().Contains(GlobalToLocal(touch->position)))
        return false;
    // The other touch handlers are empty, so the flag and the red colour stay after the finger
    // lifts.
    tapped = true;
    set_Color(Color32(kTappedRed, kTappedGreen, kTappedBlue, 255));
    return true;
}

Ref<InstancedMarkerNode> DemoMarkerGroup::AddMarker(std::int32_t kind, float x, float y)
{
    auto marker = New<InstancedMarkerNode>(kind);
    // The batch is assigned before the marker becomes a child, so it is known by the time the
    // marker reaches a stage. Positions are relative to the group.
    marker->set_Batch(batch);
    marker->SetPosition(x, y);
    AddChild(marker);
    return marker;
}

void DemoMarkerGroup::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    // The base redraw runs first, and the pose is copied to the batch after it. Off stage the
    // batch has not been set up, so the copy waits. Moving the group later would need posed
    // cleared again.
    SceneContainer::Redraw(forceDirty, updateDepth, forceAlpha);
    if (posed || !onStage)
        return;
    batch->SyncTransform(Ref<SceneNode>(this));
    posed = true;
}

void DemoMarkerGroup::HandleAddedToStage()
{
    if (onStage)
        return;
    // The capacity is kMarkerCount, the number AddMarkers creates; adding more markers means
    // raising it. Init comes before the base call because that call passes the event on to the
    // markers, which need a ready batch.
    batch->Init(nullptr, kMarkerCount, stage, kMarkerHalfSize);
    SceneContainer::HandleAddedToStage();
}

void DemoMarkerGroup::HandleRemovedFromStage()
{
    if (!onStage)
        return;
    // The reverse of joining: the markers leave while the batch still exists, and only then is it
    // destroyed.
    SceneContainer::HandleRemovedFromStage();
    batch->Destroy();
    // The next stage gets a newly set up batch, which must take the pose again.
    posed = false;
}

void Scene2DDemo::Update()
{
    // Tested on each update, so it does not matter whether this script or the controller starts
    // first.
    if (!built && AppMain::GetInstance())
        Build();
}

void Scene2DDemo::Build()
{
    if (built)
        return;
    // Set before the first step that can throw. A failed build is therefore not tried again on the
    // next frame, which would add the same nodes twice.
    built = true;
    theme = MapTheme::FromJson(JsonAccess::LoadResource(themeResource));
    if (!theme)
        quarn::Throw<FrameworkException>("The demo's theme " + (themeResource ? themeResource->ToUtf8() : "") +
                                         " could not be read");
    AddStations();
    AddLines();
    AddLabels();
    AddSprites();
    AddMarkers();
    AddOverlay();
}

void Scene2DDemo::AddStations()
{
    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    Ref<Stage> stage = Layers()->GetMainStack();
    float x = kStationRowX;
    for (std::int32_t type : SymbolOrder::kKinds)
    {
        Ref<MeshNodeHolder> symbol = library->CreateThemedStationSymbol(theme, type, kSceneLayer, false);
        symbol->SetPosition(x, kStationRowY);
        stage->AddChild(symbol);
        x += kStationStep;
    }
    x = kStationRowX;
    // Index 3 means the theme must hold at least four line colours; the first fill uses index 0.
    const Color32 fill = (*theme->lineColours)[3]->Resolve(theme);
    for (std::int32_t type : kFillTypes)
    {
        Ref<MeshObjectNode> node =
            library->CreateStationFillNode(type == kFillTypes[0] ? (*theme->lineColours)[0]->Resolve(theme) : fill,
                                           type, Layers()->GetLayer16Index(), kSceneLayer);
        node->SetPosition(x, kFillRowY);
        stage->AddChild(node);
        x += kStationStep;
    }
}

void Scene2DDemo::AddLines()
{
    auto colour = [this](std::int32_t index) { return (*theme->lineColours)[index]->Resolve(theme); };
    AddLine(kPlainLine, New<ShapeParams>(kLineWidth, -1.0f, 0.0f), colour(0));
    // The dashed line passes its full width as the edge too, while the dotted one passes an edge
    // of 3 on a width of 10, which leaves its dots hollow.
    AddLine(kDashedLine, New<DashParams>(kLineWidth, kLineWidth, kDash, kGap, kFadeFrom, kFadeOver), colour(1));
    AddLine(kDottedLine, New<DashParams>(kLineWidth, kDotEdge, kDot, kDotGap, -1.0f, 0.0f), colour(2));

    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    Ref<Stage> stage = Layers()->GetMainStack();
    // Two stations for each line, six in all, placed on the same points that the paths start and
    // end at.
    for (const LinePoints* line : {&kPlainLine, &kDashedLine, &kDottedLine})
        for (const Point& end : {line->from, line->to})
        {
            Ref<MeshNodeHolder> station =
                library->CreateThemedStationSymbol(theme, kLineStationType, kSceneLayer, false);
            station->SetPosition(end.x, end.y);
            stage->AddChild(station);
        }
    // The bodies' fronts (+y) turned towards the bend: along the line.
    const float heading = Heading(kPlainLine.from, kPlainLine.bend);
    for (bool pointed : {false, true})
    {
        const Point at = pointed ? kPointedVehicleAt : kVehicleAt;
        Ref<MeshObjectNode> body = library->CreateVehicleBodyNode(kVehicleColour.Get(), kVehicleKind, kVehicleCapacity,
                                                                  pointed, Layers()->GetLayer6Index(), kSceneLayer);
        body->set_Rotation(heading);
        body->SetPosition(at.x, at.y);
        stage->AddChild(body);
    }
}

void Scene2DDemo::AddLabels()
{
    latinLabel = AddLabel(LocaleFace("en"), quarn::Str(kLatinText), 0, kLatinAt, 0.0f);
    // Bitmap faces lay out what they are given: their Arabic glyphs are the
    // letters' joined forms, so the text is shaped first.
    Ref<quarn::String> arabic = ArabicShaper::GetInstance()->Shape(quarn::Str(kArabicText));
    // Anchored at its right edge: the text ends at x = 490, just inside the stage's edge at 512,
    // and grows leftwards.
    arabicLabel = AddLabel(LocaleFace("ar"), arabic, 1, kArabicAt, 1.0f);
    cjkLabel = AddLabel(LocaleFace("zh_CN"), quarn::Str(kCjkText), 0, kCjkAt, 0.0f);
    // This face comes from the atlases by name and depends on no locale.
    Ref<FontFace> engineFace = SceneFramework::Atlases->FindFont(quarn::Str(FontFormat::kFixedFontName));
    engineLabel = AddLabel(engineFace, quarn::Str(kEngineText), 0, kEngineAt, 0.0f);
}

void Scene2DDemo::AddSprites()
{
    Ref<Stage> stage = Layers()->GetMainStack();
    // The loop must take each entry by reference: the first is recognised by its address, which a
    // copy would not share.
    for (const SpritePlace& place : kSprites)
    {
        Ref<SpriteNode> sprite;
        if (&place == &kSprites[0])
        {
            tapSprite = New<DemoTapSprite>(quarn::Str(place.region), Layers()->GetLayer14Index(), kSceneLayer);
            tapSprite->AttachSingleTouch();
            sprite = tapSprite;
        }
        else
        {
            sprite = New<SpriteNode>(quarn::Str(place.region), Layers()->GetLayer14Index(), kSceneLayer);
        }
        sprite->set_Color(kInk.Get());
        sprite->set_Scale(kSpriteScale);
        sprite->set_Rotation(place.rotation);
        // Set after the colour, which carries an alpha of 255, so the entry's own value is the
        // last one written.
        sprite->set_Alpha(place.alpha);
        sprite->SetPosition(place.at.x, place.at.y);
        stage->AddChild(sprite);
    }
}

void Scene2DDemo::AddMarkers()
{
    markers = New<DemoMarkerGroup>();
    // Given before the group joins the stage below, since joining is what sets the batch up.
    markers->batch->set_GroupNumber(Layers()->GetLayer15Index());
    markers->SetPosition(kMarkersAt.x, kMarkersAt.y);
    for (std::int32_t i = 0; i < DemoMarkerGroup::kMarkerCount; ++i)
    {
        const std::int32_t kind = SymbolOrder::kKinds[i % SymbolOrder::kKindCount];
        // Column is i % 5 and row i / 5: marker 18 is in column 3 of row 3, at (78, 78) from the
        // group. Kinds and colours repeat when their lists run out.
        Ref<InstancedMarkerNode> marker = markers->AddMarker(kind, static_cast<float>(i % kMarkerColumns) * kMarkerStep,
                                                             static_cast<float>(i / kMarkerColumns) * kMarkerStep);
        const Ref<ColorPair>& pair = (*theme->lineColours)[i % theme->GetLineColourCount()];
        Color32 colour = pair->Resolve(theme);
        // Only this local colour is changed; the theme keeps its own.
        if (i % kTransparentEvery == kTransparentEvery - 1)
            colour.a = 0;
        marker->set_Color(colour);
    }
    // Added last, with all markers in place, so one join sets up the batch and then reaches each
    // of them.
    Layers()->GetMainStack()->AddChild(markers);
}

void Scene2DDemo::AddOverlay()
{
    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    Ref<Stage> overlay = Layers()->GetOverlayStack();
    const std::int32_t group = Layers()->GetLayer20Index();
    Ref<MeshNode> pie = library->CreatePie(true, group, kSceneLayer, kPieRadius, kPieFraction);
    pie->set_Color(kPieColour.Get());
    pie->SetPosition(kPieAt.x, kPieAt.y);
    overlay->AddChild(pie);
    Ref<MeshNode> arc = library->CreateArcBand(group, kSceneLayer, nullptr, kArcRadius, kArcThickness, kArcFraction);
    arc->set_Color(kArcColour.Get());
    arc->SetPosition(kArcAt.x, kArcAt.y);
    overlay->AddChild(arc);
    Ref<MeshObjectNode> ring = library->GetDashedRing();
    ring->set_Color(kInk.Get());
    // The scale acts as the ring's radius.
    ring->set_Scale(kRingRadius);
    ring->SetPosition(kRingAt.x, kRingAt.y);
    overlay->AddChild(ring);
}

}  // namespace Game

QUARN_DEFINE(Game::DemoTapSprite);
QUARN_DEFINE(Game::DemoMarkerGroup);
QUARN_DEFINE(Game::Scene2DDemo);
