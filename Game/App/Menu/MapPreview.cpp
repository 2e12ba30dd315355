/*
 * Keeps a live map running behind the menu and moves the camera over it. Offset, Zoom and the
 * view's rotation together are the camera; the setters change them one at a time and
 * ApplyViewOffset brings the world in line. The flight methods only prepare a CameraFlight and
 * answer false when there is nothing to fly, leaving the placing of the camera to their caller.
 * Update then drives the flight through the same setters and, at its end, tells the menu, lets the
 * game go or opens it. The demo lines need the stations the menu constructor spawns, and ShowMode
 * colours them once they are built.
 */
#include "Game/App/Menu/MapPreview.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MainMenuHooks.h"
#include "Game/Audio/GameEvent.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/Gameplay/Locomotive.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/UI/Screens/MenuHooks.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{
// The game layout whose game paths are drawn larger (its bit 1).
constexpr std::int32_t kWideLayoutBit = 2;
constexpr float kDegreesPerRadian = 57.29578f;
}  // namespace

// S1-S14 are the menu map's station names 0-13.
const std::array<MapPreview::DemoLine, 6> MapPreview::kDemoLines = {{
    {3, 0, {{{1, 3, 0, 0, -1}, {2, 4, 1, 7, -1}, {3, 3, 1, 7, 0}}}, 3, {1, 0}, true},
    {1, 4, {{{1, 4, -1, 0, 1}, {5, 4, -1, 7, 0}, {}}}, 2, {1, 0}, false},
    {2, 6, {{{7, 1, 0, 6, 0}, {8, 2, 0, 7, 0}, {9, 4, 0, 1, 0}}}, 3, {1, -1}, false},
    {-1, 0, {{{7, 5, 0, 2, 1}, {6, 6, -1, 1, 1}, {}}}, 2, {1, -1}, false},
    {-1, 10, {{{1, 5, 0, 0, 0}, {2, 4, 0, 7, 0}, {11, 3, 0, 6, 0}}}, 3, {1, 0}, false},
    {0, 12, {{{13, 6, 0, 2, 0}, {}, {}}}, 1, {-1, -1}, false},
}};

void MapPreview::QuarnDescribe(quarn::ClassBuilder<MapPreview>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_IMPLEMENTS(ProfileModeListener);
    QUARN_FIELD(Menu, FieldFlags::Private);
    QUARN_FIELD(World, FieldFlags::Private);
    QUARN_FIELD(Root, FieldFlags::Private);
    QUARN_FIELD(MapAnchors, FieldFlags::Private);
    QUARN_FIELD(DemoLines, FieldFlags::Private);
    QUARN_FIELD(DemoBuilt, FieldFlags::Private);
    QUARN_FIELD(Flight, FieldFlags::Private);
    QUARN_FIELD(AttachedGame, FieldFlags::Private);
    QUARN_FIELD(GameRunning, FieldFlags::Private);
    QUARN_FIELD(LeavingGame, FieldFlags::Private);
    QUARN_FIELD(Offset, FieldFlags::Private);
    QUARN_FIELD(Zoom, FieldFlags::Private);
    QUARN_METHOD(Stop);
    QUARN_METHOD(BuildDemoNetwork);
    QUARN_METHOD(Update);
    QUARN_METHOD(StepStations);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetView);
    QUARN_METHOD(GetRoot);
    QUARN_METHOD(GetOffset);
    QUARN_METHOD(GetZoom);
    QUARN_METHOD(GetRotation);
    QUARN_METHOD(SetOffset);
    QUARN_METHOD(SetRotation);
    QUARN_METHOD(SetZoom);
    QUARN_METHOD(ApplyViewOffset);
    QUARN_METHOD(GetMapAnchors);
    QUARN_METHOD(GetDemoLine);
    QUARN_METHOD(GetFlight);
    QUARN_METHOD(GetGame);
    QUARN_METHOD(IsGameRunning);
    QUARN_METHOD(ApplyTheme);
    QUARN_METHOD(ShowMode);
    QUARN_METHOD(AddMapAnchors);
    QUARN_METHOD(CountVisibleMaps);
    QUARN_METHOD(FlyPath);
    QUARN_METHOD(FlyIntoGame);
    QUARN_METHOD(FlyOutOfGame);
    QUARN_METHOD(PagePairKey);
}

