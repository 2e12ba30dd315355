// The game's tips and hint bubbles over scripted time steps: when the tips
// come for a new and a returning profile, the queue of bubbles and their
// gap, ageing only while the game runs, the tip periods, and the one-time
// bubbles marked in the profile.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Control/GameController.h"
#include "Game/App/Hints/HintController.h"
#include "Game/App/Hints/HintKinds.h"
#include "Game/Network/World/DrawLayers.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/TempProfile.h"
#include "Game/Tests/Support/WorldTestSupport.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"

namespace GameTests::hint_controller_tests
{

using Game::GameController;
using Game::HintController;
using Game::HintNode;
using Game::TimeStep;
using Game::TipNode;
using Game::WorldController;
using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// A bubble without its plate: the plate's fonts belong to the running
// application. It counts how often it was asked to show.
class QuietHint final : public HintNode
{
public:
    std::int32_t shown = 0;
    explicit QuietHint(Ref<WorldController> world) : HintNode(world) {}
    void ShowLabel() override { ++shown; }
    QUARN_CLASS("GameTests", QuietHint, HintNode) {}
};

// The tip counterpart, told apart by its kind. Every QuietTip has the same text, HintDrawLine, so
// a test must not tell tips A, B and C by their text.
class QuietTip final : public TipNode
{
public:
    QuietTip(Ref<WorldController> world, const char* kind) : TipNode(world, kind, Game::TextId::HintDrawLine) {}
    void ShowLabel() override {}
    QUARN_CLASS("GameTests", QuietTip, TipNode) {}
};

// A test may make several games through NewGame, as the rows of a table do. Each is held in
// m_Games until TearDown leaves it, so the test itself need not clean up.
class HintControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_DrawLayers = Game::g_DrawLayerIndexQuery;
        Game::g_DrawLayerIndexQuery = [](std::int32_t name) { return NetworkScope::kLayerBase + name; };
    }

    void TearDown() override
    {
        // A game that has already left has no world and is passed over. The layer query goes back
        // only after the last game has left, so it stays in place as long as a game is up.
        for (quarn::Handle<GameController>& game : m_Games)
            if (game.Get()->GetWorld())
                game.Get()->Leave();
        Game::g_DrawLayerIndexQuery = m_DrawLayers;
    }

    // The tip timers already have their values when this returns, before any Update. A test that
    // wants a kind seen or unseen must therefore mark the profile before it calls NewGame.
    Ref<GameController> NewGame(std::int32_t mode = 0)
    {
        // The fixed seed gives each game the same random sequence, so a run can be repeated.
        auto world = New<WorldController>(NetworkScope::TestMap(), New<Game::SeededRandom>(5), 0, false);
        Ref<GameController> game = New<GameController>(mode, nullptr, world, nullptr, false, nullptr);
        m_Games.push_back(quarn::Handle<GameController>(game));
        Ref<HintController> hints = game->GetHintController();
        // The factory has to be replaced before the first Update that could bring a tip. It gets
        // the tip's index, 0 to 2, which picks the kind from the table: 0 is kTipA and 2 is kTipC.
        hints->tipFactory = HintController::TipFactory::FromCallable([world](std::int32_t tip) -> Ref<TipNode> {
            static const char* const kinds[] = {Game::HintKinds::kTipA, Game::HintKinds::kTipB, Game::HintKinds::kTipC};
            return New<QuietTip>(world, kinds[tip]);
        });
        // The bubbles stand in the map view: the unit tests' application
        // has no overlay stage.
        hints->SetOnMap(true);
        return game;
    }

    // A step of `seconds` of real and game time.
    Ref<TimeStep> Step(float seconds, bool paused = false)
    {
        auto step = New<TimeStep>();
        step->SetRealDelta(seconds);
        step->SetGameDelta(seconds);
        step->SetPaused(paused);
        // The handle in m_Steps lasts as long as the fixture, so a step is still held after the
        // Update it was made for.
        m_Steps.push_back(quarn::Handle<TimeStep>(step));
        return step;
    }

    // The time (in steps of `dt`) until the hint controller shows a tip.
    float TimeToTip(const Ref<HintController>& hints, float dt = 0.5f, float limit = 30.0f)
    {
        // The time returned includes the step that brought the tip: with a 5 s timer and steps of
        // 0.5 s that is the tenth step, 5.0. Sums of 0.5 are exact in a float, so callers may
        // compare with EXPECT_EQ. A result of -1 means that no tip came within the limit.
        for (float t = dt; t <= limit; t += dt)
        {
            hints->Update(Step(dt), false);
            if (hints->GetCurrentTip())
                return t;
        }
        return -1.0f;
    }

    // Members are destroyed in reverse order, so the handles to steps and games go first and the
    // profile goes last. Keep the profile and the world scope above whatever depends on them.
    TempProfile m_Profile;
    WorldScope m_Scope;
    tween::TweenScope m_Tweens{true};
    Game::DrawLayerIndexQuery m_DrawLayers = nullptr;
    std::vector<quarn::Handle<GameController>> m_Games;
    std::vector<quarn::Handle<TimeStep>> m_Steps;
};

