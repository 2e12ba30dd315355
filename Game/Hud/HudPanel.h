#pragma once
// HudPanel: one edge panel of the in-game HUD, holding the player's kind
// and line buttons in a row (the bottom panel) or a column (a side panel)
// of layout cells, and turning everything that happens to the player's
// stock into small animations that never overlap: a queue of actions played
// one after another under a countdown, staggered reveals and a sweep that
// hides what was revealed, and the sounds of it posted to the director.
//
// File index: construction, buttons and layout (HudPanel.cpp); the queue,
// the per-frame update and the stock changes (HudPanelQueue.cpp); expanding,
// dragging, showing, resetting and the touches (HudPanelSlide.cpp).
//
// Contract:
// - Edge codes: 2 right, 4 bottom, 6 left (inward directions (-1, 0),
//   (0, 1), (1, 0)); the shown and hidden positions are (W - 37, 0) and
//   (W + 55.5, 0), (0, 50 - H) and (0, -H - 50), (37 - W, 0) and
//   (-55.5 - W, 0) with W and H the screen's half width and half height.
//   Any other code fails DebugLog's assertion and keeps (0, 0). The panel
//   starts at its hidden position with its content detached (Show puts it
//   back).
// - A side panel (inward direction without a y component) stacks its
//   buttons along y and reveals them along x; the bottom panel stacks along
//   x and reveals along y. Reveal offsets are the y components of the slide
//   offsets in both cases: the inward direction times -60 (out) and 0 (in)
//   in the split layout, -71 and -11 in the single one. The buttons follow
//   the slide container's y (FollowSlide).
// - Buttons (BuildButtons): kinds 2, 3, 4, 5, 6 and 8 from RowSpacing / 2 in
//   steps of 68 (with role 1), then 26 further on the line buttons in steps
//   of RowSpacing (with role 2), then 26 further kinds 7 and 9, which get no
//   pressed handler. Cells: the kind cells but 1, 7 and 9, the line cells
//   between two spacers (the spacers only with kind buttons), then 1, 7, 9.
// - RowSpacing 52; a side panel with line buttons and no kind buttons takes
//   (B - 37) / 6 with B = max(309, H) + 27 - 15.
// - The queue (HudAction codes 0-9, kHudAction...): Enqueue drops a line
//   reveal (0, 1) while one is pending; an action enqueued into an idle
//   queue plays in the next Update; each played action holds the next one
//   back by the delay it returns, in game time (a negative delay plays the
//   next one in the same frame). Playing an action shows the button
//   container first. An action enqueued while the queue is idle but not
//   empty fails DebugLog's assertion and is still appended.
// - Timers (game time, -1 = off): a played action sets the reveal sweep to
//   0.5 s and raises a running collapse timer to 0.5 s; hovering, an item
//   drag or a line edit raise a running collapse timer to 1 s. The sweep
//   hides the revealed kind and then line buttons 1/30 s apart once the
//   queue is empty and the panel is not busy (pinned or pulsing). An
//   expanded panel collapses after 8 s (11 s after unpinning) without
//   activity; only the bottom panel, which has the selector, counts down.
// - Events: a line added posts kind 0x1000000000, a line given up
//   0x2000000000 (the world's clock, the audio time, pan 0.5, volume 1);
//   expanding by hold or toggle posts the interface event 4096, collapsing
//   by the toggle 8192.
// - Generation grows by one at every Reset; the count flashes compare it
//   after their waits and drop themselves when it changed, so a game
//   started or restored within 2.4 s never takes the old game's counts or
//   cell scales. Reset also empties the queue.
// - Walks over the buttons while handlers run (the touch forwarding, the
//   per-frame update) go over snapshots of the lists.
// - A press on a kind button starts the item's drag onto the map; when the
//   game took it up, the touch's later phases also reach the game's drag
//   (moved, let go, cancelled) until the touch ends or the panel resets.
// Main thread only.

#include <cstdint>

#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class DragHandleButton;
class HudSlot;
class HudButton;
class KindButton;
class LineButton;

// One pending animation of a panel: what to play (Code) for which line
// colour (-1 when none) or item kind (0 when none).
struct HudAction
{
    std::int32_t Code = 0;
    std::int32_t Line = -1;
    std::int32_t Kind = 0;