// Throws InvalidOperationException when the catalogue lacks the menu map, before any world exists.
// The preset stations are spawned here because BuildDemoNetwork later looks them up by key.
MapPreview::MapPreview(Ref<MainMenu> menu)
    : Menu(menu), MapAnchors(quarn::New<PointList>()), DemoLines(quarn::New<LineTable>())
{
    Ref<MapDefinition> map = MapCatalog::GetInstance()->FindById(quarn::Str(MapDataKeys::kMenuMapId));
    if (!map)
        quarn::Throw<quarn::InvalidOperationException>("the menu map \"" + std::string(MapDataKeys::kMenuMapId) +
                                                       "\" is not in the map catalogue");
    World = quarn::New<WorldController>(map, nullptr, 0, false);
    World->CreateLineWeights(menu);
    World->SpawnPresetStations(false, 0);
    (*SceneFramework::instance->cameras)[0]->set_backgroundColor(
        ColorPair::ResolveCurrent(World->GetTheme()->GetColour()));
    Root = quarn::New<SceneContainer>();
    World->GetView()->AttachTo(Root);
    PlaceAnchors();
}

// A preview over a prepared world has no Menu and no Root: a finished flight reports to nobody and
// Stop has no node to detach. A null world is accepted, which is why the other methods test World
// before using it.
MapPreview::MapPreview(Ref<WorldController> world)
    : World(world), MapAnchors(quarn::New<PointList>()), DemoLines(quarn::New<LineTable>())
{
    if (world)
        PlaceAnchors();
}

void MapPreview::PlaceAnchors()
{
    Ref<MapDefinition> map = World->GetMap();
    Ref<MapDefinition::PointTable> points = map->GetNamedPoints();
    const Ref<quarn::String> name = quarn::Str(MapDataKeys::kMenuAnchorPoint);
    // The table is asked first, so a map without the anchor point puts its anchors at the origin.
    const Vector2 base = points && points->ContainsKey(name) ? map->GetNamedPoint(name) : Vector2(0.0f, 0.0f);
    AddMapAnchors(base, CountVisibleMaps());
}

std::int32_t MapPreview::CountVisibleMaps()
{
    Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < catalogue->GetMapCount(); ++i)
        if (!catalogue->GetMap(i)->IsHiddenInList())
            ++count;
    return count;
}

// Replaces the anchors, so a second call does not double them. The base is added even for a count
// of 0; the others step diagonally from it. With a count of 3 and a spacing of s they lie at base,
// base + (s, -s) and base + (2s, -2s).
void MapPreview::AddMapAnchors(Vector2 base, std::int32_t count)
{
    const float spacing = kAnchorSpacing[BuildSwitches::kIsMobileBuild ? 1 : 0];
    MapAnchors->Clear();
    MapAnchors->Add(base);
    for (std::int32_t j = 1; j < count; ++j)
        MapAnchors->Add(base + Vector2(spacing * static_cast<float>(j), -spacing * static_cast<float>(j)));
}

void MapPreview::Stop()
{
    MenuQueries::RemoveModeListener(Ref<quarn::Object>(this));
    if (Root)
        Root->RemoveFromContainer();
}

// ---- The demo network ----

