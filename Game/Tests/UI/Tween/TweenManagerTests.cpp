// Tweens over the manager's passes with exact deltas: iterations and loops,
// delays and time scales, passes and states, completion and removal, killing,
// from-tweens, duplicate properties, the enabled component, callbacks that
// change the registry during a pass, the real-time loop and the quit.

#include <string>
#include <vector>

#include "Game/Foundation/EaseType.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"

namespace GameTests::tween
{
namespace
{
using Game::LoopMode;
using Game::TweenManager;
using Game::TweenPass;
using Game::TweenState;

struct Step
{
    float delta;         // pass seconds
    float propertyTime;  // what the probe was ticked with (NaN: not ticked)
    bool loopingBack;
    TweenState state;
    bool registered;
};

// Runs the Frame pass once per row and checks what the tween and its probe show.
void RunSteps(TweenScope& scope, const Ref<Game::Tween>& tween, const Ref<TweenProbe>& probe,
              const std::vector<Step>& steps)
{
    float total = 0.0f;
    for (const Step& step : steps)
    {
        total += step.delta;
        TweenManager::RunPass(TweenPass::Frame, step.delta);
        const std::string at = "after " + std::to_string(total) + " s";
        if (std::isnan(step.propertyTime))
            EXPECT_TRUE(std::isnan(probe->lastTime)) << at;
        else
            EXPECT_FLOAT_EQ(probe->lastTime, step.propertyTime) << at;
        EXPECT_EQ(tween->isLoopingBack, step.loopingBack) << at;
        EXPECT_EQ(tween->state, step.state) << at;
        EXPECT_EQ(scope.IsRegistered(tween), step.registered) << at;
    }
}

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

TEST(TweenManager, OneIterationCompletesOnceAndLeaves)
{
    TweenScope scope;
    auto done = New<CallCount>();
    auto probe = New<TweenProbe>();
    Ref<Game::Tween> tween =
        TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(probe)->SetOnComplete(done->Callback()));
    RunSteps(scope, tween, probe,
             {{0.4f, 0.4f, false, TweenState::Running, true},
              {0.4f, 0.8f, false, TweenState::Running, true},
              {0.4f, 1.0f, false, TweenState::Destroyed, false}});
    EXPECT_FLOAT_EQ(tween->elapsedTime, 1.0f);
    EXPECT_EQ(tween->completedIterations, 1);
    EXPECT_EQ(done->value, 1);
    EXPECT_EQ(probe->value, 30.0f);  // the end value
    EXPECT_EQ(probe->prepares, 1);
    TweenManager::RunPass(TweenPass::Frame, 0.4f);
    EXPECT_EQ(done->value, 1);
}

TEST(TweenManager, PingPongRunsBackAndEndsAtTheStart)
{
    TweenScope scope;
    auto probe = New<TweenProbe>();
    Ref<Game::Tween> tween = TweenManager::To(
        New<TweenTarget>(), 1.0f, ConfigWith(probe)->SetIterations(2, static_cast<std::int32_t>(LoopMode::PingPong)));
    EXPECT_EQ(tween->totalDuration, 2.0f);
    RunSteps(scope, tween, probe,
             {{0.5f, 0.5f, false, TweenState::Running, true},
              {0.5f, 1.0f, true, TweenState::Running, true},
              {0.5f, 0.5f, true, TweenState::Running, true},
              {0.5f, 0.0f, true, TweenState::Destroyed, false}});
    EXPECT_EQ(probe->value, 10.0f);  // back at the start value
}

TEST(TweenManager, EndlessPingPongNeverCompletes)
{
    TweenScope scope;
    auto probe = New<TweenProbe>();
    Ref<Game::Tween> tween = TweenManager::To(
        New<TweenTarget>(), 1.0f, ConfigWith(probe)->SetIterations(-1, static_cast<std::int32_t>(LoopMode::PingPong)));
    EXPECT_EQ(tween->totalDuration, std::numeric_limits<float>::infinity());
    RunSteps(scope, tween, probe,
             {{0.5f, 0.5f, false, TweenState::Running, true},
              {1.0f, 0.5f, true, TweenState::Running, true},
              {1.0f, 0.5f, false, TweenState::Running, true},
              {1.0f, 0.5f, true, TweenState::Running, true}});  // iteration 3 runs backwards
    for (int frame = 0; frame < 200; ++frame)
        TweenManager::RunPass(TweenPass::Frame, 0.75f);
    EXPECT_EQ(tween->state, TweenState::Running);
    // Endless restart loops start every iteration over.
    auto restartProbe = New<TweenProbe>();
    Ref<Game::Tween> restart = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(restartProbe)->SetIterations(-1));
    RunSteps(scope, restart, restartProbe,
             {{0.75f, 0.75f, false, TweenState::Running, true}, {0.75f, 0.5f, false, TweenState::Running, true}});
}