    HudAction() = default;
    explicit HudAction(std::int32_t code) : Code(code) {}
    static HudAction WithLine(std::int32_t code, std::int32_t line)
    {
        HudAction action(code);
        action.Line = line;
        return action;
    }
    static HudAction WithKind(std::int32_t code, std::int32_t kind)
    {
        HudAction action(code);
        action.Kind = kind;
        return action;
    }

    bool operator==(const HudAction& other) const
    {
        return Code == other.Code && Line == other.Line && Kind == other.Kind;
    }

    std::int32_t get_Code() const { return Code; }
    void set_Code(std::int32_t value) { Code = value; }
    std::int32_t get_Line() const { return Line; }
    void set_Line(std::int32_t value) { Line = value; }
    std::int32_t get_Kind() const { return Kind; }
    void set_Kind(std::int32_t value) { Kind = value; }

    QUARN_STRUCT("Game", HudAction)
    {
        QUARN_FIELD(Code);
        QUARN_FIELD(Line);
        QUARN_FIELD(Kind);
    }
};

// The action codes.
enum HudActionCode : std::int32_t
{
    kRevealLinesSlowly = 0,
    kRevealLinesQuickly = 1,
    kRevealKindSlowly = 2,
    kRevealKindQuickly = 3,
    kMakeLineAvailable = 4,
    kLineAdded = 5,
    kLineRemoved = 6,
    kPulseUnavailableLines = 7,
    kRefreshKindCount = 8,
    kPulseKind = 9,
};

class HudPanel : public ScrollPanel
{
public:
    using SlotList = quarn::List<quarn::Ref<HudSlot>>;
    using ActionList = quarn::List<HudAction>;
    using KindButtonList = quarn::List<quarn::Ref<KindButton>>;
    using LineButtonList = quarn::List<quarn::Ref<LineButton>>;
    using KindSet = quarn::List<std::int32_t>;

    static constexpr std::int32_t kRoleKinds = 1;
    static constexpr std::int32_t kRoleLines = 2;
    static constexpr std::int32_t kEdgeRight = 2;
    static constexpr std::int32_t kEdgeBottom = 4;
    static constexpr std::int32_t kEdgeLeft = 6;
    static constexpr float kSideMargin = 37.0f;
    static constexpr float kBottomMargin = 50.0f;
    static constexpr float kHiddenFactor = 1.5f;
    static constexpr float kRowSpacing = 52.0f;
    static constexpr float kSplitOut = -60.0f;
    static constexpr float kSplitIn = 0.0f;
    static constexpr float kSingleOut = -71.0f;
    static constexpr float kSingleIn = -11.0f;
    static constexpr float kMinHalfHeight = 309.0f;
    // The large circle style's normal radius and the line button's.
    static constexpr float kKindRadius = 27.0f;
    static constexpr float kLineRadius = 15.0f;
    static constexpr float kKindStep = 68.0f;
    static constexpr float kGroupGap = 26.0f;
    static constexpr float kSelectorY = 40.0f;
    static constexpr float kRevealStagger = 1.0f / 30.0f;
    static constexpr float kSlotStagger = 1.0f / 3.0f;
    // The kinds with a button, in their two groups.
    static constexpr std::int32_t kFirstKinds[6] = {2, 3, 4, 5, 6, 8};
    static constexpr std::int32_t kLastKinds[2] = {7, 9};
    static constexpr std::int32_t kLineKind = 1;

    static constexpr float CollapseDelay = 8.0f;
    static constexpr float UnpinDelay = 11.0f;
    static constexpr float HoldDelay = 0.5f;
    static constexpr float RevealDelay = 0.5f;
    static constexpr float kActionHold = 0.5f;
    static constexpr float kActivityHold = 1.0f;
    static constexpr float kPlayedDelay = 0.75f;
    static constexpr float kRevealMargin = 0.25f;
    static constexpr float kRefreshHold = 0.25f;
    static constexpr float kSlideOutSeconds = 0.25f;
    static constexpr float kSlideInSeconds = 0.6f;
    static constexpr float kShowSeconds = 0.65f;
    static constexpr float kHideSeconds = 0.45f;
    static constexpr float kDragStretch = 80.0f;
    static constexpr float kDragStretchScale = 40.0f;
    static constexpr float kSideFlashScale = 2.0f;
    static constexpr float kBottomFlashScale = 1.5f;
    static constexpr std::uint64_t kLineAddedEvent = std::uint64_t{1} << 36;
    static constexpr std::uint64_t kLineRemovedEvent = std::uint64_t{1} << 37;
    static constexpr std::int32_t kExpandedEvent = 4096;
    static constexpr std::int32_t kCollapsedEvent = 8192;
    static constexpr std::int32_t kKeyUp = 273;
    static constexpr std::int32_t kKeyDown = 274;