void MapPreview::BuildDemoNetwork()
{
    if (DemoBuilt || !World)
        return;
    // Set before the work starts, so a later call adds nothing even when lines were left out for
    // want of stations.
    DemoBuilt = true;
    std::array<Ref<Station>, MapDataKeys::kMenuStationNames.size()> stations;
    for (std::size_t i = 0; i < stations.size(); ++i)
    {
        stations[i] = World->FindStationByKey(quarn::Str(MapDataKeys::kMenuStationNames[i]));
        if (!stations[i])
            OmbraEngine::Debug::LogError(quarn::Str("MapPreview: the menu map has no station \"" +
                                                    std::string(MapDataKeys::kMenuStationNames[i]) +
                                                    "\"; the demo lines through it are left out."));
    }
    const float spacing = kAnchorSpacing[BuildSwitches::kIsMobileBuild ? 1 : 0];
    for (const DemoLine& demo : kDemoLines)
    {
        // The whole row is checked before CreateLine, so no half-built line stays in the world. If
        // station 5 is missing, only the second row is skipped, and GetDemoLine(1) then gives
        // null.
        bool complete = bool(stations[demo.first]);
        for (std::int32_t i = 0; i < demo.linkCount; ++i)
            complete = complete && stations[demo.links[i].station];
        if (!complete)
            continue;
        Ref<TransitLine> line = World->CreateLine(stations[demo.first], -1, false);
        Ref<Link> link = line->GetLink(0);
        // Leads the line on to one more station. A new line already has link 0, so the first
        // target is set on that link; every later call grows a link from the end of the current
        // one. The capture by reference matters: link has to move on with each call, or all
        // extensions would start from link 0.
        auto extend = [&](Ref<Station> to, std::int32_t startSlot, std::int32_t startSide, std::int32_t endSlot,
                          std::int32_t endSide, bool first) {
            if (!first)
                link = line->ExtendFrom(link, false, true);
            link->GetEnd1()->SetStation(to);
            link->GetEnd0()->SetSlotAndLane(SlotAndLane(startSlot, startSide));
            link->GetEnd1()->SetSlotAndLane(SlotAndLane(endSlot, endSide));
        };
        for (std::int32_t i = 0; i < demo.linkCount; ++i)
        {
            const DemoLink& next = demo.links[i];
            extend(stations[next.station], next.startSlot, next.startSide, next.endSlot, next.endSide, i == 0);
        }
        if (demo.anchors)
        {
            Ref<MapDefinition> map = World->GetMap();
            Ref<MapDefinition::PointTable> points = map->GetNamedPoints();
            const Ref<quarn::String> name = quarn::Str(MapDataKeys::kMenuAnchorPoint);
            const Vector2 base = points && points->ContainsKey(name) ? map->GetNamedPoint(name) : Vector2(0.0f, 0.0f);
            const std::int32_t n = CountVisibleMaps();
            AddMapAnchors(base, n);
            // The closing station lies one step beyond the last map anchor, so the line passes
            // along the whole diagonal. With 3 visible maps the last anchor is at base + (2s, -2s)
            // and the station at base + (3s, -3s).
            const float far = spacing * static_cast<float>(n);
            Ref<Station> end = World->AddStation(kAnchorStationType, 0, false, -1, false, base + Vector2(far, -far));
            extend(end, 3, 0, 7, 0, false);
        }
        line->Commit(nullptr, nullptr);
        line->FinishEdit(false, nullptr, false, false);
        if (demo.key == 0)
            line->SetWeight(kQuietLineWeight);
        // An entry of -1 means no train, 1 passes true as the direction flag and 0 passes false. A
        // row with {1, 0} therefore starts two trains at the same point of its first track with
        // opposite flags.
        for (std::int32_t direction : demo.trains)
        {
            if (direction < 0)
                continue;
            Ref<Link> start = line->GetFirstLink();
            Ref<Track> track = start ? start->GetFirstTrack() : nullptr;
            if (track)
                line->AddTrain(TransitLine::kFirstLocomotiveType, TrackPosition(track, 0.0f), direction == 1, nullptr,
                               0.0f);
        }
        // Rows with a negative key are built and run like the others, but GetDemoLine cannot reach
        // them and ShowMode leaves their colours alone.
        if (demo.key >= 0)
            DemoLines->set_Item(demo.key, line);
    }
    // Runs after all lines have their trains, so one pass over the world posts an event for each
    // locomotive, all stamped with the director's audio clock.
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    for (std::int32_t i = 0; i < World->GetLineCount(); ++i)
    {
        Ref<TransitLine> line = World->GetLine(i);
        for (std::int32_t t = 0; t < line->GetTrainCount(); ++t)
            if (Ref<Locomotive> locomotive = line->GetTrain(t)->GetLocomotive())
                director->PostEvent(
                    GameEvent::CreateForVehicle(kTrainKnownEvent, locomotive, nullptr, false, director->GetDspTime()));
    }
    MenuQueries::AddModeListener(Ref<quarn::Object>(this));
    // Colours the new lines for the present mode at once, without waiting for a change of mode. It
    // has to follow the loop that fills DemoLines, since ShowMode skips keys it does not find.
    ShowMode(MenuQueries::Mode());
}

