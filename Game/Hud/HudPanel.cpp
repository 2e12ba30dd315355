/*
 * Builds the buttons and layout cells of one HUD edge panel, derives their positions from the
 * screen's size and answers questions about them. The constructor fixes the edge direction first,
 * takes the screen figures from it, creates the buttons and their cells, and adds the drag handle
 * last because it needs the finished width. From then on LayoutSlots is the one place that
 * arranges the cells: construction and Resize force it, while a time step lets it run only as long
 * as a cell is changing. The buttons and the slide container are separate branches of the content,
 * so FollowSlide carries the slide's position over to the buttons. The queries at the end walk the
 * same button lists and change nothing.
 */
#include "Game/Hud/HudPanel.h"

#include <algorithm>

#include "Game/Foundation/DebugLog.h"
#include "Game/Foundation/EaseType.h"
#include "Game/Hud/CountedKindButton.h"
#include "Game/Hud/DragHandleButton.h"
#include "Game/Hud/HudSlot.h"
#include "Game/Hud/KindButton.h"
#include "Game/Hud/ShapeCountButton.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

// Lists the panel's fields and methods for the Quarn class builder. The entries name the members,
// so renaming or removing one has to be done here as well. The private helpers, such as
// SlidePosition, have no entry.
void HudPanel::QuarnDescribe(quarn::ClassBuilder<HudPanel>& quarnBuilder)
{
    QUARN_FIELD(Controller);
    QUARN_FIELD(Roles);
    QUARN_FIELD(LineSelector);
    QUARN_FIELD(SlideContainer);
    QUARN_FIELD(ButtonContainer);
    QUARN_FIELD(DragStartY);
    QUARN_FIELD(IsDragging);
    QUARN_FIELD(IsExpanded);
    QUARN_FIELD(IsPinned);
    QUARN_FIELD(PinOnNextReveal);
    QUARN_FIELD(SlideTween);
    QUARN_FIELD(CollapseTimer);
    QUARN_FIELD(ExpandedByHold);
    QUARN_FIELD(CollapsedWhilePressed);
    QUARN_FIELD(HoldTimer);
    QUARN_FIELD(ActionQueue);
    QUARN_FIELD(QueueTimer);
    QUARN_FIELD(RevealTimer);
    QUARN_FIELD(Slots);
    QUARN_FIELD(KindButtons);
    QUARN_FIELD(TouchOwner);
    QUARN_FIELD(DragsItem);
    QUARN_FIELD(LineButtons);
    QUARN_FIELD(LinesShown);
    QUARN_FIELD(LineSlotsShown);
    QUARN_FIELD(HiddenKinds);
    QUARN_FIELD(IsActive);
    QUARN_FIELD(ShownPosition);
    QUARN_FIELD(HiddenPosition);
    QUARN_FIELD(InwardDirection);
    QUARN_FIELD(RowSpacing);
    QUARN_FIELD(ContentY);
    QUARN_FIELD(OnScreen);
    QUARN_FIELD(SlideOutOffset);
    QUARN_FIELD(SlideInOffset);
    QUARN_FIELD(SlideOutConfig);
    QUARN_FIELD(SlideInConfig);
    QUARN_FIELD(Generation);
    QUARN_METHOD(BuildButtons);
    QUARN_METHOD(LayoutSlots);
    QUARN_METHOD(TakeScreenSize);
    QUARN_METHOD(Resize);
    QUARN_METHOD(RefreshSlots);
    QUARN_METHOD(CreateKindButton);
    QUARN_METHOD(PlaceButton);
    QUARN_METHOD(GetSlot);
    QUARN_METHOD(FollowSlide);
    QUARN_METHOD(Update);
    QUARN_METHOD(TickPulses);
    QUARN_METHOD(FirePulses);
    QUARN_METHOD(Enqueue);
    QUARN_METHOD(IsLineRevealPending);
    QUARN_METHOD(RemoveQueued);
    QUARN_METHOD(PlayAction);
    QUARN_METHOD(ExtendTimers);
    QUARN_METHOD(GetRemainingTime);
    QUARN_METHOD(OnTallyChanged);
    QUARN_METHOD(RefreshKind);
    QUARN_METHOD(OnKindAvailability);
    QUARN_METHOD(OnLineChanged);
    QUARN_METHOD(SetKindShown);
    QUARN_METHOD(SetAllKindsShown);
    QUARN_METHOD(FlashCount);
    QUARN_METHOD(SetLinesShown);
    QUARN_METHOD(SetLineSlotsShown);
    QUARN_METHOD(SetPinOnNextReveal);
    QUARN_METHOD(SetExpanded);
    QUARN_METHOD(SetPinned);
    QUARN_METHOD(ToggleExpanded);
    QUARN_METHOD(BeginDrag);
    QUARN_METHOD(DragTo);
    QUARN_METHOD(EndDrag);
    QUARN_METHOD(Show);
    QUARN_METHOD(Hide);
    QUARN_METHOD(DetachContent);
    QUARN_METHOD(FinishAnimations);
    QUARN_METHOD(Reset);
    QUARN_METHOD(RefreshLines);
    QUARN_METHOD(ClearLineSelection);
    QUARN_METHOD(ClearFocus);
    QUARN_METHOD(SetLineSelectorVisible);
    QUARN_METHOD(CancelLineSelector);
    QUARN_METHOD(IsLineSelectorVisible);
    QUARN_METHOD(OnTouchBegan);
    QUARN_METHOD(OnTouchMoved);
    QUARN_METHOD(OnTouchEnded);
    QUARN_METHOD(OnTouchCanceled);
    QUARN_METHOD(OnKindButtonPressed);
    QUARN_METHOD(OnLineButtonActivated);
    QUARN_METHOD(OnLineRemovalPending);
    QUARN_METHOD(OnLineGivenUp);
    QUARN_METHOD(FindKindButton);
    QUARN_METHOD(FindLineButton);
    QUARN_METHOD(IsKindVisible);
    QUARN_METHOD(IsBusy);
    QUARN_METHOD(AnyRevealed);
    QUARN_METHOD(AnyHovered);
    QUARN_METHOD(IsHorizontal);
    QUARN_METHOD(get_Controller);
    QUARN_METHOD(get_Roles);
    QUARN_METHOD(set_Roles);
    QUARN_METHOD(get_IsExpanded);
    QUARN_METHOD(get_IsPinned);
    QUARN_METHOD(get_IsDragging);
    QUARN_METHOD(get_LinesShown);
    QUARN_METHOD(get_LineSlotsShown);
    QUARN_METHOD(get_IsActive);
    QUARN_METHOD(set_IsActive);
    QUARN_METHOD(get_LineSelector);
    QUARN_METHOD(get_InwardX);
    QUARN_METHOD(get_InwardY);
    QUARN_METHOD(get_SlideOutY);
    QUARN_METHOD(get_SlideInY);
    QUARN_METHOD(get_CollapseTimer);
    QUARN_METHOD(get_QueueTimer);
    QUARN_METHOD(get_RevealTimer);
    QUARN_METHOD(get_HoldTimer);
    QUARN_METHOD(get_ActionQueue);
    QUARN_METHOD(get_SlideContainer);
    QUARN_METHOD(get_ButtonContainer);
    QUARN_METHOD(get_Slots);
    QUARN_METHOD(get_KindButtons);
    QUARN_METHOD(get_LineButtons);
    QUARN_METHOD(get_Generation);
    QUARN_METHOD(BumpGeneration);
}

