// One frame's scene work of 19 moving markers drawn by one instanced batch,
// against 19 moving sprite nodes batched into one render layer, in the same
// run, on the player booted in this process (the game's scripts, the
// project's shaders and marker texture, the null device) with the scene
// framework started on a 1334 x 750 screen. Every iteration moves every node,
// redraws the node's stage (the markers write their slots, the sprites their
// four vertices) and assigns its render queues (the batch uploads its vector
// array, the layer its mesh), as the framework's update and late update do.
// Goal: the batch at most 1x the sprites' time (it is the cheaper path the
// game relies on for passenger markers).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include <rapidjson/document.h>

#include "Game/App/AppMain.h"
#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Drawables/InstancedMarkerNode.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "Tools/DataBuilder/Tests/PlayerTestData.h"

namespace
{

namespace fs = std::filesystem;
using quarn::New;
using quarn::Ref;

constexpr std::int32_t kNodes = 19;
constexpr const char* kTextureContent = "Game/Textures/Textures.json";

// A batch owner as a passenger queue is: the batch set up before the markers
// join, destroyed after they leave.
class BenchMarkerOwner final : public Game::SceneContainer
{
public:
    Ref<Game::InstancedBatch> batch;

    BenchMarkerOwner() : batch(New<Game::InstancedBatch>()) {}

    void HandleAddedToStage() override
    {
        if (onStage)
            return;
        batch->Init(nullptr, kNodes, stage, 11.5f);
        SceneContainer::HandleAddedToStage();
    }
    void HandleRemovedFromStage() override
    {
        if (!onStage)
            return;
        SceneContainer::HandleRemovedFromStage();
        batch->Destroy();
    }

    QUARN_CLASS("GameBenchmarks", BenchMarkerOwner, Game::SceneContainer) { QUARN_FIELD(batch); }
};

// The project's texture content, as Build.json builds it.
player_test_data::ExtraContent TextureContent()
{
    const fs::path assets(OMBRA_ASSETS_FOLDER);
    player_test_data::ExtraContent content;
    rapidjson::Document build;
    build.Parse(player_test_data::ReadText(assets / "Build.json").c_str());
    if (build.IsObject() && build.HasMember("files") && build["files"].IsArray())
        for (const rapidjson::Value& entry : build["files"].GetArray())
            if (entry["content"].GetString() == std::string(kTextureContent))
                content.files = std::string(R"({"output": ")") + entry["output"].GetString() + R"(", "content": ")" +
                                kTextureContent + R"("},)";
    for (const fs::directory_entry& file : fs::directory_iterator(assets / "Game/Textures"))
        content.assets.emplace_back("Game/Textures/" + file.path().filename().string(),
                                    player_test_data::ReadText(file.path()));
    return content;
}

// The booted player and the started framework, once for the process.
struct BootedPlayer
{
    fs::path folder = fs::temp_directory_path() / ("ombra-batch-bench-" + std::to_string(::getpid()));
    NullGfxDevice device;
    player_test_data::InProcessPlayer player;
    bool ready = false;

    BootedPlayer()
    {
        using namespace player_test_data;
        if (!BuildTestPlayerData(folder, GlobalManagersWithScripts("Game", "", ""), R"({"objects": []})",
                                 TextureContent()))
            return;
        player.Boot(folder, &device);
        GetScreenManagerIPhone().UpdateScreenSize(1334, 750, 3);
        s_Holder = New<OmbraEngine::GameObject>(quarn::Str("Bench Framework"));
        Ref<Game::SceneFramework> framework = s_Holder->AddComponent<Game::SceneFramework>();
        framework->Init(Game::AppMain::MakeSceneParams());
        ready = true;
    }
    ~BootedPlayer()
    {
        s_Holder = nullptr;
        player.ShutDown();
        fs::remove_all(folder);
    }

    static inline Ref<OmbraEngine::GameObject> s_Holder;
};

// Made by the first benchmark, shut down by main after the last.
BootedPlayer* s_Player = nullptr;

BootedPlayer& Player()
{
    if (s_Player == nullptr)
        s_Player = new BootedPlayer();
    return *s_Player;
}

Ref<Game::Stage> AddStage(const char* name)
{
    auto stage = New<Game::Stage>(quarn::Str(name));
    stage->GetRenderer()->AddGroup(quarn::Str("only"), true, -1);
    Game::SceneFramework::instance->AddStage(stage);
    return stage;
}

// The stages and nodes, held where the collector sees them.
Ref<Game::Stage> s_Stage;
Ref<quarn::Array<Ref<Game::SceneNode>>> s_Nodes;

// One frame: every node moved, the stage redrawn, its queues assigned.
void MoveAndDraw(bool odd)
{
    for (std::int32_t i = 0; i < kNodes; ++i)
        (*s_Nodes)[i]->SetPosition(30.0f * static_cast<float>(i) + (odd ? 1.0f : 0.0f), odd ? 2.0f : 0.0f);
    s_Stage->Redraw(false, false, false);
    s_Stage->AssignRenderQueues();
}

void RunFrames(benchmark::State& state)
{
    MoveAndDraw(false);  // the first redraw places everything
    bool odd = true;
    for (auto _ : state)
    {
        MoveAndDraw(odd);
        odd = !odd;
    }
    state.counters["nodes"] = kNodes;
    Game::SceneFramework::instance->RemoveStage(s_Stage);
    s_Stage = nullptr;
    s_Nodes = nullptr;
}

void FrameOf19MarkersInOneBatch(benchmark::State& state)
{
    if (!Player().ready)
    {
        state.SkipWithError("the player did not start on the built data");
        return;
    }
    s_Stage = AddStage("batch");
    auto owner = New<BenchMarkerOwner>();
    owner->batch->set_GroupNumber(0);
    s_Nodes = quarn::Array<Ref<Game::SceneNode>>::New(kNodes);
    for (std::int32_t i = 0; i < kNodes; ++i)
    {
        auto marker = New<Game::InstancedMarkerNode>(Game::SymbolOrder::kKinds[i % Game::SymbolOrder::kKindCount]);
        marker->set_Batch(owner->batch);
        owner->AddChild(marker);
        (*s_Nodes)[i] = marker;
    }
    s_Stage->AddChild(owner);
    MoveAndDraw(false);
    // What a frame did: the slots taken and the batch switched on.
    state.counters["slots"] = owner->batch->buffer->used;
    state.counters["drawn"] = owner->batch->renderer->get_enabled() ? 1 : 0;
    RunFrames(state);
}
BENCHMARK(FrameOf19MarkersInOneBatch)->Unit(benchmark::kMicrosecond);

void FrameOf19SpritesInOneLayer(benchmark::State& state)
{
    if (!Player().ready)
    {
        state.SkipWithError("the player did not start on the built data");
        return;
    }
    s_Stage = AddStage("sprites");
    s_Nodes = quarn::Array<Ref<Game::SceneNode>>::New(kNodes);
    for (std::int32_t i = 0; i < kNodes; ++i)
    {
        auto sprite = New<Game::SpriteNode>(Game::SceneFramework::whiteRegion, 0, 0);
        s_Stage->AddChild(sprite);
        (*s_Nodes)[i] = sprite;
    }
    MoveAndDraw(false);
    // What a frame did: the one layer all sprites share.
    state.counters["layers"] = s_Stage->GetRenderer()->GetGroup(0)->liveLayers->Count();
    RunFrames(state);
}
BENCHMARK(FrameOf19SpritesInOneLayer)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete s_Player;
    return 0;
}

QUARN_DEFINE(BenchMarkerOwner);