// The delay counts pass seconds whatever the time scale; the frame that ends
// it moves nothing; then the tween runs at twice the speed.
TEST(TweenManager, DelayCountsPassSecondsAndTheTimeScaleSpeedsTheMotion)
{
    TweenScope scope;
    auto probe = New<TweenProbe>();
    Ref<Game::Tween> tween =
        TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(probe)->SetDelay(0.5f)->SetTimeScale(2));
    EXPECT_EQ(tween->timeScale, 2.0f);
    RunSteps(scope, tween, probe,
             {{0.25f, kNone, false, TweenState::Running, true},
              {0.25f, kNone, false, TweenState::Running, true},
              {0.25f, 0.5f, false, TweenState::Running, true},
              {0.25f, 1.0f, false, TweenState::Destroyed, false}});
    EXPECT_EQ(probe->prepares, 1);
}

// Each pass advances only the running tweens of its own pass; an unknown pass
// is never advanced.
TEST(TweenManager, PassesAdvanceTheirOwnRunningTweens)
{
    struct Row
    {
        std::int32_t tweenPass;
        bool paused;
        TweenPass pass;
        bool moves;
    };
    const Row rows[] = {
        {0, false, TweenPass::Frame, true},  {0, false, TweenPass::Late, false},  {1, false, TweenPass::Late, true},
        {2, false, TweenPass::Fixed, true},  {2, false, TweenPass::Frame, false}, {3, false, TweenPass::RealTime, true},
        {7, false, TweenPass::Frame, false}, {0, true, TweenPass::Frame, false},
    };
    for (const Row& row : rows)
    {
        TweenScope scope;
        auto probe = New<TweenProbe>();
        Ref<Game::TweenConfig> config = ConfigWith(probe)->SetUpdatePass(row.tweenPass);
        if (row.paused)
            config->StartPaused();
        Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 1.0f, config);
        TweenManager::RunPass(row.pass, 0.25f);
        EXPECT_EQ(probe->ticks, row.moves ? 1 : 0) << "tween pass " << row.tweenPass << " run " << int(row.pass);
        EXPECT_TRUE(scope.IsRegistered(tween));
    }
}

// The component's messages run the passes with the engine's frame time, and
// only while something is registered.
TEST(TweenManager, TheComponentsMessagesRunTheirPasses)
{
    TweenScope scope;
    EngineDouble::s_DeltaTime = 0.125f;
    scope.manager->Update();  // nothing registered: nothing happens
    Ref<TweenProbe> probes[3];
    for (std::int32_t pass = 0; pass < 3; ++pass)
    {
        probes[pass] = New<TweenProbe>();
        TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(probes[pass])->SetUpdatePass(pass));
    }
    scope.manager->Update();
    scope.manager->LateUpdate();
    scope.manager->LateUpdate();
    scope.manager->FixedUpdate();
    scope.manager->FixedUpdate();
    scope.manager->FixedUpdate();
    EXPECT_FLOAT_EQ(probes[0]->lastTime, 0.125f);
    EXPECT_FLOAT_EQ(probes[1]->lastTime, 0.25f);
    EXPECT_FLOAT_EQ(probes[2]->lastTime, 0.375f);
}

