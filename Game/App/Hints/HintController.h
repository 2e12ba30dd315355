#pragma once
// HintController: the game's timed tips and hint bubbles. One per game,
// owned and updated every frame by the game controller.
//
// Tips: A teaches drawing a line, B dragging a train onto a line, C placing
// an item from the HUD. Each counts down in game time (nothing while
// paused) and shows when it reaches 0, then again every period, until the
// player has done what it teaches (OnTipADone, OnTipBDone, OnTipCDone: the
// tip is off for the game and seen in the profile). Bubbles are shown when
// something happens the first time (once per profile), or queued and shown
// one after another, 1 s apart.
//
// Contract:
// - ResetTimers: a tip whose kind the profile has not seen starts at 5 s;
//   a seen tip A comes back after 10 s, except in game mode 2, where it is
//   off like seen tips B and C (-1). Each period is its timer.
// - Update (step, noNewHints): the active bubbles age (those that end fade
//   out); the shown tip stays while its Update says so, and while it does
//   nothing else starts. With noNewHints nothing new starts. Otherwise the
//   next queued bubble shows once no bubble is active and the 1 s gap has
//   passed; then the first tip whose timer runs: A; else B, whose timer
//   is held at 2 s or more while a line is being edited or an asset
//   dragged; else C, only while the tally holds a placeable item.
// - Show refuses (false) while a bubble is active. Bubbles stand on the
//   overlay stage at (0, 250 u) with scale u (u the UI scale), or in the
//   map view's panel layer with SetOnMap(true), placed so they keep that
//   screen place. A tip stands on the overlay stage its plate's height and
//   kTipGap below the bubbles (a bubble may show with it).
// - SetTipAPeriod/B/C (p): period p; a tip that was off starts at p, a
//   running timer falls to p when it is above it.
// - The one-time bubbles (line editor notes, a dropped train, D, E) check
//   and mark their profile kind (HintKinds.h); a refused Show marks
//   nothing.
// - Map hints: every kMapHintPeriod of game time (not while a tip shows, a
//   line is edited or an asset dragged, nor with noNewHints) the upgrade
//   drag hint is asked for (UpgradeHints::TryCreate). One shows at a time,
//   in the map view's panel layer, for its timed node's 6 s of game time;
//   the period starts again when it goes. ClearAll and ResetTimers take it
//   away.
// - Map tips (MapTips.h), each once per profile: a link report of the
//   world brings its tip (a station slot report the station event tip, a
//   crossing report the crossing tip, a no-line report the line count
//   tip); when the map hint period runs out without an upgrade hint to
//   show, the line end tip is asked for (LineEndTip::Find). A tip whose key the
//   profile holds is never built. ShowTip refuses (false) while a map tip
//   or the map hint is shown; a shown tip is marked in the profile, stands
//   in the map view's panel layer at its target for its node's 6 s of game
//   time and then fades out (ClearMarker); ClearAll and ResetTimers take it
//   away at once.
// Main thread only.

#include <cstdint>

#include "Game/App/Hints/HintNode.h"
#include "Game/App/Hints/MapTips.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Links/LinkReport.h"
#include "Game/Services/Gameplay/MapElementTimedNode.h"
#include "Game/Simulation/Hints/MapElement.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController;

class HintController final : public quarn::Object
{
public:
    using HintList = quarn::List<quarn::Ref<HintNode>>;
    // Builds tip 0 (A), 1 (B) or 2 (C).
    using TipFactory = quarn::Delegate<quarn::Ref<TipNode>(std::int32_t)>;

    static constexpr float kFirstTipDelay = 5.0f;
    static constexpr float kSeenTipADelay = 10.0f;
    static constexpr float kQueueGap = 1.0f;
    static constexpr float kHeldTipB = 2.0f;
    static constexpr float kBubbleY = 250.0f;
    // A tip stands one plate height and this gap below the bubbles.
    static constexpr float kTipGap = 10.0f;
    static constexpr float kOff = -1.0f;
    // One game day between two map hints.
    static constexpr float kMapHintPeriod = 20.0f;