namespace
{
// The x and y of a node, absolute, with the ease.
Ref<TweenConfig> MoveConfig(Vector2 to, std::int32_t ease)
{
    // The config holds only the target and the ease; the duration is given separately when a slide
    // starts, so one config serves slides of different lengths.
    return New<TweenConfig>()
        ->AddFloatProperty(quarn::Str(NodeTweens::kX), false, to.x)
        ->AddFloatProperty(quarn::Str(NodeTweens::kY), false, to.y)
        ->SetEaseType(ease);
}
}  // namespace

// The theme comes from the controller's world, so the controller must already have a world when a
// panel is made. The lists are created in the initializer list because BuildButtons, called from
// the body, fills and reads them.
HudPanel::HudPanel(Ref<quarn::Object> controller, std::int32_t roles, std::int32_t edge, bool split)
    : ScrollPanel(g_GameControllerHooks.GetWorld(controller)->GetTheme(), false, nullptr, -1.0f),
      ActionQueue(New<ActionList>()), Slots(New<SlotList>()), KindButtons(New<KindButtonList>()),
      LineButtons(New<LineButtonList>()), HiddenKinds(New<KindSet>())
{
    // Controller and Roles must be set before TakeScreenSize and BuildButtons: the first picks the
    // row spacing by the roles, the second asks the controller for stock and line colours.
    Controller = controller;
    Roles = roles;

    // The direction has to be known before anything is measured or built: the screen positions,
    // the slide offsets and the choice between row and column all follow from it.
    switch (edge)
    {
    case kEdgeRight: InwardDirection = Vector2(-1.0f, 0.0f); break;
    case kEdgeBottom: InwardDirection = Vector2(0.0f, 1.0f); break;
    case kEdgeLeft: InwardDirection = Vector2(1.0f, 0.0f); break;
    default: DebugLog::Assert(false, "HudPanel: the edge code is not 2, 4 or 6"); break;
    }
    TakeScreenSize();
    SetPosition(HiddenPosition.x, HiddenPosition.y);

    // The content joins the panel when it is shown; the panel's buttons
    // share a focus group of their own.
    Content->RemoveFromContainer();
    // The group must exist before BuildButtons, which hands it to every kind and line button it
    // creates.
    Group = New<FocusGroup>();

    SlideContainer = New<SceneContainer>();
    // Multiplying by the inward direction leaves one axis in use. The single layout at the bottom
    // gives (0, -71) out and (0, -11) in; at the left edge it gives (-71, 0) and (-11, 0).
    SlideOutOffset = InwardDirection * (split ? kSplitOut : kSingleOut);
    SlideInOffset = InwardDirection * (split ? kSplitIn : kSingleIn);
    SlideContainer->SetPosition(SlideOutOffset.x, SlideOutOffset.y);
    // The two offsets depend on the edge and the layout but not on the screen's size, so these
    // configs are made once and Resize leaves them alone.
    SlideOutConfig = MoveConfig(SlideOutOffset, EaseType::BackOut);
    SlideInConfig = MoveConfig(SlideInOffset, EaseType::ElasticOut);
    Content->AddChild(SlideContainer);

    // BuildButtons returns the length of the laid out cells, which becomes the panel's width even
    // when the cells form a column.
    SetWidth(BuildButtons());
    UpdateContentPosition(0.0f, 0.5f);
    if (!IsHorizontal())
        Content->set_Y(ContentY);

    // Only the single layout gets the handle. In a split panel LineSelector stays null, so code
    // that uses it has to test it first, as LayoutSlots and AnyHovered do.
    if (!split)
    {
        // The handle takes the panel's width, so it can only be made after the SetWidth call
        // above.
        LineSelector = New<DragHandleButton>(Theme, Group, get_Width());
        Items->Add(LineSelector);
        Items->Add(LineSelector->GetToggle());
        LineSelector->set_Y(kSelectorY);
        auto self = Ref<HudPanel>(this);
        LineSelector->add_Tapped(quarn::MakeDelegate<void()>([self]() { self->ToggleExpanded(); }));
        LineSelector->add_DragStarted(quarn::MakeDelegate<void()>([self]() { self->BeginDrag(); }));
        LineSelector->add_Dragged(quarn::MakeDelegate<void(float)>([self](float delta) { self->DragTo(delta); }));
        LineSelector->add_DragEnded(quarn::MakeDelegate<void()>([self]() { self->EndDrag(); }));
        SlideContainer->AddChild(LineSelector);
    }

    FollowSlide();
    // BuildButtons already laid out the cells, but the handle did not exist then. This second
    // forced pass gives it its extent around the centre.
    LayoutSlots(nullptr, true);
}

