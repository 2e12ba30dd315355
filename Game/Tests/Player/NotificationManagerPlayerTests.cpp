// The notification manager in the running player: duplicates by text,
// the phases traced update by update with exact deltas, clearing while
// showing and in the gap, the placements, hiding and showing the bubble,
// and the application controller advancing it every frame.

#include <algorithm>
#include <string>
#include <vector>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Game/Tests/Support/OverlayPlayer.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::overlay_player
{
namespace
{

using Game::LocaleInfo;
using Game::LocalizedString;
using Game::NotificationManager;

// A name that finds no locale would be passed on into the message, so the first test asserts that
// both of its names resolve before it posts anything.
Ref<LocaleInfo> Locale(const char* name)
{
    return Game::LocalisationManager::GetInstance()->FindLocale(quarn::Str(name));
}

// Builds a message from its literal text and a locale that defaults to English; the tests of
// timing and placement leave the default, as the locale plays no part in them.
LocalizedString Message(const char* text, const char* locale = "en")
{
    return LocalizedString(Locale(locale), quarn::Str(text));
}

// The waiting texts in queue order, converted to UTF-8 so that a failed comparison prints readable
// strings. The message on screen is not among them: an update takes it off the queue when it makes
// its bubble.
std::vector<std::string> QueuedTexts(const Ref<NotificationManager>& manager)
{
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < manager->queue->Count(); ++i)
        texts.push_back((*manager->queue)[i].Message.text->ToUtf8());
    return texts;
}

// An empty string stands for no current bubble. The manager drops `current` as soon as a fade-out
// begins, so this reads empty while the old bubble is still fading on the stage.
std::string Shown(const Ref<NotificationManager>& manager)
{
    return manager->current ? manager->current->GetText()->ToUtf8() : std::string();
}

// The stage a visible bubble is expected to be a child of; compared by pointer with the bubble's
// container.
Ref<Game::Stage> OverlayStage()
{
    return AppMain::GetInstance()->GetStageLayers()->GetOverlayStack();
}

using NotificationTests = OverlayInPlayer;

// Posts five messages of which three survive. The third repeats "Saved" and the fifth repeats
// "Shared", and both are dropped although their locale or placement differs; "saved" stays because
// the comparison is case-sensitive.
TEST_F(NotificationTests, ATextAlreadyQueuedOrShownIsDroppedWhateverItsLocaleOrPlacement)
{
    ASSERT_TRUE(Locale("en"));
    ASSERT_TRUE(Locale("pl"));
    Ref<NotificationManager> manager = NotificationManager::GetInstance();
    struct Post
    {
        const char* text;
        const char* locale;
        std::int32_t placement;
    };
    const Post posts[] = {
        {"Saved", "en", 0},  {"Shared", "en", 1}, {"Saved", "pl", 1},  // another locale and placement
        {"saved", "en", 0},                                            // ordinal: case counts
        {"Shared", "en", 0},
    };
    for (const Post& post : posts)
        manager->Post(Message(post.text, post.locale), post.placement);
    EXPECT_EQ(QueuedTexts(manager), (std::vector<std::string>{"Saved", "Shared", "saved"}));
    // With nothing shown and no gap running, the update takes the oldest message off the queue.
    // From here "Saved" is held by the bubble alone, so the next post tests the comparison with
    // the shown text and not with the queue.
    manager->Update(0.5f);
    EXPECT_EQ(Shown(manager), "Saved");
    manager->Post(Message("Saved", "pl"), 0);
    EXPECT_EQ(QueuedTexts(manager), (std::vector<std::string>{"Shared", "saved"})) << "the shown text is dropped";
    manager->Post(Message("New"), 0);
    EXPECT_EQ(QueuedTexts(manager), (std::vector<std::string>{"Shared", "saved", "New"}));
}

// Checks one timer in its two uses: the time left of the shown message, 6 s, and then the gap
// until the next, 2 s. The gap starts with the fade, so the fade takes up part of it.
TEST_F(NotificationTests, EachMessageShowsSixSecondsAndTheNextComesTwoSecondsAfterTheFadeBegan)
{
    Ref<NotificationManager> manager = NotificationManager::GetInstance();
    manager->Post(Message("First"), 1);
    manager->Post(Message("Second"), 1);
    // Deltas in exact binary fractions, so that every timer value is exact.
    struct Step
    {
        float delta;
        const char* shown;
        // The timer expected after the update. An update that starts a message or a gap sets the
        // full time without taking its own delta off: the first step passes 0.5 and still leaves
        // 6.0.
        float timer;
    };
    // Traced: 6 - 4 = 2, 2 - 1.5 = 0.5, 0.5 - 0.5 = 0, so the message ends and the gap is set to
    // 2. Then 2 - 0.25 - 1.5 - 0.25 = 0, and "Second" appears in that same update.
    const Step steps[] = {
        {0.5f, "First", 6.0f}, {4.0f, "First", 2.0f}, {1.5f, "First", 0.5f},
        {0.5f, "", 2.0f},  // the timer ran out: the fade begins, the gap starts
        {0.25f, "", 1.75f},    {1.5f, "", 0.25f},     {0.25f, "Second", 6.0f},  // 2 s after the fade began
        {6.0f, "", 2.0f},      {2.0f, "", 0.0f},                                // the gap ran out with nothing queued
        {0.75f, "", 0.0f},                                                      // idle: the timer stays
    };
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        manager->Update(steps[i].delta);
        EXPECT_EQ(Shown(manager), steps[i].shown) << "step " << i;
        // Compared without tolerance, which holds only while the deltas stay exact binary
        // fractions; a step of 0.1 would break it.
        EXPECT_EQ(manager->timer, steps[i].timer) << "step " << i;
    }
    // Posting the same text again after its fade began is a new message.
    manager->Post(Message("Second"), 1);
    // The timer stands at 0 and nothing is shown, so this one update is enough to bring the
    // message up.
    manager->Update(0.5f);
    EXPECT_EQ(Shown(manager), "Second");
}

