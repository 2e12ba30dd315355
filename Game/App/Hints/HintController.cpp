#include "Game/App/Hints/HintController.h"

#include <algorithm>

#include "Game/App/Control/GameController.h"
#include "Game/App/Hints/HintKinds.h"
#include "Game/App/Hints/UpgradeHints.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/Hints/HintPlate.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{
struct TipEntry
{
    const char* kind;
    TextId text;
};
constexpr TipEntry kTips[] = {
    {HintKinds::kTipA, TextId::HintDrawLine},
    {HintKinds::kTipB, TextId::HintPlaceTrain},
    {HintKinds::kTipC, TextId::HintPlaceItem},
};

float UiScale()
{
    return g_ApplicationHooks.GetUiScale();
}

// The height of the plate a hint shows (0 when it shows no text: a game
// without a locale or without the application's stages).
float PlateHeight(const Ref<SceneContainer>& hint)
{
    for (Ref<SceneNode> child = hint->bottomChild; child; child = child->above)
        if (Ref<HintPlate> plate = quarn::As<HintPlate>(child))
            return plate->GetBounds().height;
    return 0.0f;
}
}  // namespace

void HintController::QuarnDescribe(quarn::ClassBuilder<HintController>& quarnBuilder)
{
    QUARN_FIELD(controller);
    QUARN_FIELD(currentTip);
    QUARN_FIELD(activeHints);
    QUARN_FIELD(pendingHints);
    QUARN_FIELD(pendingDelay);
    QUARN_FIELD(onMap);
    QUARN_FIELD(tipATimer);
    QUARN_FIELD(tipAPeriod);
    QUARN_FIELD(tipBTimer);
    QUARN_FIELD(tipBPeriod);
    QUARN_FIELD(tipCTimer);
    QUARN_FIELD(tipCPeriod);
    QUARN_FIELD(tipFactory);
    QUARN_FIELD(mapHint);
    QUARN_FIELD(mapHintNode);
    QUARN_FIELD(mapHintTimer);
    QUARN_METHOD(GetController);
    QUARN_METHOD(ResetTimers);
    QUARN_METHOD(Update);
    QUARN_METHOD(Show);
    QUARN_METHOD(Layout);
    QUARN_METHOD(ClearAll);
    QUARN_METHOD(HideTip);
    QUARN_METHOD(OnTipADone);
    QUARN_METHOD(OnTipBDone);
    QUARN_METHOD(OnTipCDone);
    QUARN_METHOD(ShowHintD);
    QUARN_METHOD(QueueHintsE);
    QUARN_METHOD(OnEditAction);
    QUARN_METHOD(OnItemDropped);
    QUARN_METHOD(ShowCustomHint);
    QUARN_METHOD(SetTipAPeriod);
    QUARN_METHOD(SetTipBPeriod);
    QUARN_METHOD(SetTipCPeriod);
    QUARN_METHOD(DisableTips);
    QUARN_METHOD(IsOnMap);
    QUARN_METHOD(SetOnMap);
    QUARN_METHOD(GetMapHint);
    QUARN_FIELD(mapTip);
    QUARN_METHOD(OnLinkReported);
    QUARN_METHOD(ClearMarker);
    QUARN_METHOD(GetMapTip);
}

HintController::HintController(Ref<GameController> game)
    : controller(game), activeHints(quarn::New<HintList>()), pendingHints(quarn::New<HintList>())
{
    ResetTimers();
}

// The application makes the profile store at start-up; a game without one
// (a program that never loaded a profile) sees every hint as new and keeps
// no marks.
bool HintController::IsPending(const char* kind)
{
    return !ProfileStore::HasInstance() || ProfileStore::GetInstance()->ShouldShowHint(quarn::Str(kind));
}

void HintController::MarkSeen(const char* kind)
{
    if (ProfileStore::HasInstance())
        ProfileStore::GetInstance()->SetHintShown(quarn::Str(kind), false);
}