// ---- The screen's size ----

void HudPanel::TakeScreenSize()
{
    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float w = screen->halfWidth;
    const float h = screen->halfHeight;
    // Both positions are cleared first because Resize runs this again, and because a direction of
    // (0, 0) matches none of the branches below.
    ShownPosition = Vector2();
    HiddenPosition = Vector2();
    if (InwardDirection.x < 0.0f)
    {
        ShownPosition = Vector2(w - kSideMargin, 0.0f);
        HiddenPosition = Vector2(w + kHiddenFactor * kSideMargin, 0.0f);
    }
    else if (InwardDirection.y > 0.0f)
    {
        ShownPosition = Vector2(0.0f, kBottomMargin - h);
        HiddenPosition = Vector2(0.0f, -h - kBottomMargin);
    }
    else if (InwardDirection.x > 0.0f)
    {
        ShownPosition = Vector2(kSideMargin - w, 0.0f);
        HiddenPosition = Vector2(-kHiddenFactor * kSideMargin - w, 0.0f);
    }

    // A side panel's column starts at the same height below the top on
    // every screen (at least kMinHalfHeight above the centre); a lines-only
    // column spreads its rows over that height.
    RowSpacing = kRowSpacing;
    // These defaults are the bottom panel's final values, since it returns just below. They are
    // written on each call so that the result does not depend on the previous screen size.
    ContentY = 0.0f;
    if (IsHorizontal())
        return;
    const float u = std::max(kMinHalfHeight, h);
    float base = 0.0f;
    // A column of lines starts 27 - 15 = 12 higher than one of kinds, so that the top edges of the
    // differently sized circles are level: u + 27 in both cases.
    if ((Roles & kRoleKinds) != 0)
        base = u;
    else if ((Roles & kRoleLines) != 0)
        base = u + kKindRadius - kLineRadius;
    // With a half height of 300, u is 309 and base is 321, so the rows are (321 - 37) / 6, about
    // 47.3, apart and the content sits 321 - 300 = 21 above the screen's top edge.
    if ((Roles & kRoleLines) != 0 && (Roles & kRoleKinds) == 0)
        RowSpacing = (base - kSideMargin) / 6.0f;
    ContentY = base - h;
}

