#pragma once
// MapPreview: the live map under the main menu's pages: a world on the menu
// map with a small fixed network whose trains run with the music, and the
// menu's camera over it (an offset in map units, a rotation and a zoom on
// the world's view). Every move of the menu is a move of this camera.
//
// - Construction on a menu (MapPreview(menu)): the world on the menu map
//   (no stored random source), its line weights hosted by the menu, the
//   map's preset stations, the scene camera's background in the theme's
//   main colour, and Root carrying the world's view. MapPreview(world) is
//   the preview of a prepared world without a menu (no weights, no root
//   colour).
// - The anchors: the menu map's named anchor point, then one point per
//   further visible catalogue map, each kAnchorSpacing right of and below
//   the one before (the spacing's mobile value, 156); with no visible map
//   only the base point.
// - BuildDemoNetwork: the lines of kDemoLines between the menu map's named
//   stations, each link end in its (direction, side) slot, line 3 extended
//   past its last station through the anchors to one more station at
//   base + 156 n (1, -1); trains at each line's start; keyed lines in
//   DemoLines. A line whose station name the map lacks is left out and
//   reported once per missing name; the rest is built. Demo line 3 shows
//   the profile's mode (ShowMode), lines 1 and 2 the other two, again on
//   every mode change until Stop.
// - The camera: SetOffset, SetRotation and SetZoom change only a changed
//   value and re-apply the view offset (the offset rotated by minus the
//   rotation, centred with remember).
// - Flights: FlyPath (a page pair's path of the menu map), FlyIntoGame (the
//   menu path joined to the game map's path, the game's root at its end;
//   4 s with ratio 0.66, or 1.2 s for the special flight of a scripted
//   game on page 9 with its own menu path, which hides the preview's
//   decoration layers and runs the game during the flight), FlyOutOfGame
//   (the same path reversed from the game to the menu). Each returns
//   whether a flight started; a missing path is no error, and a path of no
//   length starts no flight (the caller places the camera at once).
// - Update: the running flight moves the camera (and fades an attached
//   game's backdrop); when it finishes the menu arrives, or the game is
//   left (ended) or opened in its screen; then the world's frame, then a
//   game that runs during a flight.
// Main thread only.

#include <array>
#include <cstdint>

#include "Game/Foundation/ProfileModeListener.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/MapView.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Geometry/PointPath.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Simulation/Map/CameraFlight.h"
#include "Game/Simulation/Map/MapCameraPath.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MainMenu;

// A flight path joined from a menu path and a game path, and the rotation
// between the two paths' frames. A null Path: no such path.
struct TransitionPath
{
    quarn::Ref<PointPath> Path;
    float angle = 0.0f;
};

class MapPreview final : public quarn::Object, public ProfileModeListener
{
public:
    using Vector2 = OmbraEngine::Vector2;
    using PointList = quarn::List<Vector2>;
    using LineTable = quarn::Dictionary<std::int32_t, quarn::Ref<TransitLine>>;

    // The map anchor spacing {desktop, mobile}; this build uses the second.
    static constexpr float kAnchorSpacing[2] = {128.0f, 156.0f};
    // The station type at the end of the anchors.
    static constexpr std::int32_t kAnchorStationType = 1;
    // The weight of demo line 0.
    static constexpr float kQuietLineWeight = 0.7f;
    // The flight into and out of a game; the special flight's length.
    static constexpr float kGameFlightSeconds = 4.0f;
    static constexpr float kGameFlightRatio = 0.66f;
    static constexpr float kSpecialFlightSeconds = 1.2f;
    static constexpr std::int32_t kSpecialPage = 9;
    // The game path's scale on top of the game's zoom: layout 2, others.
    static constexpr float kWidePathScale = 1.5f;
    static constexpr float kPathScale = 1.2f;
    // The UI event of a flight's start, carrying its duration.
    static constexpr std::int32_t kFlightEvent = 512;
    // The vehicle event that tells the sound modules of a train.
    static constexpr std::uint64_t kTrainKnownEvent = 16;
    // The layer of the view a game's root is put in during a game flight,
    // and the layers the special flight hides.
    static constexpr std::int32_t kGameLayer = 16;
    static constexpr std::array<std::int32_t, 5> kDecorationLayers = {4, 2, 3, 11, 12};
    // The named paths: a page pair (lower index first), the menu side of a
    // game flight for a page and for a page and a script, the game side for
    // a page, the game side's fallback, and leaving a game from its menu
    // panel or otherwise.
    static constexpr const char* kPagePairFormat = "page-%d-%d";
    static constexpr const char* kMenuGameFormat = "game-%d";
    static constexpr const char* kMenuScriptFormat = "game-%d-%s";
    static constexpr const char* kGamePageFormat = "menu-%d";
    static constexpr const char* kGameFallbackKey = "menu";
    static constexpr const char* kLeaveFromMenuKey = "leave-menu";
    static constexpr const char* kLeaveKey = "leave";
    // The key FlyOutOfGame's menu side uses when a game is left.
    static constexpr const char* kLeaveMenuKey = "game-2";

