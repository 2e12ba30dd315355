// The line weights: the blend of the weights frame by frame for the marked
// line and the editor's line (a table of frames: real delta, marked line,
// editor's line, the weights after it), the world reaching them through its
// hooks, the proximity of a map point to the view's centre once they
// attenuate, the graph they start and stop, their counters and reset, the
// voices they keep and cap, and the timing values with and without a graph.

#include <cmath>
#include <string>
#include <vector>

#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Audio/VoiceHandle.h"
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

// Half the length of a blend, so two frames of this delta finish one and the first of them lands
// half-way: from 1 towards 0.1 the weight passes 0.55.
constexpr float kSixth = 1.0f / 6.0f;
// The whole length of a blend in seconds; a single frame of this delta reaches the targets.
constexpr float kThird = 1.0f / 3.0f;

// The line the game's editor holds, as the test sets it.
struct EditorStandIn
{
    // Static because the hook set in SetUp is a lambda without captures and can reach no member of
    // the fixture.
    static inline Ref<TransitLine> s_Line;
};

// Gives each test a world with three lines, one for each colour index 0 to 2, and a step of half a
// blend. Tests choose the held lines with Hold, then drive the weights directly or through the
// world.
class LineWeightsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a test builds its weights, since the tests expect one weight for each colour
        // of the map.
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
        // Writes the flag of all three lines, so the line marked before is released in the same
        // call. An index of -1 equals no slot and clears them all.
        for (std::int32_t i = 0; i < 3; ++i)
            net.world->GetLine(i)->inEdit = i == marked;
        EditorStandIn::s_Line = editor >= 0 ? net.world->GetLine(editor) : nullptr;
    }

    Ref<Game::WorldController> World() { return net.world.Get(); }
    // Takes a null graph for the tests that look at the blend alone; the owner is left empty here.
    Ref<LineWeights> Weights(Ref<SoundGraph> graph) { return New<LineWeights>(graph, World(), Ref<quarn::Object>()); }

    // Prints the weights with the six decimals of std::to_string, so three weights at rest read
    // "(1.000000, 1.000000, 1.000000)".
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