void HudPanel::Resize()
{
    TakeScreenSize();
    // The line cells take the new row spacing; the cells are laid out again
    // from the top of the column.
    for (const Ref<HudSlot>& slot : *Slots)
        if (slot->get_Button() && quarn::Is<LineButton>(slot->get_Button()))
            slot->Size = RowSpacing;
    // The layout is forced because a new Size alone need not mark a cell as changing, and an
    // unforced call could then return 0 as the width.
    SetWidth(LayoutSlots(nullptr, true));
    if (!IsHorizontal())
        Content->set_Y(ContentY);
    // Where the panel was going, at the new edge: a slide under way goes
    // on to the new position.
    const Vector2 target = OnScreen ? ShownPosition : HiddenPosition;
    // Without a tween the panel jumps to the target. A running tween still aims at the old edge
    // and would overwrite a position set here, so Show or Hide is called again to head for the new
    // one.
    if (!TweenManager::IsTweening(Ref<HudPanel>(this), false))
        SetPosition(target.x, target.y);
    else if (OnScreen)
        Show(false);
    else
        Hide();
}

// ---- Buttons ----

float HudPanel::BuildButtons()
{
    // One running position along the panel, which the addKind lambda advances by reference. With
    // both roles and a spacing of 52 the first kinds stand at 26, 94, 162, 230, 298 and 366, and
    // the first line button at 434 + 26 = 460. These are starting places; LayoutSlots at the end
    // sets the cells' positions.
    float position = RowSpacing / 2.0f;
    ButtonContainer = New<SceneContainer>();
    // The container starts invisible; playing a queued action is what shows it.
    ButtonContainer->set_IsVisible(false);
    Content->AddChild(ButtonContainer);
    auto self = Ref<HudPanel>(this);
    auto addKind = [&](std::int32_t kind, bool pressable) {
        Ref<KindButton> button = CreateKindButton(kind);
        PlaceButton(button, position);
        button->DisableTouch();
        if (pressable)
        {
            button->add_Pressed(quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
                [self](Ref<Button> pressed, Ref<SceneTouch> touch) { self->OnKindButtonPressed(pressed, touch); }));
        }
        ButtonContainer->AddChild(button);
        KindButtons->Add(button);
        position += kKindStep;
    };

    if ((Roles & kRoleKinds) != 0)
        for (std::int32_t kind : kFirstKinds)
            addKind(kind, true);
    if ((Roles & kRoleLines) != 0)
    {
        // The gap separates two groups, so it is left out when the lines are the first group in
        // the panel.
        if ((Roles & kRoleKinds) != 0)
            position += kGroupGap;
        const std::int32_t owned = g_GameControllerHooks.GetTallyTotal(Controller, kLineKind);
        const std::int32_t colours = g_GameControllerHooks.GetWorld(Controller)->GetLineColourCount();
        const bool badgeAlways = g_GameControllerHooks.GetGameMode(Controller) != 2;
        for (std::int32_t i = 0; i < colours; ++i)
        {
            auto button = New<LineButton>(self, Controller, i, badgeAlways, Group);
            PlaceButton(button, position);
            // Lines are owned in colour order: with 3 owned, buttons 0, 1 and 2 are selected and
            // the rest are not.
            button->SetSelected(i < owned);
            button->add_Activated(quarn::MakeDelegate<void(Ref<Button>, Ref<SceneTouch>)>(
                [self](Ref<Button> activated, Ref<SceneTouch>) { self->OnLineButtonActivated(activated); }));
            button->add_stateChanged(quarn::MakeDelegate<void(Ref<LineButton>, bool)>(
                [self](Ref<LineButton> line, bool pending) { self->OnLineRemovalPending(line, pending); }));
            button->add_badgePressed(quarn::MakeDelegate<void(Ref<LineButton>)>(
                [self](Ref<LineButton> line) { self->OnLineGivenUp(line); }));
            ButtonContainer->AddChild(button);
            // Buttons are appended in colour order from 0, so a button's place in LineButtons is
            // its colour index. FindLineButton relies on this.
            LineButtons->Add(button);
            position += RowSpacing;
        }
    }
    if ((Roles & kRoleKinds) != 0)
    {
        position += kGroupGap;
        for (std::int32_t kind : kLastKinds)
            addKind(kind, false);
    }

    // Cells: the kinds but the special ones, the lines between spacers,
    // then the special kinds.
    auto addSlot = [&](Ref<HudButton> button, float size) {
        // The count is read before the new cell is added, so a cell's index equals its place in
        // Slots, which is how GetSlot looks it up.
        Slots->Add(New<HudSlot>(self, Slots->Count(), button, size));
    };
    // Two passes over KindButtons, here and after the lines, put the cells in display order. With
    // both roles that is 2, 3, 4, 5, 6, 8, spacer, lines, spacer, 7, 9.
    for (const Ref<KindButton>& button : *KindButtons)
        if (!KindButton::IsSpecialKind(button->get_Kind()))
            addSlot(button, HudSlot::kKindSize);
    if (LineButtons->Count() > 0)
    {
        const bool spacers = KindButtons->Count() > 0;
        if (spacers)
            addSlot(nullptr, HudSlot::kSpacerSize);
        for (const Ref<LineButton>& button : *LineButtons)
            addSlot(button, RowSpacing);
        if (spacers)
            addSlot(nullptr, HudSlot::kSpacerSize);
    }
    for (const Ref<KindButton>& button : *KindButtons)
        if (KindButton::IsSpecialKind(button->get_Kind()))
            addSlot(button, HudSlot::kKindSize);
    // RefreshSlots uses each button's cell without a null test, so it may run only once every kind
    // and line button has one.
    RefreshSlots();
    return LayoutSlots(nullptr, true);
}

