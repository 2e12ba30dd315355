#pragma once
// The games the game benchmarks play, on the playable map compiled from its
// source (the model's start-up of HeadlessGameStart.h, once per process):
//   NewGame   an early game: the three preset stations joined by one line
//             with one train;
//   LateGame  a late game: 40 stations, 7 lines and 20 trains;
// both with no station spawned, at the fast speed. PlayADay plays a day of
// either; LeaveGame leaves one.
// OMBRA_ASSETS_FOLDER names the source tree's Assets folder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Benchmarks/Game/HeadlessGameStart.h"
#include "Game/App/Control/GameController.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/StationDefinition.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/TrackPosition.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/Logging.h"
#include "Tools/MapCompiler/MapCompiler.h"

namespace GameFrameBench
{

using Game::GameController;
using Game::WorldController;
using quarn::New;
using quarn::Ref;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kDayLength = 20.0f;
constexpr const char* kMapSource = "Game/Maps/vessmouth.map.json";

// The engine's log: nowhere (the refused tweens are reported to it).
inline void DiscardLog(OmbraEngine::LogType, quarn::String*, quarn::Object*) {}

inline Ref<Game::MapDefinition> PlayableMap()
{
    static quarn::Handle<Game::MapDefinition> s_Map;
    if (!s_Map.Get())
    {
        GameBenchmarks::StartHeadlessGame();
        // No engine holds a tween manager here: the manager refuses every
        // tween (as after the application quit), and the model's
        // animations stand still; what they would cost is not measured.
        Game::TweenManager::applicationIsQuitting = true;
        quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &DiscardLog);
        std::ifstream file(std::string(OMBRA_ASSETS_FOLDER) + "/" + kMapSource);
        std::stringstream text;
        text << file.rdbuf();
        map_compiler::Options options;
        options.assets = OMBRA_ASSETS_FOLDER;
        s_Map = quarn::Handle<Game::MapDefinition>(map_compiler::CompileSource(text.str(), kMapSource, options));
        // Headless, the stations draw no shapes (nothing here makes meshes),
        // and the game plays on its preset stations alone: the map plans no
        // waves of stations.
        for (const Ref<Game::StationDefinition>& preset : *s_Map.Get()->GetPresetStations())
            preset->hideShape = true;
        s_Map.Get()->GetWaves()->Clear();
    }
    return s_Map.Get();
}

// A new game on the map (its start places the preset stations and grants
// the starting assets), the presets joined by one line with a train.
inline Ref<GameController> NewGame()
{
    Ref<Game::MapDefinition> map = PlayableMap();
    auto world = New<WorldController>(map, New<Game::SeededRandom>(2024), 0, false);
    Ref<GameController> game = New<GameController>(1, nullptr, world, nullptr, false, nullptr);
    game->SetSpawningEnabled(false);
    Ref<Game::TransitLine> line = world->CreateLine((*world->stations)[0], -1, true);
    Ref<Game::Link> link = line->GetLink(0);
    link->GetEnd1()->SetStation((*world->stations)[1]);
    // The presets lead the world's stations.
    for (std::int32_t i = 2; i < map->GetPresetStations()->Count(); ++i)
    {
        link = line->ExtendFrom(link, false, true);
        link->GetEnd1()->SetStation((*world->stations)[i]);
    }
    line->Commit(nullptr, nullptr);
    line->FinishEdit(false, nullptr, true, false);
    game->SetTargetTimeScale(Game::TimeScale::get_Fast());
    return game;
}

// Leaves the game with no application to run the root's delayed detach on
// (the headless start has no engine for coroutines): it detaches at once.
inline void LeaveGame(const Ref<GameController>& game)
{
    game->SetTargetTimeScale(Game::TimeScale::get_Normal());
    Ref<Game::AppMain> application = Game::AppMain::instance;
    Game::AppMain::instance = nullptr;
    game->Leave();
    Game::AppMain::instance = application;
}

// The item kinds the late game is granted (their names by number).
constexpr std::int32_t kLineItem = 1;
constexpr std::int32_t kLocomotiveItem = 2;
constexpr std::int32_t kLateStations = 40;
constexpr std::int32_t kLateLines = 7;
constexpr std::int32_t kLateTrains = 20;
// Station shapes are bit flags: 1 the circle, 2 the triangle, 4 the square.
constexpr std::int32_t kShapes = 3;

constexpr std::int32_t kBridgeItem = 9;

