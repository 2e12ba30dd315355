#pragma once
// StartOptions: the development options that open a game at start-up in
// place of the menu (AppMain's first screen), read from the run's command
// line (Environment::GetCommandLineArgs; "-name=value" or "-name value"):
//
//   -game-map=<id>      the map: the catalogue's map of that id, else the
//                       map asset of that name (the test maps)
//   -game-mode=<n>      its game mode, 0, 1 or 2 (default 0)
//   -game-script=<id>   the scripted sequence that drives the game (the
//                       script catalogue's sequence of that name)
//   -game-seed=<n>      the seed of the game's random source (a 32-bit
//                       integer; default a fresh seed)
//   -game-checks        the game's rules checked after every frame
//                       (GameInvariants: each broken rule an error line)
//
// Contract:
// - Read reports the first bad option as one error line in the engine's log
//   (Debug.LogError: the option, what is wrong, and that the game starts as
//   usual) and then asks for no game: an unknown map id, a mode or a seed
//   that is not a whole number in range, a map option without an id, a map
//   asset that cannot be read, a script the catalogue does not hold, or
//   the other options without a map. Nothing raises.
// - Without "-game-map" nothing is read and nothing is reported.
// Main thread only (the map catalogue is loaded by then).

#include <cstdint>
#include <optional>

#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Services/Gameplay/ScriptSequence.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class StartOptions final : public quarn::Object
{
public:
    static constexpr const char* kMapOption = "game-map";
    static constexpr const char* kModeOption = "game-mode";
    static constexpr const char* kScriptOption = "game-script";
    static constexpr const char* kSeedOption = "game-seed";
    static constexpr const char* kChecksOption = "game-checks";
    static constexpr std::int32_t kModeCount = 3;

    // The map of the game asked for; null: no game (none asked for, or an
    // option was bad).
    quarn::Ref<MapDefinition> map;
    std::int32_t mode = 0;
    bool hasSeed = false;
    std::int32_t seed = 0;
    bool checks = false;
    // The sequence "-game-script" names; null: a free game.
    quarn::Ref<ScriptSequence> script;

    static quarn::Ref<StartOptions> Read(const quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>>& arguments);

    bool IsGameRequested() { return static_cast<bool>(map); }

    QUARN_CLASS("Game", StartOptions, quarn::Object)
    {
        QUARN_FIELD(map);
        QUARN_FIELD(mode);
        QUARN_FIELD(hasSeed);
        QUARN_FIELD(seed);
        QUARN_FIELD(checks);
        QUARN_FIELD(script);
        QUARN_METHOD(Read);
        QUARN_METHOD(IsGameRequested);
    }
};

}  // namespace Game