// Follows one bubble through its tweens. Direct updates move the manager's timer, while the frames
// run the tweens and, through the application controller, advance the manager too.
TEST_F(NotificationTests, TheBubbleFadesInOverASecondAndOutOverTheFadeTimeThenLeavesTheStage)
{
    Ref<NotificationManager> manager = NotificationManager::GetInstance();
    manager->Post(Message("Hello"), 1);
    // Counted before the update, because making the bubble is what raises its sound event.
    const std::size_t events = s_Events.size();
    manager->Update(0.5f);
    // A reference of the test's own: the manager lets go of `current` when the fade-out begins,
    // and the bubble is still inspected after that.
    Ref<Game::HintPlate> bubble = manager->current;
    ASSERT_TRUE(bubble);
    EXPECT_EQ(s_Events.size(), events + 1) << "the bubble's sound event";
    EXPECT_EQ(bubble->get_Container().Get(), OverlayStage().Get());
    EXPECT_EQ(bubble->get_Alpha(), 0);
    Ref<Game::TweenManager::TargetTweenList> fadeIn = Game::TweenManager::TweensWithTarget(bubble, false);
    ASSERT_EQ(fadeIn->Count(), 1);
    EXPECT_EQ((*fadeIn)[0]->GetDuration(), 1.0f);
    // Eleven frames at ten a second are 1.1 s, just past the one-second fade-in. They also take
    // time off the message, but far less than its 6 s, so the bubble is still current.
    RunFrames(11);
    EXPECT_EQ(bubble->get_Alpha(), 255);
    // Six seconds are enough to end the message whatever the frames above have already used up.
    manager->Update(6.0f);
    EXPECT_FALSE(manager->current);
    Ref<Game::TweenManager::TargetTweenList> fadeOut = Game::TweenManager::TweensWithTarget(bubble, false);
    ASSERT_EQ(fadeOut->Count(), 1);
    EXPECT_EQ((*fadeOut)[0]->GetDuration(), 0.45f);
    EXPECT_EQ((*fadeOut)[0]->GetDelay(), 0.0f);
    EXPECT_TRUE(bubble->get_Container()) << "still fading";
    // 0.6 s, past the 0.45 s fade; its end takes the bubble off the stage.
    RunFrames(6);
    EXPECT_FALSE(bubble->get_Container());
}

