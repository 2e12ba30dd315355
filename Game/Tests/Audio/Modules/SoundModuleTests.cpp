// The sound-module base: the step timing of Trigger (on a hand-made node and
// on real pulses), event collection by serial, sample names from the
// context's tables, the value curve, the speed table, the jitter and the
// random variant.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/Modules/SoundModule.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Audio/Modules/ModuleTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace sound_module_tests
{
using namespace GameTests::modules;
using Game::SoundModule;

// Records the steps it is run on.
class StepModule final : public SoundModule
{
public:
    // The default empty pattern lets the step tests create the module without naming a filter.
    explicit StepModule(const Game::EventPattern& pattern = {}) : SoundModule(pattern) {}
    std::vector<double> times;
    std::vector<std::int32_t> indices;

    // Runs just for the steps Trigger lets through, so a skipped step leaves both lists unchanged.
    void OnStep() override
    {
        times.push_back(stepTime);
        indices.push_back(stepIndex);
    }

    QUARN_CLASS("GameTests", StepModule, Game::SoundModule) {}
};

using SoundModuleBase = ModuleTest;

TEST_F(SoundModuleBase, ConstructionSetsTheLevelsAndCopiesTheFilter)
{
    auto pattern = PatternOf(0x40);
    pattern.uiValue = 3;
    auto module = New<SoundModule>(pattern, quarn::Str("parameter"), 0.25f);
    EXPECT_EQ(module->get_Filter(), pattern);
    EXPECT_EQ(module->get_Volume(), 0.25f);
    EXPECT_EQ(module->fixedPan, -1.0f);
    EXPECT_EQ(module->get_BaseValue(), 1.0f);
    EXPECT_EQ(module->get_JitterRange(), 0.0f);
    EXPECT_EQ(module->get_Events()->Count(), 0);
    EXPECT_EQ(module->nextSerial, 0);
    EXPECT_EQ(SoundModule::GetSharedIndex(), -1);
}

TEST_F(SoundModuleBase, TriggerSkipsOnlyStepsTheVoicePlayerWouldRefuse)
{
    // Read from the audio output instead of written as a number, so the cases stay on the limit
    // whatever buffer length is in force.
    const double buffer = Game::AudioOutputInfo::get_DspBufferDuration();
    struct Case
    {
        const char* name;
        double clock;
        double stepTime;
        bool runs;
    };
    // A step runs when it lies at least one buffer ahead of the clock. The limit itself still
    // runs; half a buffer ahead or 0.1 s in the past does not.
    const Case cases[] = {
        {"a step at the scheduling latency ahead", 1.0, 1.1, true},
        {"a step exactly one buffer ahead", 1.0, 1.0 + buffer, true},
        {"a step less than one buffer ahead", 1.0, 1.0 + buffer / 2, false},
        {"a step already past", 1.0, 0.9, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSettingsDouble::s_DspTime = c.clock;
        auto module = New<StepModule>();
        module->Trigger(nullptr, Node(2, 4, c.stepTime, 3), 0.5);
        EXPECT_EQ(module->times.size(), c.runs ? 1u : 0u);
        EXPECT_EQ(module->get_StepTime(), c.stepTime) << "the step is stored either way";
        // The index counts sub-steps from the parent's step 0: parent step 3 with 4 sub-steps
        // each, plus position 2, gives 14.
        EXPECT_EQ(module->get_StepIndex(), 3 * 4 + 2);
        EXPECT_EQ(module->get_StepValue(), 0.5);
    }
    auto module = New<StepModule>();
    EXPECT_THROW(module->Trigger(nullptr, nullptr, 0.0), quarn::ManagedException);
}

TEST_F(SoundModuleBase, EveryStepARealPulseFiresIsHeard)
{
    // A 12-step master and a 2-step sub-pulse of it, stepping as in the
    // engine: each step fires once it lies within the scheduling latency.
    auto master = MakeMaster(0.5, AllOn(12));
    // Splits each 0.5 s step of the master in two, so the sub-pulse steps every 0.25 s.
    auto sub = MakeSub(master, Game::SubPulse::kDivideBySteps, AllOn(2));
    auto module = New<StepModule>();
    auto trigger = New<Game::ModuleStepTrigger>();
    MakeLive(trigger.Get());
    trigger->Awake();
    trigger->OnEnable();
    trigger->SetModule(module);
    auto player = New<OmbraEngine::Object>();
    // The trigger subscribes just for a live player; without this call no step would reach the
    // module.
    MakeLive(player.Get());
    trigger->SetPlayer(player);
    trigger->SetPulse(sub);
    trigger->Play(nullptr);
    // Started after Play, so the subscription is in place before the first step fires.
    master->StartAt(0, 1.0);
    PulseFrames({master, sub}).Run(0.0, 3.0);
    trigger->Stop();

    // Steps every 0.25 s from 1.0, fired up to 0.1 s ahead of the clock.
    std::vector<double> expected;
    // The bound is about 3.083, so the list runs from 1.0 to 3.0 with nine entries and 3.25 is
    // left out. Since 0.25 is exact in binary, the repeated addition does not drift and the times
    // can be compared for equality.
    for (double t = 1.0; t <= 3.0 + 0.1 - 1.0 / 60.0; t += 0.25)
        expected.push_back(t);
    EXPECT_EQ(module->times, expected);
    // Stops the test before the reads below could run past the end of a short list.
    ASSERT_GE(module->indices.size(), 4u);
    EXPECT_EQ(module->indices[0], 0) << "parent step 0, position 0";
    EXPECT_EQ(module->indices[1], 1);
    EXPECT_EQ(module->indices[2], 2) << "parent step 1 x 2 steps";
    EXPECT_EQ(module->indices[3], 3);
}

TEST_F(SoundModuleBase, CollectingWithALimitTakesTheOldestAndLeavesTheRest)
{
    auto module = New<SoundModule>(PatternOf(0x8));
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 5; ++i)
    {
        // The ids are kept in posting order, so the checks can tell which events were taken and
        // not just how many.
        ids.push_back(Post(0x8)->get_Id());
        Post(0x10);  // another kind, never collected
    }
    // A limit of 2 takes the first two of the five matching events and leaves the other three
    // pending.
    EXPECT_TRUE(module->CollectEvents(2));
    ASSERT_EQ(module->get_Events()->Count(), 2);
    EXPECT_EQ((*module->get_Events())[0]->get_Id(), ids[0]);
    EXPECT_EQ((*module->get_Events())[1]->get_Id(), ids[1]);

    // Collecting appends to the list, so it is emptied here to count just what the next call adds.
    module->get_Events()->Clear();
    // Zero means no limit, so all three remaining events arrive at once.
    EXPECT_TRUE(module->CollectEvents(0));
    ASSERT_EQ(module->get_Events()->Count(), 3) << "the three left out come next time";
    EXPECT_EQ((*module->get_Events())[2]->get_Id(), ids[4]);

    module->get_Events()->Clear();
    EXPECT_FALSE(module->CollectEvents(0)) << "nothing new";
    (void)module->CollectEvents(1);
    Post(0x8);
    // Goes straight into the module's list without being posted, as an event kept from before. The
    // next call adds the posted one beside it, which makes two.
    module->get_Events()->Add(New<Game::GameEvent>(0x8, 0.0));
    EXPECT_TRUE(module->CollectEvents(1));
    EXPECT_EQ(module->get_Events()->Count(), 2) << "what a subclass kept stays";
}

TEST_F(SoundModuleBase, SampleNamesComeFromTheTableOfTheirKind)
{
    auto context = New<TestContext>();
    context->first = TestContext::Names({"pluck_07", "bell_03", "pad", "tone_02"});
    context->second = TestContext::Names({"hit_01", "noise_05", "x", "y"});
    // One kind per sample index, choosing the table: indices 0 and 2 read the first table, index 1
    // the second.
    context->kinds = quarn::Array<std::int32_t>::From({0, 1, 0});
    auto module = New<SoundModule>(PatternOf(1));
    EXPECT_FALSE(module->GetSampleName(0, 0)) << "no context";
    module->Attach(context);
    struct Case
    {
        std::int32_t index;
        std::int32_t offset;
        const char* name;
    };
    // The offset is added to the last digit alone and the sum replaces that digit: \"pluck_07\"
    // plus 3 turns the 7 into 10 and gives \"pluck_010\", while \"noise_05\" plus 2 gives
    // \"noise_07\".
    const Case cases[] = {
        {0, 0, "pluck_07"}, {0, 3, "pluck_010"}, {1, 0, "noise_05"},
        {1, 2, "noise_07"}, {2, 4, "pad"},  // no final digit: unchanged
        {3, 1, "tone_03"},                  // beyond the kind table: its last kind (0)
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.index) + "+" + std::to_string(c.offset));
        Ref<quarn::String> name = module->GetSampleName(c.index, c.offset);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->ToUtf8(), c.name);
    }
    // Replaced while the module is attached. Index 1 now gives \"bell_03\" where it gave
    // \"noise_05\" before, so the kinds are read from the context on each call and not kept from
    // Attach.
    context->kinds = quarn::Array<std::int32_t>::New(0);
    EXPECT_EQ(module->GetSampleName(1, 0)->ToUtf8(), "bell_03") << "no kinds: the first table";
    module->Detach();
}