TEST(TweenManager, KilledTweensLeaveWithoutCompleting)
{
    TweenScope scope;
    auto done = New<CallCount>();
    auto target = New<TweenTarget>();
    auto other = New<TweenTarget>();
    Ref<Game::Tween> first =
        TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>())->SetOnComplete(done->Callback()));
    Ref<Game::Tween> second = TweenManager::To(target, 2.0f, ConfigWith(New<OtherTweenProbe>()));
    Ref<Game::Tween> kept = TweenManager::To(other, 1.0f, ConfigWith(New<TweenProbe>()));
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_TRUE(TweenManager::IsTweening(target, true));
    EXPECT_EQ(TweenManager::TweensWithTarget(target, false)->Count(), 2);

    TweenManager::KillTweensOf(target);
    EXPECT_EQ(first->state, TweenState::Destroyed);
    EXPECT_EQ(first->properties->Count(), 0);
    EXPECT_FALSE(first->target);
    EXPECT_EQ(scope.Registered(), 3);  // gone only at the next pass
    TweenManager::RunPass(TweenPass::Late, 0.5f);
    EXPECT_EQ(scope.Registered(), 1);
    EXPECT_TRUE(scope.IsRegistered(kept));
    EXPECT_FALSE(TweenManager::IsTweening(target, true));
    EXPECT_EQ(TweenManager::TweensWithTarget(target, true)->Count(), 0);
    EXPECT_EQ(done->value, 0);
    EXPECT_FALSE(scope.IsRegistered(second));
}

TEST(TweenManager, TweensWithIdAreFoundInOrderOrNotAtAll)
{
    TweenScope scope;
    Ref<Game::Tween> a = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>())->SetId(4));
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>())->SetId(5));
    Ref<Game::Tween> c = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>())->SetId(4));
    Ref<TweenManager::TweenList> found = TweenManager::TweensWithId(4);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->Count(), 2);
    EXPECT_EQ((*found)[0].Get(), a.Get());
    EXPECT_EQ((*found)[1].Get(), c.Get());
    EXPECT_FALSE(TweenManager::TweensWithId(6));  // none, not an empty list
}

// A from-tween shows its start values when To returns; with a delay, only
// once the delay is over.
TEST(TweenManager, FromTweensShowTheirStartAtOnceOrAfterTheDelay)
{
    TweenScope scope;
    auto probe = New<TweenProbe>();
    Ref<Game::Tween> tween = TweenManager::From(New<TweenTarget>(), 1.0f, ConfigWith(probe));
    EXPECT_TRUE(tween->isFrom);
    EXPECT_EQ(probe->ticks, 1);
    EXPECT_EQ(probe->value, 10.0f);

    auto delayed = New<TweenProbe>();
    TweenManager::From(New<TweenTarget>(), 1.0f, ConfigWith(delayed)->SetDelay(0.5f));
    EXPECT_EQ(delayed->ticks, 0);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_EQ(delayed->ticks, 0);
    TweenManager::RunPass(TweenPass::Frame, 0.0f);
    EXPECT_EQ(delayed->ticks, 1);
    EXPECT_EQ(delayed->value, 10.0f);
}

TEST(TweenManager, DuplicatePropertyRules)
{
    {
        TweenScope scope;
        TweenManager::duplicatePropertyRule = Game::DuplicatePropertyRule::RejectNew;
        auto target = New<TweenTarget>();
        TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>()));
        Ref<Game::Tween> second = TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>()));
        EXPECT_FALSE(scope.IsRegistered(second));
        Ref<Game::Tween> otherKind = TweenManager::To(target, 1.0f, ConfigWith(New<OtherTweenProbe>()));
        EXPECT_TRUE(scope.IsRegistered(otherKind));
    }
    {
        TweenScope scope;
        TweenManager::duplicatePropertyRule = Game::DuplicatePropertyRule::ReplaceExisting;
        auto target = New<TweenTarget>();
        Ref<Game::Tween> first =
            TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>())->AddTweenProperty(New<OtherTweenProbe>()));
        Ref<Game::Tween> second = TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>()));
        EXPECT_TRUE(scope.IsRegistered(second));
        ASSERT_EQ(first->properties->Count(), 1);
        EXPECT_TRUE(quarn::Is<OtherTweenProbe>((*first->properties)[0]));
    }
    {
        TweenScope scope;  // Allow: both drive the same property
        auto target = New<TweenTarget>();
        Ref<Game::Tween> first = TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>()));
        Ref<Game::Tween> second = TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>()));
        EXPECT_TRUE(scope.IsRegistered(first) && scope.IsRegistered(second));
    }
}