    // The line editor's notes that bring a one-time bubble.
    enum EditAction : std::int32_t
    {
        kLineStarted = 0,
        kLineExtended = 1,
        kEditRefused = 2,
    };

    quarn::Ref<GameController> controller;
    quarn::Ref<TipNode> currentTip;
    quarn::Ref<HintList> activeHints;
    quarn::Ref<HintList> pendingHints;
    float pendingDelay = 0.0f;
    bool onMap = false;
    float tipATimer = kOff;
    float tipAPeriod = kOff;
    float tipBTimer = kOff;
    float tipBPeriod = kOff;
    float tipCTimer = kOff;
    float tipCPeriod = kOff;
    // Null: the tips of TipNode with their texts.
    quarn::Ref<TipFactory> tipFactory;
    quarn::Ref<MapElement> mapHint;
    quarn::Ref<MapElementTimedNode> mapHintNode;
    float mapHintTimer = kMapHintPeriod;
    quarn::Ref<MapTip> mapTip;

    explicit HintController(quarn::Ref<GameController> game);

    quarn::Ref<GameController> GetController() { return controller; }
    void ResetTimers();
    void Update(quarn::Ref<TimeStep> step, bool noNewHints);
    bool Show(quarn::Ref<HintNode> node);
    void Layout(bool forMap);
    void ClearAll();
    void HideTip();
    void OnTipADone();
    void OnTipBDone();
    void OnTipCDone();
    void ShowHintD();
    void QueueHintsE();

    // ---- Triggers ----
    void OnEditAction(std::int32_t action);
    void OnItemDropped();
    // Every hint fades out, then a bubble of the text (in its plural form
    // for `count`) shows; true when it was shown.
    bool ShowCustomHint(TextId text, std::int32_t count);
    void SetTipAPeriod(float period);
    void SetTipBPeriod(float period);
    void SetTipCPeriod(float period);
    void DisableTips();
    bool IsOnMap() { return onMap; }
    void SetOnMap(bool on);

    quarn::Ref<TipNode> GetCurrentTip() { return currentTip; }
    quarn::Ref<HintList> GetActiveHints() { return activeHints; }
    quarn::Ref<HintList> GetPendingHints() { return pendingHints; }
    quarn::Ref<MapElement> GetMapHint() { return mapHint; }

    // ---- Map tips ----
    void OnLinkReported(quarn::Ref<LinkReport> report);
    bool ShowTip(quarn::Ref<MapTip> tip);
    void ClearMarker();
    quarn::Ref<MapTip> GetMapTip() { return mapTip; }

    // Whether the profile has not seen the kind yet, and marking it seen.
    static bool IsPending(const char* kind);
    static void MarkSeen(const char* kind);

    // Described in HintController.cpp.
    QUARN_CLASS("Game", HintController, quarn::Object);

private:
    quarn::Ref<TipNode> BuildTip(std::int32_t tip);
    void ShowTip(std::int32_t tip);
    void CountHeldTip(float& timer, float period, std::int32_t tip, float delta);
    // A one-time bubble of the kind with the text; true when shown.
    bool ShowOnce(const char* kind, TextId text);
    static void SetPeriod(float& timer, float& period, float value);
    static void EndTip(float& timer, const char* kind);
    quarn::Ref<SceneContainer> BubbleLayer();
    bool AgeMapHint(quarn::Ref<TimeStep> step);
    void CountMapHint(float delta);
    void RemoveMapHint();
    // Shows the tip and marks its key; false when it was not shown.
    bool OfferTip(quarn::Ref<MapTip> tip);
    bool AgeMapTip(quarn::Ref<TimeStep> step);
    void RemoveMapTip();
};

}  // namespace Game