Ref<TransitLine> MapPreview::GetDemoLine(std::int32_t key)
{
    Ref<TransitLine> line;
    return DemoLines->TryGetValue(key, line) ? line : nullptr;
}

// The line with key 3 takes the mode's own colour, and keys 1 and 2 take the other two modes in
// rising order. For mode 1, key 1 gets colour 0 and key 2 gets colour 2. With a mode outside 0 to
// 2 nothing is skipped, and the key limit ends the loop after colours 0 and 1.
void MapPreview::ShowMode(std::int32_t mode)
{
    Ref<TransitLine> shown = GetDemoLine(3);
    if (shown)
        shown->SetColorOverride(mode);
    std::int32_t key = 1;
    for (std::int32_t other = 0; other < 3 && key <= 2; ++other)
    {
        if (other == mode)
            continue;
        if (Ref<TransitLine> line = GetDemoLine(key))
            line->SetColorOverride(other);
        // Moves on even when the line is absent, so the remaining line keeps the colour it would
        // have had anyway.
        ++key;
    }
}

void MapPreview::ApplyTheme()
{
    if (World)
        World->ApplyTheme();
}

// ---- The camera ----

float MapPreview::GetRotation()
{
    // The angle is kept in the view alone, not in a field here; without a view it reads as 0.
    Ref<MapView> view = GetView();
    return view ? view->GetRotation() : 0.0f;
}

void MapPreview::SetOffset(float x, float y)
{
    const Vector2 next(x, y);
    if (next == Offset)
        return;
    Offset = next;
    ApplyViewOffset();
}

void MapPreview::SetRotation(float degrees)
{
    Ref<MapView> view = GetView();
    if (!view || view->GetRotation() == degrees)
        return;
    view->SetRotation(degrees);
    // Offset is held in unturned coordinates, so the centre must be worked out again after each
    // turn or the map would swing away from the page.
    ApplyViewOffset();
}

void MapPreview::SetZoom(float zoom)
{
    if (zoom == Zoom)
        return;
    // Kept even without a view, since flights take their starting zoom from this field.
    Zoom = zoom;
    if (Ref<MapView> view = GetView())
        view->SetZoom(zoom);
    ApplyViewOffset();
}

void MapPreview::ApplyViewOffset()
{
    if (!World)
        return;
    // Turns Offset back by the view's rotation to get the map point to centre on. With angles
    // counted counterclockwise, Offset (100, 0) at a rotation of 90 centres on (0, -100).
    const Vector2 at = VectorMath::RotateDegrees(Offset.x, Offset.y, -GetRotation());
    World->CentreViewOn(at.x, at.y, true);
}

// ---- The frame ----