    // The game in progress, a plain object: the controller stands a floor
    // above (GameControllerHooks).
    quarn::Ref<quarn::Object> Controller;
    std::int32_t Roles = 0;
    quarn::Ref<DragHandleButton> LineSelector;
    quarn::Ref<SceneContainer> SlideContainer;
    quarn::Ref<SceneContainer> ButtonContainer;
    float DragStartY = 0.0f;
    bool IsDragging = false;
    bool IsExpanded = false;
    bool IsPinned = false;
    bool PinOnNextReveal = false;
    quarn::Ref<Tween> SlideTween;
    float CollapseTimer = -1.0f;
    bool ExpandedByHold = false;
    bool CollapsedWhilePressed = false;
    float HoldTimer = -1.0f;
    quarn::Ref<ActionList> ActionQueue;
    float QueueTimer = -1.0f;
    float RevealTimer = -1.0f;
    quarn::Ref<SlotList> Slots;
    quarn::Ref<KindButtonList> KindButtons;
    quarn::Ref<KindButton> TouchOwner;
    // The touch that owns the panel started an item drag in the game.
    bool DragsItem = false;
    quarn::Ref<LineButtonList> LineButtons;
    bool LinesShown = true;
    bool LineSlotsShown = true;
    quarn::Ref<KindSet> HiddenKinds;
    bool IsActive = true;
    OmbraEngine::Vector2 ShownPosition;
    OmbraEngine::Vector2 HiddenPosition;
    OmbraEngine::Vector2 InwardDirection;
    float RowSpacing = kRowSpacing;
    // A side panel's content height (its column's top), for the screen.
    float ContentY = 0.0f;
    // Shown, or sliding in (Show); false from Hide and Reset on.
    bool OnScreen = false;
    OmbraEngine::Vector2 SlideOutOffset;
    OmbraEngine::Vector2 SlideInOffset;
    quarn::Ref<TweenConfig> SlideOutConfig;
    quarn::Ref<TweenConfig> SlideInConfig;
    std::int32_t Generation = 0;

    HudPanel(quarn::Ref<quarn::Object> controller, std::int32_t roles, std::int32_t edge, bool split);

    // ---- Construction and layout (HudPanel.cpp) ----
    // The figures that follow the screen's size: the shown and hidden
    // positions at the edge, the row spacing and the content's height.
    void TakeScreenSize();
    // A new screen size: the figures taken again, the cells laid out with
    // them and the panel moved to its edge (a slide under way ends there).
    void Resize();
    float BuildButtons();
    float LayoutSlots(quarn::Ref<TimeStep> step, bool force);
    void RefreshSlots();
    quarn::Ref<KindButton> CreateKindButton(std::int32_t kind);
    void PlaceButton(quarn::Ref<HudButton> button, float position);
    // Null outside the list.
    quarn::Ref<HudSlot> GetSlot(std::int32_t index);
    void FollowSlide();

    // ---- Per frame and per game hour (HudPanelQueue.cpp) ----
    void Update(quarn::Ref<TimeStep> step, bool selectorSuspended);
    void TickPulses(float duration);
    void FirePulses();

    // ---- The queue ----
    void Enqueue(HudAction action);
    bool IsLineRevealPending();
    void RemoveQueued(std::int32_t code, std::int32_t kind);
    float PlayAction(HudAction action);
    void ExtendTimers(float seconds);
    float GetRemainingTime();

    // ---- Stock changes ----
    void OnTallyChanged(std::int32_t kind);
    void RefreshKind(std::int32_t kind);
    void OnKindAvailability(std::int32_t kind, bool gained);
    void OnLineChanged(std::int32_t line, bool added);
    void SetKindShown(std::int32_t kind, bool shown, bool animate);
    void SetAllKindsShown(bool shown);
    void FlashCount(std::int32_t kind, std::int32_t firstCount, std::int32_t finalCount);
    void SetLinesShown(bool shown);
    void SetLineSlotsShown(bool shown);
    void SetPinOnNextReveal() { PinOnNextReveal = true; }

