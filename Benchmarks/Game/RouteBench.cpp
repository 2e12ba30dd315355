// The router on every finger move: a dangling link dragged across a network
// of 10 Built lines of 8 links each (Route, as a move of the free end asks
// for it), against the same number of segment intersection tests over the
// same pieces in a plain loop: one test of every piece of the dragged path
// against every piece of the network for each candidate the router scores.
// The pair runs in the same program; the router's cost over the bare
// geometry is what the ratio shows (goal: at most 3x).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/Game/HeadlessGameStart.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/Links/LinkRouter.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Stations/Station.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

namespace RouteBench
{

using Game::Link;
using Game::LinkKind;
using Game::Station;
using Game::TransitLine;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

constexpr std::int32_t kLines = 10;
constexpr std::int32_t kLinksPerLine = 8;
// The drag's points, from below the network to above it.
constexpr std::int32_t kDragSteps = 64;

struct Network
{
    quarn::Handle<Game::WorldController> world;
    quarn::Handle<quarn::List<Ref<quarn::Object>>> kept;
    quarn::Handle<Link> dragged;
    std::vector<Vector2> drag;
};

Network& Build()
{
    static Network* built = nullptr;
    if (built)
        return *built;
    GameBenchmarks::StartHeadlessGame();

    auto theme = New<Game::MapTheme>();
    theme->mainColour = New<Game::ColorPair>(OmbraEngine::Color32(255, 255, 255, 255), true);
    theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(kLines);
    for (std::int32_t i = 0; i < kLines; ++i)
        (*theme->lineColours)[i] = New<Game::ColorPair>(OmbraEngine::Color32(20 * i, 0, 0, 255), false);
    auto map = New<Game::MapDefinition>();
    map->SetTheme(theme);
    map->lineColourCount = kLines;

    built = new Network();
    built->world = New<Game::WorldController>(map, New<Game::SeededRandom>(3), 0, false);
    built->kept = New<quarn::List<Ref<quarn::Object>>>();
    Ref<Game::WorldController> world = built->world.Get();
    // Each line a zigzag across the map, one row of stations per line.
    for (std::int32_t l = 0; l < kLines; ++l)
    {
        const float y = -360.0f + 80.0f * static_cast<float>(l);
        quarn::GcVector<Ref<Station>> stations;
        for (std::int32_t k = 0; k <= kLinksPerLine; ++k)
            stations.push_back(world->AddStation(1, 0, false, -1, true,
                                                 Vector2(-480.0f + 120.0f * k, y + (k % 2 == 0 ? 0.0f : 30.0f))));
        auto line = New<TransitLine>(world, l, stations[0], false);
        built->kept->Add(line);
        world->lines->Add(line);
        Ref<Link> link = line->GetLink(0);
        for (std::int32_t k = 1; k <= kLinksPerLine; ++k)
        {
            link->GetEnd1()->SetStation(stations[static_cast<std::size_t>(k)]);
            link->SetKind(LinkKind::Built);
            if (k < kLinksPerLine)
                link = line->ExtendFrom(link, false, true);
        }
        for (Ref<Link> each : *line->links)
            each->Refresh();
    }
    // The dragged link: a new line from a station left of the network.
    Ref<Station> start = world->AddStation(1, 0, false, -1, true, Vector2(-560.0f, -420.0f));
    auto line = New<TransitLine>(world, 0, start, true);
    built->kept->Add(line);
    world->lines->Add(line);
    built->dragged = line->GetLink(0);
    for (std::int32_t i = 0; i < kDragSteps; ++i)
        built->drag.push_back(Vector2(-300.0f + 9.0f * i, -420.0f + 13.0f * i));
    return *built;
}

void DragADanglingLinkAcrossTheNetwork(benchmark::State& state)
{
    Network& net = Build();
    Ref<Link> link = net.dragged.Get();
    Ref<Game::LinkEnd> free = link->GetEnd1();
    std::size_t step = 0;
    for (auto _ : state)
    {
        const Vector2 at = net.drag[step++ % net.drag.size()];
        // As a finger move sets it: the free end's point, then the routing.
        free->x = at.x;
        free->y = at.y;
        free->hasPosition = true;
        link->OnEndsChanged();
        benchmark::DoNotOptimize(Game::LinkRouter::GetInstance()->Route(link));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DragADanglingLinkAcrossTheNetwork);

void SameIntersectionTestsInAPlainLoop(benchmark::State& state)
{
    Network& net = Build();
    Ref<Link> link = net.dragged.Get();
    Ref<Game::LinkEnd> free = link->GetEnd1();
    // The pieces of the network and of the dragged path at each drag point,
    // with the number of candidates the router scores there.
    std::vector<Game::Segment2D> network;
    Ref<Game::WorldController> world = net.world.Get();
    for (Ref<TransitLine> line : *world->lines)
        for (Ref<Link> each : *line->links)
        {
            if (each->GetKind() != LinkKind::Built)
                continue;
            Ref<Game::LinkPath> path = each->GetPath();
            for (std::int32_t i = 0; i < path->GetCount(); ++i)
                network.push_back(path->GetPiece(i));
        }
    struct Drag
    {
        std::vector<Game::Segment2D> pieces;
        std::int32_t candidates;
    };
    std::vector<Drag> drags;
    for (const Vector2& at : net.drag)
    {
        free->x = at.x;
        free->y = at.y;
        free->hasPosition = true;
        link->OnEndsChanged();
        Ref<Game::LinkRouter::CandidateList> candidates = Game::LinkRouter::GetInstance()->BendCandidates(link);
        Game::LinkRouter::GetInstance()->Route(link);
        Ref<Game::LinkPath> path = link->GetPath();
        Drag drag{{}, candidates->Count()};
        for (std::int32_t i = 0; i < path->GetCount(); ++i)
            drag.pieces.push_back(path->GetPiece(i));
        drags.push_back(drag);
    }
    std::size_t step = 0;
    for (auto _ : state)
    {
        const Drag& drag = drags[step++ % drags.size()];
        std::int32_t hits = 0;
        for (std::int32_t c = 0; c < drag.candidates; ++c)
            for (const Game::Segment2D& piece : drag.pieces)
                for (const Game::Segment2D& other : network)
                {
                    Vector2 x;
                    hits += Game::Geometry2D::IntersectSegments(piece, other, x, false) ? 1 : 0;
                }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SameIntersectionTestsInAPlainLoop);

}  // namespace RouteBench
