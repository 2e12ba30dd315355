// The scene framework's own logic against the engine stand-ins: delayed
// actions (delays, progress, the walk over a snapshot), the stage list and
// its numbering, the per-frame order with an exception in the middle,
// garbage-collection requests, pixel snapping, the signals and the
// placeholders.

#include <string>
#include <utility>

#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests::scene2d
{
namespace
{

using Game::DelayedAction;
using Game::SceneFramework;
using Game::SceneParams;
using Game::SceneScreenManager;
using Game::Stage;

// What ran, in order, one label per call.
class RunLog final : public quarn::Object
{
public:
    std::string ran;
    void Tick() { ran += 'T'; }
    QUARN_CLASS("GameTests", RunLog, quarn::Object) { QUARN_METHOD(Tick); }
};

// Builds a callback that appends one label to the log. The delegate captures the log by reference
// handle and the label by value, so it can outlive the call and the caller's loop or scope.
Ref<DelayedAction::Callback> Writes(const Ref<RunLog>& log, char label)
{
    return quarn::MakeDelegate<void()>([log, label] { log->ran += label; });
}

// A running framework on the stand-ins: a 1024 x 768 screen at one pixel per
// point, an empty stage list, a quarter second per frame.
class FrameworkTest : public ::testing::Test
{
protected:
    // The order matters. The reset comes before the screen size and frame time, or it would wipe
    // them, and the screen manager is built after them because it reads the size while being
    // constructed. The parameters get one level first, since a manager built from an empty level
    // list raises. A length of 1024 over 1024 points gives the scale of 1. The step of 0.25 s is
    // exact in binary, so delays such as 0.5 and 2.0 are reached without rounding error.
    void SetUp() override
    {
        EngineDouble::Reset();
        EngineDouble::s_ScreenWidth = 1024;
        EngineDouble::s_ScreenHeight = 768;
        EngineDouble::s_DeltaTime = 0.25f;
        auto params = New<SceneParams>(true, true, false, false, true);
        params->AddResolutionLevel(quarn::Str("@1x"), 1024.0f, 1.0f, 1.0f);
        SceneFramework::instance = New<SceneFramework>();
        SceneFramework::ScreenManager = New<SceneScreenManager>(params, -1, -1);
        SceneFramework::Touches = New<Game::TouchManager>();
        SceneFramework::stages = New<SceneFramework::StageList>();
        SceneFramework::stagesChanged = false;
    }
    // All of this is static and outlives the fixture, so it is put back by hand. The scale values
    // and the suffix are included because building the screen manager writes them as a side
    // effect.
    void TearDown() override
    {
        SceneFramework::instance = nullptr;
        SceneFramework::ScreenManager = nullptr;
        SceneFramework::Touches = nullptr;
        SceneFramework::stages = nullptr;
        SceneFramework::stagesChanged = false;
        SceneFramework::pixelsPerPoint = SceneFramework::pointsPerPixel = 0.0f;
        SceneFramework::assetPixelsPerPoint = SceneFramework::pointsPerAssetPixel = 0.0f;
        SceneFramework::halfPixelOffset = 0.0f;
        SceneFramework::assetSuffix = nullptr;
        EngineDouble::Reset();
    }

    static SceneFramework& Framework() { return *SceneFramework::instance; }

    // Class-wide, where the collector sees them and table rows reach them.
    static inline Ref<Stage> s_A, s_B, s_C, s_D;

    // Folds two checks into one string: the names in list order, and a note after each stage whose
    // own index differs from its position. A list a, b in which b still holds 2 gives "ab(numbered
    // 2)", so a plain "ab" proves both the order and the numbers.
    static std::string Order()
    {
        std::string order;
        for (std::int32_t i = 0; i < Framework().get_StageCount(); ++i)
        {
            Ref<Stage> stage = Framework().GetStageAt(i);
            order += Utf8(stage->get_Name());
            if (stage->index != i)
                order += "(numbered " + std::to_string(stage->index) + ")";
        }
        return order;
    }
};

// Delays of zero or less are raised to 0.00001, so they run in the first update and not inside the
// add call. Afterwards an action runs only once more time than its delay has passed: with 0.25 s
// steps, the 0.5 s action has exactly 0 left after two updates and runs in the third.
TEST_F(FrameworkTest, DelayedActionsRunInTheFirstUpdateAfterTheirDelayHasPassed)
{
    Ref<RunLog> log = New<RunLog>();
    Ref<DelayedAction> now = Framework().AddDelayedAction(Writes(log, 'z'), 0.0f);
    Ref<DelayedAction> negative = Framework().AddDelayedAction(Writes(log, 'n'), -3.0f);
    Framework().AddDelayedAction(Writes(log, 'h'), 0.5f);
    Ref<DelayedAction> two = Framework().AddDelayedAction(Writes(log, 't'), 2.0f);
    EXPECT_EQ(now->delay, 0.00001f);
    EXPECT_EQ(negative->timeLeft, 0.00001f);
    EXPECT_EQ(log->ran, "");  // never during AddDelayedAction
    EXPECT_EQ(two->get_Progress(), 0.0f);

    Framework().Update();
    EXPECT_EQ(log->ran, "zn");
    Framework().Update();  // 0.5 s have passed: not more than the delay
    EXPECT_EQ(log->ran, "zn");
    // Progress is the share of the delay already used: 0.5 s of 2.0 s gives 0.25.
    EXPECT_EQ(two->get_Progress(), 0.25f);
    Framework().Update();
    EXPECT_EQ(log->ran, "znh");
    // Five more updates make eight in all, 8 * 0.25 = 2.0 s, which is exactly the delay. The
    // action is full but still waiting, and the ninth update runs it.
    for (int i = 0; i < 5; ++i)
        Framework().Update();
    EXPECT_EQ(two->timeLeft, 0.0f);
    EXPECT_EQ(two->get_Progress(), 1.0f);  // no time left, not run yet
    EXPECT_EQ(log->ran, "znh");
    Framework().Update();
    EXPECT_EQ(log->ran, "znht");
    EXPECT_EQ(Framework().delayedActions->Count(), 0);
}

// The list starts as a, b, c, e. With a 0.25 s step, the three actions of 0.1 s are due in the
// first update, while e needs 1.0 s. So b is missing from the result only because a removed it
// before its turn, and d, due at once by its delay, is missing because it was not in the snapshot
// being walked.
TEST_F(FrameworkTest, TheWalkHonoursRemovalsAndAdditionsItsCallbacksMake)
{
    Ref<RunLog> log = New<RunLog>();
    Ref<DelayedAction> b = Framework().AddDelayedAction(Writes(log, 'b'), 0.1f);
    auto holder = New<quarn::List<Ref<DelayedAction>>>();
    holder->Add(b);
    // The first action takes the second off and adds a new one; the third
    // still runs; the new one waits for the next update.
    Framework().delayedActions->Insert(
        0, New<DelayedAction>(quarn::MakeDelegate<void()>([log, holder] {
                                  log->ran += 'a';
                                  SceneFramework::instance->RemoveDelayedAction((*holder)[0]);
                                  SceneFramework::instance->AddDelayedAction(Writes(log, 'd'), 0.0f);
                              }),
                              0.1f));
    Framework().AddDelayedAction(Writes(log, 'c'), 0.1f);
    Framework().AddDelayedAction(Writes(log, 'e'), 1.0f);

    Framework().Update();
    EXPECT_EQ(log->ran, "ac");
    EXPECT_EQ(Framework().delayedActions->Count(), 2);  // e and d
    Framework().Update();
    EXPECT_EQ(log->ran, "acd");
}

// The two Tick delegates are built separately and a third is built for the removal, so the match
// is by equality of object and method and not by identity. All three delays are shorter than the
// 0.25 s step, so a Tick action left behind would show up as a T in the log.
TEST_F(FrameworkTest, RemoveDelayedActionsTakesEveryActionOfAnEqualCallback)
{
    Ref<RunLog> log = New<RunLog>();
    Framework().AddDelayedAction(quarn::MakeDelegate(log, &RunLog::Tick), 0.1f);
    Framework().AddDelayedAction(Writes(log, 'x'), 0.1f);
    Framework().AddDelayedAction(quarn::MakeDelegate(log, &RunLog::Tick), 0.2f);
    Framework().RemoveDelayedActions(quarn::MakeDelegate(log, &RunLog::Tick));
    EXPECT_EQ(Framework().delayedActions->Count(), 1);
    Framework().Update();
    EXPECT_EQ(log->ran, "x");
}

TEST_F(FrameworkTest, TheStageListKeepsNumbersAndRequestsRenumberingOnlyWhenItChanges)
{
    s_A = New<Stage>(quarn::Str("a"));
    s_B = New<Stage>(quarn::Str("b"));
    s_C = New<Stage>(quarn::Str("c"));
    s_D = New<Stage>(quarn::Str("d"));
    Framework().AddStage(s_A);
    Framework().AddStage(s_B);
    Framework().AddStage(s_C);
    EXPECT_EQ(Order(), "abc");
    EXPECT_TRUE(s_A->onStage);  // the stage joined the framework
    EXPECT_TRUE(SceneFramework::stagesChanged);

    struct Step
    {
        const char* name;
        void (*change)(SceneFramework& framework);
        const char* order;
        bool renumbers;
    };
    // The rows build on each other: each starts from the order the row before it left. The target
    // index counts positions before the stage is taken out, so moving a from 0 to 2 in "abc" puts
    // it in front of c and gives "bac", not "bca".
    const Step steps[] = {
        {"the last stage again", [](SceneFramework& f) { f.AddStage(s_C); }, "abc", false},
        {"a stage that is not last moves to the end", [](SceneFramework& f) { f.AddStage(s_A); }, "bca", true},
        {"to the front from position 2", [](SceneFramework& f) { f.AddStageAt(s_A, 0); }, "abc", true},
        {"to where it is", [](SceneFramework& f) { f.AddStageAt(s_A, 0); }, "abc", false},
        {"forward past itself", [](SceneFramework& f) { f.AddStageAt(s_A, 2); }, "bac", true},
        {"an index past the end appends", [](SceneFramework& f) { f.AddStageAt(s_D, 99); }, "bacd", true},
        {"removed", [](SceneFramework& f) { f.RemoveStage(s_A); }, "bcd", true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Cleared before each change, so that the flag read afterwards belongs to this step alone.
        // Steps that leave the list as it was must leave the flag down.
        SceneFramework::stagesChanged = false;
        step.change(Framework());
        EXPECT_EQ(Order(), step.order);
        EXPECT_EQ(SceneFramework::stagesChanged, step.renumbers);
    }
    EXPECT_EQ(s_A->index, -1);
    EXPECT_FALSE(s_A->onStage);
    EXPECT_TRUE(s_D->onStage);
    // The static handles would otherwise keep these stages referenced after the test has ended.
    s_A = s_B = s_C = s_D = nullptr;
}

// Each stage starts a block of 10000 depths at its list position, and its children count up from
// there. The stage at position 1 gets 10000 and its leaf 10001; moved to the front, they get 0 and
// 1, and the other stage takes 10000.
TEST_F(FrameworkTest, AnUpdateRedrawsEveryStageAndRenumbersDepthsAfterAListChange)
{
    auto first = New<Stage>(quarn::Str("first"));
    auto second = New<Stage>(quarn::Str("second"));
    auto leaf = New<Scene2DLeaf>();
    second->AddChild(leaf);
    Framework().AddStage(first);
    Framework().AddStage(second);
    Framework().Update();
    EXPECT_EQ(second->get_Depth(), 10000);
    EXPECT_EQ(leaf->get_Depth(), 10001);
    EXPECT_FALSE(SceneFramework::stagesChanged);

    Framework().AddStageAt(second, 0);
    leaf->set_X(5.0f);  // renumbering reaches the nodes that redraw
    Framework().RedrawAllStages();
    EXPECT_EQ(second->get_Depth(), 0);
    EXPECT_EQ(leaf->get_Depth(), 1);
    EXPECT_EQ(first->get_Depth(), 10000);
    EXPECT_FALSE(SceneFramework::stagesChanged);
}

// A frame runs delayed actions, then the update signal, then the redraw, and an exception skips
// whatever follows it. The flag for changed stages therefore stays up through both failed frames,
// and the third frame still does the renumbering.
TEST_F(FrameworkTest, AnExceptionEndsThatFramesUpdateAndTheNextFrameRunsInFull)
{
    Ref<RunLog> log = New<RunLog>();
    auto stage = New<Stage>(quarn::Str("main"));
    auto leaf = New<Scene2DLeaf>();
    stage->AddChild(leaf);
    Framework().AddStage(stage);
    auto throwsOnce = New<Scene2DCounter>();
    // The counter is a shared object because a lambda's own copy could not be changed here. It is
    // incremented before the throw, so the second call passes.
    Framework().add_updateSignal(quarn::MakeDelegate<void()>([log, throwsOnce] {
        log->ran += 'u';
        if (throwsOnce->value++ == 0)
            quarn::Throw<quarn::InvalidOperationException>("a handler failed");
    }));
    Framework().AddDelayedAction(quarn::MakeDelegate<void()>([log] {
                                     log->ran += 'x';
                                     quarn::Throw<quarn::InvalidOperationException>("an action failed");
                                 }),
                                 0.0f);
    // The 0.4 s delay shows that the failed first frame did not count down the actions it had not
    // reached. After the second update only 0.25 s have been used, so y waits for the third; had
    // both frames counted, 0.5 s would have run it in the second and given "xyu".
    Framework().AddDelayedAction(Writes(log, 'y'), 0.4f);

    EXPECT_TRUE(Raises<quarn::InvalidOperationException>([] { SceneFramework::instance->Update(); }));
    EXPECT_EQ(log->ran, "x");  // nothing after the action that threw
    EXPECT_TRUE(SceneFramework::stagesChanged);
    EXPECT_EQ(stage->get_Depth(), 0);

    EXPECT_TRUE(Raises<quarn::InvalidOperationException>([] { SceneFramework::instance->Update(); }));
    EXPECT_EQ(log->ran, "xu");  // the action that threw is gone; the handler throws this time
    EXPECT_TRUE(SceneFramework::stagesChanged);

    Framework().Update();  // runs in full
    EXPECT_EQ(log->ran, "xuyu");
    EXPECT_FALSE(SceneFramework::stagesChanged);
    EXPECT_EQ(leaf->get_Depth(), 1);
}

// The counter is static and runs on across tests, hence the comparison with its starting value.
// Two requests in one frame add 1, not 2, and the next update adds nothing because the request has
// been used up.
TEST_F(FrameworkTest, LowMemoryReportsOfOneFrameCauseOneCollectionAtItsEnd)
{
    const std::int32_t before = SceneFramework::collectionsRun;
    Framework().OnMemoryWarning();
    Framework().RequestGarbageCollection();
    EXPECT_EQ(SceneFramework::collectionsRun, before);
    Framework().Update();
    EXPECT_EQ(SceneFramework::collectionsRun, before + 1);
    Framework().Update();
    EXPECT_EQ(SceneFramework::collectionsRun, before + 1);
}

// The first three calls run with no subscriber and must simply pass. The expected "fuTlu" then
// follows the order of the calls, with u before T because handlers of one signal run in the order
// they were added; the last update has lost its T.
TEST_F(FrameworkTest, SignalsRunTheirHandlersAndAreSkippedWithoutAny)
{
    Framework().Update();
    Framework().LateUpdate();
    Framework().FixedUpdate();

    Ref<RunLog> log = New<RunLog>();
    Framework().add_updateSignal(Writes(log, 'u'));
    Framework().add_lateUpdateSignal(Writes(log, 'l'));
    Framework().add_fixedUpdateSignal(Writes(log, 'f'));
    Ref<DelayedAction::Callback> second = quarn::MakeDelegate(log, &RunLog::Tick);
    Framework().add_updateSignal(second);
    Framework().FixedUpdate();
    Framework().Update();
    Framework().LateUpdate();
    Framework().remove_updateSignal(second);
    Framework().Update();
    EXPECT_EQ(log->ran, "fuTlu");
}

TEST_F(FrameworkTest, SnapToPixelsRoundsHalvesToEven)
{
    SceneFramework::pixelsPerPoint = 2.0f;
    SceneFramework::pointsPerPixel = 0.5f;
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {{0.25f, 0.0f}, {0.75f, 1.0f}, {1.25f, 1.0f}, {-0.75f, -1.0f}, {0.3f, 0.5f}, {10.0f, 10.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SceneFramework::SnapToPixels(c.in, -c.in), OmbraEngine::Vector2(c.out, -c.out));
    }
}

TEST_F(FrameworkTest, ThePlaceholdersRaiseNotSupportedWithTheirMessages)
{
    const std::pair<void (*)(), const char*> calls[] = {
        {[] { SceneFramework::instance->IsLandscape(); }, "IsLandscape()"},
        {[] { SceneFramework::instance->get_width(); }, "width"},
        {[] { SceneFramework::instance->set_width(1); }, "width"},
        {[] { SceneFramework::instance->get_height(); }, "height"},
        {[] { SceneFramework::instance->set_height(1); }, "height"},
        {[] { SceneFramework::instance->get_currentOrientation(); }, "Orientation"},
        {[] { SceneFramework::instance->set_currentOrientation(1); }, "Orientation"},
        {[] { SceneFramework::instance->get_halfWidth(); }, "halfWidth"},
        {[] { SceneFramework::instance->set_halfWidth(1); }, "halfWidth"},
        {[] { SceneFramework::instance->get_halfHeight(); }, "halfHeight"},
        {[] { SceneFramework::instance->set_halfHeight(1); }, "halfHeight"},
    };
    // The second element is the part of the message that names the replacement member. It can
    // differ from the called name, as with currentOrientation, whose message points to
    // Orientation.
    for (const auto& [call, moved] : calls)
    {
        SCOPED_TRACE(moved);
        try
        {
            call();
            ADD_FAILURE() << "no exception";
        }
        catch (const quarn::ManagedException& e)
        {
            // Any managed exception is caught, then narrowed. One of another type fails the
            // assertion here, before its message is read.
            auto raised = e.As<quarn::NotSupportedException>();
            ASSERT_TRUE(raised);
            EXPECT_EQ(Utf8(raised->get_Message()),
                      std::string("Moved: use SceneFramework.ScreenManager.") + moved + " instead.");
        }
    }
}

}  // namespace
}  // namespace GameTests::scene2d

// The unnamed namespace cannot be spelled, so the class is named through the enclosing one. That
// lookup works only within this source file.
QUARN_DEFINE(GameTests::scene2d::RunLog);