TEST_F(SoundModuleBase, TheCurveMapsSquaresBetweenItsEnds)
{
    auto module = New<SoundModule>(PatternOf(1));
    EXPECT_THROW(module->MapCurve(0.5f), quarn::ManagedException) << "no curve";
    module->set_Curve(FloatsOf({0.2f}));
    EXPECT_THROW(module->MapCurve(0.5f), quarn::ManagedException) << "one point";
    module->set_Curve(FloatsOf({0.2f, 0.6f}));
    // Compared exactly: squaring 0.0009 would land slightly above 0.2, so inputs this small must
    // be taken as the low end itself.
    EXPECT_EQ(module->MapCurve(0.0009f), 0.2f);
    // Negative input also gives the low end; its square of 9 would otherwise land far above the
    // curve.
    EXPECT_EQ(module->MapCurve(-3.0f), 0.2f);
    EXPECT_EQ(module->MapCurve(1.0f), 0.6f);
    // 0.5 squared is 0.25, and a quarter of the way from 0.2 to 0.6 is 0.3.
    EXPECT_FLOAT_EQ(module->MapCurve(0.5f), 0.3f);
}

TEST_F(SoundModuleBase, TheSpeedValueFollowsTheDirectorsSetting)
{
    // The table is static and shared by all modules, so it is saved here and put back at the end.
    // The director's speed is restored by the fixture.
    Ref<Floats> saved = SoundModule::GetSpeedValues();
    SoundModule::SetSpeedValues(FloatsOf({10.0f, 11.0f, 12.0f, 13.0f}));
    struct Case
    {
        Ref<Game::TimeScale> scale;
        float value;
    };
    // The table runs from normal paused at index 0 through normal and fast paused to fast at index
    // 3, so each value here is 10 plus its index.
    const Case cases[] = {
        {Game::TimeScale::get_Fast(), 13.0f},
        {Game::TimeScale::get_FastPaused(), 12.0f},
        {Game::TimeScale::get_Normal(), 11.0f},
        {Game::TimeScale::get_NormalPaused(), 10.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale->GetFactor());
        m_Director->timeScale = c.scale;
        EXPECT_EQ(SoundModule::GetSpeedValue(), c.value);
    }
    SoundModule::SetSpeedValues(FloatsOf({1.0f, 2.0f}));
    // Fast needs index 3, which a table of two entries does not have.
    m_Director->timeScale = Game::TimeScale::get_Fast();
    EXPECT_THROW(SoundModule::GetSpeedValue(), quarn::ManagedException) << "a short table";
    SoundModule::SetSpeedValues(saved);
}