// A side panel has no room beside its buttons for a number: its buttons
// show their counts as rows of icons; the bottom panel's show the number.
Ref<KindButton> HudPanel::CreateKindButton(std::int32_t kind)
{
    if (!IsHorizontal())
        return New<ShapeCountButton>(Ref<HudPanel>(this), Controller, kind, Group);
    return New<CountedKindButton>(Ref<HudPanel>(this), Controller, kind, Group);
}

void HudPanel::PlaceButton(Ref<HudButton> button, float position)
{
    // The position runs along x in the bottom panel and along y in a side panel; the cross
    // coordinate starts at 0.
    AddItemAt(button, IsHorizontal() ? position : 0.0f, IsHorizontal() ? 0.0f : position);
}

Ref<HudSlot> HudPanel::GetSlot(std::int32_t index)
{
    if (index < 0 || index >= Slots->Count())
        return nullptr;
    return (*Slots)[index];
}

void HudPanel::RefreshSlots()
{
    for (const Ref<KindButton>& button : *KindButtons)
    {
        const std::int32_t kind = button->get_Kind();
        // Either number keeps the cell: the count the button holds or the game's total. A kind
        // whose total has dropped to 0 therefore keeps its cell until the button's own count is 0
        // too.
        const bool held = button->get_Count() > 0 || g_GameControllerHooks.GetTallyTotal(Controller, kind) > 0;
        button->get_Slot()->SetShown(held && IsKindVisible(kind), ButtonContainer, false, 0.0f);
    }
    // Line buttons whose slot is selected are passed over, so their cells keep their present state
    // whatever LineSlotsShown says.
    for (const Ref<LineButton>& button : *LineButtons)
        if (!button->IsSlotSelected())
            button->get_Slot()->SetShown(LineSlotsShown, ButtonContainer, false, 0.0f);
    // The cells are finished before the layout because the layout reads their extents.
    for (const Ref<HudSlot>& slot : *Slots)
        slot->Finish();
    LayoutSlots(nullptr, true);
}

