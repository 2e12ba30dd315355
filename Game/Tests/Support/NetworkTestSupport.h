#pragma once
// What the tests of the network model build on: a world on a small test map
// (five line colours, stations placed by the test), the draw-layer query
// answering 100 + the layer name, a fresh tween registry, and a game
// stand-in behind the game controller's hooks that keeps a stock of network
// items the test sets.
// Everything is restored when the scope ends.
//
//   NetworkScope net;
//   Ref<Station> a = net.AddStation(0, 0), b = net.AddStation(100, 0);
//   Ref<TransitLine> line = net.NewLine(a);           // one Dangling link at a
//   Ref<Link> link = line->GetLink(0);
//   link->GetEnd1()->SetStation(b);                    // now Pending
//   net.WithGame(/* crossings */ 0);                   // the world has a game
//   NetworkScope inPlayer(NetworkScope::Engine::Player); // in the running player

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkJoint.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/SoundHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Services/Gameplay/BarrierIndex.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"

namespace GameTests
{

// The stock of the game stand-in, by tally kind, and what it was told of
// link reports: how many were filed, and each highlight of the item bar as
// +kind (on) or -kind (off).
struct StockStandIn
{
    static inline std::array<std::int32_t, 10> s_Stock{};
    static inline std::int32_t s_Reported = 0;
    static inline std::vector<std::int32_t> s_Highlights;
    // What the lines told the game, in order: "refresh", "placed <type>",
    // "select", "deselect", "grab <link id>", "changed", "end changed",
    // "removed", and the line editor's "finish panels".
    static inline std::vector<std::string> s_LineCalls;
    static inline bool s_Audible = true;
    // What the game answers the line editor.
    static inline bool s_InputBlocked = false;
    static inline bool s_Replaying = false;
    // The game mode (2 allows no middle drags), and the line the game's
    // line editor holds.
    static inline std::int32_t s_GameMode = 0;
    static inline Game::TransitLine* s_HeldLine = nullptr;

    static Game::GameControllerHooks Hooks()
    {
        Game::GameControllerHooks hooks = Game::g_GameControllerHooks;
        hooks.TakeStock = [](quarn::Ref<quarn::Object>, std::int32_t kind) {
            if (s_Stock.at(static_cast<std::size_t>(kind)) < 1)
                return false;
            --s_Stock[static_cast<std::size_t>(kind)];
            return true;
        };
        hooks.AddStock = [](quarn::Ref<quarn::Object>, std::int32_t kind) {
            ++s_Stock.at(static_cast<std::size_t>(kind));
        };
        hooks.GetStock = [](quarn::Ref<quarn::Object>, std::int32_t kind) {
            return s_Stock.at(static_cast<std::size_t>(kind));
        };
        hooks.LinkReported = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::LinkReport>) { ++s_Reported; };
        hooks.SetItemHighlight = [](quarn::Ref<quarn::Object>, std::int32_t kind, bool on) {
            s_Highlights.push_back(on ? kind : -kind);
        };
        hooks.FirstAvailableLocomotiveType = [](quarn::Ref<quarn::Object>) {
            for (std::int32_t kind = 2; kind <= 4; ++kind)
                if (s_Stock[static_cast<std::size_t>(kind)] > 0)
                    return kind;
            return -1;
        };
        hooks.RefreshNetwork = [](quarn::Ref<quarn::Object>) { s_LineCalls.push_back("refresh"); };
        hooks.RecordPlacement = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::TransitLine>, std::int32_t type) {
            s_LineCalls.push_back("placed " + std::to_string(type));
        };
        hooks.SelectLine = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::TransitLine>) {
            s_LineCalls.push_back("select");
        };
        hooks.DeselectLine = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::TransitLine>) {
            s_LineCalls.push_back("deselect");
        };
        hooks.BeginOnLink = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::Link> link, float, float) {
            s_LineCalls.push_back("grab " + std::to_string(link->GetId()));
        };
        hooks.IsAudible = [](quarn::Ref<quarn::Object>) { return s_Audible; };
        hooks.IsInputBlocked = [](quarn::Ref<quarn::Object>) { return s_InputBlocked; };
        hooks.IsReplaying = [](quarn::Ref<quarn::Object>) { return s_Replaying; };
        hooks.GetGameMode = [](quarn::Ref<quarn::Object>) { return s_GameMode; };
        hooks.IsLineHeldByEditor = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::TransitLine> line) {
            return line && line.Get() == s_HeldLine;
        };
        hooks.FinishPanelAnimations = [](quarn::Ref<quarn::Object>) { s_LineCalls.push_back("finish panels"); };
        hooks.LineChanged = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::TransitLine>) {
            s_LineCalls.push_back("changed");
        };
        hooks.LineEndChanged = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::TransitLine>) {
            s_LineCalls.push_back("end changed");
        };
        hooks.LineRemoved = [](quarn::Ref<quarn::Object>, quarn::Ref<Game::TransitLine>) {
            s_LineCalls.push_back("removed");
        };
        return hooks;
    }
};