void MapPreview::Update(Ref<TimeStep> step)
{
    if (Flight)
    {
        Flight->Update(step);
        // The camera is placed before World->Update further down, so the world is updated with
        // this frame's view and not the last one's.
        const Vector2 at = Flight->GetPoint();
        SetOffset(at.x, at.y);
        SetRotation(Flight->GetRotation());
        SetZoom(Flight->GetZoom());
        if (AttachedGame)
            if (Ref<WorldController> gameWorld = g_GameControllerHooks.GetWorld(AttachedGame))
                gameWorld->SetMapAlpha(Flight->GetFade());
        if (Flight->IsFinished())
        {
            // The fields are copied and cleared before any callback runs. OnArrived or a hook may
            // start another flight or attach another game, and clearing afterwards would wipe that
            // out.
            Flight = nullptr;
            Ref<quarn::Object> game = AttachedGame;
            const bool leaving = LeavingGame;
            AttachedGame = nullptr;
            GameRunning = false;
            LeavingGame = false;
            // Three endings follow from these flags. A flight between pages has no game and only
            // reports arrival; a game that has ended or is being left reports arrival and is then
            // let go; a game still running is opened on its own screen. Without the IsGameEnded
            // hook a game counts as running.
            const bool ended = game && g_MainMenuHooks.IsGameEnded && g_MainMenuHooks.IsGameEnded(game);
            // A flight out of a game always lands on the menu and lets the
            // game go, ended or not: opening its screen again would undo
            // the player's leaving.
            if ((!game || ended || leaving) && Menu)
                Menu->OnArrived();
            if (game && (ended || leaving))
            {
                if (g_MainMenuHooks.LeaveGame)
                    g_MainMenuHooks.LeaveGame(game);
            }
            else if (game && g_MainMenuHooks.ShowGame)
            {
                g_MainMenuHooks.ShowGame(game);
            }
        }
    }
    if (!World)
        return;
    World->Update(step, false);
    // GameRunning is set only by the special flight in FlyIntoGame, so in other flights the
    // attached game stands still. It gets the real frame time, not the world's step.
    if (GameRunning && AttachedGame && g_MainMenuHooks.UpdateGame)
        g_MainMenuHooks.UpdateGame(AttachedGame, step->GetRealDelta());
}

void MapPreview::StepStations(Ref<TimeStep> step)
{
    if (World)
        World->UpdateStationLooks(step);
}

// ---- Flights ----

Ref<quarn::String> MapPreview::Format(const char* format, std::int32_t page, const char* text)
{
    // The format must match the arguments: the page alone when text is null, otherwise the page
    // and then the text. snprintf cuts the key at 127 characters.
    char buffer[128];
    if (text)
        std::snprintf(buffer, sizeof buffer, format, page, text);
    else
        std::snprintf(buffer, sizeof buffer, format, page);
    return quarn::Str(buffer);
}

// The smaller index comes first, so (5, 2) and (2, 5) give the same key and one path serves both
// ways. The direction comes from the reverse flag given to FlyPath.
Ref<quarn::String> MapPreview::PagePairKey(std::int32_t a, std::int32_t b)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, kPagePairFormat, std::min(a, b), std::max(a, b));
    return quarn::Str(buffer);
}

// The event carries the flight's duration, so it has to be posted after the last SetDuration.
void MapPreview::PostFlightEvent()
{
    Ref<SoundDirector> director = SoundDirector::GetInstance();
    director->PostEvent(
        GameEvent::CreateUiEvent(kFlightEvent, nullptr, nullptr, 0, false, Flight ? Flight->GetDuration() : 0.0f));
}

bool MapPreview::FlyPath(Ref<quarn::String> key, bool reverse, float x, float y, float rotation, float zoom)
{
    Ref<MapCameraPath> path = World ? World->GetMap()->GetNamedPath(key) : nullptr;
    if (!path)
        return false;
    // Takes the place of any flight still under way, which starts the new one from wherever the
    // camera is now. If KeepFlight then rejects it, no flight is left at all.
    Flight = quarn::New<CameraFlight>(path->GetPath(), reverse, Offset.x, Offset.y, x, y, 0.0f, 0.0f,
                                      path->GetDuration(), path->GetRatio());
    if (!KeepFlight())
        return false;
    Flight->SetRotationFrom(GetRotation());
    Flight->SetRotationTo(rotation);
    Flight->SetZoomFrom(Zoom);
    Flight->SetZoomTo(zoom);
    PostFlightEvent();
    return true;
}

bool MapPreview::KeepFlight()
{
    // A flight of no length (or no time) would end in its first frame where
    // it started, short of its target: the caller places the camera at once
    // instead.
    if (Flight->GetTotalLength() > 0.0f && Flight->GetDuration() > 0.0f)
        return true;
    Flight = nullptr;
    return false;
}