// Attaches the link's far end to the first station not used yet (in list
// order) that the router accepts; false when none does.
inline bool AttachToFreeStation(const Ref<WorldController>& world, const Ref<Game::Link>& link, std::vector<bool>& used)
{
    for (std::int32_t i = 0; i < world->stations->Count(); ++i)
    {
        if (used[static_cast<std::size_t>(i)])
            continue;
        link->GetEnd1()->SetStation((*world->stations)[i]);
        if (link->GetEnd1()->GetStation())
        {
            used[static_cast<std::size_t>(i)] = true;
            return true;
        }
    }
    return false;
}

// A game of 40 stations (the presets and more on a grid over the map, of
// the three first shapes in turn, none near a preset), 7 lines through 6
// or 5 stations each, each new link to the next free station the router
// accepts, and 20 trains spread over the lines in turn.
inline Ref<GameController> LateGame()
{
    Ref<Game::MapDefinition> map = PlayableMap();
    auto world = New<WorldController>(map, New<Game::SeededRandom>(2024), 0, false);
    Ref<GameController> game = New<GameController>(1, nullptr, world, nullptr, false, nullptr);
    game->SetSpawningEnabled(false);
    const std::int32_t presets = world->stations->Count();
    for (std::int32_t cell = 0; world->stations->Count() < kLateStations && cell < 100; ++cell)
    {
        const OmbraEngine::Vector2 at(-420.0f + 105.0f * static_cast<float>(cell % 9),
                                      -300.0f + 120.0f * static_cast<float>(cell / 9));
        bool nearPreset = false;
        for (std::int32_t p = 0; p < presets; ++p)
        {
            const OmbraEngine::Vector2 preset = (*world->stations)[p]->GetPosition();
            nearPreset = nearPreset || std::abs(preset.x - at.x) + std::abs(preset.y - at.y) < 100.0f;
        }
        if (!nearPreset)
            world->AddStation(1 << (cell % kShapes), 0, false, -1, true, at);
    }
    for (std::int32_t i = 0; i < kLateLines; ++i)
        world->GrantItem(kLineItem);
    for (std::int32_t i = 0; i < kLateTrains; ++i)
    {
        world->GrantItem(kLocomotiveItem);
        world->GrantItem(kBridgeItem);
    }
    std::vector<bool> used(static_cast<std::size_t>(world->stations->Count()), false);
    for (std::int32_t l = 0; l < kLateLines; ++l)
    {
        const std::int32_t count = l < kLateStations - 5 * kLateLines ? 6 : 5;
        const auto first = std::find(used.begin(), used.end(), false);
        if (first == used.end())
            break;
        *first = true;
        Ref<Game::TransitLine> line =
            world->CreateLine((*world->stations)[static_cast<std::int32_t>(first - used.begin())], -1, true);
        Ref<Game::Link> link = line->GetLink(0);
        bool attached = AttachToFreeStation(world, link, used);
        for (std::int32_t s = 2; attached && s < count; ++s)
        {
            Ref<Game::Link> extension = line->ExtendFrom(link, false, true);
            attached = AttachToFreeStation(world, extension, used);
            if (attached)
                link = extension;
        }
        line->Commit(nullptr, nullptr);
        line->FinishEdit(false, nullptr, true, false);
    }
    // Then trains on the lines in turn, each line taking one while it can,
    // up to the 20.
    std::int32_t trains = 0;
    for (std::int32_t l = 0; l < world->GetLineCount(); ++l)
        trains += world->GetLine(l)->GetTrainCount();
    for (bool placed = true; placed && trains < kLateTrains;)
    {
        placed = false;
        for (std::int32_t l = 0; l < world->GetLineCount() && trains < kLateTrains; ++l)
            if (world->GetLine(l)->AddTrain(kLocomotiveItem, Game::TrackPosition(), false, nullptr, 0.0f))
            {
                placed = true;
                ++trains;
            }
    }
    game->SetTargetTimeScale(Game::TimeScale::get_Fast());
    return game;
}

// The frames of one game day at the fast speed.
inline std::int64_t FramesOfADay()
{
    return static_cast<std::int64_t>(kDayLength / (kFrame * Game::TimeScale::get_Fast()->GetFactor()));
}

// A day of play at the fast speed, as the game's frame and the sound
// director run it: passengers wait and trains carry some.
inline void PlayADay(const Ref<GameController>& game)
{
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    for (std::int64_t frame = 0; frame < FramesOfADay(); ++frame)
    {
        director->Update(kFrame);
        game->Update(false, kFrame);
    }
}

}  // namespace GameFrameBench