void HintController::ResetTimers()
{
    if (IsPending(HintKinds::kTipA))
        tipATimer = kFirstTipDelay;
    else
        tipATimer = controller->GetGameMode() == GameController::kModePreview ? kOff : kSeenTipADelay;
    tipBTimer = IsPending(HintKinds::kTipB) ? kFirstTipDelay : kOff;
    tipCTimer = IsPending(HintKinds::kTipC) ? kFirstTipDelay : kOff;
    tipAPeriod = tipATimer;
    tipBPeriod = tipBTimer;
    tipCPeriod = tipCTimer;
    if (currentTip)
        currentTip->Remove();
    currentTip = nullptr;
    RemoveMapHint();
    mapHintTimer = kMapHintPeriod;
    RemoveMapTip();
}

// ---- The frame ----

void HintController::Update(Ref<TimeStep> step, bool noNewHints)
{
    for (std::int32_t i = 0; i < activeHints->Count();)
    {
        Ref<HintNode> hint = (*activeHints)[i];
        if (hint->Update(step))
        {
            ++i;
            continue;
        }
        hint->Hide();
        activeHints->RemoveAt(i);
    }
    Layout(false);
    const bool hintAged = AgeMapHint(step);
    const bool mapHintShown = AgeMapTip(step) || hintAged;

    if (currentTip)
    {
        if (currentTip->Update(step))
            return;
        currentTip->Remove();
        currentTip = nullptr;
    }
    if (noNewHints)
        return;
    if (!mapHintShown)
        CountMapHint(step->GetScaledDelta());

    if (pendingHints->Count() > 0)
    {
        if (activeHints->Count() == 0)
        {
            pendingDelay -= step->GetRealDelta();
            if (pendingDelay <= 0.0f)
            {
                pendingDelay = 0.0f;
                if (Show((*pendingHints)[0]))
                    pendingHints->RemoveAt(0);
            }
        }
        else
        {
            pendingDelay = kQueueGap;
        }
    }

    const float delta = step->GetScaledDelta();
    if (tipATimer > 0.0f)
    {
        tipATimer -= delta;
        if (tipATimer <= 0.0f)
        {
            ShowTip(0);
            tipATimer = tipAPeriod;
        }
    }
    else if (tipBTimer > 0.0f)
    {
        CountHeldTip(tipBTimer, tipBPeriod, 1, delta);
    }
    else if (controller->GetKindTally()->HasAnyPlaceable() && tipCTimer > 0.0f)
    {
        CountHeldTip(tipCTimer, tipCPeriod, 2, delta);
    }
}

// Tips B and C wait (at kHeldTipB or more) while the player edits a line or
// drags an asset, so they never interrupt what they would teach.
void HintController::CountHeldTip(float& timer, float period, std::int32_t tip, float delta)
{
    if (controller->GetLineEditor()->HasLine() || controller->GetAssetDragController()->IsDragging())
    {
        timer = std::max(timer, kHeldTipB);
        return;
    }
    timer -= delta;
    if (timer > 0.0f)
        return;
    ShowTip(tip);
    timer = period;
}

Ref<TipNode> HintController::BuildTip(std::int32_t tip)
{
    if (tipFactory)
        return tipFactory->Invoke(tip);
    return quarn::New<TipNode>(controller->GetWorld(), kTips[tip].kind, kTips[tip].text);
}

void HintController::ShowTip(std::int32_t tip)
{
    currentTip = BuildTip(tip);
    if (!currentTip)
        return;
    currentTip->ShowLabel();
    BubbleLayer()->AddChild(currentTip);
    const float u = UiScale();
    // A bubble can stand in its place with the tip (one the line editor
    // brought just before, or one shown while the tip stays): the tip stands
    // a plate's height and a gap below, so neither covers the other's text.
    currentTip->SetPosition(0.0f, (kBubbleY - PlateHeight(currentTip) - kTipGap) * u);
    currentTip->set_Scale(u);
}

// ---- Map hints ----

// True while a map hint is still shown; one whose time ran out goes and
// the period starts again.
bool HintController::AgeMapHint(Ref<TimeStep> step)
{
    if (!mapHint)
        return false;
    if (mapHintNode->Tick(step))
        return true;
    RemoveMapHint();
    mapHintTimer = kMapHintPeriod;
    return false;
}