TEST_F(SoundModuleBase, JitterStaysWithinItsRangeAroundTheBase)
{
    auto module = New<SoundModule>(PatternOf(1));
    module->set_BaseValue(2.0f);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(module->GetJitteredValue(), 2.0f) << "range 0";
    // The range applies to each side of the base: 2.0 with a range of 0.5 gives values from 1.5 to
    // 2.5.
    module->set_JitterRange(0.5f);
    bool varied = false;
    for (int i = 0; i < 50; ++i)
    {
        const float value = module->GetJitteredValue();
        EXPECT_GE(value, 1.5f);
        EXPECT_LE(value, 2.5f);
        // The bounds alone would also pass for a module that returned the plain base each time, so
        // at least one draw has to differ.
        varied = varied || value != 2.0f;
    }
    EXPECT_TRUE(varied);
}

TEST_F(SoundModuleBase, TheRandomVariantComesFromTheTable)
{
    Ref<quarn::Array<std::int32_t>> saved = SoundModule::GetVariantTable();
    // Neither entry equals the context's initial -1, so a call that set nothing would fail the
    // check below.
    SoundModule::SetVariantTable(quarn::Array<std::int32_t>::From({4, 9}));
    auto module = New<SoundModule>(PatternOf(1));
    module->AssignRandomVariant();  // detached: nothing to set
    auto context = New<TestContext>();
    module->Attach(context);
    for (int i = 0; i < 10; ++i)
    {
        module->AssignRandomVariant();
        EXPECT_TRUE(context->variant == 4 || context->variant == 9) << context->variant;
    }
    module->Detach();
    SoundModule::SetVariantTable(saved);
}