TransitionPath MapPreview::BuildTransitionPath(Ref<quarn::String> key, Ref<MapCameraPath> gamePath,
                                               Ref<WorldController> gameWorld, bool alignToView)
{
    // Joins the menu's path and the game's path into one that starts at the present Offset. A null
    // Path in the result means there is no transition; otherwise angle is the turn, in degrees,
    // that brings the game's path into line with the menu's.
    TransitionPath result;
    Ref<MapCameraPath> menuPath = World ? World->GetMap()->GetNamedPath(key) : nullptr;
    if (!gamePath || !menuPath || !gameWorld)
        return result;
    Ref<PointPath> menuPoints = menuPath->GetPath();
    Ref<PointPath> gamePoints = gamePath->GetPath();
    const std::int32_t menuCount = menuPoints->get_Count();
    const std::int32_t gameCount = gamePoints->get_Count();
    // Each path must have at least one segment, because the join is made from the menu's last
    // segment and the game's first.
    if (menuCount < 2 || gameCount < 2)
        return result;

    const float z = gameWorld->GetZoom();
    // Game points are scaled by the game's zoom and a layout factor before they are joined to the
    // menu's points.
    const float k = (g_ApplicationHooks.GetLayoutMode() & kWideLayoutBit) != 0 ? kWidePathScale : kPathScale;
    std::vector<Vector2> g(static_cast<std::size_t>(gameCount));
    for (std::int32_t i = 0; i < gameCount; ++i)
        g[static_cast<std::size_t>(i)] = gamePoints->GetPoint(i) * (z * k);
    // Makes the path end where the game's view stands now. The last two points move together, so
    // the final segment keeps its direction. For z = 2 and a viewOffset of (-20, 10) the target is
    // (10, -5); a last point at (8, -5) gives a shift of (2, 0). With just two game points both
    // ends move alike and the joined path is unchanged. The test on z avoids a division by zero.
    if (alignToView && z != 0.0f)
    {
        const Vector2 shift = (-gameWorld->viewOffset) / z - g.back();
        g[static_cast<std::size_t>(gameCount - 1)] = g[static_cast<std::size_t>(gameCount - 1)] + shift;
        g[static_cast<std::size_t>(gameCount - 2)] = g[static_cast<std::size_t>(gameCount - 2)] + shift;
    }

    auto joined = quarn::New<PointPath>(false);
    const Vector2 moveBy = Offset - menuPoints->GetPoint(0);
    // The menu's last point is left out because the joint computed below takes its place.
    for (std::int32_t i = 0; i < menuCount - 1; ++i)
    {
        const Vector2 p = menuPoints->GetPoint(i) + moveBy;
        joined->AddPoint(p.x, p.y);
    }
    const Vector2 dMenu = menuPoints->GetPoint(menuCount - 1) - menuPoints->GetPoint(menuCount - 2);
    const Vector2 dGame = g[1] - g[0];
    const float menuLength = dMenu.get_magnitude();
    // The menu's last segment and the game's first become one segment, as long as the longer of
    // the two. With dMenu (3, 0) and dGame (0, 5) it is 5 long, the joint lies at last + (5, 0)
    // and the angle is 0 - 90 = -90.
    const float len = std::max(menuLength, dGame.get_magnitude());
    result.angle = (std::atan2(dMenu.y, dMenu.x) - std::atan2(dGame.y, dGame.x)) * kDegreesPerRadian;
    // A menu path ending in two equal points has no direction: the game side
    // then joins at its last point.
    const Vector2 last = joined->GetPoint(joined->get_Count() - 1);
    const Vector2 joint = menuLength > 0.0f ? last + dMenu / menuLength * len : last;
    joined->AddPoint(joint.x, joint.y);
    // Starts at 2 because the joint already stands for g[0] and g[1]. The rest is measured from
    // g[1] and turned by the angle: at -90 a point 2 above g[1] lands 2 to the right of the joint.
    // Menu and game paths of 4 and 3 points give 5 in all.
    for (std::int32_t i = 2; i < gameCount; ++i)
    {
        const Vector2 d = g[static_cast<std::size_t>(i)] - g[1];
        const Vector2 p = joint + VectorMath::RotateDegrees(d.x, d.y, result.angle);
        joined->AddPoint(p.x, p.y);
    }
    result.Path = joined;
    return result;
}