// Clear empties the queue and zeroes the timer but leaves the bubble alone. The next update finds
// the time used up and starts the usual fade and gap.
TEST_F(NotificationTests, ClearWhileShowingFadesAtTheNextUpdateAndShowsNothingMore)
{
    Ref<NotificationManager> manager = NotificationManager::GetInstance();
    manager->Post(Message("One"), 0);
    manager->Post(Message("Two"), 0);
    manager->Update(0.5f);
    ASSERT_EQ(Shown(manager), "One");
    manager->Clear();
    EXPECT_EQ(manager->timer, 0.0f);
    EXPECT_TRUE(QueuedTexts(manager).empty());
    EXPECT_EQ(Shown(manager), "One") << "the bubble stays until the next update";
    // A delta of zero is enough: it is the zeroed timer that ends the message, not the passing of
    // time.
    manager->Update(0.0f);
    EXPECT_EQ(Shown(manager), "");
    EXPECT_EQ(manager->timer, 2.0f);
    // Five seconds outlast the 2 s gap, so "Two" would have appeared by now had it survived the
    // clear.
    for (int i = 0; i < 5; ++i)
        manager->Update(1.0f);
    EXPECT_EQ(Shown(manager), "");
}

// In the gap no bubble is shown, so a cleared timer cuts the wait short: the next message need not
// sit out the 2 s.
TEST_F(NotificationTests, ClearInTheGapLetsTheNextMessageShowAtTheNextUpdate)
{
    Ref<NotificationManager> manager = NotificationManager::GetInstance();
    manager->Post(Message("One"), 0);
    manager->Update(0.5f);
    manager->Update(6.0f);
    ASSERT_EQ(Shown(manager), "");
    ASSERT_EQ(manager->timer, 2.0f);
    manager->Clear();
    EXPECT_EQ(manager->timer, 0.0f);
    manager->Post(Message("Two"), 0);
    manager->Update(0.0f);
    EXPECT_EQ(Shown(manager), "Two");
    // Clear while idle leaves the timer where it is.
    manager->Update(6.0f);
    manager->Update(2.0f);
    ASSERT_EQ(manager->timer, 0.0f);
    // A marker value: the timer is already 0 here, so a clear that wrote 0 while idle would go
    // unnoticed without it.
    manager->timer = -1.0f;
    manager->Clear();
    EXPECT_EQ(manager->timer, -1.0f);
}

// Expects the positions from the bubble's own bounds, since its size depends on the text. The
// origin is the centre of the screen, with y growing upwards.
TEST_F(NotificationTests, PlacementsPutTheBubbleTopCentreBottomLeftOrAtTheOrigin)
{
    const Game::SceneScreenManager& screen = *Game::SceneFramework::ScreenManager;
    const float halfWidth = screen.halfWidth;
    const float halfHeight = screen.halfHeight;
    struct Case
    {
        std::int32_t placement;
        const char* text;
    };
    // 1 is top centre and 0 bottom left; 7 and -1 stand for the other values, which leave the
    // bubble at the origin.
    const Case cases[] = {{1, "Top"}, {0, "Bottom left"}, {7, "Elsewhere"}, {-1, "Nowhere"}};
    for (const Case& c : cases)
    {
        Ref<NotificationManager> manager = NotificationManager::GetInstance();
        manager->Post(Message(c.text), c.placement);
        manager->Update(0.5f);
        Ref<Game::HintPlate> bubble = manager->current;
        ASSERT_TRUE(bubble) << c.text;
        const OmbraEngine::Rect bounds = bubble->GetBounds();
        const OmbraEngine::Vector2 at = bubble->GetPosition();
        float x = 0.0f;
        float y = 0.0f;
        // The position is the bubble's centre, so half its height comes off as well as the margin
        // of 50. With a half height of 540 and a bubble 60 high, y is 540 - 30 - 50 = 460 and the
        // upper edge lies at 490.
        if (c.placement == 1)
            y = halfHeight - bounds.height / 2.0f - 50.0f;
        else if (c.placement == 0)
        {
            // Half the bubble's size keeps its edge, not its centre, 50 from the border. With a
            // half width of 960 and a bubble 200 wide, x is 100 - 960 + 50 = -810 and the left
            // edge lies at -910.
            x = bounds.width / 2.0f - halfWidth + 50.0f;
            y = bounds.height / 2.0f - halfHeight + 50.0f;
        }
        EXPECT_FLOAT_EQ(at.x, x) << c.text;
        EXPECT_FLOAT_EQ(at.y, y) << c.text;
        // The growth alone makes 10, so anything above that shows that the text itself was
        // measured.
        EXPECT_GT(bounds.width, 10.0f) << "the text's rectangle grown by 5 on every side";
        // A fresh manager for each case; otherwise the next message would have to wait for this
        // one's 6 s and the gap after it.
        NotificationManager::ResetInstance();
    }
}