TEST_F(SoundModuleBase, LoadsOfAnEmptyStationAndTrainAndTheWorldsLinks)
{
    GameTests::NetworkScope net;
    Ref<Game::Station> a = net.AddStation(0, 0);
    Ref<Game::Station> b = net.AddStation(200, 0);
    Ref<Game::TransitLine> line = net.NewLine(a);
    Ref<Game::Link> link = GameTests::NetworkScope::Finish(line->GetLink(0), b);
    GameTests::NetworkScope::AddTrack(link, 0, 0, 200, 0);
    // The length is assigned by hand to match the 200 units between the two stations.
    link->length = 200.0f;
    net.NewLine(b);  // a second line, one Dangling link

    auto module = New<SoundModule>(PatternOf(1));
    module->set_Curve(FloatsOf({0.2f, 0.6f}));
    // With nobody waiting the load is zero, which the curve maps to its first point.
    EXPECT_EQ(module->MapStationLoad(a), 0.2f) << "nobody waits";
    EXPECT_EQ(module->CountSpecialLinks(), 0) << "no context";
    auto context = New<TestContext>();
    context->world = net.world.Get();
    module->Attach(context);
    EXPECT_EQ(module->CountSpecialLinks(), 1) << "the Pending link";
    // The kind is changed in place without attaching again, so the new count shows that the links
    // are examined on each call.
    link->kind = Game::LinkKind::Built;
    EXPECT_EQ(module->CountSpecialLinks(), 1) << "Built counts too";
    link->kind = Game::LinkKind::Retired;
    EXPECT_EQ(module->CountSpecialLinks(), 0);
    link->kind = Game::LinkKind::Built;

    // An empty train of three vehicles: the curve's low end and the offset
    // of the two after the lead.
    quarn::Handle<Game::TrainSet> set{New<Game::TrainSet>()};
    set->SetSeatCount(4);
    // The map is given the same set that the spec refers to, before the train is created and
    // placed.
    net.world->GetMap()->vehicleSpecs = set.Get();
    auto spec = New<Game::TrainSpec>();
    spec->set = set.Get();
    spec->SetId(Game::TallyKind::Line);
    spec->SetMaxSpeed(1.0f);
    auto train = New<Game::Train>(3, spec);
    line->trains->Add(train);
    // Placing the train gives it its lead vehicle, and the two calls after it bring the count to
    // three.
    train->Place(link->GetFirstTrack(), 100.0f, 0, nullptr, -1.0f);
    train->AddCarriage(nullptr, -1.0f);
    train->AddCarriage(nullptr, -1.0f);
    ASSERT_EQ(train->GetVehicleCount(), 3);
    module->set_VehicleOffset(0.1f);
    // The empty train gives the low end of 0.2, and two vehicles after the lead add 0.1 each,
    // which makes 0.4.
    EXPECT_FLOAT_EQ(module->MapTrainLoad(train), 0.4f);
    module->set_VehicleOffset(0.5f);
    // 0.2 plus twice 0.5 would be 1.2, so the result is held at 1.0.
    EXPECT_EQ(module->MapTrainLoad(train), 1.0f) << "clamped";
    train->RemoveVehicles(false);
    module->Detach();
}

}  // namespace sound_module_tests

QUARN_DEFINE(sound_module_tests::StepModule);
