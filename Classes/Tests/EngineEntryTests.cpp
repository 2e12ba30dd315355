// The engine entry points' rules that need no running shell: the rendering
// API list, the display link's frame interval, the display table, the
// send-message queue, and the rule that the shell never includes SDL or EGL.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Engine/SendMessageQueue.h"
#include "Classes/Engine/ShellEngineServices.h"
#include "Classes/OmbraAppController.h"
#include "Platform/Host/DisplayLink.h"
#include "Platform/Host/Screen.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Loop/PlayerLoop.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Player/Scripting/PlayerManagedCalls.h"

TEST(ShellEngineEntry, TheRenderingApiListFollowsTheBuildSettings)
{
    struct Case
    {
        std::vector<int> devices;
        int maxCount;
        std::vector<int> apis;
    };
    // The cases show 16, 11 and 8 giving 4, 3 and 2, other numbers being skipped, and a list that
    // yields nothing falling back to 2. The limit applies to the numbers read, not to the results:
    // {5, 16} with a limit of 1 stops after the 5 and gives the fallback.
    const Case cases[] = {
        {{16, 11, 8}, 3, {4, 3, 2}}, {{11, 8}, 3, {3, 2}}, {{8}, 3, {2}},     {{}, 3, {2}},
        {{5, 17, 4}, 3, {2}},        {{16, 11}, 1, {4}},   {{5, 16}, 1, {2}}, {{16}, 3, {4}},
    };
    for (const Case& c : cases)
    {
        // Three places are enough for the largest limit in the table. The returned count tells how
        // many were filled, and the comparison reads no further.
        int apis[3] = {};
        const int count = RenderingApiListFromDeviceNumbers(c.devices, c.maxCount, apis);
        EXPECT_EQ(std::vector<int>(apis, apis + count), c.apis) << c.devices.size() << " devices";
    }
}

TEST(ShellEngineEntry, TheFrameIntervalFollowsTheTargetFrameRate)
{
    struct Case
    {
        int framesPerSecond;
        int interval;
    };
    OmbraAppController controller;
    // The link has to exist before the rate changes, since the interval is read back from it.
    controller.CreateDisplayLink();
    for (const Case& c : {Case{60, 1}, Case{45, 1}, Case{30, 2}, Case{25, 2}, Case{20, 3}, Case{1, 60}, Case{0, 1},
                          Case{-1, 1}, Case{120, 1}})
    {
        // The expected intervals are 60 divided by the rate, rounded down and at least 1. So 45
        // gives 1, 25 gives 2 and 1 gives 60, while 120 would give 0 and is raised to 1. Zero and
        // negative rates give 1 too.
        controller.CallbackFramerateChange(c.framesPerSecond);
        EXPECT_EQ(controller.GetDisplayLink()->GetFrameInterval(), c.interval) << c.framesPerSecond;
    }
    controller.DestroyDisplayLink();

    struct Target
    {
        int target, rate;
    };
    // A target of 0 or less means the default of 30, and 120 is held at 60. A value in between,
    // such as 45, is returned unchanged.
    for (const Target& t : {Target{0, 30}, Target{-1, 30}, Target{120, 60}, Target{45, 45}, Target{60, 60}})
    {
        SetTargetFrameRate(t.target);
        EXPECT_EQ(OmbraGetTargetFrameRate(), t.rate) << t.target;
    }
    // The target is global, so it is put back to the default for the tests that follow.
    SetTargetFrameRate(0);
}

