// A train's vehicles laid out behind its lead every frame: PlaceVehicles of
// a six-vehicle train on a zigzag line of short pieces, against the bare
// geometry of the same layout in a plain loop (six segment-circle
// intersections to find each vehicle's pivots and six atan2 for their
// headings). The pair runs in the same program; the walker's and the
// vehicles' cost over the bare geometry is what the ratio shows (goal: at
// most 5x).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Benchmarks/Game/HeadlessGameStart.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Foundation/Circle.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Shapes/Geometry2D.h"
#include "Game/Simulation/Stations/Station.h"
#include "Game/Simulation/Tracks/Track.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"

namespace TrainLayoutBench
{

using Game::Link;
using Game::Track;
using Game::Train;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

constexpr std::int32_t kVehicles = 6;
constexpr std::int32_t kPieces = 64;
constexpr float kPieceLength = 20.0f;
// Where the lead runs: the middle stretch of the line, so every vehicle
// stays on it.
constexpr float kFirstLead = 400.0f;
constexpr std::int32_t kLeadSteps = 256;

struct Scene
{
    quarn::Handle<Game::WorldController> world;
    quarn::Handle<Game::TransitLine> line;
    quarn::Handle<Train> train;
    std::vector<Game::Segment2D> pieces;
};

Vector2 ZigzagPoint(std::int32_t i)
{
    return Vector2(kPieceLength * 0.8f * static_cast<float>(i), (i % 2 == 0) ? 0.0f : kPieceLength * 0.6f);
}

Scene& Build()
{
    static Scene* built = nullptr;
    if (built)
        return *built;
    GameBenchmarks::StartHeadlessGame();

    auto theme = New<Game::MapTheme>();
    theme->mainColour = New<Game::ColorPair>(OmbraEngine::Color32(255, 255, 255, 255), true);
    theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
    (*theme->lineColours)[0] = New<Game::ColorPair>(OmbraEngine::Color32(200, 0, 0, 255), false);
    auto map = New<Game::MapDefinition>();
    map->SetTheme(theme);
    map->lineColourCount = 1;
    auto set = New<Game::TrainSet>();
    set->SetSeatCount(6);
    auto spec = New<Game::TrainSpec>();
    spec->set = set;
    spec->SetId(Game::TallyKind::Locomotive);
    spec->SetMaxSpeed(2.0f);
    set->specs->Add(spec);
    map->vehicleSpecs = set;

    built = new Scene();
    built->world = New<Game::WorldController>(map, New<Game::SeededRandom>(3), 0, false);
    Ref<Game::WorldController> world = built->world.Get();
    Ref<Game::Station> a = world->AddStation(1, 0, false, -1, true, ZigzagPoint(0));
    Ref<Game::Station> b = world->AddStation(2, 0, false, -1, true, ZigzagPoint(kPieces));
    auto line = New<Game::TransitLine>(world, 0, a, true);
    world->lines->Add(line);
    built->line = line;
    Ref<Link> link = line->GetLink(0);
    link->GetEnd1()->SetStation(b);
    Ref<Track> before;
    for (std::int32_t i = 0; i < kPieces; ++i)
    {
        const Vector2 from = ZigzagPoint(i);
        const Vector2 to = ZigzagPoint(i + 1);
        auto piece = New<Track>(link, false, from.x, from.y, to.x, to.y);
        link->tracks->Add(piece);
        if (before)
        {
            before->SetNext(piece);
            piece->SetPrevious(before);
        }
        before = piece;
        link->length += piece->GetLength();
        built->pieces.push_back(piece->GetSegment());
    }
    link->kind = Game::LinkKind::Built;
    auto train = New<Train>(1, spec);
    line->trains->Add(train);
    train->Place(link->GetFirstTrack(), 0.0f, 0, nullptr, -1.0f);
    for (std::int32_t i = 1; i < kVehicles; ++i)
        train->AddCarriage(nullptr, -1.0f);
    built->train = train;
    return *built;
}

void PlaceSixVehicles(benchmark::State& state)
{
    Scene& scene = Build();
    Ref<Train> train = scene.train.Get();
    std::int32_t step = 0;
    for (auto _ : state)
    {
        train->offset = kFirstLead + static_cast<float>(step++ % kLeadSteps);
        train->PlaceVehicles();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlaceSixVehicles);

void SixCircleHitsAndHeadingsInAPlainLoop(benchmark::State& state)
{
    Scene& scene = Build();
    const std::vector<Game::Segment2D>& pieces = scene.pieces;
    std::int32_t step = 0;
    for (auto _ : state)
    {
        // Each vehicle: the circle of its span round its front pivot (the
        // end of a piece) cuts that piece, and the heading of its chord; the
        // next vehicle's front pivot is the end of the piece behind.
        const std::size_t lead = static_cast<std::size_t>(20 + step++ % 16);
        float headings = 0.0f;
        for (std::size_t v = 0; v < static_cast<std::size_t>(kVehicles); ++v)
        {
            const Game::Segment2D& piece = pieces[lead - v];
            const Vector2 pivot = piece.GetEnd();
            const Game::SegmentCircleHits hits =
                Game::Geometry2D::IntersectSegmentCircle(piece, Game::Circle(pivot, kPieceLength * 0.75f));
            const Vector2 rear = hits.count > 0 ? hits.first : piece.GetStart();
            headings += std::atan2(pivot.y - rear.y, pivot.x - rear.x);
        }
        benchmark::DoNotOptimize(headings);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SixCircleHitsAndHeadingsInAPlainLoop);

}  // namespace TrainLayoutBench
