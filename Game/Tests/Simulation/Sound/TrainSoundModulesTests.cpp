// The train sound modules on hand-made clock steps, playing into recording
// voices: the train events' samples and levels, and the train voices'
// sets, pitches, outputs, approach stops, mute, refresh and variants.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/SoundNames.h"
#include "Game/Services/Gameplay/Carriage.h"
#include "Game/Simulation/Sound/TrainSoundModules.h"
#include "Game/Simulation/Trains/Train.h"
#include "Game/Simulation/Trains/TrainSet.h"
#include "Game/Tests/Audio/Modules/GameModuleTestSupport.h"
#include "Game/Tests/Support/TrackTestSupport.h"

namespace train_sound_tests
{
using namespace GameTests::modules;
using Game::TrainEventSoundModule;
using Game::TrainVoiceModule;
namespace music = Game::SoundNames::Music;

constexpr std::uint64_t kTrainKind = 0x10;

class TrainSoundTest : public GameModuleTest
{
protected:
    // Lays the line's track and builds a set of two vehicle specs, which the trains of the tests
    // need: placing a train asks the link for its first track.
    void SetUp() override
    {
        GameModuleTest::SetUp();
        m_Line = Line(0, {100.0f});
        GameTests::track_test_support::LayStraight(m_Line.Get()->GetLink(0), {100.0f}, 0.0f);
        auto set = New<Game::TrainSet>();
        set->SetSeatCount(4);
        // The order matters, since NewTrain picks by index: 0 is the ordinary locomotive, 1 the
        // long one. Each spec also points back to its set.
        for (Game::TallyKind kind : {Game::TallyKind::Locomotive, Game::TallyKind::LongLocomotive})
        {
            Ref<Game::TrainSpec> spec = New<Game::TrainSpec>();
            spec->set = set;
            spec->SetId(kind);
            spec->SetMaxSpeed(2.0f);
            spec->SetAcceleration(1.0f);
            set->specs->Add(spec);
        }
        m_Set = set;
        World()->GetMap()->vehicleSpecs = set;
    }

    Ref<Game::Train> NewTrain(std::int32_t index, bool longTrain = false)
    {
        auto train = New<Game::Train>(index, (*m_Set.Get()->specs)[longTrain ? 1 : 0]);
        m_Line.Get()->trains->Add(train);
        train->Place(m_Line.Get()->GetLink(0)->GetFirstTrack(), 10.0f, 0, nullptr, -1.0f);
        return train;
    }
    // The event carries the lead vehicle and not the train itself; a null train gives an event
    // without a vehicle. Pan 0.4 and volume 0.5 are fixed, so the tests can look for them in the
    // voices. A clear flag marks an event that must not play.
    Ref<Game::GameEvent> PostTrain(const Ref<Game::Train>& train, std::uint64_t kind = kTrainKind, bool flag = true)
    {
        auto event = quarn::New<Game::GameEvent>(kind, 0.0);
        event->vehicle = train ? Ref<quarn::Object>(train->GetVehicle(0)) : nullptr;
        event->line = m_Line.Get();
        event->vehicleFlag = flag;
        event->pan = 0.4f;
        event->volume = 0.5f;
        m_Director->PostEvent(event);
        return event;
    }
    // One clock step with a fixed node, the same for both kinds of module; the tests vary just the
    // time.
    template <class M>
    void Step(const Ref<M>& module, double time = 2.0)
    {
        module->Trigger(nullptr, Node(0, 4, time), 0.0);
    }
    // Rises from 0.2 for an empty train to 1.0 for a full one. The trains in these tests carry
    // nobody, so the 0.2 appears in their levels.
    static Ref<quarn::Array<float>> Curve()
    {
        auto curve = quarn::Array<float>::New(2);
        (*curve)[0] = 0.2f;
        (*curve)[1] = 1.0f;
        return curve;
    }
    // The names, default sample, variant and curve are set before the module is attached. The
    // release time of 0.8 shows up twice in the tests, as the fade of a stopped voice and as a
    // factor of the level.
    Ref<TrainVoiceModule> Voices(std::initializer_list<const char*> sets, std::int32_t variantIndex = 0)
    {
        auto module = New<TrainVoiceModule>(PatternOf(kTrainKind), 0.8, 1.25f);
        module->SetSetNames(TestContext::Names(sets));
        module->SetDefaultSample(quarn::Str("11"));
        module->SetVariantIndex(variantIndex);
        module->set_Curve(Curve());
        module->Attach(m_Context.Get());
        return module;
    }

