// A player booted a second time in the same process starts from what a first
// boot finds, not from what the last run left behind: each case runs a first
// player, changes what it keeps, shuts it down and boots a second one on the
// same data.

#include <gtest/gtest.h>

#include <cstdint>

#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::second_boot_player_tests
{
using Game::SoundDirector;
using Game::TimeScale;
using quarn::Ref;

class SecondBoot : public GamePlayerTest
{
protected:
    void TearDown() override
    {
        quarn::SetGCStress(0);
        if (m_SecondRunning)
            m_Second.ShutDown();
        m_SecondRunning = false;
        GamePlayerTest::TearDown();
    }

    // The fixture's player shut down, and another booted on the same data.
    void BootAgain()
    {
        ShutDown();
        m_Second.Boot(SuiteFolder(), nullptr);
        m_SecondRunning = true;
        OmbraEngine::Time::set_captureFramerate(kFramesPerSecond);
        PlayerLoop();
        quarn::SetGCStress(StressEvery());
    }

private:
    player_test_data::InProcessPlayer m_Second;
    bool m_SecondRunning = false;
};

// A game paused from its HUD leaves the director at the paused speed, with a
// step subscriber and an event listener of its own: the next boot's
// director runs at the normal speed with nobody subscribed, so the strum of a
// chord or the step grid of the next run is not slowed.
TEST_F(SecondBoot, TheSoundDirectorStartsAtTheNormalSpeedWithNothingOfTheLastRun)
{
    Ref<SoundDirector> first = SoundDirector::GetInstance();
    first->SetTimeScale(TimeScale::get_NormalPaused());
    static std::int32_t s_Steps = 0;
    s_Steps = 0;
    first->add_Step(Game::StepCallback::FromCallable([](std::int32_t, std::int32_t, double) { ++s_Steps; }));
    Game::EventPattern any;
    any.Init(Game::SoundDirector::kBeatEventKind);
    first->AddEventListener(Game::GameEventCallback::FromCallable([](Ref<Game::GameEvent>) {}), any);
    const quarn::Handle<SoundDirector> kept(first);
    first = nullptr;

    BootAgain();
    Ref<SoundDirector> second = SoundDirector::GetInstance();
    EXPECT_NE(second, kept.Get()) << "a director of its own";
    EXPECT_EQ(second->GetTimeScale(), TimeScale::get_Normal());
    EXPECT_DOUBLE_EQ(second->GetStepPeriod(), SoundDirector::kStepPeriod);
    EXPECT_FALSE(second->GetLibrary()) << "not started yet";
    EXPECT_EQ(second->listeners->Count(), 0);
    // Two seconds on its own clock reach two steps; the last run's subscriber
    // hears none of them.
    second->Update(2.0f);
    EXPECT_EQ(s_Steps, 0);
}

// The last run's quit refused tweens for good (there is no manager after a
// quit): the next boot's tweens run on a manager of their own.
TEST_F(SecondBoot, TweensRunAgainAfterTheLastRunQuit)
{
    using Game::TweenManager;
    using tween::ConfigWith;
    TweenManager::To(quarn::New<tween::TweenTarget>(), 10.0f, ConfigWith(quarn::New<tween::TweenProbe>()));
    ASSERT_TRUE(TweenManager::Instance());

    BootAgain();
    EXPECT_FALSE(TweenManager::applicationIsQuitting);
    auto probe = quarn::New<tween::TweenProbe>();
    TweenManager::To(quarn::New<tween::TweenTarget>(), 10.0f, ConfigWith(probe));
    EXPECT_TRUE(TweenManager::Instance());
    EXPECT_EQ(TweenManager::Registry()->Count(), 1) << "the last run's tween is not this run's";
    RunFrames(3);
    EXPECT_EQ(probe->ticks, 3);
}

// A label of the last run listening for the locale (on a scene that is gone)
// is not told of the locale the next run chooses.
class HeardLocales final : public quarn::Object, public Game::LocaleChangeListener
{
public:
    std::int32_t changes = 0;
    void OnLocaleChanged(Ref<Game::LocaleInfo>) override { ++changes; }

    QUARN_CLASS("GameTests", HeardLocales, quarn::Object) { QUARN_IMPLEMENTS(Game::LocaleChangeListener); }
};

TEST_F(SecondBoot, TheLocaleManagerForgetsTheLastRunsListeners)
{
    auto heard = quarn::New<HeardLocales>();
    const quarn::Handle<HeardLocales> kept(heard);
    Game::LocalisationManager::GetInstance()->AddListener(heard);
    ASSERT_EQ(Game::LocalisationManager::GetInstance()->listeners->Count(), 1);

    BootAgain();
    Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
    EXPECT_EQ(manager->listeners->Count(), 0);
    EXPECT_FALSE(manager->GetCurrentTable());
    EXPECT_EQ(manager->GetLocaleCount(), 0);
}

// A hint the last run showed is seen in that run's profile only: the next
// boot has no profile until it reads one, and its own shows the hint.
TEST_F(SecondBoot, TheProfileOfTheLastRunIsNotTheNextOnes)
{
    const quarn::Handle<quarn::String> kind(quarn::Str("LineStarted"));
    Game::ProfileStore::GetInstance()->SetHintShown(kind.Get(), false);
    ASSERT_FALSE(Game::ProfileStore::GetInstance()->ShouldShowHint(kind.Get()));

    BootAgain();
    EXPECT_FALSE(Game::ProfileStore::HasInstance());
    EXPECT_TRUE(Game::ProfileStore::GetInstance()->ShouldShowHint(kind.Get()));
}

}  // namespace GameTests::second_boot_player_tests

QUARN_DEFINE(GameTests::second_boot_player_tests::HeardLocales);