// Hangs the game's root into the preview's own game layer, so the menu camera carries it along.
// AttachedGame is set even when there is no root, because Update needs it to finish the flight.
void MapPreview::AttachGame(Ref<quarn::Object> game, Vector2 at, float rotation)
{
    AttachedGame = game;
    Ref<SceneContainer> root = g_MainMenuHooks.GetGameRoot ? g_MainMenuHooks.GetGameRoot(game) : nullptr;
    if (!root)
        return;
    root->RemoveFromContainer();
    root->SetPosition(at.x, at.y);
    if (Ref<MapView> view = GetView())
        view->GetLayer(kGameLayer)->AddChild(root);
    root->set_Rotation(rotation);
}

// Each return of false comes before the game's HUD is locked or its root moved, so the caller can
// still open the game directly.
bool MapPreview::FlyIntoGame(std::int32_t page, Ref<quarn::Object> game)
{
    Ref<WorldController> gameWorld = game ? g_GameControllerHooks.GetWorld(game) : nullptr;
    if (!gameWorld || !World)
        return false;
    Ref<MapDefinition> menuMap = World->GetMap();
    Ref<MapDefinition> gameMap = gameWorld->GetMap();

    bool special = false;
    Ref<quarn::String> menuKey;
    Ref<quarn::String> script = g_MainMenuHooks.GetScriptId ? g_MainMenuHooks.GetScriptId(game) : nullptr;
    if (script)
    {
        Ref<quarn::String> scripted = Format(kMenuScriptFormat, page, script->ToUtf8().c_str());
        // A path made for the game's script wins over the page's general one, but only if the menu
        // map has it. The special flight needs both such a path and the special page.
        if (menuMap->GetNamedPath(scripted))
        {
            menuKey = scripted;
            special = page == kSpecialPage;
        }
    }
    if (!menuKey)
        menuKey = Format(kMenuGameFormat, page);

    Ref<MapCameraPath> gamePath = gameMap->GetNamedPath(Format(kGamePageFormat, page));
    if (!gamePath)
        gamePath = gameMap->GetNamedPath(quarn::Str(kGameFallbackKey));
    if (!gamePath)
        return false;
    const TransitionPath transition = BuildTransitionPath(menuKey, gamePath, gameWorld, !special);
    if (!transition.Path)
        return false;

    const Vector2 start = Offset;
    // Only the distance between the path's two ends is used, added to the present Offset.
    const Vector2 end =
        start + (transition.Path->GetPoint(transition.Path->get_Count() - 1) - transition.Path->GetPoint(0));
    const float uiScale = g_ApplicationHooks.GetUiScale();
    Flight = quarn::New<CameraFlight>(transition.Path, false, start.x, start.y, end.x, end.y, 0.0f, 0.0f,
                                      kGameFlightSeconds, kGameFlightRatio);
    if (!KeepFlight())
        return false;
    Flight->SetRotationFrom(GetRotation());
    Flight->SetRotationTo(transition.angle);
    Flight->SetZoomFrom(Zoom);
    // An ordinary flight ends where zoom times UI scale is 1: a UI scale of 2 gives a zoom of 0.5.
    // The special flight keeps its zoom and scales the game's root instead.
    Flight->SetZoomTo(special ? Zoom : 1.0f / uiScale);

    if (g_MainMenuHooks.LockGameHud)
        g_MainMenuHooks.LockGameHud(game);
    // The root is turned against the angle the camera ends at, so the game stands upright on
    // arrival.
    AttachGame(game, end, -transition.angle);
    if (special)
    {
        // With Zoom 2 and a UI scale of 1 the root is scaled to 0.5, and 2 * 0.5 = 1 is the size
        // an ordinary flight ends with.
        if (Ref<SceneContainer> root = g_MainMenuHooks.GetGameRoot ? g_MainMenuHooks.GetGameRoot(game) : nullptr)
            root->set_Scale(1.0f / (Zoom * uiScale));
        gameWorld->SetLayerVisible(MapView::kRegionLayer, false);
        for (std::int32_t layer : kDecorationLayers)
            GetView()->GetLayer(layer)->set_IsVisible(false);
        Flight->SetDuration(kSpecialFlightSeconds);
        // Lets Update pass frame times to the game while the camera is still flying.
        GameRunning = true;
    }
    if (g_MainMenuHooks.OverlayTheme)
        g_MainMenuHooks.OverlayTheme(gameWorld->GetTheme(), true);
    PostFlightEvent();
    // The menu's music starts over under the flight into the game.
    World->ResetLineWeights();
    return true;
}

