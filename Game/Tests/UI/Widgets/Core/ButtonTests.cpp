// Buttons and focus groups driven through the touch manager, frame by frame:
// each case scripts touches and key-downs and reads back the trace of hooks,
// callbacks and posted interface events (kind, sub-type, source).

#include <functional>

#include "Game/Tests/UI/Widgets/WidgetTestSupport.h"

namespace GameTests::widgets
{
namespace
{

using OmbraEngine::TouchPhase;
using Trace = std::vector<std::string>;
using Groups = quarn::GcVector<Ref<FocusGroup>>;

// A case runs in a fixed order: setup builds the buttons, recorded becomes the filter, the frames
// run, and expected must equal the whole trace, entry by entry.
struct TraceCase
{
    // Becomes the test's name, so it must be unique in the table and use only characters
    // googletest accepts there: letters, digits and underscores.
    const char* name;
    // Builds the buttons; returns the groups whose owners update them.
    Groups (*setup)(WidgetScene& scene);
    // Kinds are listed without their suffix: "post" lets "A:post16" through and "moved" lets
    // "B:moved>A" through. Case matters, since "activated" is the hook and "Activated" the
    // callback. A kind that is not listed is simply absent from the trace, which does not mean
    // that it did not happen.
    std::set<std::string> recorded;
    std::vector<Frame> frames;
    Trace expected;
};

// The third frame has no touch and is needed to end the hover: HoverEnded and focus- come there,
// not in the frame where the finger lifts.
std::vector<Frame> Tap(float x, float y)
{
    return {Finger(TouchPhase::Began, x, y), Finger(TouchPhase::Ended, x, y), NoInput()};
}

// Plays the parts back to back with no frame between them, so any pause has to be inside a part,
// such as the empty frame at the end of Tap.
std::vector<Frame> Join(std::initializer_list<std::vector<Frame>> parts)
{
    std::vector<Frame> frames;
    for (const auto& part : parts)
        frames.insert(frames.end(), part.begin(), part.end());
    return frames;
}

// The null group makes the button loose, and the empty result means that the run has no group to
// update.
Groups OneLoose(WidgetScene& scene)
{
    scene.Add(nullptr, 'A', 0, 0);
    return {};
}

// Toggles without CanDeselect behave as radio buttons: once selected, a member is locked until
// another takes the selection. A button reaches 50 to each side, so A covers x -50 to 50 and B 150
// to 250, and a touch at 0 or 200 meets just one.
Groups RadioPair(WidgetScene& scene)
{
    Ref<FocusGroup> group = New<FocusGroup>();
    for (auto [label, x] : {std::pair{'A', 0.0f}, std::pair{'B', 200.0f}})
        scene.Add(group, label, x, 0)->IsToggle = true;
    return {group};
}

// Both members answer to key 49, so the order of adding decides, and A comes first.
Groups SharedKey(WidgetScene& scene)
{
    Ref<FocusGroup> group = New<FocusGroup>();
    scene.Add(group, 'A', 0, 0)->Key = 49;
    scene.Add(group, 'B', 200, 0)->Key = 49;
    return {group};
}

// The setups are plain function pointers, so a lambda in this table must not capture anything.
// Buttons and groups come into being only when setup is called inside the test.
const TraceCase kTraceCases[] = {
    {"TapActivatesALooseButton",
     OneLoose,
     kButtonKinds,
     Tap(0, 0),
     {"A:HoverStarted", "A:focus+", "A:post1", "A:Pressed", "A:post4",  // began
      "A:activated", "A:Activated", "A:post16", "A:post8",              // ended
      "A:HoverEnded", "A:focus-", "A:post2"}},                          // no touch: hover lost
    {"OwnHoverSoundKeepsTheCallbacks",
     [](WidgetScene& scene) {
         // The two bits take away post1 and post2, the hover events of the plain tap above. The
         // other posts, 4, 16 and 8, and all callbacks stay.
         scene.Add(nullptr, 'A', 0, 0)->ownSounds = 1 | 2;
         return Groups{};
     },
     kButtonKinds,
     Tap(0, 0),
     {"A:HoverStarted", "A:focus+", "A:Pressed", "A:post4", "A:activated", "A:Activated", "A:post16", "A:post8",
      "A:HoverEnded", "A:focus-"}},
    {"DragOffAndReleaseOutside",
     OneLoose,
     kButtonKinds,
     {Finger(TouchPhase::Began, 0, 0), Finger(TouchPhase::Moved, 200, 0), Finger(TouchPhase::Moved, 200, 0),
      Finger(TouchPhase::Ended, 200, 0)},
     {"A:HoverStarted", "A:focus+", "A:post1", "A:Pressed", "A:post4",  // began
      "A:Dragged", "A:HoverEnded", "A:focus-", "A:post2",               // off: hover follows after the move
      "A:post8", "A:Dragged",                                           // the press follows the hover
      "A:ReleasedOutside"}},
    {"DragBackOnActivates",
     OneLoose,
     kButtonKinds,
     {Finger(TouchPhase::Began, 0, 0), Finger(TouchPhase::Moved, 200, 0), Finger(TouchPhase::Moved, 200, 0),
      Finger(TouchPhase::Moved, 0, 0), Finger(TouchPhase::Moved, 0, 0), Finger(TouchPhase::Ended, 0, 0)},
     {"A:HoverStarted", "A:focus+", "A:post1",   "A:Pressed",   "A:post4",     "A:Dragged",      "A:HoverEnded",
      "A:focus-",       "A:post2",  "A:post8",   "A:Dragged",   "A:Dragged",   "A:HoverStarted", "A:focus+",
      "A:post1",        "A:post4",  "A:Dragged", "A:activated", "A:Activated", "A:post16",       "A:post8"}},
    {"DisabledButtonSwallowsTheTouch",
     [](WidgetScene& scene) {
         // A has the higher priority and is asked first. Being disabled it reports nothing, yet it
         // takes the touch, so B gets no Pressed.
         scene.Add(nullptr, 'A', 0, 0, 5)->set_IsEnabled(false);
         scene.Add(nullptr, 'B', 0, 0, 1);
         return Groups{};
     },
     kButtonKinds,
     {Finger(TouchPhase::Began, 0, 0), Finger(TouchPhase::Moved, 10, 0), Finger(TouchPhase::Ended, 10, 0)},
     // B, below, only hovers: hover follows the pointer, not the touch.
     {"B:HoverStarted", "B:focus+", "B:post1"}},
    {"SelectedRadioButtonIgnoresTouchesUntilAnotherIsSelected",
     RadioPair,
     {"Pressed", "Activated", "selected+", "selected-"},
     Join({Tap(0, 0), Tap(0, 0), Tap(200, 0), Tap(0, 0)}),
     {"A:Pressed", "A:selected+", "A:Activated",                   // A selected and locked
      "B:Pressed", "A:selected-", "B:selected+", "B:Activated",    // the second tap on A did nothing
      "A:Pressed", "B:selected-", "A:selected+", "A:Activated"}},  // A unlocked by B's selection
    {"SelectedRadioButtonIgnoresItsKey",
     [](WidgetScene& scene) {
         // The empty frame in this case separates two presses of key 32. The first selects A and
         // thereby locks it, so the second adds nothing to the trace.
         Groups groups = RadioPair(scene);
         groups[0]->get_Members()->get_Item(0)->Key = 32;
         return groups;
     },
     {"Activated", "selected+", "post"},
     {Keys({32}), NoInput(), Keys({32})},
     {"A:post16", "A:selected+", "A:Activated"}},
    {"SharedKeyFiresTheFirstMemberOnlyAndOncePerPress",
     SharedKey,
     {"Activated", "activated", "post"},
     {Keys({49}), NoInput(), Keys({49})},
     {"A:post16", "A:activated", "A:Activated", "A:post16", "A:activated", "A:Activated"}},
    {"AltKeyRecordsTheKeyAndKeyZeroNeverFires",
     [](WidgetScene& scene) {
         // All three share one spot because only keys matter here. C answers to 258 through AltKey
         // although its Key is 50. E has the same pair but stands later in the group, so it stays
         // silent.
         Ref<FocusGroup> group = New<FocusGroup>();
         Ref<TraceButton> c = scene.Add(group, 'C', 0, 0);
         c->Key = 50;
         c->AltKey = 258;
         scene.Add(group, 'D', 0, 0)->AltKey = 258;  // no Key: no shortcut
         Ref<TraceButton> e = scene.Add(group, 'E', 0, 0);
         e->Key = 50;
         e->AltKey = 258;
         return Groups{group};
     },
     {"Activated"},
     {Keys({258})},
     {"C:Activated"}},
    {"FirstGroupUpdatedWinsAKey",
     [](WidgetScene& scene) {
         Ref<FocusGroup> first = New<FocusGroup>();
         Ref<FocusGroup> second = New<FocusGroup>();
         scene.Add(first, 'A', 0, 0)->Key = 13;
         scene.Add(second, 'B', 0, 0)->Key = 13;
         // The order of this list is the order of updating. Second goes first, so B takes key 13
         // even though A's group was created earlier.
         return Groups{second, first};
     },
     {"Activated"},
     {Keys({13})},
     {"B:Activated"}},
    {"DisabledButtonsKeyOnlyWithKeyWhenDisabled",
     [](WidgetScene& scene) {
         // Both keys go down in the same frame. A disabled button ignores its key unless
         // KeyWhenDisabled is set, so A is silent and B fires.
         Ref<FocusGroup> group = New<FocusGroup>();
         Ref<TraceButton> a = scene.Add(group, 'A', 0, 0);
         a->Key = 27;
         a->set_IsEnabled(false);
         Ref<TraceButton> b = scene.Add(group, 'B', 0, 0);
         b->Key = 32;
         b->set_IsEnabled(false);
         b->KeyWhenDisabled = true;
         return Groups{group};
     },
     {"Activated"},
     {Keys({27, 32})},
     {"B:Activated"}},
    {"OverlappingMembersOnlyTheFocusTakesTheTouch",
     [](WidgetScene& scene) {
         // Touch priority only decides who is asked first. B is asked, the group picks A as its
         // focus, B is told with moved>A, and the press goes to A.
         Ref<FocusGroup> group = New<FocusGroup>();
         scene.Add(group, 'A', 0, 0, 1);
         scene.Add(group, 'B', 0, 0, 2);  // asked first, but A is first in the group
         return Groups{group};
     },
     {"Pressed", "focus+", "moved"},
     {Finger(TouchPhase::Began, 0, 0)},
     {"B:moved>A", "A:focus+", "A:Pressed"}},
    {"PriorityMemberWinsTheFocus",
     [](WidgetScene& scene) {
         Ref<FocusGroup> group = New<FocusGroup>();
         scene.Add(group, 'A', 0, 0, 2);
         // A is ahead both in group order and in touch priority, so only focusPriority can explain
         // that P gets the focus.
         scene.Add(group, 'P', 0, 0, 1)->focusPriority = true;
         return Groups{group};
     },
     {"Pressed", "focus+", "moved"},
     {Finger(TouchPhase::Began, 0, 0)},
     {"A:moved>P", "P:focus+", "P:Pressed"}},
    {"FocusStaysWhileHoveredAndClearsWithoutTouch",
     [](WidgetScene& scene) {
         Ref<FocusGroup> group = New<FocusGroup>();
         // B is first in the group and has the higher touch priority, so a fresh choice at x 30
         // would favour it. That A keeps the focus there shows that a hovered focus is not chosen
         // anew.
         scene.Add(group, 'B', 60, 0, 2);  // overlaps A between x 10 and 50
         scene.Add(group, 'A', 0, 0, 1);
         return Groups{group};
     },
     {"focus+", "focus-", "moved"},
     {Finger(TouchPhase::Began, -30, 0), Finger(TouchPhase::Moved, 30, 0), Finger(TouchPhase::Moved, 80, 0), NoInput()},
     {"B:moved>A", "A:focus+",                       // only A under the finger
      "A:focus-", "A:moved>B", "B:focus+",           // A kept it in the overlap, lost it beyond
      "B:focus-", "B:moved>null", "A:moved>null"}},  // no touch: no focus
    {"DrawDepthOrdersButtonsWithoutAPriority",
     [](WidgetScene& scene) {
         // A priority of -1 counts as not set, so the depths below decide: 9 is asked before 3.
         Ref<TraceButton> a = scene.Add(nullptr, 'A', 0, 0, -1);
         Ref<TraceButton> b = scene.Add(nullptr, 'B', 0, 0, -1);
         a->depth = 9;
         b->depth = 3;
         return Groups{};
     },
     {"Pressed"},
     {Finger(TouchPhase::Began, 0, 0)},
     {"A:Pressed"}},
    {"HandlerRebuildingTheGroupStopsTheWalk",
     [](WidgetScene& scene) {
         // In the first frame keys 49 and 50 are both down. A fires on 49 and its handler empties
         // the group, so B, already removed, must not fire on 50. The walk ends there, and C
         // answers to the 50 of the second frame.
         Ref<FocusGroup> group = New<FocusGroup>();
         Ref<TraceButton> a = scene.Add(group, 'A', 0, 0);
         a->Key = 49;
         a->add_Activated(
             quarn::MakeDelegate<void(Ref<Button>, Ref<Game::SceneTouch>)>([group](Ref<Button>, Ref<Game::SceneTouch>) {
                 group->Clear();
                 // Constructing the button with the group is enough to join it: C never passes
                 // through scene.Add and still gets its key.
                 New<TraceButton>(group, 'C', 0, 0, 0)->Key = 50;
             }));
         scene.Add(group, 'B', 0, 0)->Key = 50;
         return Groups{group};
     },
     {"Activated"},
     {Keys({49, 50}), Keys({50})},
     {"A:Activated", "C:Activated"}},
};

// Has no members on purpose: the scene and the groups are locals of the test body, where the
// collector sees their references.
class ButtonTrace : public ::testing::TestWithParam<TraceCase>
{
};

TEST_P(ButtonTrace, HooksCallbacksAndPostedEvents)
{
    const TraceCase& c = GetParam();
    WidgetScene scene;
    Groups groups = c.setup(scene);
    // Set after setup, so the case's filter is meant for what the frames cause and not for the
    // changes setup makes, such as disabling a button.
    s_Recorded = c.recorded;
    scene.Run(c.frames, groups);
    EXPECT_EQ(s_Trace, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Widgets, ButtonTrace, ::testing::ValuesIn(kTraceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Button, PostedEventsAreInterfaceEventsOfTheButton)
{
    WidgetScene scene;
    Ref<TraceButton> a = scene.Add(nullptr, 'A', 0, 0);
    a->Activate();
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    // Must be an ASSERT, because the next line indexes the list. Exactly one event also shows that
    // a direct Activate posts nothing besides the activation.
    ASSERT_EQ(director->recentEvents->Count(), 1);
    Ref<Game::GameEvent> event = (*director->recentEvents)[0];
    EXPECT_EQ(event->kind, 0x1000000u);
    EXPECT_EQ(event->uiKind, 16);
    EXPECT_EQ(event->widget, Ref<quarn::Object>(a));
    EXPECT_EQ(event->uiValue, -1);
    EXPECT_FALSE(event->uiFlag);
    EXPECT_EQ(event->uiAmount, -1.0f);
    EXPECT_EQ(event->day, -1);
    EXPECT_EQ(event->week, -1);
    // The comparison is exact, so the director's clock must not move between Activate and this
    // read. No frame is run in between.
    EXPECT_EQ(event->time, director->GetDspTime());
}

TEST(Button, ActivateRunsTheHookFirstAndKeysPostFirst)
{
    WidgetScene scene;
    s_Recorded = {"Activated", "activated", "post"};
    Ref<FocusGroup> group = New<FocusGroup>();
    Ref<TraceButton> a = scene.Add(group, 'A', 0, 0);
    // The two paths differ in order. Activate gives activated, Activated, post16, while
    // OnKeyActivated posts first and gives post16, activated, Activated.
    a->Activate();
    a->OnKeyActivated();
    a->set_IsEnabled(false);
    a->Activate();  // disabled: nothing
    EXPECT_EQ(s_Trace, (Trace{"A:activated", "A:Activated", "A:post16", "A:post16", "A:activated", "A:Activated"}));
}

TEST(Button, ToggleRuleAndRadioLock)
{
    WidgetScene scene;
    Ref<TraceButton> check = scene.Add(nullptr, 'C', 0, 0);
    check->IsToggle = true;
    check->CanDeselect = true;
    check->Activate();
    check->Activate();
    EXPECT_FALSE(check->IsSelected);  // a check box switches back
    EXPECT_FALSE(check->InputLocked);

    Ref<TraceButton> radio = scene.Add(nullptr, 'R', 0, 0);
    radio->IsToggle = true;
    radio->IsSelected = true;  // selected without the setter: not locked yet
    radio->RefreshRadioLock();
    EXPECT_TRUE(radio->InputLocked);
    // The setter updates the lock by itself, so no call of RefreshRadioLock is needed here, unlike
    // after the direct write to the field above.
    radio->set_IsSelected(false);
    EXPECT_FALSE(radio->InputLocked);
}

TEST(Button, TouchPriorityIsTheDepthUntilSet)
{
    WidgetScene scene;
    Ref<TraceButton> a = scene.Add(nullptr, 'A', 0, 0, -1);
    // Set after construction and still returned below, so the priority is read from the depth at
    // the time of asking, not fixed when the button is made.
    a->depth = 7;
    EXPECT_EQ(a->get_TouchPriority(), 7);
    a->set_TouchPriority(1000);
    EXPECT_EQ(a->get_TouchPriority(), 1000);
    EXPECT_EQ(a->get_RawTouchPriority(), 1000);
}

// A touch that begins on a button is judged where the touch manager found it,
// not at the engine's pointer (which a second finger moves to the fingers'
// midpoint): the button in a group and the one without are pressed, and a
// disabled one swallows the touch on it and lets one beside it through.
TEST(Button, ATouchThatBeginsOnItIsJudgedWhereTheTouchIs)
{
    WidgetScene scene;
    Ref<TraceButton> grouped = scene.Add(New<FocusGroup>(), 'A', 0, 0);
    Ref<TraceButton> alone = scene.Add(nullptr, 'B', 200, 0);
    // One engine finger held far from both: the engine's pointer is there.
    OmbraEngine::Touch far;
    far.m_FingerId = 3;
    // Turns the scene point (-400, 300) into engine pixels: -400 * 2 + 512 = -288 and 300 * 2 +
    // 384 = 984. Judged by this pointer, both buttons would be missed.
    far.m_Position = OmbraEngine::Vector2(-400.0f * 2.0f + 512.0f, 300.0f * 2.0f + 384.0f);
    far.m_Phase = TouchPhase::Stationary;
    EngineDouble::s_Touches = {far};
    // Makes a touch that already has scene coordinates and hands it straight to the button,
    // without a run of the touch manager.
    auto touchAt = [](float x, float y) {
        Ref<Game::SceneTouch> touch = New<Game::SceneTouch>();
        touch->position = OmbraEngine::Vector2(x, y);
        return touch;
    };
    s_Recorded = {"Pressed"};
    EXPECT_TRUE(grouped->OnTouchBegan(touchAt(10.0f, 10.0f)));
    EXPECT_TRUE(alone->OnTouchBegan(touchAt(210.0f, 0.0f)));
    EXPECT_EQ(s_Trace, (Trace{"A:Pressed", "B:Pressed"}));
    alone->set_IsEnabled(false);
    // The button spans x 150 to 250, so 210 is on it and is swallowed, while 400 is beside it and
    // is refused.
    EXPECT_TRUE(alone->OnTouchBegan(touchAt(210.0f, 0.0f)));
    EXPECT_FALSE(alone->OnTouchBegan(touchAt(400.0f, 0.0f)));
    // The list is static and outlives this scene, so the held finger has to be removed by hand.
    // The checks above are EXPECTs, so a failure still reaches this line.
    EngineDouble::s_Touches.clear();
}

TEST(Button, HandlersOfAnotherDelegateTypeAreRefused)
{
    WidgetScene scene;
    Ref<TraceButton> a = scene.Add(nullptr, 'A', 0, 0);
    auto selectionHandler = quarn::MakeDelegate<void(Ref<Button>)>([](Ref<Button>) {});
    auto touchHandler = quarn::MakeDelegate<void(Ref<Button>, Ref<Game::SceneTouch>)>(
        [](Ref<Button>, Ref<Game::SceneTouch>) { Record('A', "extra"); });
    // Both calls compile, because the type of a handler is checked only at run time: the press
    // wants a button and a touch, the selection change only a button.
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { a->add_Pressed(selectionHandler); }));
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { a->add_SelectionChanged(touchHandler); }));