TEST(TweenManager, AnIdleManagerIsDisabledUntilTheNextTween)
{
    TweenScope scope;
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    EXPECT_TRUE(scope.ManagerEnabled());
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_EQ(scope.Registered(), 0);
    EXPECT_FALSE(scope.ManagerEnabled());
    EXPECT_FALSE(TweenManager::RemoveTween(tween));
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    EXPECT_TRUE(scope.ManagerEnabled());
}

// A tween without a target, or registered twice, is not added again; a null
// tween, target or config raises.
TEST(TweenManager, InvalidTweensAreNotRegistered)
{
    TweenScope scope;
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    TweenManager::AddTween(tween);
    EXPECT_EQ(scope.Registered(), 1);
    tween->target = nullptr;
    EXPECT_FALSE(tween->IsValid());
    TweenManager::RemoveTween(tween);
    TweenManager::AddTween(tween);
    EXPECT_EQ(scope.Registered(), 0);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { TweenManager::AddTween(nullptr); }));
    EXPECT_TRUE(
        Raises<quarn::NullReferenceException>([] { TweenManager::To(nullptr, 1.0f, New<Game::TweenConfig>()); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { TweenManager::To(New<TweenTarget>(), 1.0f, nullptr); }));
    EXPECT_EQ(scope.Registered(), 0);
}

// A target destroyed while its tween runs: one warning naming its type, the
// tween leaves without onComplete and moves nothing more.
TEST(TweenManager, ADestroyedTargetEndsItsTween)
{
    TweenScope scope;
    LogCapture log;
    auto done = New<CallCount>();
    auto probe = New<TweenProbe>();
    Ref<OmbraEngine::TextAsset> target = LiveEngineObject();
    Ref<Game::Tween> tween = TweenManager::To(target, 1.0f, ConfigWith(probe)->SetOnComplete(done->Callback()));
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    target->m_NativeObjectAddress = nullptr;
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    EXPECT_EQ(probe->ticks, 1);
    EXPECT_FALSE(scope.IsRegistered(tween));
    EXPECT_EQ(done->value, 0);
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"A tween's target was destroyed while it ran: OmbraEngine.TextAsset"});
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Warning);
}

// Durations of 0 or less: the end value at the first update after the delay,
// then the tween completes (and its clock stays finite).
TEST(TweenManager, TweensOfNoLengthShowTheirEndAndComplete)
{
    for (const float duration : {0.0f, -2.0f})
        for (const std::int32_t iterations : {1, 3, -1})
        {
            TweenScope scope;
            auto probe = New<TweenProbe>();
            auto done = New<CallCount>();
            Ref<Game::Tween> tween = TweenManager::To(
                New<TweenTarget>(), duration,
                ConfigWith(probe)->SetDelay(0.1f)->SetIterations(iterations)->SetOnComplete(done->Callback()));
            TweenManager::RunPass(TweenPass::Frame, 0.1f);
            EXPECT_EQ(probe->ticks, 0);
            TweenManager::RunPass(TweenPass::Frame, 0.1f);
            const std::string row =
                "duration " + std::to_string(duration) + " iterations " + std::to_string(iterations);
            EXPECT_EQ(probe->value, 30.0f) << row;
            EXPECT_EQ(done->value, iterations < 0 ? 0 : 1) << row;
            EXPECT_EQ(scope.IsRegistered(tween), iterations < 0) << row;
            EXPECT_TRUE(std::isfinite(tween->elapsedTime)) << row;
        }
}

TEST(TweenManager, CompleteRewindRestartAndGoTo)
{
    TweenScope scope;
    auto done = New<CallCount>();
    auto probe = New<TweenProbe>();
    Ref<Game::TweenConfig> config = ConfigWith(probe)->SetOnComplete(done->Callback());
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 2.0f, config);
    tween->SetAutoRemoveOnComplete(false);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);

    tween->GoTo(1.5f);
    EXPECT_FLOAT_EQ(probe->lastTime, 1.5f);
    tween->Complete();  // the next pass shows the end and calls onComplete
    EXPECT_EQ(done->value, 0);
    TweenManager::RunPass(TweenPass::Frame, 0.0f);
    EXPECT_EQ(probe->value, 30.0f);
    EXPECT_EQ(done->value, 1);
    EXPECT_EQ(tween->state, TweenState::Complete);
    EXPECT_TRUE(scope.IsRegistered(tween));  // kept: autoRemoveOnComplete cleared

    tween->Restart();
    EXPECT_EQ(tween->state, TweenState::Running);
    EXPECT_EQ(tween->totalElapsedTime, 0.0f);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_FLOAT_EQ(probe->lastTime, 0.5f);
    EXPECT_EQ(probe->prepares, 1);  // the start values stay those of the first run

    tween->PlayBackward();
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    EXPECT_FLOAT_EQ(probe->lastTime, 0.25f);
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    EXPECT_EQ(tween->state, TweenState::Complete);  // reversed: complete at time 0
    EXPECT_EQ(done->value, 2);

    tween->Rewind();
    EXPECT_EQ(tween->state, TweenState::Paused);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_FLOAT_EQ(probe->lastTime, 0.0f);  // paused: untouched
}