// The drag hint would point away from what the player is doing: it waits
// while a line is edited or an asset dragged.
void HintController::CountMapHint(float delta)
{
    if (controller->GetLineEditor()->HasLine() || controller->GetAssetDragController()->IsDragging())
        return;
    mapHintTimer -= delta;
    if (mapHintTimer > 0.0f)
        return;
    mapHintTimer = kMapHintPeriod;
    Ref<MapView> view = controller->GetWorld()->GetView();
    Ref<UpgradeDragHint> hint = view ? UpgradeHints::TryCreate(Ref<HintController>(this), controller) : nullptr;
    if (!hint)
    {
        // Without an upgrade to place, the line end tip (once per profile).
        if (view && IsPending(LineEndTip::kKey))
            OfferTip(LineEndTip::Find(controller->GetWorld()));
        return;
    }
    mapHint = hint;
    mapHintNode = quarn::New<MapElementTimedNode>(mapHint, nullptr, nullptr);
    mapHint->AddChild(mapHintNode);
    view->GetPanelLayer()->AddChild(mapHint);
}

void HintController::RemoveMapHint()
{
    if (mapHint)
        mapHint->RemoveFromContainer();
    mapHint = nullptr;
    mapHintNode = nullptr;
}

// ---- Map tips ----

// Each tip is built only while the profile has not seen its key, and none
// while another tip or the map hint is shown.
void HintController::OnLinkReported(Ref<LinkReport> report)
{
    if (mapTip || mapHint)
        return;
    Ref<WorldController> world = controller->GetWorld();
    if (Ref<CrossingReport> crossing = quarn::As<CrossingReport>(report))
    {
        if (IsPending(NetworkItemTip::kKey))
            OfferTip(quarn::New<CrossingTip>(world, crossing->x, crossing->y));
    }
    else if (Ref<NoLineReport> noLine = quarn::As<NoLineReport>(report))
    {
        if (IsPending(NetworkItemTip::kKey))
            OfferTip(quarn::New<LineCountTip>(world, noLine->x, noLine->y));
    }
    else if (Ref<StationSlotReport> slot = quarn::As<StationSlotReport>(report))
    {
        if (IsPending(StationEventTip::kKey))
            OfferTip(quarn::New<StationEventTip>(world, slot));
    }
}

bool HintController::OfferTip(Ref<MapTip> tip)
{
    if (!tip || !ShowTip(tip))
        return false;
    MarkSeen(tip->GetKey());
    return true;
}

bool HintController::ShowTip(Ref<MapTip> tip)
{
    Ref<MapView> view = controller->GetWorld()->GetView();
    if (!tip || mapTip || mapHint || !view)
        return false;
    tip->ShowLabel();
    const OmbraEngine::Vector2 at = tip->GetTarget();
    tip->SetPosition(at.x, at.y);
    view->GetPanelLayer()->AddChild(tip);
    mapTip = tip;
    return true;
}

void HintController::ClearMarker()
{
    if (mapTip)
        mapTip->Hide();
    mapTip = nullptr;
}

// As the map hint: the game's reset or end takes the tip away at once.
void HintController::RemoveMapTip()
{
    if (mapTip)
        mapTip->RemoveFromContainer();
    mapTip = nullptr;
}

// True while a map tip is still shown; one whose time ran out fades out and
// the map hint period starts again.
bool HintController::AgeMapTip(Ref<TimeStep> step)
{
    if (!mapTip)
        return false;
    if (mapTip->Tick(step))
        return true;
    ClearMarker();
    mapHintTimer = kMapHintPeriod;
    return false;
}

// ---- Bubbles ----

Ref<SceneContainer> HintController::BubbleLayer()
{
    if (onMap)
        return controller->GetWorld()->GetView()->GetPanelLayer();
    return ShapeLibrary::Layers()->GetOverlayStack();
}

bool HintController::Show(Ref<HintNode> node)
{
    if (!node || activeHints->Count() > 0)
        return false;
    // A bubble off the map is drawn on the application's overlay stack: a
    // headless game (no stage layers) shows none there.
    if (!onMap && !g_ApplicationHooks.GetStageLayers())
        return false;
    node->ShowLabel();
    activeHints->Add(node);
    BubbleLayer()->AddChild(node);
    Layout(false);
    return true;
}

