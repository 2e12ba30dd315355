// The touch manager's frame: engine touches become scene touches in global
// coordinates, a new touch goes to the first capture target in priority
// order that takes it, and only that target sees the touch's later phases.

#include <string>
#include <vector>

#include "Game/Tests/Scene2D/Scene2DTestSupport.h"

namespace GameTests::scene2d
{
namespace
{

// One log for both target classes, so the order of calls between different targets shows up too.
// It outlives a test, hence the clear at the start of each test that compares it.
std::vector<std::string> s_Deliveries;

// A target that writes "label:phase@finger" for every call it receives and
// takes the new touches it is offered while `takes` is set.
class LoggingTarget final : public Game::SceneNode, public Game::SingleTouchTarget, public Game::MultiTouchTarget
{
public:
    LoggingTarget(char label, bool takes) : label(label), takes(takes) {}

    // Logs before answering, so a target that refuses still leaves its "began" entry; that is how
    // a test sees who was asked and in what order.
    bool TouchBegan(Ref<Game::SceneTouch> touch) override
    {
        Log("began", touch);
        return takes;
    }
    void TouchMoved(Ref<Game::SceneTouch> touch) override { Log("moved", touch); }
    void TouchEnded(Ref<Game::SceneTouch> touch) override { Log("ended", touch); }
    void TouchCanceled(Ref<Game::SceneTouch> touch) override { Log("canceled", touch); }
    // Records only the length of the array: two touches in a frame give "T:all2", whichever
    // fingers they are.
    void ReceiveTouches(Ref<quarn::Array<Ref<Game::SceneTouch>>> touches) override
    {
        s_Deliveries.push_back(std::string(1, label) + ":all" + std::to_string(touches->Length()));
    }

    char label;
    bool takes;

    QUARN_CLASS("GameTests", LoggingTarget, Game::SceneNode)
    {
        QUARN_IMPLEMENTS(Game::SingleTouchTarget);
        QUARN_IMPLEMENTS(Game::MultiTouchTarget);
    }

private:
    void Log(const char* phase, const Ref<Game::SceneTouch>& touch)
    {
        // The label is turned into a string first because a char plus a literal would be pointer
        // arithmetic, not concatenation.
        s_Deliveries.push_back(std::string(1, label) + ":" + phase + "@" + std::to_string(touch->fingerId));
    }
};

// A slot target: "label:phase@finger#slot".
class SlotLoggingTarget final : public Game::SceneNode, public Game::SlotTouchTarget
{
public:
    explicit SlotLoggingTarget(char label) : label(label) {}

    // Takes whatever it is offered, so a touch missing from its log was never offered to it.
    bool SlotTouchBegan(std::int32_t slot, Ref<Game::SceneTouch> touch) override
    {
        Log("began", slot, touch);
        return true;
    }
    void SlotTouchMoved(std::int32_t slot, Ref<Game::SceneTouch> touch) override { Log("moved", slot, touch); }
    void SlotTouchEnded(std::int32_t slot, Ref<Game::SceneTouch> touch) override { Log("ended", slot, touch); }
    void SlotTouchCanceled(std::int32_t slot, Ref<Game::SceneTouch> touch) override { Log("canceled", slot, touch); }

    char label;