TEST(TweenManager, WaitForCompletionYieldsUntilTheEnd)
{
    TweenScope scope;
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    Ref<quarn::Enumerator> wait = tween->WaitForCompletion();
    EXPECT_TRUE(wait->MoveNext());
    EXPECT_FALSE(wait->get_Current());
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_TRUE(wait->MoveNext());
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_FALSE(wait->MoveNext());
    EXPECT_TRUE(Raises<quarn::NotSupportedException>([&] { wait->Reset(); }));

    Ref<Game::Tween> killed = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    Ref<quarn::Enumerator> waitKilled = killed->WaitForCompletion();
    killed->Destroy();
    EXPECT_FALSE(waitKilled->MoveNext());
}

// The real-time pass runs in a coroutine of the component on the unscaled
// clock; it ends when the registry is empty.
TEST(TweenManager, TheRealTimeLoopAdvancesOnTheUnscaledClock)
{
    TweenScope scope;
    EngineDouble::s_RealTime = 10.0f;
    auto probe = New<TweenProbe>();
    TweenManager::To(New<TweenTarget>(), 1.0f,
                     ConfigWith(probe)->SetUpdatePass(static_cast<std::int32_t>(TweenPass::RealTime)));
    TweenManager::To(New<TweenTarget>(), 1.0f,
                     ConfigWith(New<TweenProbe>())->SetUpdatePass(static_cast<std::int32_t>(TweenPass::RealTime)));
    ASSERT_TRUE(EngineDouble::s_Coroutines);
    ASSERT_EQ(EngineDouble::s_Coroutines->Count(), 1);  // one loop for both
    Ref<quarn::Enumerator> loop = quarn::Cast<quarn::Enumerator>((*EngineDouble::s_Coroutines)[0]);
    EXPECT_TRUE(scope.manager->realTimeLoopRunning);
    EXPECT_TRUE(loop->MoveNext());
    EngineDouble::s_RealTime = 10.25f;
    EXPECT_TRUE(loop->MoveNext());
    EXPECT_FLOAT_EQ(probe->lastTime, 0.25f);
    EngineDouble::s_RealTime = 11.5f;
    EXPECT_TRUE(loop->MoveNext());
    EXPECT_EQ(scope.Registered(), 0);
    EXPECT_FALSE(loop->MoveNext());
    EXPECT_FALSE(scope.manager->realTimeLoopRunning);
}

// After the quit nothing is registered; the first refusal is reported once.
TEST(TweenManager, NothingIsRegisteredAfterTheQuit)
{
    TweenScope scope;
    LogCapture log;
    TweenManager::applicationIsQuitting = true;
    TweenManager::instance = nullptr;
    EXPECT_FALSE(TweenManager::Instance());
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    EXPECT_EQ(scope.Registered(), 0);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"The application is quitting: tweens started now are not run"});
}

