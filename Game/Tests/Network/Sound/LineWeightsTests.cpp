// The line weights: the blend of the weights frame by frame for the marked
// line and the editor's line (a table of frames: real delta, marked line,
// editor's line, the weights after it), the world reaching them through its
// hooks, the proximity of a map point to the view's centre once they
// attenuate, the graph they start and stop, their counters, reset and the
// timing values without a graph.

#include <cmath>
#include <string>
#include <vector>

#include "Game/Audio/SoundGraph.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::line_weights_tests
{
namespace
{

using Game::LineWeights;
using Game::SoundGraph;
using Game::TimeStep;
using Game::TransitLine;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

constexpr float kSixth = 1.0f / 6.0f;
constexpr float kThird = 1.0f / 3.0f;

// The line the game's editor holds, as the test sets it.
struct EditorStandIn
{
    static inline Ref<TransitLine> s_Line;
};

class LineWeightsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        net.world->map->lineColourCount = 3;
        net.WithGame(0);
        Game::g_GameControllerHooks.GetEditorLine = [](Ref<quarn::Object>) { return EditorStandIn::s_Line; };
        for (std::int32_t slot = 0; slot < 3; ++slot)
            net.NewLine(net.AddStation(100.0f * slot, 0), slot);
        step->SetRealDelta(kSixth);
    }
    void TearDown() override { EditorStandIn::s_Line = nullptr; }

    // The line of `slot` marked (in edit) and the editor's line; -1 none.
    void Hold(std::int32_t marked, std::int32_t editor)
    {
        for (std::int32_t i = 0; i < 3; ++i)
            net.world->GetLine(i)->inEdit = i == marked;
        EditorStandIn::s_Line = editor >= 0 ? net.world->GetLine(editor) : nullptr;
    }

    Ref<Game::WorldController> World() { return net.world.Get(); }
    Ref<LineWeights> Weights(Ref<SoundGraph> graph) { return New<LineWeights>(graph, World(), Ref<quarn::Object>()); }

    static std::string Text(const Ref<LineWeights>& weights)
    {
        std::string text = "(";
        for (std::int32_t j = 0; j < weights->GetColourCount(); ++j)
            text += (j ? ", " : "") + std::to_string(weights->GetWeight(j));
        return text + ")";
    }

    NetworkScope net;
    quarn::Handle<TimeStep> step{New<TimeStep>()};
};

struct Frame
{
    float delta;  // below 0: no step
    std::int32_t marked, editor;
    float weights[3];
};

struct BlendCase
{
    const char* name;
    std::vector<Frame> frames;
};

TEST_F(LineWeightsTest, TheWeightsBlendTowardsTheMarkedAndTheEditorsLine)
{
    const BlendCase cases[] = {
        {"nothing edited keeps them at 1", {{kSixth, -1, -1, {1, 1, 1}}, {kSixth, -1, -1, {1, 1, 1}}}},
        {"line 1 marked and in the editor",
         {{kSixth, 1, 1, {0.55f, 1, 0.55f}}, {kSixth, 1, 1, {0.1f, 1, 0.1f}}, {kSixth, 1, 1, {0.1f, 1, 0.1f}}}},
        {"line 1 only in the editor", {{kSixth, -1, 1, {0.625f, 1, 0.625f}}, {kSixth, -1, 1, {0.25f, 1, 0.25f}}}},
        {"line 0 marked beside the editor's line 1", {{kThird, 0, 1, {0.25f, 0.1f, 0.1f}}}},
        {"line 2 marked with the editor empty", {{kThird, 2, -1, {0.1f, 0.1f, 1}}}},
        {"a change mid-blend starts from the weights reached",
         {{kSixth, 1, 1, {0.55f, 1, 0.55f}}, {kSixth, -1, -1, {0.775f, 1, 0.775f}}, {kSixth, -1, -1, {1, 1, 1}}}},
        {"a frame without a step starts the blend and moves nothing",
         {{-1, 1, 1, {1, 1, 1}}, {kSixth, 1, 1, {0.55f, 1, 0.55f}}}},
        {"a long frame ends the blend", {{2.0f, 1, -1, {0.1f, 1, 0.1f}}}},
    };
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto weights = Weights(nullptr);
        EXPECT_EQ(Text(weights), "(1.000000, 1.000000, 1.000000)");
        std::int32_t n = 0;
        for (const Frame& frame : c.frames)
        {
            Hold(frame.marked, frame.editor);
            step->SetRealDelta(frame.delta);
            weights->Update(frame.delta < 0 ? nullptr : step.Get());
            for (std::int32_t j = 0; j < 3; ++j)
                EXPECT_NEAR(weights->GetWeight(j), frame.weights[j], 1e-5f) << "frame " << n << ": " << Text(weights);
            ++n;
        }
    }
}