class NetworkScope
{
public:
    static constexpr std::int32_t kLayerBase = 100;
    static constexpr std::int32_t kCrossings = Game::Link::kCrossingKind;

    // Where the scope's network runs: on the unit tests' engine stand-ins,
    // or in the running player, whose engine makes the real tween manager.
    enum class Engine
    {
        StandIns,
        Player
    };

    explicit NetworkScope(Engine engine = Engine::StandIns)
        : m_Tweens(engine == Engine::StandIns), m_Hooks(Game::g_GameControllerHooks),
          m_DrawLayers(Game::g_DrawLayerIndexQuery)
    {
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return kLayerBase + name; };
        Game::g_GameControllerHooks = StockStandIn::Hooks();
        StockStandIn::s_Stock = {};
        StockStandIn::s_Reported = 0;
        StockStandIn::s_Highlights.clear();
        StockStandIn::s_LineCalls.clear();
        StockStandIn::s_Audible = true;
        StockStandIn::s_InputBlocked = false;
        StockStandIn::s_Replaying = false;
        StockStandIn::s_GameMode = 0;
        StockStandIn::s_HeldLine = nullptr;
        EngineDouble::s_FrameCount = 0;
        world = quarn::New<Game::WorldController>(TestMap(), quarn::New<Game::SeededRandom>(3), 0, false);
        m_Kept = quarn::New<quarn::List<quarn::Ref<quarn::Object>>>();
    }
    ~NetworkScope()
    {
        Game::g_GameControllerHooks = m_Hooks;
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }
    NetworkScope(const NetworkScope&) = delete;
    NetworkScope& operator=(const NetworkScope&) = delete;

    static std::int32_t Depth(std::int32_t layerName) { return kLayerBase + layerName; }

    // A map whose theme has five line colours, red, green, blue, yellow
    // and grey, on a white main colour.
    static quarn::Ref<Game::MapDefinition> TestMap()
    {
        using OmbraEngine::Color32;
        auto theme = quarn::New<Game::MapTheme>();
        theme->mainColour = quarn::New<Game::ColorPair>(Color32(255, 255, 255, 255), true);
        const Color32 lines[] = {Color32(200, 0, 0, 255), Color32(0, 200, 0, 255), Color32(0, 0, 200, 255),
                                 Color32(200, 200, 0, 255), Color32(100, 100, 100, 255)};
        theme->lineColours = quarn::Array<quarn::Ref<Game::ColorPair>>::New(5);
        for (std::int32_t i = 0; i < 5; ++i)
            (*theme->lineColours)[i] = quarn::New<Game::ColorPair>(lines[i], false);
        auto map = quarn::New<Game::MapDefinition>();
        map->SetTheme(theme);
        map->lineColourCount = 5;
        return map;
    }

    // A station of the world at (x, y), with the world's next id: there
    // from the start, shape 1, no shape drawn (a test without the running
    // application has no shape library to draw with).
    quarn::Ref<Game::Station> AddStation(float x, float y, std::int32_t shape = 1)
    {
        return world->AddStation(shape, 0, false, -1, true, OmbraEngine::Vector2(x, y));
    }

    // A line of colour slot `slot` started at the station, in the world's
    // list of lines.
    quarn::Ref<Game::TransitLine> NewLine(quarn::Ref<Game::Station> start, std::int32_t slot = 0)
    {
        auto line = quarn::New<Game::TransitLine>(world.Get(), slot, start, true);
        m_Kept->Add(line);
        world->lines->Add(line);
        return line;
    }

    // The line's first link finished at `to`, Pending.
    static quarn::Ref<Game::Link> Finish(quarn::Ref<Game::Link> link, quarn::Ref<Game::Station> to)
    {
        link->GetEnd1()->SetStation(to);
        return link;
    }

    // Water behind a single barrier segment on the world's map.
    void WaterAlong(Game::Segment2D barrier)
    {
        auto segments = quarn::Array<Game::Segment2D>::New(1);
        (*segments)[0] = barrier;
        auto root = quarn::New<Game::BarrierNode>(-2000.0f, -2000.0f, 4000.0f, 4000.0f);
        root->items = quarn::New<quarn::List<std::int32_t>>();
        root->items->Add(0);
        world->map->water = quarn::New<Game::BarrierIndex>(segments, root);
    }

    // The world belongs to a game whose stock holds `crossings` crossings.
    void WithGame(std::int32_t crossings)
    {
        world->SetGame(quarn::New<quarn::Object>());
        StockStandIn::s_Stock[kCrossings] = crossings;
    }
    static std::int32_t Crossings() { return StockStandIn::s_Stock[kCrossings]; }

    // A straight track piece of the link from (x0, y0) to (x1, y1), at the
    // end of its list.
    static quarn::Ref<Game::Track> AddTrack(quarn::Ref<Game::Link> link, float x0, float y0, float x1, float y1)
    {
        auto piece = quarn::New<Game::Track>(link, false, x0, y0, x1, y1);
        link->tracks->Add(piece);
        return piece;
    }

    // Held through handles: a test fixture lives where the collector does
    // not look. The world keeps the stations, the stations their links, the
    // links their lines; the lines made here are kept besides.
    quarn::Handle<Game::WorldController> world;

