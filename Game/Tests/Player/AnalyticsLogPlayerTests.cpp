// The analytics entry and the host-page receiver as engine behaviours in the
// running player: the single analytics instance that outlives scene loads,
// and the receiver that becomes the instance when it wakes.

#include "Game/Foundation/AnalyticsLog.h"
#include "Game/Tests/Support/GamePlayer.h"
#include "Game/UI/Screens/HostPageReceiver.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Loading/SceneManagement.h"

namespace GameTests::analytics_player_tests
{
namespace
{
using Game::AnalyticsLog;
using Game::HostPageReceiver;
using OmbraEngine::GameObject;
using OmbraEngine::Object;
using quarn::Ref;

// Clears both static instances on either side of the player's run, so each test begins with
// neither and leaves neither behind.
class BehavioursInPlayer : public GamePlayerTest
{
protected:
    void SetUp() override
    {
        // An instance left over would make a test's first analytics component count as a second
        // one.
        AnalyticsLog::instance = nullptr;
        HostPageReceiver::instance = nullptr;
        GamePlayerTest::SetUp();
    }
    void TearDown() override
    {
        GamePlayerTest::TearDown();
        AnalyticsLog::instance = nullptr;
        HostPageReceiver::instance = nullptr;
    }
};

TEST_F(BehavioursInPlayer, ASecondAnalyticsComponentDestroysItsOwnGameObject)
{
    auto firstHolder = quarn::New<GameObject>(quarn::Str("Analytics"));
    Ref<AnalyticsLog> first = firstHolder->AddComponent<AnalyticsLog>();
    // The conversion asks whether the engine object is still alive. A reference can be set while
    // its object is destroyed, as with the second holder below.
    ASSERT_TRUE(Object::op_Implicit(first));
    EXPECT_EQ(AnalyticsLog::instance.Get(), first.Get());

    OmbraEngine::SceneManagement::SceneManager::LoadScene(0, OmbraEngine::SceneManagement::LoadSceneMode::Single);
    // Gives the load time to take place before the survivor is checked.
    RunFrames(2);
    ASSERT_TRUE(Object::op_Implicit(first)) << "the instance survives scene loads";

    auto secondHolder = quarn::New<GameObject>(quarn::Str("Analytics again"));
    secondHolder->AddComponent<AnalyticsLog>();
    // No frame has run since AddComponent, so the component woke and destroyed its holder within
    // that call.
    EXPECT_FALSE(Object::op_Implicit(secondHolder)) << "destroyed at once, on its awake";
    EXPECT_EQ(AnalyticsLog::instance.Get(), first.Get());
    EXPECT_TRUE(Object::op_Implicit(first));
    // Counts what the engine still knows, so a second component left alive would show even with
    // the instance unchanged.
    EXPECT_EQ(Object::FindObjectsOfType<AnalyticsLog>()->Length(), 1);
}

TEST_F(BehavioursInPlayer, AWokenReceiverIsTheInstance)
{
    // Asking for the instance does not create one; it stays null until a receiver wakes.
    EXPECT_FALSE(HostPageReceiver::GetInstance());
    auto holder = quarn::New<GameObject>(quarn::Str("Host page"));
    Ref<HostPageReceiver> receiver = holder->AddComponent<HostPageReceiver>();
    EXPECT_EQ(HostPageReceiver::GetInstance().Get(), receiver.Get());
    // SendMessage finds the method by its name, and the result is checked with no frame in
    // between.
    receiver->SendMessage(quarn::Str("SetPageUrl"), quarn::Str("https://Play.OmbraMetro.example/"));
    EXPECT_TRUE(receiver->IsKnownHost());
}

}  // namespace
}  // namespace GameTests::analytics_player_tests