// Returns the distance from the first visible cell's centre to the last one's. An unforced call
// with nothing changing returns 0, which means no layout was done and not a length, so callers
// that use the result pass force.
float HudPanel::LayoutSlots(Ref<TimeStep> step, bool force)
{
    // This is decided before the cells advance. The step that brings Remaining down to 0 therefore
    // still gets its layout, and the cells do not stop just short of their final places.
    bool moving = false;
    for (const Ref<HudSlot>& slot : *Slots)
        moving = moving || slot->IsDirty || slot->Remaining > 0.0f;
    if (!moving && !force)
        return 0.0f;
    if (step)
        for (const Ref<HudSlot>& slot : *Slots)
            slot->Advance(step);

    // Cells centred on each other, the first at 0; a side panel grows down.
    float position = 0.0f;
    float last = 0.0f;
    for (const Ref<HudSlot>& slot : *Slots)
    {
        const float extent = slot->GetExtent();
        // The first cell adds no leading half, which puts its centre at 0. Extents of 68, 68 and
        // 52 give centres 0, 34 + 34 = 68 and 102 + 26 = 128. A cell of extent 0 takes no room,
        // and at the start of the row it leaves the next one at 0.
        if (position > 0.0f)
            position += extent / 2.0f;
        slot->SetPosition(IsHorizontal() ? position : -position);
        position += extent / 2.0f;
        // Cells without extent are ignored here, so a collapsed cell at the end does not spoil the
        // length below.
        if (extent > 0.0f)
            last = extent;
    }
    float centre = 0.0f;
    if (IsHorizontal() && LineButtons->Count() >= 4)
    {
        // The point midway between the third and fourth line buttons is moved to the panel's x of
        // 0. It is read after the loop, once the cells have their new positions. With fewer than
        // four line buttons centre stays 0 and the content's x is not touched.
        centre = ((*LineButtons)[2]->get_X() + (*LineButtons)[3]->get_X()) / 2.0f;
        Content->set_X(-centre);
    }
    // Position stands at the far edge of the last visible cell, so half of that cell is taken off:
    // 154 - 26 = 128 in the example above.
    const float length = position - last / 2.0f;
    // The handle gets the lengths on either side of the centre; a length of 900 with its centre at
    // 500 gives 500 and 400.
    if (LineSelector)
        LineSelector->Layout(centre, length - centre);
    return length;
}