void HintController::Layout(bool forMap)
{
    if (onMap)
        return;
    const float u = UiScale();
    const Vector2 place(0.0f, kBubbleY * u);
    Ref<MapView> view = forMap ? controller->GetWorld()->GetView() : nullptr;
    for (const Ref<HintNode>& hint : *activeHints)
    {
        if (!view)
        {
            hint->SetPosition(place.x, place.y);
            hint->set_Scale(u);
            continue;
        }
        const float z = view->GetZoom();
        const Vector2 offset = view->GetPosition();
        hint->set_Scale(u / z);
        hint->SetPosition((place.x - offset.x) / z, (place.y - offset.y) / z);
    }
}

void HintController::ClearAll()
{
    HideTip();
    RemoveMapHint();
    RemoveMapTip();
    for (const Ref<HintNode>& hint : *activeHints)
        hint->Hide();
    activeHints->Clear();
}

void HintController::HideTip()
{
    if (currentTip)
        currentTip->Hide();
    currentTip = nullptr;
}

// ---- Tips done ----

void HintController::EndTip(float& timer, const char* kind)
{
    timer = kOff;
    MarkSeen(kind);
}

void HintController::OnTipADone()
{
    EndTip(tipATimer, HintKinds::kTipA);
}

void HintController::OnTipBDone()
{
    EndTip(tipBTimer, HintKinds::kTipB);
}

void HintController::OnTipCDone()
{
    EndTip(tipCTimer, HintKinds::kTipC);
}

bool HintController::ShowOnce(const char* kind, TextId text)
{
    if (!IsPending(kind))
        return false;
    if (!Show(quarn::New<TextHintNode>(controller->GetWorld(), text)))
        return false;
    MarkSeen(kind);
    return true;
}

void HintController::ShowHintD()
{
    if (IsPending(RendererTip::kKey) && Show(quarn::New<RendererTip>(controller->GetWorld())))
        MarkSeen(RendererTip::kKey);
}

void HintController::QueueHintsE()
{
    if (!IsPending(SecondaryTip::kKey))
        return;
    pendingHints->Add(quarn::New<SecondaryTip>(controller->GetWorld()));
    pendingHints->Add(quarn::New<TextHintNode>(controller->GetWorld(), TextId::HintExtendLine));
    MarkSeen(SecondaryTip::kKey);
}

// ---- Triggers ----

void HintController::OnEditAction(std::int32_t action)
{
    switch (action)
    {
    case kLineStarted: ShowOnce(HintKinds::kLineStarted, TextId::HintExtendLine); break;
    case kLineExtended: ShowOnce(HintKinds::kLineExtended, TextId::HintNewLine); break;
    case kEditRefused: ShowOnce(HintKinds::kEditRefused, TextId::HintRepeatedStation); break;
    default: break;
    }
}

void HintController::OnItemDropped()
{
    ShowOnce(HintKinds::kItemDropped, TextId::HintLineFull);
}

bool HintController::ShowCustomHint(TextId text, std::int32_t count)
{
    ClearAll();
    return Show(quarn::New<CustomHintNode>(controller->GetWorld(), text, count));
}

void HintController::SetPeriod(float& timer, float& period, float value)
{
    period = value;
    timer = timer == kOff ? value : std::min(timer, value);
}

void HintController::SetTipAPeriod(float period)
{
    SetPeriod(tipATimer, tipAPeriod, period);
}

void HintController::SetTipBPeriod(float period)
{
    SetPeriod(tipBTimer, tipBPeriod, period);
}

void HintController::SetTipCPeriod(float period)
{
    SetPeriod(tipCTimer, tipCPeriod, period);
}

void HintController::DisableTips()
{
    tipATimer = tipBTimer = tipCTimer = kOff;
    HideTip();
}

void HintController::SetOnMap(bool on)
{
    if (on == onMap)
        return;
    onMap = on;
    Ref<SceneContainer> layer = BubbleLayer();
    for (const Ref<HintNode>& hint : *activeHints)
    {
        hint->RemoveFromContainer();
        layer->AddChild(hint);
    }
    onMap = false;
    Layout(on);
    onMap = on;
}

}  // namespace Game

QUARN_DEFINE(Game::HintController);