private:
    quarn::Handle<quarn::List<quarn::Ref<quarn::Object>>> m_Kept;
    WorldScope m_Surroundings;
    tween::TweenScope m_Tweens;
    Game::GameControllerHooks m_Hooks;
    Game::DrawLayerIndexQuery m_DrawLayers;
};

// The line events the lines post, as (line index, code, station id or -1),
// in posting order, while the scope lives.
class LineEventLog
{
public:
    struct Entry
    {
        std::int32_t line;
        std::int32_t code;
        std::int32_t station;
        bool operator==(const Entry&) const = default;
    };
    static inline std::vector<Entry> s_Entries;

    LineEventLog() : m_Hooks(Game::g_SoundHooks)
    {
        s_Entries.clear();
        Game::g_SoundHooks.PostLineEvent = [](std::int32_t code, quarn::Ref<Game::TransitLine> line,
                                              quarn::Ref<Game::Station> station, double) {
            s_Entries.push_back({line->GetIndex(), code, station ? station->GetId() : -1});
        };
    }
    ~LineEventLog() { Game::g_SoundHooks = m_Hooks; }
    LineEventLog(const LineEventLog&) = delete;
    LineEventLog& operator=(const LineEventLog&) = delete;

    // The codes posted since the last call, in order.
    static std::vector<std::int32_t> TakeCodes()
    {
        std::vector<std::int32_t> codes;
        for (const Entry& entry : s_Entries)
            codes.push_back(entry.code);
        s_Entries.clear();
        return codes;
    }

private:
    Game::SoundHooks m_Hooks;
};

// Every joint an end of these links holds (own or secondary) is held by
// each of its two ends exactly once, as own joint or in the secondary list;
// the failures name the link, the end and the joint.
inline std::string JointHoldingFaults(std::initializer_list<quarn::Ref<Game::Link>> links)
{
    std::string faults;
    auto holds = [](const quarn::Ref<Game::LinkEnd>& end, const quarn::Ref<Game::LinkJoint>& joint) {
        std::int32_t count = end->GetJoint() == joint ? 1 : 0;
        for (std::int32_t i = 0; i < end->GetSecondaryJointCount(); ++i)
            count += end->GetSecondaryJoint(i) == joint ? 1 : 0;
        return count;
    };
    auto check = [&](const quarn::Ref<Game::LinkJoint>& joint) {
        for (std::int32_t i = 0; i < 2; ++i)
        {
            quarn::Ref<Game::LinkEnd> end = joint->GetEnd(i);
            const std::int32_t count = end ? holds(end, joint) : 0;
            if (count != 1)
                faults += Utf8(joint->ToString()) + ": entry " + std::to_string(i) + " holds it " +
                          std::to_string(count) + " times; ";
        }
    };
    for (const quarn::Ref<Game::Link>& link : links)
        for (std::int32_t e = 0; e < 2; ++e)
        {
            quarn::Ref<Game::LinkEnd> end = link->GetEnd(e);
            if (end->GetJoint())
                check(end->GetJoint());
            for (std::int32_t i = 0; i < end->GetSecondaryJointCount(); ++i)
                check(end->GetSecondaryJoint(i));
        }
    return faults;
}

}  // namespace GameTests