TEST_F(HintControllerTest, TipATimersForNewAndReturningProfiles)
{
    struct Row
    {
        const char* name;
        bool seen;
        std::int32_t mode;
        float timer;
        float firstTip;
    };
    // A timer of -1 means the tip is off, while a firstTip of -1 is TimeToTip finding none in 30
    // s. A seen tip A is not off in mode 0: it comes later, at 10 s instead of 5 s. In mode 2 the
    // seen mark turns it off.
    const Row rows[] = {
        {"a new profile", false, 0, 5.0f, 5.0f},
        {"a new profile in mode 2", false, 2, 5.0f, 5.0f},
        {"a profile that saw it", true, 0, 10.0f, 10.0f},
        {"a profile that saw it, in mode 2", true, 2, -1.0f, -1.0f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The rows share one profile, so the marks of the row before must go. Tips B and C are
        // then marked seen, which leaves tip A as the only one TimeToTip can find.
        Game::ProfileStore::GetInstance()->ClearHints();
        for (const char* kind : {Game::HintKinds::kTipB, Game::HintKinds::kTipC})
            HintController::MarkSeen(kind);
        if (row.seen)
            HintController::MarkSeen(Game::HintKinds::kTipA);
        Ref<HintController> hints = NewGame(row.mode)->GetHintController();
        EXPECT_EQ(hints->tipATimer, row.timer);
        EXPECT_EQ(hints->tipAPeriod, row.timer);
        EXPECT_EQ(hints->tipBTimer, -1.0f) << "a seen tip B is off";
        EXPECT_EQ(TimeToTip(hints), row.firstTip);
    }
}

TEST_F(HintControllerTest, APausedGameCountsNoTipTimeAndAgesNoBubble)
{
    Ref<HintController> hints = NewGame()->GetHintController();
    // These steps carry a game delta of 0.5 s although they are paused, so it is the paused flag
    // that has to stop the count. Together they make 10 s, twice the timer.
    for (std::int32_t i = 0; i < 20; ++i)
        hints->Update(Step(0.5f, true), false);
    EXPECT_EQ(hints->tipATimer, 5.0f) << "ten paused seconds";
    EXPECT_FALSE(hints->GetCurrentTip());

    auto bubble = New<QuietHint>(hints->GetController()->GetWorld());
    ASSERT_TRUE(hints->Show(bubble));
    EXPECT_EQ(bubble->shown, 1);
    EXPECT_FALSE(hints->Show(New<QuietHint>(hints->GetController()->GetWorld()))) << "one bubble at a time";
    // Ten seconds would outlast the bubble's life of 6 s if a paused step aged it.
    hints->Update(Step(10.0f, true), true);
    EXPECT_EQ(bubble->GetLife(), 6.0f);
    EXPECT_EQ(hints->GetActiveHints()->Count(), 1);
    // 5.9 s leaves 0.1 s of life and the next 0.2 s uses it up. The two steps go past the end of
    // the life instead of landing on it, since a bubble with exactly nothing left is still up for
    // that frame.
    hints->Update(Step(5.9f), true);
    EXPECT_EQ(hints->GetActiveHints()->Count(), 1);
    hints->Update(Step(0.2f), true);
    EXPECT_EQ(hints->GetActiveHints()->Count(), 0) << "six seconds of running time";
}

TEST_F(HintControllerTest, QueuedBubblesFollowOneAnotherOneSecondApart)
{
    // A tip on screen holds the bubbles back, so all tips must be off for the times below to hold.
    // For tip A that takes both the seen mark and mode 2.
    for (const char* kind : {Game::HintKinds::kTipA, Game::HintKinds::kTipB, Game::HintKinds::kTipC})
        HintController::MarkSeen(kind);
    Ref<GameController> game = NewGame(2);
    Ref<HintController> hints = game->GetHintController();
    auto first = New<QuietHint>(game->GetWorld());
    auto second = New<QuietHint>(game->GetWorld());
    // The bubbles go straight into the queue, without Show, so it is Update that has to bring them
    // up, in the order they were added.
    hints->GetPendingHints()->Add(first);
    hints->GetPendingHints()->Add(second);

    // Steps of 0.25 s: the first shows at once and lives 6 s; the second
    // shows 1 s after the last frame the first was on screen (6.25 s).
    float firstAt = -1.0f, secondAt = -1.0f, firstGone = -1.0f;
    for (std::int32_t i = 1; i <= 60; ++i)
    {
        const float t = 0.25f * static_cast<float>(i);
        hints->Update(Step(0.25f), false);
        if (first->shown && firstAt < 0.0f)
            firstAt = t;
        // Before it is shown, the first bubble is not in the active list either. The test on
        // firstAt, set just above in the same step, keeps that from being taken for its end.
        if (firstAt >= 0.0f && firstGone < 0.0f && !hints->GetActiveHints()->Contains(first))
            firstGone = t;
        if (second->shown && secondAt < 0.0f)
            secondAt = t;
    }
    // The first bubble shows in step 1 at 0.25 s. After 24 more steps, at 6.25 s, its life is 0
    // but it is still up, and the step at 6.5 s removes it. The gap counts from 6.25 s, so the
    // second comes at 7.25 s. Multiples of 0.25 are exact, so no tolerance is needed.
    EXPECT_EQ(firstAt, 0.25f);
    EXPECT_EQ(firstGone, 6.5f);
    EXPECT_EQ(secondAt, 7.25f);
    EXPECT_EQ(hints->GetPendingHints()->Count(), 0);
}

TEST_F(HintControllerTest, WhileTipAShowsBubblesAndOtherTipsWait)
{
    Ref<GameController> game = NewGame();
    Ref<HintController> hints = game->GetHintController();
    ASSERT_EQ(TimeToTip(hints), 5.0f);
    auto bubble = New<QuietHint>(game->GetWorld());
    hints->GetPendingHints()->Add(bubble);
    // Read after tip A has come up, because only from then on must tip B's timer stand still. What
    // it counted before that does not matter here.
    const float tipB = hints->tipBTimer;
    // Five seconds, within the tip's time: the waiting bubble must not show yet. The next five
    // seconds take the tip past its end.
    for (std::int32_t i = 0; i < 10; ++i)
        hints->Update(Step(0.5f), false);
    EXPECT_EQ(bubble->shown, 0);
    EXPECT_EQ(hints->tipBTimer, tipB);
    // The tip goes after its time; the bubble comes next.
    for (std::int32_t i = 0; i < 10; ++i)
        hints->Update(Step(0.5f), false);
    EXPECT_FALSE(hints->GetCurrentTip());
    EXPECT_EQ(bubble->shown, 1);
}

TEST_F(HintControllerTest, TipBHoldsAtTwoSecondsWhileAnAssetIsDragged)
{
    // Seen and in mode 2, tip A is off and cannot come up first and hold tip B's timer for a
    // reason of its own.
    HintController::MarkSeen(Game::HintKinds::kTipA);
    Ref<GameController> game = NewGame(2);
    Ref<HintController> hints = game->GetHintController();
    ASSERT_EQ(hints->tipATimer, -1.0f);
    ASSERT_EQ(hints->tipBTimer, 5.0f);
    // The drag needs one asset of kind 2 in stock. StartDrag is asserted because without a drag
    // the timer would count down and the checks below would mean nothing.
    game->GetKindTally()->Increment(2, false);
    ASSERT_TRUE(game->GetAssetDragController()->StartDrag(2, 0, nullptr, 0.0f, 0.0f));
    for (std::int32_t i = 0; i < 20; ++i)
        hints->Update(Step(0.5f), false);
    EXPECT_EQ(hints->tipBTimer, 5.0f) << "held, never counted down";
    // The hold is a lower bound of 2 s, and no time is counted during a drag. A timer of 5 stays
    // at 5 through ten seconds, and one of 1 is raised to 2 instead of falling to 0.5.
    hints->tipBTimer = 1.0f;
    hints->Update(Step(0.5f), false);
    EXPECT_EQ(hints->tipBTimer, 2.0f) << "raised to the hold";
    EXPECT_FALSE(hints->GetCurrentTip());
}

TEST_F(HintControllerTest, TipPeriodSetters)
{
    Ref<HintController> hints = NewGame()->GetHintController();
    struct Row
    {
        const char* name;
        float timer;
        float period;
        float timerAfter;
    };
    // A new period never lengthens a wait that is already running. A timer that is off starts at
    // the period, one below it keeps its time (4 stays 4), and one above it is cut down (20
    // becomes 12).
    const Row rows[] = {{"off", -1.0f, 12.0f, 12.0f}, {"at 4", 4.0f, 12.0f, 4.0f}, {"at 20", 20.0f, 12.0f, 12.0f}};
    for (const Row& row : rows)
    {
        hints->tipATimer = hints->tipBTimer = hints->tipCTimer = row.timer;
        hints->SetTipAPeriod(row.period);
        hints->SetTipBPeriod(row.period);
        hints->SetTipCPeriod(row.period);
        for (float timer : {hints->tipATimer, hints->tipBTimer, hints->tipCTimer})
            EXPECT_EQ(timer, row.timerAfter) << row.name;
        for (float period : {hints->tipAPeriod, hints->tipBPeriod, hints->tipCPeriod})
            EXPECT_EQ(period, row.period) << row.name;
    }
    // The last row left the timers at 12, so the -1 below comes from this call.
    hints->DisableTips();
    EXPECT_EQ(hints->tipATimer, -1.0f);
    EXPECT_EQ(hints->tipCTimer, -1.0f);
}

TEST_F(HintControllerTest, DoneTipsAreOffAndSeenInTheProfile)
{
    Ref<GameController> game = NewGame();
    Ref<HintController> hints = game->GetHintController();
    // Being done turns the tip's timer off at once and marks its kind in the profile. Tip B is
    // left alone and keeps its 5 s.
    hints->OnTipADone();
    hints->OnTipCDone();
    EXPECT_EQ(hints->tipATimer, -1.0f);
    EXPECT_EQ(hints->tipBTimer, 5.0f);
    EXPECT_EQ(hints->tipCTimer, -1.0f);
    EXPECT_FALSE(HintController::IsPending(Game::HintKinds::kTipA));
    EXPECT_TRUE(HintController::IsPending(Game::HintKinds::kTipB));
    // A restart brings back what the profile has not seen.
    game->Restart();
    // Tip A is seen, yet it returns with the longer wait of 10 s because this game is in mode 0;
    // the seen tip C stays off. The controller is read from the game again, so the checks do not
    // depend on the one from before the restart.
    EXPECT_EQ(game->GetHintController()->tipATimer, 10.0f);
    EXPECT_EQ(game->GetHintController()->tipBTimer, 5.0f);
    EXPECT_EQ(game->GetHintController()->tipCTimer, -1.0f);
}

TEST_F(HintControllerTest, QueuedHintsEComeOncePerProfile)
{
    Ref<HintController> hints = NewGame()->GetHintController();
    // One call queues two bubbles and marks their kind at once, while they are still waiting. No
    // Update has run when the second call finds the kind seen.
    hints->QueueHintsE();
    EXPECT_EQ(hints->GetPendingHints()->Count(), 2);
    hints->QueueHintsE();
    EXPECT_EQ(hints->GetPendingHints()->Count(), 2) << "the kind is seen";
    // Refused bubbles mark nothing.
    auto bubble = New<QuietHint>(hints->GetController()->GetWorld());
    // This bubble takes the only place, so the hints asked for below are refused. Their kinds stay
    // pending and can still come another time.
    ASSERT_TRUE(hints->Show(bubble));
    hints->ShowHintD();
    EXPECT_TRUE(HintController::IsPending(Game::HintKinds::kHintD));
    hints->OnEditAction(HintController::kEditRefused);
    EXPECT_TRUE(HintController::IsPending(Game::HintKinds::kEditRefused));
    hints->OnEditAction(99);
    EXPECT_EQ(hints->GetActiveHints()->Count(), 1);
}

TEST_F(HintControllerTest, SetOnMapWithTheCurrentValueChangesNothing)
{
    Ref<GameController> game = NewGame();
    Ref<HintController> hints = game->GetHintController();
    auto bubble = New<QuietHint>(game->GetWorld());
    ASSERT_TRUE(hints->Show(bubble));
    Ref<Game::SceneContainer> layer = game->GetWorld()->GetView()->GetPanelLayer();
    EXPECT_EQ(bubble->get_Container(), layer);
    // A position set by hand shows whether the bubble is placed anew. NewGame has already set the
    // map view, so the call below must leave both the layer and (3, 4) as they are.
    bubble->SetPosition(3.0f, 4.0f);
    hints->SetOnMap(true);
    EXPECT_TRUE(hints->IsOnMap());
    EXPECT_EQ(bubble->get_Container(), layer);
    EXPECT_EQ(bubble->GetPosition(), Vector2(3.0f, 4.0f));
}

TEST_F(HintControllerTest, ACustomHintClearsEveryHintAndShowsItsCountedText)
{
    Ref<GameController> game = NewGame();
    Ref<HintController> hints = game->GetHintController();
    auto bubble = New<QuietHint>(game->GetWorld());
    ASSERT_TRUE(hints->Show(bubble));
    // Show would refuse a second bubble here. A custom hint removes what is up first, which is why
    // it succeeds with a bubble on screen.
    EXPECT_TRUE(hints->ShowCustomHint(Game::TextId::HintLineFull, 3));
    // The bubble that was up fades out; the custom one is the only hint.
    ASSERT_EQ(hints->GetActiveHints()->Count(), 1);
    Ref<Game::CustomHintNode> custom = quarn::As<Game::CustomHintNode>((*hints->GetActiveHints())[0]);
    ASSERT_TRUE(custom);
    EXPECT_FALSE(hints->GetCurrentTip());
    const Game::StringKey key = custom->GetTextKey();
    EXPECT_EQ(key.key, Game::TextId::HintLineFull);
    EXPECT_TRUE(key.hasCount);
    EXPECT_EQ(key.count, 3);
    // A second one takes its place.
    EXPECT_TRUE(hints->ShowCustomHint(Game::TextId::HintShapes, 1));
    ASSERT_EQ(hints->GetActiveHints()->Count(), 1);
    EXPECT_NE((*hints->GetActiveHints())[0].Get(), static_cast<HintNode*>(custom.Get()));
}

}  // namespace GameTests::hint_controller_tests

// Each QUARN_CLASS above has its QUARN_DEFINE here, outside the namespace and under its full name.
// A node class added to this file needs both.
QUARN_DEFINE(GameTests::hint_controller_tests::QuietHint);
QUARN_DEFINE(GameTests::hint_controller_tests::QuietTip);