    s_Recorded = {"extra"};
    a->add_Activated(touchHandler);
    a->Activate();
    // The handler is removed through the same delegate that was added. Two activations with a
    // single "A:extra" show that the removal worked.
    a->remove_Activated(touchHandler);
    a->Activate();
    EXPECT_EQ(s_Trace, (Trace{"A:extra"}));
}

// Counts the notifications, so a test can tell a repeated store from a change of value.
class LockCounter final : public Game::Widget
{
public:
    void OnInputLockChanged() override { ++calls; }
    std::int32_t calls = 0;
    QUARN_CLASS("GameTests", LockCounter, Game::Widget) {}
};

TEST(Widget, InputLockNotifiesOnEveryStoreAndTagsDefaultToOne)
{
    Ref<LockCounter> widget = New<LockCounter>();
    EXPECT_EQ(widget->get_AudioTag(), 1);
    widget->set_InputLocked(true);
    widget->set_InputLocked(true);
    EXPECT_EQ(widget->calls, 2);
    // Finds the prefix at position 0, so only the start of the text is checked. The name is Widget
    // although the object is a LockCounter.
    EXPECT_EQ(Utf8(widget->ToString()).rfind("Widget ", 0), 0u);
}

// ---- Focus group operations called by owners ----

// A group of two check boxes, A and B, and a plain button N. Kept on the
// stack, where the collector sees its references.
struct GroupOfThree
{
    GroupOfThree()
    {
        group = New<FocusGroup>();
        a = scene.Add(group, 'A', 0, 0);
        b = scene.Add(group, 'B', 200, 0);
        n = scene.Add(group, 'N', 400, 0);
        for (const Ref<TraceButton>& toggle : {a, b})
        {
            toggle->IsToggle = true;
            toggle->CanDeselect = true;
        }
    }