TEST(ShellEngineEntry, TheDisplayTableKeepsPlacesAndHoldsEight)
{
    ResetDisplayTable();
    // The screens are held by pointer so that their addresses stay the same while the vector
    // grows; the table is checked by address.
    std::vector<std::unique_ptr<host::Screen>> screens;
    std::vector<const host::Screen*> all;
    for (int i = 0; i < 9; ++i)
    {
        screens.push_back(std::make_unique<host::Screen>(host::Size{100.0 + i, 100}, 1.0));
        all.push_back(screens.back().get());
    }
    // Nine screens are offered and the last valid index is 7. Indices outside the table, 8 and -1,
    // give null and are not an error.
    OmbraUpdateDisplayList(all.data(), 9);
    EXPECT_EQ(OmbraGetDisplayTableCount(), 8) << "a ninth screen is not added";
    ASSERT_NE(OmbraGetDisplay(7), nullptr);
    EXPECT_EQ(OmbraGetDisplay(7)->screen, all[7]);
    EXPECT_EQ(OmbraGetDisplay(8), nullptr);
    EXPECT_EQ(OmbraGetDisplay(-1), nullptr);

    // Screen 2 goes away: its entry stays, empty, and a new screen takes it.
    std::vector<const host::Screen*> without2 = {all[0], all[1], all[3], all[4], all[5], all[6], all[7]};
    // The shorter list has seven screens, yet entry 2 is null and the count stays 8: screens are
    // matched by identity, and those after the gap do not move up.
    OmbraUpdateDisplayList(without2.data(), int(without2.size()));
    EXPECT_EQ(OmbraGetDisplay(2), nullptr);
    EXPECT_EQ(OmbraGetDisplayTableCount(), 8);
    // This is the ninth screen that was refused above. It is accepted now because a place is free.
    without2.push_back(all[8]);
    OmbraUpdateDisplayList(without2.data(), int(without2.size()));
    ASSERT_NE(OmbraGetDisplay(2), nullptr);
    EXPECT_EQ(OmbraGetDisplay(2)->screen, all[8]);
    // Being the main display goes with entry 0; the screens in this table were all made by the
    // test.
    EXPECT_TRUE(OmbraIsMainDisplay(0));
    EXPECT_FALSE(OmbraIsMainDisplay(1));
    // Must come before `screens` is destroyed, because the table still points at them.
    ResetDisplayTable();
}

namespace engine_entry_tests
{
// Counts the managed display notifications the platform step makes.
class DisplayNotifications final : public PlayerManagedCalls
{
public:
    void FireDisplaysUpdated() override { ++fired; }
    int fired = 0;
};
}  // namespace engine_entry_tests

// A change of the connected screens reaches the managed display list once,
// in the next frame's platform step.
TEST(ShellEngineEntry, ADisplayListChangeReachesManagedCodeOnce)
{
    engine_entry_tests::DisplayNotifications managed;
    // The previous receiver is kept and put back at the end, since `managed` is a local object and
    // the global must not outlive it.
    PlayerManagedCalls* previous = g_PlayerManagedCalls.Set(&managed);
    ResetDisplayTable();
    host::Screen screen(host::Size{320, 200}, 1.0);
    const host::Screen* screens[] = {&screen};
    OmbraPlayerLoopIOSStep();  // a change left by an earlier case
    managed.fired = 0;
    // Shows that a step without a change notifies nobody, so the count below can only come from
    // the update.
    OmbraPlayerLoopIOSStep();
    EXPECT_EQ(managed.fired, 0);
    OmbraUpdateDisplayList(screens, 1);
    OmbraPlayerLoopIOSStep();
    // The second step finds the change already used up. Without it the test could not tell one
    // notification from one in each frame.
    OmbraPlayerLoopIOSStep();
    EXPECT_EQ(managed.fired, 1);
    // The table refers to the local screen, so it is emptied before that goes out of scope.
    ResetDisplayTable();
    g_PlayerManagedCalls.Set(previous);
}

namespace engine_entry_tests
{
// A game object with its transform, made from code, under `parent` or a root
// of the active scene.
GameObject* MakeGameObject(const char* name, bool active, Transform* parent)
{
    // Each object is produced, reset and then awakened, in that order. The transform is added to
    // its game object before it is awakened, and the parent is set last, when both sides are
    // complete.
    auto* object = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    object->Reset();
    object->SetName(name);
    object->AwakeFromLoad(kAwakeCreatedFromCode);
    // Activation is a separate step, so an object made with `active` false is complete but stays
    // inactive, and a path lookup does not find it.
    if (active)
        object->Activate();
    auto* transform =
        static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    transform->Reset();
    object->InsertComponentAtFront(transform);
    transform->AwakeFromLoad(kAwakeCreatedFromCode);
    // Without a parent the object stays a root of whichever scene is active at the time, so
    // callers choose the scene by making it active first.
    if (parent != nullptr)
        transform->SetParent(parent, false);
    return object;
}
}  // namespace engine_entry_tests
using engine_entry_tests::MakeGameObject;