// One call of Update: what is held before it and the three weights expected after it. The frames
// of a case run on the same weights, so each row builds on the one before.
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
    // Blends are linear from the weights at the moment the held lines change. Letting go at 0.55
    // starts a new third of a second towards 1, so the next sixth gives 0.55 + 0.45 / 2 = 0.775. A
    // delta of 2 seconds stops at the target instead of running past it.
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
        // New weights for each case, or a case would start from where the last one ended.
        auto weights = Weights(nullptr);
        EXPECT_EQ(Text(weights), "(1.000000, 1.000000, 1.000000)");
        std::int32_t n = 0;
        for (const Frame& frame : c.frames)
        {
            Hold(frame.marked, frame.editor);
            step->SetRealDelta(frame.delta);
            // A negative delta in the table becomes a null step. Update still notices the new
            // lines, which is why the following sixth already gives 0.55.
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
    // Before the first Update the blend time is -1, which differs from the 0 of a finished blend;
    // -1 also stands for no line in the two getters below.
    EXPECT_EQ(weights->GetBlendTime(), -1.0f);
    EXPECT_EQ(weights->GetMarkedLine(), -1);
    EXPECT_EQ(weights->GetEditorLine(), -1);
    Hold(2, 0);
    weights->Update(step.Get());
    EXPECT_FLOAT_EQ(weights->GetBlendTime(), kThird - kSixth);
    EXPECT_EQ(weights->GetMarkedLine(), 2);
    EXPECT_EQ(weights->GetEditorLine(), 0);
    weights->Update(step.Get());
    // A third sixth goes past the end of the blend. The time left must stay at exactly 0 and not
    // turn negative, hence the exact comparison.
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
    // Colours run from 0 to 2 here. Index 3 has to throw, so reaching the line after the call is
    // itself the failure.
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

// The factor is 1 within the radius, then falls linearly to 0 over the range and stays there. A
// range of -1 picks the default.
TEST_F(LineWeightsTest, ProximityFallsOffFromTheViewsCentreOnceAttenuated)
{
    // View scale 2 (zoom 2 at UI scale 1): radius 100 and the default range
    // 750 are 50 and 375 map units.
    net.world->SetZoom(2.0f);
    // The view's position is the map's offset on screen, so dividing it by the negated zoom gives
    // the map point at the centre.
    const Vector2 centre = net.world->GetView()->GetPosition() / -net.world->GetView()->GetZoom();
    auto weights = Weights(nullptr);
    net.world->SetLineWeights(weights);
    struct Case
    {
        float dx, dy;
        float factor;
    };
    // With d as the distance in map units the factor is 1 - (d - 50) / 375, held between 0 and 1.
    // A distance of 237.5 gives 1 - 187.5 / 375 = 0.5, and 425 gives 0. The offset (-300, -400) is
    // 500 away, so both axes count together.
    const Case cases[] = {{0, 0, 1},         {50, 0, 1},  {0, -49, 1},     {51, 0, 1 - 1.0f / 375},
                          {237.5f, 0, 0.5f}, {0, 425, 0}, {-300, -400, 0}, {1000, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(net.world->ProximityFactor(centre.x + c.dx, centre.y + c.dy, 100.0f, -1.0f), 1.0f)
            << "not attenuated: " << c.dx << ", " << c.dy;
        weights->SetAttenuate(true);
        EXPECT_NEAR(net.world->ProximityFactor(centre.x + c.dx, centre.y + c.dy, 100.0f, -1.0f), c.factor, 1e-5f)
            << c.dx << ", " << c.dy;
        // Switched off again because the next case begins by checking the factor without
        // attenuation.
        weights->SetAttenuate(false);
    }
}

TEST_F(LineWeightsTest, TheGraphStartsWithThemAndStopsWhenTheyGo)
{
    auto graph = New<SoundGraph>();
    auto menu = New<quarn::Object>();
    // Constructing the weights is what starts the graph; no separate call is made.
    auto weights = New<LineWeights>(graph, World(), menu);
    EXPECT_TRUE(graph->IsActive());
    EXPECT_EQ(weights->GetGraph(), graph);
    EXPECT_EQ(weights->GetOwner(), menu) << "kept";
    weights->Pause();
    EXPECT_TRUE(graph->IsActive()) << "a pause silences, it does not stop";
    // Destroy stops the graph and lets go of both graph and world, so a later Update has to cope
    // with neither being there.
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
    // Makes sure the blend has really moved a weight; otherwise the check after Reset would pass
    // without proving anything.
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

// A voice still sounding (started now), or one finished (never started).
Ref<Game::VoiceHandle> Sounding()
{
    auto voice = New<Game::VoiceHandle>();
    // Started at the director's present time, which keeps the voice from counting as finished in
    // the Update that follows.
    voice->Start(nullptr, Game::SoundDirector::GetInstance()->GetDspTime());
    return voice;
}

TEST_F(LineWeightsTest, FinishedVoicesAreDroppedEveryFrame)
{
    auto weights = Weights(nullptr);
    Ref<Game::VoiceHandle> kept = Sounding();
    // Finished voices go in before and after the sounding one, so the clean-up has to remove
    // entries on both sides without skipping or losing it.
    weights->AddVoice(New<Game::VoiceHandle>());
    weights->AddVoice(nullptr);
    weights->AddVoice(kept);
    weights->AddVoice(New<Game::VoiceHandle>());
    EXPECT_EQ(weights->GetVoiceCount(), 3) << "a null voice is ignored";
    weights->Update(step.Get());
    ASSERT_EQ(weights->GetVoiceCount(), 1);
    EXPECT_EQ((*weights->voices)[0], kept);
    // Reset empties the list of voices that still sound as well.
    weights->Reset();
    EXPECT_EQ(weights->GetVoiceCount(), 0);
}

// LimitVoices acts once the count reaches the max, not only when it passes it: three voices at a
// max of 3 leave two. Each call takes at most one voice, from the front of the list.
TEST_F(LineWeightsTest, CappingTheVoicesTakesTheOldestOneAtATime)
{
    struct Case
    {
        const char* name;
        std::int32_t voices;
        std::int32_t max;
        double fade;
        std::int32_t left;
        bool stopped;  // the oldest stopped at once (else faded, when it went)
    };
    // Three lines in the world: a max below 1 stands for 3.
    const Case cases[] = {
        {"fewer voices than lines: nothing", 2, 0, 0.0, 2, false},
        {"as many as lines: the oldest stops", 3, 0, 0.0, 2, true},
        {"a fade of 0.001 or more fades", 3, 0, 0.001, 2, false},
        {"just below 0.001 still stops", 3, 0, 0.0009, 2, true},
        {"one voice a call, however many", 5, 2, 0.0, 4, true},
        {"a max of its own", 1, 1, 0.5, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto weights = Weights(nullptr);
        for (std::int32_t i = 0; i < c.voices; ++i)
            weights->AddVoice(Sounding());
        // Both are read before the call, because it removes the front entry and the handle could
        // not be found in the list afterwards.
        Ref<Game::VoiceHandle> oldest = (*weights->voices)[0];
        Ref<Game::VoiceHandle> next = c.voices > 1 ? (*weights->voices)[1] : nullptr;
        weights->LimitVoices(c.max, c.fade);
        EXPECT_EQ(weights->GetVoiceCount(), c.left);
        // False has two meanings here: nothing was taken, or the voice went with a fade. The count
        // above tells them apart.
        EXPECT_EQ(oldest->GetPlayback()->get_StopRequested(), c.stopped);
        if (c.left < c.voices && c.left > 0)
        {
            EXPECT_EQ((*weights->voices)[0], next) << "the oldest went";
        }
    }
    auto empty = Weights(nullptr);
    // Cleared last, since the cases above need three lines. Count and max are now both 0, so
    // comparing them alone would reach for the front of an empty list.
    net.world->lines->Clear();
    empty->LimitVoices(0, 0.0);  // no lines and no voices: nothing to take
    EXPECT_EQ(empty->GetVoiceCount(), 0);
}

TEST_F(LineWeightsTest, TheyAreTheGraphsMusicContextForTheirWorld)
{
    net.world->map->id = quarn::Str("vessmouth");
    Ref<LineWeights> weights = Weights(nullptr);
    // AsInterface gives null when the object does not carry the interface, so the pointer is
    // checked before its use.
    Game::MusicContext* context = quarn::AsInterface<Game::MusicContext>(weights);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetWorld(), World());
    EXPECT_EQ(context->GetMapId()->ToUtf8(), "vessmouth");
    EXPECT_EQ(context->GetLineColourCount(), 3);
    EXPECT_EQ(context->GetSampleKinds()->Length(), 0) << "every index of the first table";
    Ref<quarn::Array<Ref<quarn::String>>> names = context->GetSampleNames(0);
    // The map's three colours do not exceed the list of samples, so the array has exactly one name
    // for each sample.
    ASSERT_EQ(names->Length(), std::int32_t(Game::SoundNames::Music::kLineColourSamples.size()))
        << "at least one name per sample, more on maps of more colours";
    EXPECT_EQ(Ref<quarn::String>((*names)[1])->ToUtf8(), Game::SoundNames::Music::kLineColourSamples[1]);
    context->SetVariant(4);
    EXPECT_EQ(weights->GetVariant(), 4);
}

TEST_F(LineWeightsTest, TheTimingComesFromTheGraphsGrid)
{
    auto alone = Weights(nullptr);
    EXPECT_EQ(alone->GetBeatLength(), 0.5f);
    EXPECT_EQ(alone->GetBeatsPerBar(), 2);
    EXPECT_EQ(alone->GetBarsPerGroup(), 2);
    // Even a mask with every bit set gives 0 when there is no graph and so no slot to match it.
    EXPECT_EQ(alone->GetTrackTime(0, ~0ull, 0, true), 0.0f);

    auto graph = New<SoundGraph>();
    // The three grid values come back unchanged as beat length, beats per bar and bars per group.
    graph->gridFraction = 0.375f;
    graph->gridSteps = 8;
    graph->gridOffset = 3;
    // A slot for kinds 4 wanting the flag, and one for kinds 4 or 8: the
    // first that takes the event places it, at step 3 of 8 and 5 of 10.
    graph->slots->Add(New<Game::EventStepSlot>(0x4, 0, true, 3, 8, 0));
    graph->slots->Add(New<Game::EventStepSlot>(0xC, 0, false, 5, 10, 0));
    auto weights = Weights(graph);
    EXPECT_EQ(weights->GetBeatLength(), 0.375f);
    EXPECT_EQ(weights->GetBeatsPerBar(), 8);
    EXPECT_EQ(weights->GetBarsPerGroup(), 3);
    struct Case
    {
        std::uint64_t mask;
        bool flag;
        float time;
    };
    // Kind 4 without the flag skips the first slot and matches the second, whose mask 0xC holds 4
    // and 8: 5 / 10 = 0.5. Kind 0x10 is in neither mask and gives 0. Both fractions are exact in
    // binary, so the times are compared exactly.
    const Case cases[] = {{0x4, true, 0.375f}, {0x4, false, 0.5f}, {0x8, true, 0.5f}, {0x10, true, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(weights->GetTrackTime(1, c.mask, 0, c.flag), c.time) << c.mask << " " << c.flag;
}

}  // namespace
}  // namespace GameTests::line_weights_tests