// The bubble keeps the posted text apart from the wrapped text its label draws, and both are
// checked.
TEST_F(NotificationTests, ALongTextWrapsWithinTheScreenWidthLessTheMargin)
{
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += (i ? " word" : "word") + std::to_string(i);
    Ref<NotificationManager> manager = NotificationManager::GetInstance();
    manager->Post(Message(words.c_str()), 1);
    manager->Update(0.5f);
    ASSERT_TRUE(manager->current);
    EXPECT_EQ(Shown(manager), words) << "the text as posted";
    const std::string drawn = manager->current->label->get_Text()->ToUtf8();
    // More than one line break means at least three lines.
    EXPECT_GT(std::count(drawn.begin(), drawn.end(), '\n'), 1) << drawn;
    const float limit = Game::SceneFramework::ScreenManager->width - 250.0f;
    // The limit holds for the text; the bubble may be 10 wider for its border of 5 on either side.
    EXPECT_LE(manager->current->GetBounds().width, limit + 10.0f);
    // The duplicate test compares the posted text, not the wrapped one.
    manager->Post(Message(words.c_str()), 0);
    EXPECT_TRUE(QueuedTexts(manager).empty());
}

// Visibility only detaches and reattaches the bubble; the timer and the queue go on as before.
TEST_F(NotificationTests, HidingAndShowingReattachesTheSameBubble)
{
    Ref<NotificationManager> manager = NotificationManager::GetInstance();
    manager->Post(Message("Shown"), 1);
    manager->Update(0.5f);
    Ref<Game::HintPlate> bubble = manager->current;
    ASSERT_TRUE(bubble);
    manager->set_IsVisible(false);
    EXPECT_FALSE(manager->get_IsVisible());
    EXPECT_FALSE(bubble->get_Container());
    // Hiding twice must leave the bubble off the stage, not toggle it back.
    manager->set_IsVisible(false);
    EXPECT_FALSE(bubble->get_Container());
    manager->set_IsVisible(true);
    EXPECT_EQ(bubble->get_Container().Get(), OverlayStage().Get());
    EXPECT_EQ(manager->current.Get(), bubble.Get());
    // Hidden messages use up their time; one made while hidden waits to be shown.
    manager->set_IsVisible(false);
    manager->Post(Message("Later"), 1);
    // Six seconds end "Shown" and two more run out the gap, so "Later" gets its bubble while the
    // manager is hidden.
    manager->Update(6.0f);
    manager->Update(2.0f);
    ASSERT_EQ(Shown(manager), "Later");
    EXPECT_FALSE(manager->current->get_Container());
    manager->set_IsVisible(true);
    EXPECT_EQ(manager->current->get_Container().Get(), OverlayStage().Get());
}

// Makes no update by hand, so any movement of the timer comes from the frames.
TEST_F(NotificationTests, TheApplicationControllerAdvancesTheManagerEveryFrame)
{
    Ref<NotificationManager> manager = NotificationManager::GetInstance();
    manager->Post(Message("Framed"), 0);
    RunFrames(1);
    EXPECT_EQ(Shown(manager), "Framed");
    EXPECT_FLOAT_EQ(manager->timer, 6.0f);
    RunFrames(10);  // one second at ten frames a second
    // The tolerance covers the rounding of ten subtractions of about 0.1, which has no exact
    // binary form.
    EXPECT_NEAR(manager->timer, 5.0f, 1e-4f);
}

}  // namespace
}  // namespace GameTests::overlay_player
