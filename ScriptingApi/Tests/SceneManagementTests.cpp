// Scene loading requests and scene notifications as scripts see them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Loading/SceneManagement.h"

namespace scene_management_tests
{
using namespace OmbraEngine::SceneManagement;

std::vector<std::string> g_Requests;

// Stands in for the engine's load request and records its arguments.
quarn::Object* RecordLoad(quarn::String* name, std::int32_t index, ScriptingBool additive, ScriptingBool nextFrame)
{
    // A request by index carries no name; writing "<null>" keeps it apart from one with an empty
    // name.
    g_Requests.push_back((name != nullptr ? name->ToUtf8() : std::string("<null>")) + " " + std::to_string(index) +
                         " " + std::to_string(additive) + " " + std::to_string(nextFrame));
    return nullptr;
}

TEST(ManagedSceneManager, LoadSceneOverloadsPassNameIndexModeAndNextFrame)
{
    quarn::ScriptingAddInternalCall("OmbraEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                                    &RecordLoad);
    g_Requests.clear();
    SceneManager::LoadScene(quarn::Str("Depot"));
    SceneManager::LoadScene(quarn::Str("Depot"), LoadSceneMode::Single);
    SceneManager::LoadScene(quarn::Str("Tunnel"), LoadSceneMode::Additive);
    SceneManager::LoadScene(2);
    SceneManager::LoadScene(3, LoadSceneMode::Additive);
    // The last two numbers are the additive flag and the next-frame flag. Leaving out the mode
    // gives the same request as Single, and each LoadScene call asks for the next frame.
    EXPECT_EQ(g_Requests, (std::vector<std::string>{"Depot -1 0 1", "Depot -1 0 1", "Tunnel -1 1 1", "<null> 2 0 1",
                                                    "<null> 3 1 1"}));
}

std::vector<std::string> g_Heard;

// The events are static, so the test removes each subscriber it adds; one left behind would hear
// the notifications of later tests.
TEST(ManagedSceneManager, NotificationsReachSubscribersInOrder)
{
    g_Heard.clear();
    SceneManager::Internal_SceneLoaded(Scene{4}, LoadSceneMode::Single);  // nobody listens
    // The delegates are kept in variables because removal needs the one that was added. This one
    // also logs the mode, where Additive shows as 1.
    auto first = SceneManager::SceneLoadedAction::FromCallable([](Scene s, LoadSceneMode m) {
        g_Heard.push_back("first " + std::to_string(s.get_handle()) + " " + std::to_string(int(m)));
    });
    auto second = SceneManager::SceneLoadedAction::FromCallable(
        [](Scene s, LoadSceneMode) { g_Heard.push_back("second " + std::to_string(s.get_handle())); });
    SceneManager::add_sceneLoaded(first);
    SceneManager::add_sceneLoaded(second);
    SceneManager::Internal_SceneLoaded(Scene{7}, LoadSceneMode::Additive);
    // Removing the first subscriber must leave the second in place, so scene 8 is heard by
    // "second" alone.
    SceneManager::remove_sceneLoaded(first);
    SceneManager::Internal_SceneLoaded(Scene{8}, LoadSceneMode::Single);
    SceneManager::remove_sceneLoaded(second);
    // Taking away the last subscriber returns the event to null, the state in which raising it
    // does nothing.
    EXPECT_EQ(SceneManager::sceneLoaded, nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"first 7 1", "second 7", "second 8"}));

    // Neither of these two events has a listener yet, and raising them must still succeed without
    // adding to g_Heard.
    SceneManager::Internal_SceneUnloaded(Scene{7});
    SceneManager::Internal_ActiveSceneChanged(Scene{0}, Scene{8});
    // This event is assigned directly as a field, which replaces its subscribers instead of adding
    // one.
    SceneManager::activeSceneChanged =
        SceneManager::ActiveSceneChangedAction::FromCallable([](Scene a, Scene b) {
            g_Heard.push_back("active " + std::to_string(a.get_handle()) + " " + std::to_string(b.get_handle()));
        }).Get();
    SceneManager::Internal_ActiveSceneChanged(Scene{0}, Scene{8});
    SceneManager::activeSceneChanged = nullptr;
    EXPECT_EQ(g_Heard.back(), "active 0 8");
}

TEST(ManagedSceneManager, ScenesCompareByHandle)
{
    Scene a{5};
    // The hash is the handle itself, which agrees with equality by handle.
    EXPECT_EQ(a.GetHashCode(), 5);
    EXPECT_TRUE(a.Equals(quarn::Box(Scene{5})));
    EXPECT_FALSE(a.Equals(quarn::Box(Scene{6})));
    // The int has the same value as the handle, but a boxed int is not a Scene.
    EXPECT_FALSE(a.Equals(quarn::Box(std::int32_t(5))));
    EXPECT_FALSE(a.Equals(nullptr));
}

}  // namespace scene_management_tests