    QUARN_CLASS("GameTests", SlotLoggingTarget, Game::SceneNode) { QUARN_IMPLEMENTS(Game::SlotTouchTarget); }

private:
    void Log(const char* phase, std::int32_t slot, const Ref<Game::SceneTouch>& touch)
    {
        s_Deliveries.push_back(std::string(1, label) + ":" + phase + "@" + std::to_string(touch->fingerId) + "#" +
                               std::to_string(slot));
    }
};

// The default position is the screen's centre, the origin of global coordinates. The delta is the
// same in every phase, Began included.
OmbraEngine::Touch EngineTouch(std::int32_t finger, OmbraEngine::TouchPhase phase, float x = 512, float y = 384)
{
    OmbraEngine::Touch touch;
    touch.m_FingerId = finger;
    touch.m_Phase = phase;
    touch.m_Position = OmbraEngine::Vector2(x, y);
    touch.m_PositionDelta = OmbraEngine::Vector2(4, -2);
    return touch;
}

// Runs one update with exactly these touches. The list replaces the previous frame's, so a finger
// left out is simply absent. A FrameworkScope has to be alive, since the manager is reached
// through the framework.
void Frame(std::vector<OmbraEngine::Touch> touches)
{
    EngineDouble::s_Touches = std::move(touches);
    Game::SceneFramework::Touches->Update();
}

using OmbraEngine::TouchPhase;
using Deliveries = std::vector<std::string>;

TEST(TouchManager, TheHighestPriorityTakerKeepsTheTouch)
{
    FrameworkScope framework;
    s_Deliveries.clear();
    Ref<Game::TouchManager> manager = Game::SceneFramework::Touches;
    Ref<LoggingTarget> low = New<LoggingTarget>('L', true);
    Ref<LoggingTarget> refuses = New<LoggingTarget>('R', false);
    Ref<LoggingTarget> high = New<LoggingTarget>('H', true);
    // Greater depth is asked first: R (9) refuses, H (5) takes, and L (1) is never asked. The
    // targets are added in a different order, so the log can't come out right by insertion order
    // alone.
    low->depth = 1;
    refuses->depth = 9;
    high->depth = 5;
    for (const Ref<LoggingTarget>& target : {low, refuses, high})
        manager->AddSingleTouchTarget(target);

    Frame({EngineTouch(3, TouchPhase::Began)});
    // Depth 0 puts H below L (1). Were the touch offered again after the sort, L would take it and
    // appear in the log.
    high->depth = 0;  // a later change of order leaves the captured touch alone
    manager->MarkNeedsSort();
    Frame({EngineTouch(3, TouchPhase::Moved)});
    // A stationary touch is delivered to nobody: the log goes straight from moved to ended.
    Frame({EngineTouch(3, TouchPhase::Stationary)});
    Frame({EngineTouch(3, TouchPhase::Ended)});
    EXPECT_EQ(s_Deliveries, (Deliveries{"R:began@3", "H:began@3", "H:moved@3", "H:ended@3"}));
    // The end of the touch also releases its slot.
    EXPECT_FALSE((*manager->slots)[0]->isActive);
}

TEST(TouchManager, AnUntakenTouchIsNeverOfferedAgainAndSecondFingersSkipSingleTargets)
{
    FrameworkScope framework;
    s_Deliveries.clear();
    Ref<Game::TouchManager> manager = Game::SceneFramework::Touches;
    // No target exists yet, so this touch begins untaken and still occupies slot 0.
    Frame({EngineTouch(1, TouchPhase::Began)});
    Ref<LoggingTarget> late = New<LoggingTarget>('T', true);
    manager->AddSingleTouchTarget(late);
    manager->AddMultiTouchTarget(late);
    // The target would take anything, yet finger 1's move does not lead to a new offer.
    Frame({EngineTouch(1, TouchPhase::Moved), EngineTouch(2, TouchPhase::Began)});
    Frame({EngineTouch(1, TouchPhase::Ended), EngineTouch(2, TouchPhase::Ended)});
    // A frame without touches sends no empty array, so there is no "T:all0" entry.
    Frame({});
    // Finger 1 holds slot 0 with no target; finger 2 lands in slot 1, which
    // single-touch targets are never offered. Only the whole arrays arrive.
    EXPECT_EQ(s_Deliveries, (Deliveries{"T:all2", "T:all2"}));
}

TEST(TouchManager, TouchesArriveInGlobalCoordinates)
{
    FrameworkScope framework;  // 2 pixels per point, origin at the screen's centre
    Ref<Game::TouchManager> manager = Game::SceneFramework::Touches;
    // 612 - 512 = 100 pixels right and 284 - 384 = -100 vertically, at 2 pixels per point: (50,
    // -50). The delta (4, -2) is only scaled, not shifted by the origin. No target is needed for
    // the slot to hold the touch.
    Frame({EngineTouch(4, TouchPhase::Began, 612, 284)});
    Ref<Game::SceneTouch> touch = (*manager->slots)[0]->touch;
    ASSERT_TRUE(touch);
    EXPECT_EQ(touch->position, OmbraEngine::Vector2(50, -50));
    EXPECT_EQ(touch->deltaPosition, OmbraEngine::Vector2(2, -1));
    EXPECT_EQ(touch->slot, (*manager->slots)[0]);
}

TEST(TouchManager, SlotTargetsTakeTouchesOfEverySlotAndSingleTargetsOnlySlotZero)
{
    FrameworkScope framework;
    s_Deliveries.clear();
    Ref<Game::TouchManager> manager = Game::SceneFramework::Touches;
    Ref<LoggingTarget> single = New<LoggingTarget>('S', true);
    Ref<SlotLoggingTarget> slots = New<SlotLoggingTarget>('P');
    // The single target ranks above the slot target, so it wins finger 5 in slot 0. Finger 6 lands
    // in slot 1, where it is passed over and P takes the touch.
    single->depth = 2;
    slots->depth = 1;
    manager->AddSingleTouchTarget(single);
    manager->AddSlotTouchTarget(slots);
    manager->AddSlotTouchTarget(slots);  // once only
    // Single and slot targets share this one list.
    EXPECT_EQ(manager->captureTargets->Count(), 2);

    Frame({EngineTouch(5, TouchPhase::Began), EngineTouch(6, TouchPhase::Began)});
    Frame({EngineTouch(5, TouchPhase::Moved), EngineTouch(6, TouchPhase::Moved)});
    Frame({EngineTouch(5, TouchPhase::Canceled), EngineTouch(6, TouchPhase::Ended)});
    EXPECT_EQ(s_Deliveries,
              (Deliveries{"S:began@5", "P:began@6#1", "S:moved@5", "P:moved@6#1", "S:canceled@5", "P:ended@6#1"}));
    // One removal is enough after the doubled add, which leaves only the single target.
    manager->RemoveSlotTouchTarget(slots);
    EXPECT_EQ(manager->captureTargets->Count(), 1);
}

TEST(TouchManager, AFingerLiftedWhileAnotherLandsLeavesItsSlotFreeForTheNextFrame)
{
    FrameworkScope framework;
    s_Deliveries.clear();
    Ref<Game::TouchManager> manager = Game::SceneFramework::Touches;
    Ref<SlotLoggingTarget> slots = New<SlotLoggingTarget>('P');
    manager->AddSlotTouchTarget(slots);
    Frame({EngineTouch(1, TouchPhase::Began)});
    // Slot 0 still counts as occupied during the frame in which finger 1 ends, so finger 2 gets
    // slot 1.
    Frame({EngineTouch(1, TouchPhase::Ended), EngineTouch(2, TouchPhase::Began)});
    // Finger 3 now gets the freed slot 0. Its entry precedes finger 2's although it comes second
    // in the list: the log follows the slots here, not the engine's order.
    Frame({EngineTouch(2, TouchPhase::Moved), EngineTouch(3, TouchPhase::Began)});
    EXPECT_EQ(s_Deliveries, (Deliveries{"P:began@1#0", "P:ended@1#0", "P:began@2#1", "P:began@3#0", "P:moved@2#1"}));
}

TEST(TouchManager, TheThirteenthFingerReachesOnlyTheMultiTouchTargets)
{
    FrameworkScope framework;
    s_Deliveries.clear();
    Ref<Game::TouchManager> manager = Game::SceneFramework::Touches;
    Ref<SlotLoggingTarget> slots = New<SlotLoggingTarget>('P');
    // Refusing has no effect here, as this target is only added for whole arrays.
    Ref<LoggingTarget> all = New<LoggingTarget>('M', false);
    manager->AddSlotTouchTarget(slots);
    manager->AddMultiTouchTarget(all);
    std::vector<OmbraEngine::Touch> fingers;
    for (std::int32_t finger = 0; finger < 13; ++finger)
        fingers.push_back(EngineTouch(finger, TouchPhase::Began));
    Frame(fingers);
    // Twelve slot deliveries, fingers 0 to 11, plus one array. Asserted, not just expected,
    // because the indexing below would otherwise run past the end.
    ASSERT_EQ(s_Deliveries.size(), 13u);
    EXPECT_EQ(s_Deliveries[11], "P:began@11#11");
    EXPECT_EQ(s_Deliveries[12], "M:all13");
}

TEST(TouchManager, TheMouseBecomesFingerZeroWhileEmulationIsOn)
{
    FrameworkScope framework;
    s_Deliveries.clear();
    Ref<Game::TouchManager> manager = Game::SceneFramework::Touches;
    EXPECT_FALSE(Game::TouchManager::emulateTouchWithMouse);  // every manager starts with it off
    Game::TouchManager::emulateTouchWithMouse = true;
    Ref<LoggingTarget> target = New<LoggingTarget>('T', true);
    manager->AddSingleTouchTarget(target);
    manager->AddMultiTouchTarget(target);
    EngineDouble::s_DeltaTime = 0.1f;
    EngineDouble::s_MousePosition = OmbraEngine::Vector3(512, 384, 0);

    // A click within one frame: began and ended, the array twice.
    EngineDouble::s_MouseDown = EngineDouble::s_MouseUp = EngineDouble::s_MouseHeld = true;
    // Both phases reach the single target before either array is sent.
    Frame({});
    EXPECT_EQ(s_Deliveries, (Deliveries{"T:began@0", "T:ended@0", "T:all1", "T:all1"}));
    EXPECT_FALSE((*manager->slots)[0]->isActive);

    // Down, held (always moved), up; an engine touch counts from 1 meanwhile.
    s_Deliveries.clear();
    // Down and held are still set from the click, so clearing up alone makes this a fresh press.
    EngineDouble::s_MouseUp = false;
    Frame({});
    EngineDouble::s_MouseDown = false;
    // Mouse and engine touch together make "T:all2". The engine's finger is not in slot 0, so the
    // single target gets no second "began".
    Frame({EngineTouch(0, TouchPhase::Began, 522, 384)});  // the mouse follows the first touch here
    Ref<Game::SceneTouch> held = (*manager->slots)[0]->touch;
    EXPECT_EQ(held->deltaPosition, OmbraEngine::Vector2(5, 0));  // 10 pixels, 2 per point
    EXPECT_EQ(held->tapCount, 1);
    EXPECT_EQ(held->deltaTime, 0.1f);
    EngineDouble::s_MouseUp = true;
    EngineDouble::s_MouseHeld = false;
    Frame({});
    EXPECT_EQ(s_Deliveries, (Deliveries{"T:began@0", "T:all1", "T:moved@0", "T:all2", "T:ended@0", "T:all1"}));
    // The flag is static, not part of this test's manager, so it is put back by hand.
    Game::TouchManager::emulateTouchWithMouse = false;
}

}  // namespace
}  // namespace GameTests::scene2d

QUARN_DEFINE(GameTests::scene2d::LoggingTarget);
QUARN_DEFINE(GameTests::scene2d::SlotLoggingTarget);