    // Declared first so that it exists before the constructor adds buttons to it, and is destroyed
    // after the references below.
    WidgetScene scene;
    Ref<FocusGroup> group;
    Ref<TraceButton> a, b, n;
};

TEST(FocusGroupOps, SelectExclusiveLeavesMembersWithoutToggleAlone)
{
    GroupOfThree g;
    auto& [scene, group, a, b, n] = g;
    // Written to the field, not through the setter, so that N carries the flag without the group
    // taking part.
    n->IsSelected = true;
    b->set_IsSelected(true);
    s_Recorded = {"selected+", "selected-", "groupsel"};
    s_Trace.clear();
    // The group walks its members before A reports its own change: A is told, B is deselected and
    // then told, and selected+ comes last. N is not a toggle, so it is neither told nor
    // deselected.
    a->set_IsSelected(true);
    EXPECT_EQ(s_Trace, (Trace{"A:groupsel>A", "B:selected-", "B:groupsel>A", "A:selected+"}));
    EXPECT_TRUE(n->IsSelected);
    EXPECT_TRUE(group->HasSelection());
    a->set_IsSelected(false);
    EXPECT_FALSE(group->HasSelection());  // N is no toggle
}

TEST(FocusGroupOps, ClearFocusKeepsOrResetsSelections)
{
    GroupOfThree g;
    auto& [scene, group, a, b, n] = g;
    a->set_IsSelected(true);
    // A move without a touch that began gives A hover and focus but no press, which keeps press
    // events out of the trace below.
    scene.Run({Finger(TouchPhase::Moved, 0, 0)}, {group});
    ASSERT_EQ(group->get_Current(), Ref<Button>(a));
    s_Recorded = {"HoverEnded", "focus-", "moved", "reset", "post"};
    s_Trace.clear();

    group->ClearFocus(true);
    EXPECT_EQ(s_Trace, (Trace{"A:HoverEnded", "A:post2", "A:focus-", "A:moved>null", "B:moved>null", "N:moved>null"}));
    EXPECT_TRUE(a->IsSelected);
    EXPECT_EQ(group->get_Current(), nullptr);

    s_Trace.clear();
    // Nothing has the focus any more, so no hover ends, yet each member is told moved>null again.
    // The resets follow in a second walk, after all of those.
    group->ClearFocus(false);
    EXPECT_EQ(s_Trace, (Trace{"A:moved>null", "B:moved>null", "N:moved>null", "A:reset", "B:reset", "N:reset"}));
}

TEST(FocusGroupOps, UnpressAllIsSilentAndReleaseMembersWalksInOrder)
{
    GroupOfThree g;
    auto& [scene, group, a, b, n] = g;
    a->SetPressed(true);
    b->SetPressed(true);
    s_Recorded = {"post", "release"};
    s_Trace.clear();
    // Posts are being recorded here, so a trace with only release entries proves that unpressing A
    // and B sent none.
    group->UnpressAll();
    EXPECT_FALSE(a->IsPressed);
    EXPECT_FALSE(b->IsPressed);
    // Reaches each member whatever its state: A and B are no longer pressed, and N never was.
    group->ReleaseMembers();
    EXPECT_EQ(s_Trace, (Trace{"A:release", "B:release", "N:release"}));
}

}  // namespace
}  // namespace GameTests::widgets

// Stands outside the namespaces and so needs the full name. It belongs to the QUARN_CLASS line in
// LockCounter, and the two must name the same class.
QUARN_DEFINE(GameTests::widgets::LockCounter);
