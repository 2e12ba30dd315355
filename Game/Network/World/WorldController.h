#pragma once
// WorldController: one game world on one map: the stations, the lines with
// their links and trains, the map's regions, the clock, the map view and the
// world's seeded random source. The game controller builds one for each
// game in progress; menu backgrounds and map previews are built the same
// way without one.
//
// Built ahead of the world: this holds the map, the preset-mode flag, the
// render variant (0 in games: the game's draw layers; 1 in the worlds built
// for map snapshots, drawn into their own target), the view and the random
// source, with their accessors; the rest of the world comes with it.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/SeededRandom.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/MapView.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class WorldController final : public quarn::Object
{
public:
    quarn::Ref<MapDefinition> map;
    bool presetMode = false;
    std::int32_t variant = 0;
    quarn::Ref<MapView> view;
    quarn::Ref<SeededRandom> random;

    // A new world on the map; without a random source it makes one with a
    // fresh seed.
    WorldController(quarn::Ref<MapDefinition> worldMap, quarn::Ref<SeededRandom> source, std::int32_t renderVariant,
                    bool preset);

    quarn::Ref<MapDefinition> GetMap() { return map; }
    // The theme of the world's map.
    quarn::Ref<MapTheme> GetTheme() { return map->GetTheme(); }
    quarn::Ref<MapView> GetView() { return view; }
    quarn::Ref<SeededRandom> GetRandom() { return random; }
    std::int32_t GetVariant() { return variant; }
    bool IsPresetMode() { return presetMode; }
    // Asks each line in turn for a point and gives the first one with true;
    // without one the point is (0, 0) and the result false. The world has no
    // lines yet (they come with the world's line list), so there is none.
    bool TryGetLinePoint(OmbraEngine::Vector2& point)
    {
        point = OmbraEngine::Vector2(0.0f, 0.0f);
        return false;
    }

    QUARN_CLASS("Game", WorldController, quarn::Object)
    {
        QUARN_FIELD(map);
        QUARN_FIELD(presetMode);
        QUARN_FIELD(variant);
        QUARN_FIELD(view);
        QUARN_FIELD(random);
        QUARN_METHOD(GetMap);
        QUARN_METHOD(GetTheme);
        QUARN_METHOD(GetView);
        QUARN_METHOD(GetRandom);
        QUARN_METHOD(GetVariant);
        QUARN_METHOD(IsPresetMode);
    }
};

}  // namespace Game