float HudPanel::SlidePosition()
{
    return SlideContainer->get_Y();
}

// The buttons follow the slide container along the reveal axis.
void HudPanel::FollowSlide()
{
    // The buttons hang under ButtonContainer, so moving the slide container does not move them and
    // each has to be told. LineSelector is a child of the slide container and moves with it. With
    // the slide at -71, a button revealed to -11 stays at -11, because it takes the larger of the
    // two.
    const float value = SlidePosition();
    for (const Ref<KindButton>& button : *KindButtons)
        button->FollowPosition(value);
    for (const Ref<LineButton>& button : *LineButtons)
        button->FollowPosition(value);
}

// ---- Queries ----

Ref<KindButton> HudPanel::FindKindButton(std::int32_t kind)
{
    // Gives null for a kind without a button here, such as kind 1, whose stock is shown by the
    // line buttons, or any kind in a panel without the kinds role.
    for (const Ref<KindButton>& button : *KindButtons)
        if (button->get_Kind() == kind)
            return button;
    return nullptr;
}

Ref<LineButton> HudPanel::FindLineButton(std::int32_t index)
{
    // Rejects the -1 that a HudAction carries when it concerns no line.
    if (index < 0 || index >= LineButtons->Count())
        return nullptr;
    return (*LineButtons)[index];
}

bool HudPanel::IsKindVisible(std::int32_t kind)
{
    // HiddenKinds lists the exceptions, so a kind counts as visible until it is put there. Whether
    // the player holds any of it is a separate test in RefreshSlots.
    return !HiddenKinds->Contains(kind);
}

bool HudPanel::IsBusy()
{
    if (IsPinned)
        return true;
    for (const Ref<KindButton>& button : *KindButtons)
        if (button->get_IsPulsing())
            return true;
    for (const Ref<LineButton>& button : *LineButtons)
        if (button->get_IsPulsing())
            return true;
    return false;
}

bool HudPanel::AnyRevealed()
{
    // Goes by the IsRevealed flag and not by where the button stands, so a button still on its way
    // counts by its flag.
    for (const Ref<KindButton>& button : *KindButtons)
        if (button->get_IsRevealed())
            return true;
    for (const Ref<LineButton>& button : *LineButtons)
        if (button->get_IsRevealed())
            return true;
    return false;
}

bool HudPanel::AnyHovered()
{
    if (LineSelector && LineSelector->get_IsHovered())
        return true;
    for (const Ref<KindButton>& button : *KindButtons)
        if (button->get_IsHovered())
            return true;
    for (const Ref<LineButton>& button : *LineButtons)
        if (button->get_IsHovered())
            return true;
    return false;
}

}  // namespace Game

// Both macros stand outside the namespace, hence the qualified names.
QUARN_DEFINE(Game::HudPanel);
QUARN_DEFINE(Game::HudAction);