// Callbacks that start and kill tweens while a pass walks the registry: the
// walk stays inside the list, updates every item at most once, and leaves
// what was registered meanwhile for the next pass.
TEST(TweenManager, CallbacksMayChangeTheRegistryDuringAPass)
{
    TweenScope scope;
    auto target = New<TweenTarget>();
    Ref<TweenProbe> probes[4];
    for (auto& probe : probes)
    {
        probe = New<TweenProbe>();
        TweenManager::To(target, 1.0f, ConfigWith(probe));
    }
    // The last registered (updated first) completes at once and kills all of
    // the target's tweens, then starts one more.
    auto late = New<TweenProbe>();
    auto spawned = New<TweenTarget>();
    Ref<TweenProbe> lateRef = late;
    auto killer = Game::TweenCallback::FromCallable([target, spawned, lateRef](Ref<Game::TweenBase>) {
        TweenManager::KillTweensOf(target);
        TweenManager::To(spawned, 1.0f, ConfigWith(lateRef));
    });
    TweenManager::To(New<TweenTarget>(), 0.5f, ConfigWith(New<TweenProbe>())->SetOnComplete(killer));
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    for (const auto& probe : probes)
        EXPECT_EQ(probe->ticks, 0);
    EXPECT_EQ(late->ticks, 0);  // registered during the pass: waits
    // The killed tweens stood lower in the list: the same walk dropped them.
    EXPECT_EQ(scope.Registered(), 1);
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    EXPECT_EQ(late->ticks, 1);

    // A callback that empties the registry while the walk is low in it.
    TweenScope emptied;
    auto first = New<TweenProbe>();
    auto wipe = Game::TweenCallback::FromCallable([](Ref<Game::TweenBase>) {
        Ref<TweenManager::TweenList> all = TweenManager::Registry();
        while (all->Count() > 0)
            TweenManager::RemoveTween((*all)[all->Count() - 1]);
    });
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(first));
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>())->SetOnBegin(wipe));
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    EXPECT_EQ(first->ticks, 0);
    EXPECT_EQ(emptied.Registered(), 0);
}

// Many tweens made and killed from their own callbacks for many frames: runs
// clean under the sanitizers, and the registry holds only what should run.
// The collector runs less often here than in the other tests (still many
// times a frame), or the run would take seconds.
TEST(TweenManager, ChurnFromCallbacks)
{
    struct StressScope
    {
        std::uint32_t saved = quarn::GCStress();
        StressScope() { quarn::SetGCStress(saved == 0 ? 0 : 1024); }
        ~StressScope() { quarn::SetGCStress(saved); }
    } stress;
    TweenScope scope;
    auto targets = New<quarn::List<Ref<TweenTarget>>>();
    for (int i = 0; i < 50; ++i)
        targets->Add(New<TweenTarget>());
    auto counter = New<CallCount>();
    Ref<Game::TweenCallback> churn;
    struct Holder final
    {
        Ref<quarn::List<Ref<TweenTarget>>> targets;
        Ref<CallCount> counter;
        void operator()(Ref<Game::TweenBase> tween) const
        {
            const std::int32_t n = ++counter->value;
            if (n % 4 == 0)
                TweenManager::KillTweensOf((*targets)[n % targets->Count()]);
            Ref<Game::Tween> made = TweenManager::To((*targets)[(n * 7) % targets->Count()], 0.25f * (n % 8),
                                                     ConfigWith(New<TweenProbe>())->SetEaseType(n % 34 - 1));
            made->SetOnComplete(quarn::Cast<Game::Tween>(tween)->onComplete);
            if (n % 3 == 0)
                made->SetOnBegin(quarn::Cast<Game::Tween>(tween)->onComplete);
            // One in two callbacks starts a second tween, so killing does not
            // empty the registry.
            if (n % 2 == 0)
                TweenManager::To((*targets)[(n * 3) % targets->Count()], 0.5f,
                                 ConfigWith(New<OtherTweenProbe>())->SetOnComplete(made->onComplete));
        }
    };
    churn = Game::TweenCallback::FromCallable(Holder{targets, counter});
    for (int i = 0; i < 500; ++i)
        TweenManager::To((*targets)[i % 50], 0.25f * (i % 8), ConfigWith(New<TweenProbe>())->SetOnComplete(churn));
    for (int frame = 0; frame < 1000; ++frame)
    {
        TweenManager::RunPass(TweenPass::Frame, 1.0f / 60.0f);
        Ref<TweenManager::TweenList> all = TweenManager::Registry();
        for (std::int32_t i = 0; i < all->Count(); ++i)
            ASSERT_NE((*all)[i]->state, TweenState::Complete) << "frame " << frame;
    }
    EXPECT_GT(counter->value, 2000);
    EXPECT_GT(scope.Registered(), 0);
}

}  // namespace
}  // namespace GameTests::tween