// Builds the path from the menu towards the game, as FlyIntoGame does, and then flies it in
// reverse. A false answer leaves no game attached.
bool MapPreview::FlyOutOfGame(Ref<quarn::String> key, Ref<quarn::Object> game)
{
    Ref<WorldController> gameWorld = game ? g_GameControllerHooks.GetWorld(game) : nullptr;
    if (!gameWorld || !World)
        return false;
    Ref<MapDefinition> gameMap = gameWorld->GetMap();
    const std::int32_t panel = g_MainMenuHooks.GetActivePanel ? g_MainMenuHooks.GetActivePanel(game) : -1;
    Ref<MapCameraPath> gamePath;
    // Leaving from panel 0 has a path of its own and no fallback. Other panels, and a missing hook
    // with its -1, try the leave path first and the general game path next.
    if (panel == 0)
    {
        gamePath = gameMap->GetNamedPath(quarn::Str(kLeaveFromMenuKey));
    }
    else
    {
        gamePath = gameMap->GetNamedPath(quarn::Str(kLeaveKey));
        if (!gamePath)
            gamePath = gameMap->GetNamedPath(quarn::Str(kGameFallbackKey));
    }
    if (!gamePath)
        return false;
    const TransitionPath transition = BuildTransitionPath(key, gamePath, gameWorld, true);
    if (!transition.Path)
        return false;

    // start is the menu camera's present place and here the landing point; the flight sets out
    // from end, where the game is hung.
    const Vector2 start = Offset;
    const Vector2 end =
        start + (transition.Path->GetPoint(transition.Path->get_Count() - 1) - transition.Path->GetPoint(0));
    Ref<MapView> gameView = gameWorld->GetView();
    const float g = gameWorld->GetZoom();
    float d = 1.0f;
    // A game zoomed out below 1 hands its zoom over to the menu camera. With g = 0.5 and a
    // position of (100, 40), the game goes to zoom 1 at (200, 80) and d becomes 0.5, so the flight
    // begins at 0.5 / uiScale and the picture keeps its size. At a zoom of 1 or more the game is
    // left as it is.
    if (g < 1.0f && g > 0.0f)
    {
        const Vector2 position = gameView->GetPosition();
        gameWorld->SetZoom(1.0f);
        gameView->SetPositionVector(position / g);
        d = g;
    }
    AttachGame(game, end, -(gameView->GetRotation() + transition.angle));
    // Tells Update to return to the menu and let the game go at the end, even if the game has not
    // ended.
    LeavingGame = true;
    Ref<SceneContainer> root = g_MainMenuHooks.GetGameRoot ? g_MainMenuHooks.GetGameRoot(game) : nullptr;
    const float uiScale = g_ApplicationHooks.GetUiScale();
    Flight = quarn::New<CameraFlight>(transition.Path, true, end.x, end.y, start.x, start.y, 0.0f, 0.0f,
                                      kGameFlightSeconds, kGameFlightRatio);
    if (!KeepFlight())
    {
        // Unlike in FlyIntoGame, the game is already attached here, so this has to be undone.
        // Otherwise the next flight between pages would end with this game still attached and
        // treat it as its own.
        AttachedGame = nullptr;
        LeavingGame = false;
        if (root)
            root->RemoveFromContainer();
        return false;
    }
    // Begins at the opposite of the root's rotation, so the game looks upright in the first frame
    // and turns away as the camera swings back to the menu's angle.
    Flight->SetRotationFrom(root ? -root->get_Rotation() : 0.0f);
    Flight->SetRotationTo(GetRotation());
    Flight->SetZoomFrom(d / uiScale);
    Flight->SetZoomTo(Zoom);
    PostFlightEvent();
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::MapPreview);