TEST(ShellEngineEntry, QueuedMessagesAreDeliveredOnceInSendingOrder)
{
    StartupScope engine(StartupStep::SceneManager);
    ASSERT_TRUE(engine.Succeeded());
    // An active scene has to exist before the objects are made, because their roots go into it.
    GetSceneManager().SetActiveScene(GetSceneManager().CreateEmptyScene());
    // "Root" with an active child "Child", and an inactive root "Off".
    GameObject* root = MakeGameObject("Root", true, nullptr);
    MakeGameObject("Child", true, &root->GetTransform());
    GameObject* off = MakeGameObject("Off", false, nullptr);

    // Started after the objects are made, so that the captured lines come from the messages alone.
    ReportCapture capture;
    // Four outcomes: a target that is found but has no receiver, a leading slash that accepts only
    // roots and so misses the child, an inactive object, and a null name. The null name is printed
    // as empty, which leaves two spaces in the expected line.
    OmbraSendMessage("Root/Child", "OnPing", "");
    OmbraSendMessage("/Child", "OnPing", "x");
    OmbraSendMessage("Off", "OnPing", nullptr);
    OmbraSendMessage(nullptr, "OnPing", "");
    // All four are queued, even the null target: names are looked up at delivery and not when the
    // message is sent.
    EXPECT_EQ(GetQueuedSendMessageCount(), 4u);
    DeliverQueuedSendMessages();
    EXPECT_EQ(capture.ConsoleLines(),
              (std::vector<std::string>{"SendMessage: object Root/Child does not have receiver for function OnPing!\n",
                                        "SendMessage: object /Child not found!\n",
                                        "SendMessage: object Off not found!\n", "SendMessage: object  not found!\n"}));
    EXPECT_EQ(GetQueuedSendMessageCount(), 0u);
    DeliverQueuedSendMessages();
    EXPECT_EQ(capture.ConsoleLines().size(), 4u) << "each record is delivered once";
    DestroyObjectHighLevel(root);  // with its child
    DestroyObjectHighLevel(off);
    object_test_support::DestroyEveryLiveObject();  // the scene's level managers
}

// Targets are found among the roots of the loaded scenes in the scene list's
// order, whichever game object was made first, then among the roots kept by
// DontDestroyOnLoad.
TEST(ShellEngineEntry, PathsAreLookedUpInTheLoadedScenesInTheirOrder)
{
    StartupScope engine(StartupStep::SceneManager);
    ASSERT_TRUE(engine.Succeeded());
    RuntimeSceneManager& scenes = GetSceneManager();
    // The two scenes enter the list in this order, and lookups are expected to follow it.
    OmbraScene* first = scenes.CreateEmptyScene();
    OmbraScene* second = scenes.CreateEmptyScene();

    struct Case
    {
        const char* name;
        OmbraScene* madeFirstIn;
    };
    // Both orders of creation are tried. With one alone, a lookup that returned the oldest or the
    // newest object could pass by chance.
    for (const Case& c : {Case{"made in the first scene first", first}, Case{"made in the second scene first", second}})
    {
        OmbraScene* madeLastIn = c.madeFirstIn == first ? second : first;
        scenes.SetActiveScene(c.madeFirstIn);
        GameObject* early = MakeGameObject("Twin", true, nullptr);
        MakeGameObject("Leaf", true, &early->GetTransform());
        scenes.SetActiveScene(madeLastIn);
        GameObject* late = MakeGameObject("Twin", true, nullptr);
        MakeGameObject("Leaf", true, &late->GetTransform());
        // The expected object is the one in the first scene, made early in one round and late in
        // the other.
        GameObject* inFirst = c.madeFirstIn == first ? early : late;

        EXPECT_EQ(FindGameObjectByPath("Twin"), inFirst) << c.name;
        EXPECT_EQ(FindGameObjectByPath("/Twin"), inFirst) << c.name;
        EXPECT_EQ(FindGameObjectByPath("Twin/Leaf"), &inFirst->GetTransform().GetChild(0).GetGameObject()) << c.name;
        // Both twins are removed, children included, so that the next round starts with no object
        // of that name.
        DestroyObjectHighLevel(early);
        DestroyObjectHighLevel(late);
    }

    scenes.SetActiveScene(second);
    GameObject* kept = MakeGameObject("Kept", true, nullptr);
    // Moves the object out of the second scene. It is still found by its path, but a later object
    // of the same name in a loaded scene hides it.
    ASSERT_TRUE(scenes.DontDestroyOnLoad(kept));
    EXPECT_EQ(FindGameObjectByPath("/Kept"), kept);
    GameObject* inScene = MakeGameObject("Kept", true, nullptr);
    EXPECT_EQ(FindGameObjectByPath("/Kept"), inScene) << "the scenes' roots come first";
    DestroyObjectHighLevel(kept);
    DestroyObjectHighLevel(inScene);
    object_test_support::DestroyEveryLiveObject();  // the scenes' level managers
}

