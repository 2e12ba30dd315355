// The line weights a world makes in the running player, where the sound
// director's library holds the music graphs: a map naming a graph the
// library holds gets weights on it (started, with their owner), one naming
// another graph or none gets none, and so does a director without its
// library.

#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Tests/Support/ShapePlayer.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"

namespace GameTests::shape_player::line_weights_player_tests
{
namespace
{

namespace OE = OmbraEngine;
using Game::LineWeights;
using Game::SoundGraph;
using Game::SoundLibrary;

class LineWeightsInPlayer : public ShapeLibraryInPlayer
{
};

TEST_F(LineWeightsInPlayer, AWorldGetsThemOnlyForAGraphTheDirectorKnows)
{
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    Ref<SoundLibrary> kept = director->library;
    auto library = New<SoundLibrary>();
    director->library = library;
    auto graph = New<SoundGraph>();
    library->graphs->set_Item(quarn::Str("harbour"), graph);

    auto map = New<Game::MapDefinition>();
    map->lineColourCount = 4;
    auto world = New<Game::WorldController>(map, New<Game::SeededRandom>(3), 0, false);
    auto menu = New<quarn::Object>();
    struct Case
    {
        const char* name;
        const char* graphName;  // null: the map names none
        bool created;
    };
    const Case cases[] = {{"a graph the library holds", "harbour", true},
                          {"a name the library does not know", "inland", false},
                          {"no name", nullptr, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        map->musicGraphName = c.graphName ? quarn::Str(c.graphName) : nullptr;
        EXPECT_EQ(world->CreateLineWeights(menu), c.created);
        Ref<LineWeights> weights = quarn::Cast<LineWeights>(world->GetLineWeights());
        EXPECT_EQ(bool(weights), c.created);
        if (!weights)
            continue;
        EXPECT_EQ(weights->GetGraph(), graph);
        EXPECT_EQ(weights->GetOwner(), menu);
        EXPECT_EQ(weights->GetColourCount(), 4);
        EXPECT_TRUE(graph->IsActive());
    }
    director->library = nullptr;
    map->musicGraphName = quarn::Str("harbour");
    EXPECT_FALSE(world->CreateLineWeights(nullptr)) << "a director without its library";

    director->library = kept;
    graph->Deactivate();
    for (const auto& held : {library->GetMainPulse()->get_gameObject(), library->GetSecondPulse()->get_gameObject()})
        OE::Object::DestroyImmediate(held);
}

}  // namespace
}  // namespace GameTests::shape_player::line_weights_player_tests