    // ---- Expanding, dragging, showing (HudPanelSlide.cpp) ----
    void SetExpanded(bool expanded);
    void SetPinned(bool pinned);
    void ToggleExpanded();
    void BeginDrag();
    void DragTo(float delta);
    void EndDrag();
    void Show(bool immediate);
    void Hide();
    void DetachContent();
    // Every running animation of the panel ends at once where it was going:
    // its show or hide, its slide, its cells' scales and their buttons'
    // tweens (looping ones keep running).
    void FinishAnimations();
    void Reset();
    void RefreshLines();
    void ClearLineSelection();
    void ClearFocus();
    void SetLineSelectorVisible(bool visible);
    void CancelLineSelector(bool flag);
    bool IsLineSelectorVisible();

    // ---- Touches for the HUD screen ----
    bool OnTouchBegan(quarn::Ref<SceneTouch> touch);
    void OnTouchMoved(quarn::Ref<SceneTouch> touch);
    void OnTouchEnded(quarn::Ref<SceneTouch> touch);
    void OnTouchCanceled(quarn::Ref<SceneTouch> touch);
    bool get_DragsItem() { return DragsItem; }

    // ---- Handlers on the buttons ----
    void OnKindButtonPressed(quarn::Ref<Button> button, quarn::Ref<SceneTouch> touch);
    void OnLineButtonActivated(quarn::Ref<Button> button);
    void OnLineRemovalPending(quarn::Ref<LineButton> button, bool pending);
    void OnLineGivenUp(quarn::Ref<LineButton> button);

    // ---- Queries ----
    quarn::Ref<KindButton> FindKindButton(std::int32_t kind);
    quarn::Ref<LineButton> FindLineButton(std::int32_t index);
    bool IsKindVisible(std::int32_t kind);
    bool IsBusy();
    bool AnyRevealed();
    bool AnyHovered();
    // The bottom panel: the inward direction has a y component.
    bool IsHorizontal() { return InwardDirection.y != 0.0f; }

    // ---- Accessors ----
    quarn::Ref<quarn::Object> get_Controller() { return Controller; }
    std::int32_t get_Roles() { return Roles; }
    void set_Roles(std::int32_t value) { Roles = value; }
    bool get_IsExpanded() { return IsExpanded; }
    bool get_IsPinned() { return IsPinned; }
    bool get_IsDragging() { return IsDragging; }
    bool get_LinesShown() { return LinesShown; }
    bool get_LineSlotsShown() { return LineSlotsShown; }
    bool get_IsActive() { return IsActive; }
    void set_IsActive(bool active) { IsActive = active; }
    quarn::Ref<DragHandleButton> get_LineSelector() { return LineSelector; }
    float get_InwardX() { return InwardDirection.x; }
    float get_InwardY() { return InwardDirection.y; }
    float get_SlideOutY() { return SlideOutOffset.y; }
    float get_SlideInY() { return SlideInOffset.y; }
    float get_CollapseTimer() { return CollapseTimer; }
    float get_QueueTimer() { return QueueTimer; }
    float get_RevealTimer() { return RevealTimer; }
    float get_HoldTimer() { return HoldTimer; }
    quarn::Ref<ActionList> get_ActionQueue() { return ActionQueue; }
    quarn::Ref<SceneContainer> get_SlideContainer() { return SlideContainer; }
    quarn::Ref<SceneContainer> get_ButtonContainer() { return ButtonContainer; }
    quarn::Ref<SlotList> get_Slots() { return Slots; }
    quarn::Ref<KindButtonList> get_KindButtons() { return KindButtons; }
    quarn::Ref<LineButtonList> get_LineButtons() { return LineButtons; }
    std::int32_t get_Generation() { return Generation; }
    // Where a reset of the panel starts: later flashes of the old game drop
    // themselves.
    void BumpGeneration() { ++Generation; }

    QUARN_CLASS("Game", HudPanel, ScrollPanel);

private:
    // The slide container's place along the reveal axis (its y).
    float SlidePosition();
    void MoveSlide(quarn::Ref<TweenConfig> config, float seconds);
    // A line button's availability, interactability and place, as a reset
    // gives them.
    void ResetLineButton(const quarn::Ref<LineButton>& button);
    void PostLineEvent(std::uint64_t kind, bool withLine, std::int32_t line);
    void PostUiEvent(std::int32_t subType);
    void SetSelectorKeys(bool expanded);
    // The owner of a touch's later phases.
    void ReleaseTouchOwner(const quarn::Ref<SceneTouch>& touch);
    float RevealDelayFor(float remaining, std::int32_t code);
};

}  // namespace Game