TEST_F(LineWeightsTest, TheBlendTimeCountsDownFromAThird)
{
    auto weights = Weights(nullptr);
    EXPECT_EQ(weights->GetBlendTime(), -1.0f);
    EXPECT_EQ(weights->GetMarkedLine(), -1);
    EXPECT_EQ(weights->GetEditorLine(), -1);
    Hold(2, 0);
    weights->Update(step.Get());
    EXPECT_FLOAT_EQ(weights->GetBlendTime(), kThird - kSixth);
    EXPECT_EQ(weights->GetMarkedLine(), 2);
    EXPECT_EQ(weights->GetEditorLine(), 0);
    weights->Update(step.Get());
    weights->Update(step.Get());
    EXPECT_EQ(weights->GetBlendTime(), 0.0f) << "at rest";
}

TEST_F(LineWeightsTest, TheWorldReachesThemThroughItsHooks)
{
    // A world without a game (its stations' steps ask a game nothing); a
    // marked line is raised all the same.
    net.world->SetGame(nullptr);
    EXPECT_EQ(net.world->GetLineWeight(1), 1.0f) << "no line weights: every weight 1";
    auto weights = Weights(nullptr);
    net.world->SetLineWeights(weights);
    Hold(1, -1);
    net.world->Update(step.Get(), true);
    EXPECT_NEAR(net.world->GetLineWeight(0), 0.55f, 1e-5f);
    EXPECT_EQ(net.world->GetLineWeight(1), 1.0f);
    try
    {
        net.world->GetLineWeight(3);
        ADD_FAILURE() << "a colour past the map's";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::IndexOutOfRangeException>()) << e.what();
    }
}

TEST_F(LineWeightsTest, ProximityFallsOffFromTheViewsCentreOnceAttenuated)
{
    // View scale 2 (zoom 2 at UI scale 1): radius 100 and the default range
    // 750 are 50 and 375 map units.
    net.world->SetZoom(2.0f);
    const Vector2 centre = net.world->GetView()->GetPosition() / -net.world->GetView()->GetZoom();
    auto weights = Weights(nullptr);
    net.world->SetLineWeights(weights);
    struct Case
    {
        float dx, dy;
        float factor;
    };
    const Case cases[] = {{0, 0, 1},         {50, 0, 1},  {0, -49, 1},     {51, 0, 1 - 1.0f / 375},
                          {237.5f, 0, 0.5f}, {0, 425, 0}, {-300, -400, 0}, {1000, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(net.world->ProximityFactor(centre.x + c.dx, centre.y + c.dy, 100.0f, -1.0f), 1.0f)
            << "not attenuated: " << c.dx << ", " << c.dy;
        weights->SetAttenuate(true);
        EXPECT_NEAR(net.world->ProximityFactor(centre.x + c.dx, centre.y + c.dy, 100.0f, -1.0f), c.factor, 1e-5f)
            << c.dx << ", " << c.dy;
        weights->SetAttenuate(false);
    }
}

TEST_F(LineWeightsTest, TheGraphStartsWithThemAndStopsWhenTheyGo)
{
    auto graph = New<SoundGraph>();
    auto menu = New<quarn::Object>();
    auto weights = New<LineWeights>(graph, World(), menu);
    EXPECT_TRUE(graph->IsActive());
    EXPECT_EQ(weights->GetGraph(), graph);
    EXPECT_EQ(weights->GetOwner(), menu) << "kept";
    weights->Pause();
    EXPECT_TRUE(graph->IsActive()) << "a pause silences, it does not stop";
    weights->Destroy();
    EXPECT_FALSE(graph->IsActive());
    EXPECT_FALSE(weights->GetGraph());
    EXPECT_FALSE(weights->GetWorld());
    weights->Update(step.Get());  // without graph and world: nothing to follow
    EXPECT_EQ(weights->GetWeight(2), 1.0f);
}

TEST_F(LineWeightsTest, ResetReturnsCountersWeightsAndAttenuationToTheirStart)
{
    auto weights = Weights(New<SoundGraph>());
    weights->SetCounterA(4);
    weights->SetCounterB(7);
    weights->SetAttenuate(true);
    weights->spareListA->Add(1);
    Hold(0, -1);
    weights->Update(step.Get());
    ASSERT_NE(weights->GetWeight(1), 1.0f);
    weights->Reset();
    EXPECT_EQ(weights->GetCounterA(), 0);
    EXPECT_EQ(weights->GetCounterB(), 0);
    EXPECT_FALSE(weights->IsAttenuated());
    EXPECT_EQ(weights->spareListA->Count(), 0);
    EXPECT_EQ(Text(weights), "(1.000000, 1.000000, 1.000000)");
    EXPECT_EQ(weights->GetBlendTime(), -1.0f);
    EXPECT_EQ(weights->GetMarkedLine(), -1);
    // The same lines still held: the next frame blends again.
    weights->Update(step.Get());
    EXPECT_NEAR(weights->GetWeight(1), 0.55f, 1e-5f);
}

}  // namespace
}  // namespace GameTests::line_weights_tests
