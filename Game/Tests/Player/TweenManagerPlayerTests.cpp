// The tween manager as an engine behaviour in the running player: its game
// object, its per-frame pass on the frame clock, its enabled flag, the
// real-time coroutine, scene loads and the quit.

#include <chrono>
#include <thread>

#include "Game/Tests/Support/TweenPlayerTest.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Loading/SceneManagement.h"

namespace GameTests::tween
{
namespace
{
using Game::TweenManager;
using Game::TweenPass;

class TweenManagerInPlayer : public TweenPlayerTest
{
protected:
    static bool Enabled(const Ref<TweenManager>& manager) { return manager->get_enabled(); }
};

TEST_F(TweenManagerInPlayer, TheManagerHasItsOwnGameObjectThatOutlivesSceneLoads)
{
    EXPECT_FALSE(OmbraEngine::Object::FindObjectOfType<TweenManager>());
    TweenManager::To(New<TweenTarget>(), 10.0f, ConfigWith(New<TweenProbe>()));
    Ref<TweenManager> manager = TweenManager::Instance();
    ASSERT_TRUE(OmbraEngine::Object::op_Implicit(manager));
    EXPECT_EQ(manager->get_gameObject()->get_name()->ToUtf8(), "TweenManager");
    EXPECT_EQ(OmbraEngine::Object::FindObjectOfType<TweenManager>().Get(), manager.Get());
    EXPECT_EQ(TweenManager::Instance().Get(), manager.Get());

    OmbraEngine::SceneManagement::SceneManager::LoadScene(0, OmbraEngine::SceneManagement::LoadSceneMode::Single);
    RunFrames(2);
    EXPECT_TRUE(OmbraEngine::Object::op_Implicit(manager));
    EXPECT_EQ(TweenManager::Instance().Get(), manager.Get());
    EXPECT_EQ(OmbraEngine::Object::FindObjectsOfType<TweenManager>()->Length(), 1);
}

// Update runs the Frame pass, LateUpdate the Late pass, FixedUpdate the Fixed
// pass, each on the engine's scaled frame time (10 frames a second here; the
// fixed step is the engine's default).
TEST_F(TweenManagerInPlayer, FramesAdvanceTweensOnTheFrameClock)
{
    auto frame = New<TweenProbe>();
    auto late = New<TweenProbe>();
    auto fixed = New<TweenProbe>();
    TweenManager::To(New<TweenTarget>(), 10.0f, ConfigWith(frame));
    TweenManager::To(New<TweenTarget>(), 10.0f, ConfigWith(late)->SetUpdatePass(1));
    TweenManager::To(New<TweenTarget>(), 10.0f, ConfigWith(fixed)->SetUpdatePass(2));
    RunFrames(3);
    EXPECT_NEAR(frame->lastTime, 0.3f, 1e-6f);
    EXPECT_EQ(frame->ticks, 3);
    EXPECT_NEAR(late->lastTime, 0.3f, 1e-6f);
    EXPECT_EQ(late->ticks, 3);
    EXPECT_NEAR(fixed->lastTime, 0.3f, 1e-5f);
    EXPECT_GT(fixed->ticks, 3);
}

TEST_F(TweenManagerInPlayer, AnIdleManagerIsDisabledUntilTheNextTween)
{
    auto done = New<CallCount>();
    TweenManager::To(New<TweenTarget>(), 0.2f, ConfigWith(New<TweenProbe>())->SetOnComplete(done->Callback()));
    Ref<TweenManager> manager = TweenManager::Instance();
    EXPECT_TRUE(Enabled(manager));
    RunFrames(2);
    EXPECT_EQ(done->value, 1);
    EXPECT_FALSE(Enabled(manager));
    auto probe = New<TweenProbe>();
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(probe));
    EXPECT_TRUE(Enabled(manager));
    RunFrames(1);
    EXPECT_EQ(probe->ticks, 1);
}

// The real-time pass runs in a coroutine of the component on the unscaled
// clock, and ends when nothing is registered.
TEST_F(TweenManagerInPlayer, RealTimeTweensRunInTheComponentsCoroutine)
{
    auto probe = New<TweenProbe>();
    auto done = New<CallCount>();
    TweenManager::To(New<TweenTarget>(), 0.05f,
                     ConfigWith(probe)
                         ->SetUpdatePass(static_cast<std::int32_t>(TweenPass::RealTime))
                         ->SetOnComplete(done->Callback()));
    Ref<TweenManager> manager = TweenManager::Instance();
    EXPECT_TRUE(manager->realTimeLoopRunning);
    for (int frame = 0; frame < 200 && done->value == 0; ++frame)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        RunFrames(1);
    }
    EXPECT_EQ(done->value, 1);
    EXPECT_GT(probe->ticks, 1);
    RunFrames(1);
    EXPECT_FALSE(manager->realTimeLoopRunning);
}

// A behaviour that starts a tween when the quitting player destroys it, and
// notes what the manager made of it.
class TweenAtTheQuit final : public OmbraEngine::QuarnBehaviour
{
public:
    static inline bool destroyed = false;
    static inline bool quitting = false;
    static inline bool manager = true;
    static inline std::int32_t registeredBefore = -1;
    static inline std::int32_t registeredAfter = -1;

    void OnDestroy()
    {
        destroyed = true;
        quitting = TweenManager::applicationIsQuitting;
        manager = static_cast<bool>(TweenManager::Instance());
        registeredBefore = TweenManager::Registry()->Count();
        TweenManager::AddTween(New<Game::Tween>(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>())));
        registeredAfter = TweenManager::Registry()->Count();
    }

    QUARN_CLASS("GameTests", TweenAtTheQuit, OmbraEngine::QuarnBehaviour) { QUARN_METHOD(OnDestroy); }
};

// The quit destroys the manager's game object; tweens started after it (by
// what the quit destroys later) are not registered.
TEST_F(TweenManagerInPlayer, NoManagerAfterTheQuit)
{
    TweenManager::To(New<TweenTarget>(), 10.0f, ConfigWith(New<TweenProbe>()));
    TweenAtTheQuit::destroyed = false;
    New<OmbraEngine::GameObject>(quarn::Str("TweenAtTheQuit"))->AddComponent<TweenAtTheQuit>();
    ShutDown();
    ASSERT_TRUE(TweenAtTheQuit::destroyed);
    EXPECT_TRUE(TweenAtTheQuit::quitting);
    EXPECT_FALSE(TweenAtTheQuit::manager);
    EXPECT_EQ(TweenAtTheQuit::registeredAfter, TweenAtTheQuit::registeredBefore);
}

}  // namespace
}  // namespace GameTests::tween

QUARN_DEFINE(GameTests::tween::TweenAtTheQuit);