TEST(ShellEngineEntry, MessagesSentDuringDeliveryJoinThePass)
{
    // This test needs no scene or game object: neither target exists, and the "not found" line is
    // the hook that makes the second send happen during the delivery.
    StartupScope engine(StartupStep::TypeRegistry);
    // The console line of the first record sends another message, as a
    // script called by the delivery would.
    struct Resender
    {
        static bool OnConsole(ConsoleLevel, const char* format, std::va_list args)
        {
            char line[512];
            std::vsnprintf(line, sizeof(line), format, args);
            lines().push_back(line);
            // Sends on the first line alone. The second message also prints a line, so sending
            // every time would keep the queue filled and the pass would not end.
            if (lines().size() == 1)
                OmbraSendMessage("Second", "OnPing", "");
            return false;
        }
        // A local class cannot have static data members, and the hook is a plain function without
        // state, so the lines live in a function-local static. It keeps its content between runs
        // and is cleared before use.
        static std::vector<std::string>& lines()
        {
            static std::vector<std::string> seen;
            return seen;
        }
    };
    Resender::lines().clear();
    SetConsolePrintHook(&Resender::OnConsole);
    OmbraSendMessage("First", "OnPing", "");
    // One call delivers both records: the one queued while the pass is running is taken up before
    // the call returns.
    DeliverQueuedSendMessages();
    // Removed before the checks, so that later console output no longer reaches this test's hook.
    SetConsolePrintHook(nullptr);
    EXPECT_EQ(Resender::lines(), (std::vector<std::string>{"SendMessage: object First not found!\n",
                                                           "SendMessage: object Second not found!\n"}));
    EXPECT_EQ(GetQueuedSendMessageCount(), 0u);
}

TEST(ShellSources, TheShellIncludesOnlyThePlatformsHeaders)
{
    // The shell is written against Platform/Host: never SDL, EGL or GL headers.
    const std::regex forbidden(R"(#\s*include\s*[<"](SDL|EGL/|GLES|GL/|KHR/))");
    int files = 0;
    // The path is relative to the working directory. From Classes/Tests it covers the whole of
    // Classes, tests included.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".."))
    {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        ++files;
        std::ifstream file(entry.path());
        int line = 0;
        for (std::string text; std::getline(file, text);)
        {
            ++line;
            // Lines are matched as raw text, so an include that is commented out counts as well.
            EXPECT_FALSE(std::regex_search(text, forbidden)) << entry.path() << ":" << line << ": " << text;
        }
    }
    // Guards against an empty pass: started from a folder with few sources, the loop would check
    // almost nothing and still succeed.
    EXPECT_GT(files, 10) << "run from Classes/Tests";
}