    quarn::Handle<Game::TransitLine> m_Line;
    quarn::Handle<Game::TrainSet> m_Set;
};

TEST_F(TrainSoundTest, TrainEventsPlayOneSampleEachUpToTheFirstWithoutItsPlayFlag)
{
    auto module = New<TrainEventSoundModule>(PatternOf(kTrainKind));
    module->set_Curve(Curve());
    module->set_VehicleOffset(0.1f);
    module->SetJitterBase(1.0f);
    module->SetJitterRange(0.1f);
    module->Attach(m_Context.Get());
    Ref<Game::Train> train = NewTrain(0);
    // With a carriage the train has two vehicles, so the offset of 0.1 is added once: (0.2 + 0.1)
    // x 0.5 = 0.15.
    train->AddCarriage(nullptr, -1.0f);
    PostTrain(nullptr);
    PostTrain(train);
    PostTrain(train);
    // The clear flag ends the walk, it does not merely skip its own event. The last event would
    // play if it were reached, and the count would then be 3.
    PostTrain(train, kTrainKind, false);
    PostTrain(train);
    Step(module);
    ASSERT_EQ(m_Voices->Count(), 2) << "the event without a train skipped, the walk ended at the clear flag";
    for (std::int32_t i = 0; i < 2; ++i)
    {
        Ref<TestVoice> voice = m_Voices->At(i);
        // The sample is drawn at random, so either name will do; the pitch likewise varies by 0.1
        // around 1.0.
        EXPECT_TRUE(voice->Name() == "click_00" || voice->Name() == "click_01") << voice->Name();
        EXPECT_FLOAT_EQ(voice->pan, 0.4f);
        EXPECT_EQ(voice->start, 2.0);
        EXPECT_FLOAT_EQ(voice->level, (0.2f + 0.1f) * 0.5f) << "empty: the curve's low, one vehicle more, the volume";
        EXPECT_GE(voice->pitch, 0.9f);
        EXPECT_LE(voice->pitch, 1.1f);
        EXPECT_FALSE(voice->looped);
    }
    // The events behind the clear flag are dropped as well and do not wait for the next step.
    EXPECT_EQ(module->get_Events()->Count(), 0);
    module->Detach();
}

TEST_F(TrainSoundTest, ASpecialSetPitchesAnEmptyTrainBySemitoneAndAnApproachTakesItsVoice)
{
    auto module = Voices({"tone"});
    Ref<Game::Train> train = NewTrain(0);
    PostTrain(train);
    PostTrain(train);
    Step(module);
    ASSERT_EQ(m_Voices->Count(), 1) << "two events of one train: one voice";
    Ref<TestVoice> empty = m_Voices->At(0);
    // Compares the set's name and the separator after it; the variant that follows is left open.
    EXPECT_EQ(empty->Name().substr(0, 5), std::string("tone") + music::kTrainSetSeparator);
    EXPECT_GE(empty->pitch, TrainVoiceModule::kLowestPitch);
    EXPECT_LE(empty->pitch, TrainVoiceModule::kHighestPitch);
    EXPECT_EQ(empty->output, train->GetVehicle(0)->GetPanGains()) << "through the lead vehicle's gains";
    EXPECT_LT(empty->loopLength, 0.0) << "looping until stopped";
    EXPECT_GE(empty->start, 2.0);
    EXPECT_LE(empty->start, 2.0 + TrainVoiceModule::kStartSpread);
    // For an empty train this is 0.8 x 0.2 = 0.16.
    EXPECT_FLOAT_EQ(empty->level, 0.8f * 0.2f) << "the release time x the empty train's level";

    // Acts as soon as it is posted, with no clock step between: the module forgets the voice, and
    // the voice fades over the release time.
    PostTrain(train, TrainVoiceModule::kApproachKind);
    EXPECT_FALSE(module->FindVoice(train)) << "an approach takes the voice";
    EXPECT_EQ(empty->fadeDuration, 0.8);
    PostTrain(train);
    Step(module, 3.0);
    ASSERT_EQ(m_Voices->Count(), 2) << "the next event starts a new one";
    // Sample and pitch are the module's own choice and are kept, so the train sounds the same
    // after a stop as it did before.
    EXPECT_EQ(m_Voices->At(1)->Name(), empty->Name());
    EXPECT_FLOAT_EQ(m_Voices->At(1)->pitch, empty->pitch) << "the module's one empty pitch";
    module->Detach();
}

TEST_F(TrainSoundTest, MutedTrainsGetNoVoiceUntilTheMuteEventClearsIt)
{
    auto module = Voices({"pluck"});
    Ref<Game::Train> first = NewTrain(0);
    PostTrain(first);
    Step(module);
    ASSERT_EQ(m_Voices->Count(), 1);
    EXPECT_FLOAT_EQ(m_Voices->At(0)->pitch, 1.0f) << "not a special set";

    // The pause event serves as the mute, and it too works at once. The first train's voice fades,
    // but the module keeps the train so that the voice can come back.
    m_Director->PostEvent(Game::GameEvent::CreatePauseEvent(0, true));
    EXPECT_EQ(m_Voices->At(0)->fadeDuration, 0.8) << "muting stops the voices";
    Ref<Game::Train> second = NewTrain(1);
    PostTrain(second);
    Step(module, 3.0);
    EXPECT_EQ(m_Voices->Count(), 1) << "muted: no new voice";
    EXPECT_FALSE(module->FindVoice(second));

    // Just the first train returns, as voice 1. The second was muted before it had a voice, so its
    // event left nothing behind and it needs a new one.
    m_Director->PostEvent(Game::GameEvent::CreatePauseEvent(0, false));
    ASSERT_EQ(m_Voices->Count(), 2) << "unmuting resumes the kept voice at once";
    // The voice is started by the event and not by a clock step, so it has no step time; its start
    // is negative.
    EXPECT_LT(m_Voices->At(1)->start, 0.0);
    PostTrain(second);
    Step(module, 4.0);
    EXPECT_EQ(m_Voices->Count(), 3);
    EXPECT_TRUE(module->FindVoice(second));

    // Stopping all empties the table, unlike the mute, which keeps the trains for later.
    m_Director->PostEvent(quarn::New<Game::GameEvent>(TrainVoiceModule::kStopAllKind, 0.0));
    EXPECT_EQ(module->voices->Count(), 0);
    module->Detach();
}

TEST_F(TrainSoundTest, AVariantIndexOutsideTheSevenIsTakenAsZeroAndEventsWithoutATrainAreDropped)
{
    std::vector<std::string> names;
    for (std::int32_t index : {0, 9})
    {
        // The same seed before each module makes the random choices equal, so a difference in the
        // names could come from the index alone. Index 9 lies outside 0 to 6 and must act like 0.
        Game::RandomSource::Reseed(5);
        m_Voices->played->Clear();
        m_Director->recentEvents->Clear();
        auto module = Voices({"pluck", "tone", "bell"}, index);
        // Posted ahead of the real train, this event must neither play nor stop the one behind it.
        PostTrain(nullptr);
        PostTrain(NewTrain(index));
        Step(module);
        ASSERT_EQ(m_Voices->Count(), 1);
        names.push_back(m_Voices->At(0)->Name());
        EXPECT_EQ(module->get_Events()->Count(), 0) << "the list ends empty";
        module->Detach();
    }
    EXPECT_EQ(names[0], names[1]);
}

// A long train does not use the module's own set: "pluck" is configured, yet both voices come from
// the first special set. The release time is halved for them, so the level is 0.4 x 0.2 = 0.08.
TEST_F(TrainSoundTest, ALongTrainTakesTheFirstSpecialSetAndItsVariantAtHalfLevel)
{
    auto module = Voices({"pluck"});
    Ref<Game::Train> longTrain = NewTrain(0, true);
    Ref<Game::Train> other = NewTrain(1, true);
    PostTrain(longTrain);
    PostTrain(other);
    Step(module);
    ASSERT_EQ(m_Voices->Count(), 2);
    const std::string set = std::string(music::kSpecialTrainSets[0]) + music::kTrainSetSeparator;
    EXPECT_EQ(m_Voices->At(0)->Name(), set + "00") << "the first long train: variant 0";
    EXPECT_EQ(m_Voices->At(1)->Name(), set + "00") << "the module's variant, chosen with its set";
    // The second long train adds no entry; it shares the one made for the first.
    EXPECT_EQ(module->specialTrains->Count(), 1);
    EXPECT_FLOAT_EQ(m_Voices->At(0)->level, 0.4f * 0.2f) << "half the release time";
    module->Reset();
    EXPECT_EQ(module->specialTrains->Count(), 0) << "the table belongs to the game";
    module->Detach();
}

}  // namespace train_sound_tests