    // One link of a demo line: the next station's name index and the
    // (direction, side) slots of its two ends.
    struct DemoLink
    {
        std::int32_t station;
        std::int32_t startSlot, startSide, endSlot, endSide;
    };
    struct DemoLine
    {
        std::int32_t key;  // -1: not kept
        std::int32_t first;
        std::array<DemoLink, 3> links;
        std::int32_t linkCount;
        std::array<std::int32_t, 2> trains;  // directions, -1: none
        bool anchors;
    };
    static const std::array<DemoLine, 6> kDemoLines;

    quarn::Ref<MainMenu> Menu;
    quarn::Ref<WorldController> World;
    quarn::Ref<SceneContainer> Root;
    quarn::Ref<PointList> MapAnchors;
    quarn::Ref<LineTable> DemoLines;
    // The demo network is built once per preview.
    bool DemoBuilt = false;
    quarn::Ref<CameraFlight> Flight;
    quarn::Ref<quarn::Object> AttachedGame;
    bool GameRunning = false;
    // The attached game is being left (the flight runs out of it).
    bool LeavingGame = false;
    Vector2 Offset;
    float Zoom = 1.0f;

    explicit MapPreview(quarn::Ref<MainMenu> menu);
    explicit MapPreview(quarn::Ref<WorldController> world);

    void Stop();
    void BuildDemoNetwork();
    void Update(quarn::Ref<TimeStep> step);
    void StepStations(quarn::Ref<TimeStep> step);

    quarn::Ref<WorldController> GetWorld() { return World; }
    quarn::Ref<MapView> GetView() { return World ? World->GetView() : nullptr; }
    quarn::Ref<SceneContainer> GetRoot() { return Root; }
    Vector2 GetOffset() { return Offset; }
    float GetZoom() { return Zoom; }
    float GetRotation();
    void SetOffset(float x, float y);
    void SetRotation(float degrees);
    void SetZoom(float zoom);
    void ApplyViewOffset();
    quarn::Ref<PointList> GetMapAnchors() { return MapAnchors; }
    quarn::Ref<TransitLine> GetDemoLine(std::int32_t key);
    quarn::Ref<CameraFlight> GetFlight() { return Flight; }
    quarn::Ref<quarn::Object> GetGame() { return AttachedGame; }
    bool IsGameRunning() { return GameRunning; }
    void ApplyTheme();
    void ShowMode(std::int32_t mode);
    void OnModeChanged(std::int32_t mode) override { ShowMode(mode); }

    // The anchors again from the base point for `count` visible maps.
    void AddMapAnchors(Vector2 base, std::int32_t count);
    // The number of catalogue maps the menu lists (hidden flag clear).
    static std::int32_t CountVisibleMaps();

    bool FlyPath(quarn::Ref<quarn::String> key, bool reverse, float x, float y, float rotation, float zoom);
    bool FlyIntoGame(std::int32_t page, quarn::Ref<quarn::Object> game);
    bool FlyOutOfGame(quarn::Ref<quarn::String> key, quarn::Ref<quarn::Object> game);
    TransitionPath BuildTransitionPath(quarn::Ref<quarn::String> key, quarn::Ref<MapCameraPath> gamePath,
                                       quarn::Ref<WorldController> gameWorld, bool alignToView);

    static quarn::Ref<quarn::String> PagePairKey(std::int32_t a, std::int32_t b);

    QUARN_CLASS("Game", MapPreview, quarn::Object);

private:
    void PlaceAnchors();
    void PostFlightEvent();
    bool KeepFlight();
    void AttachGame(quarn::Ref<quarn::Object> game, Vector2 at, float rotation);
    static quarn::Ref<quarn::String> Format(const char* format, std::int32_t page, const char* text = nullptr);
};

}  // namespace Game
