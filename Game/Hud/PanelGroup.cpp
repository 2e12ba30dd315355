/*
 * Fans HUD operations out to one or two HudPanels held in a single list. The constructor picks the
 * layout and fills the list; after that the operations walk it in order through a macro or a
 * written-out loop, and the queries either stop at the first panel that answers or read the panel
 * at index 0. The group holds no state besides the list, so a setting made here lives in the
 * panels and is read back from them.
 */
#include "Game/Hud/PanelGroup.h"

#include "Game/Hud/DragHandleButton.h"
#include "Game/Hud/KindButton.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void PanelGroup::QuarnDescribe(quarn::ClassBuilder<PanelGroup>& quarnBuilder)
{
    QUARN_FIELD(Panels);
    QUARN_METHOD(Reset);
    QUARN_METHOD(RefreshLines);
    QUARN_METHOD(Show);
    QUARN_METHOD(Hide);
    QUARN_METHOD(Update);
    QUARN_METHOD(FollowSlide);
    QUARN_METHOD(FinishAnimations);
    QUARN_METHOD(Resize);
    QUARN_METHOD(ClearFocus);
    QUARN_METHOD(OnTallyChanged);
    QUARN_METHOD(RefreshKind);
    QUARN_METHOD(OnKindAvailability);
    QUARN_METHOD(ClearLineSelection);
    QUARN_METHOD(SetPinOnNextReveal);
    QUARN_METHOD(TickPulses);
    QUARN_METHOD(FirePulses);
    QUARN_METHOD(SetLineSelectorVisible);
    QUARN_METHOD(SetLinesShown);
    QUARN_METHOD(SetLineSlotsShown);
    QUARN_METHOD(SetAllKindsShown);
    QUARN_METHOD(FlashCount);
    QUARN_METHOD(SetExpanded);
    QUARN_METHOD(SetPinned);
    QUARN_METHOD(SetItemState);
    QUARN_METHOD(SetKindShown);
    QUARN_METHOD(OnLineChanged);
    QUARN_METHOD(SetSelectorToggle);
    QUARN_METHOD(CancelLineSelectors);
    QUARN_METHOD(FindPanelWithRoles);
    QUARN_METHOD(FindTouchTarget);
    QUARN_METHOD(FindKindButton);
    QUARN_METHOD(FindLineButton);
    QUARN_METHOD(AnyExpanded);
    QUARN_METHOD(AnyBusy);
    QUARN_METHOD(IsKindVisibleAnywhere);
    QUARN_METHOD(IsLineSelectorVisible);
    QUARN_METHOD(GetLinesShown);
    QUARN_METHOD(GetLineSlotsShown);
    QUARN_METHOD(IsSelectorToggleOn);
    QUARN_METHOD(get_Panels);
}

PanelGroup::PanelGroup(Ref<ItemListLayer> frontLayer, Ref<quarn::Object> controller) : Panels(New<PanelList>())
{
    // The mode is tested as bits: kSplitModes is 6, so modes 2, 4 and 6 split, while mode 1 gives
    // 1 & 6 = 0 and falls through to the single panel. The group reads the mode nowhere else, so a
    // later change of mode does not rebuild the list.
    if ((g_ApplicationHooks.GetLayoutMode() & kSplitModes) != 0)
    {
        // Table order becomes list order, and so decides which panel a query asks first and which
        // one index 0 means.
        for (const PanelLayout& layout : kSplitLayout)
        {
            auto panel = New<HudPanel>(controller, layout.roles, layout.edge, layout.split);
            Panels->Add(panel);
            frontLayer->AddPanel(panel);
        }
        // Leaving here keeps the single panel from being added on top of the split pair.
        return;
    }
    auto panel = New<HudPanel>(controller, kSingleLayout.roles, kSingleLayout.edge, kSingleLayout.split);
    Panels->Add(panel);
    // The panel supplies its own coordinates, so it has to be built before this call.
    frontLayer->AddPanelAt(panel, panel->get_X(), panel->get_Y());
}

// Every operation below runs on a snapshot: a handler may rebuild the list.
#define OMBRA_EACH_PANEL(call)                            \
    for (const Ref<HudPanel>& panel : *Panels->ToArray()) \
        panel->call;

void PanelGroup::Reset()
{
    // The list is copied before the first call, so a panel added by a handler waits for the next
    // operation, and a panel removed by one still gets this call.
    OMBRA_EACH_PANEL(Reset())
}
void PanelGroup::RefreshLines()
{
    OMBRA_EACH_PANEL(RefreshLines())
}
void PanelGroup::Show(bool immediate)
{
    OMBRA_EACH_PANEL(Show(immediate))
}
void PanelGroup::Hide()
{
    OMBRA_EACH_PANEL(Hide())
}
void PanelGroup::Update(Ref<TimeStep> step, bool selectorSuspended)
{
    // The panels share one TimeStep object, so a change made to it by one panel would be seen by
    // the next.
    OMBRA_EACH_PANEL(Update(step, selectorSuspended))
}
void PanelGroup::FollowSlide()
{
    OMBRA_EACH_PANEL(FollowSlide())
}
void PanelGroup::FinishAnimations()
{
    OMBRA_EACH_PANEL(FinishAnimations())
}
void PanelGroup::Resize()
{
    OMBRA_EACH_PANEL(Resize())
}
void PanelGroup::ClearFocus()
{
    OMBRA_EACH_PANEL(ClearFocus())
}
void PanelGroup::OnTallyChanged(std::int32_t kind)
{
    OMBRA_EACH_PANEL(OnTallyChanged(kind))
}
void PanelGroup::RefreshKind(std::int32_t kind)
{
    OMBRA_EACH_PANEL(RefreshKind(kind))
}
void PanelGroup::OnKindAvailability(std::int32_t kind, bool gained)
{
    OMBRA_EACH_PANEL(OnKindAvailability(kind, gained))
}
void PanelGroup::ClearLineSelection()
{
    OMBRA_EACH_PANEL(ClearLineSelection())
}
void PanelGroup::SetPinOnNextReveal()
{
    OMBRA_EACH_PANEL(SetPinOnNextReveal())
}
void PanelGroup::TickPulses(float duration)
{
    OMBRA_EACH_PANEL(TickPulses(duration))
}
void PanelGroup::FirePulses()
{
    OMBRA_EACH_PANEL(FirePulses())
}
void PanelGroup::SetLineSelectorVisible(bool visible)
{
    OMBRA_EACH_PANEL(SetLineSelectorVisible(visible))
}
void PanelGroup::SetLinesShown(bool shown)
{
    OMBRA_EACH_PANEL(SetLinesShown(shown))
}
void PanelGroup::SetLineSlotsShown(bool shown)
{
    OMBRA_EACH_PANEL(SetLineSlotsShown(shown))
}
void PanelGroup::SetAllKindsShown(bool shown)
{
    OMBRA_EACH_PANEL(SetAllKindsShown(shown))
}
void PanelGroup::FlashCount(std::int32_t kind, std::int32_t firstCount, std::int32_t finalCount)
{
    OMBRA_EACH_PANEL(FlashCount(kind, firstCount, finalCount))
}
void PanelGroup::SetExpanded(bool expanded)
{
    OMBRA_EACH_PANEL(SetExpanded(expanded))
}
void PanelGroup::SetPinned(bool pinned)
{
    OMBRA_EACH_PANEL(SetPinned(pinned))
}
void PanelGroup::SetItemState(bool active)
{
    // Among the operations run through the macro, this is the one whose panel method has another
    // name: it sets the panel's IsActive property.
    OMBRA_EACH_PANEL(set_IsActive(active))
}
void PanelGroup::SetKindShown(std::int32_t kind, bool shown, bool animate)
{
    OMBRA_EACH_PANEL(SetKindShown(kind, shown, animate))
}
void PanelGroup::OnLineChanged(std::int32_t line, bool added)
{
    OMBRA_EACH_PANEL(OnLineChanged(line, added))
}
#undef OMBRA_EACH_PANEL

void PanelGroup::SetSelectorToggle(bool on)
{
    // A panel that has no line selector is skipped, and the others are still set.
    for (const Ref<HudPanel>& panel : *Panels->ToArray())
        if (Ref<DragHandleButton> selector = panel->get_LineSelector())
            selector->set_ToggleState(on);
}

void PanelGroup::CancelLineSelectors(Ref<quarn::Object> argument)
{
    // The argument is just a switch: it is tested for null and not passed on to the panels.
    if (!argument)
        return;
    for (const Ref<HudPanel>& panel : *Panels->ToArray())
        panel->CancelLineSelector(true);
}

// ---- Queries ----

Ref<HudPanel> PanelGroup::FindPanelWithRoles(std::int32_t mask)
{
    // The panel must hold the whole mask. In the split layout, with roles 1 and 2, a mask of 3
    // finds nothing, while the single panel with roles 3 matches 1, 2 and 3. A mask of 0 matches
    // the first panel.
    for (const Ref<HudPanel>& panel : *Panels)
        if ((panel->get_Roles() & mask) == mask)
            return panel;
    return nullptr;
}

Ref<HudPanel> PanelGroup::FindTouchTarget(Ref<SceneTouch> touch)
{
    // OnTouchBegan may act on the touch as well as answer, so order matters: once a panel takes
    // the touch, the panels after it are not offered it.
    for (const Ref<HudPanel>& panel : *Panels->ToArray())
        if (panel->OnTouchBegan(touch))
            return panel;
    return nullptr;
}

Ref<KindButton> PanelGroup::FindKindButton(std::int32_t kind)
{
    // This walks the live list without a copy, which holds as long as the panel's lookup leaves
    // the list alone. The other read-only queries below rely on the same.
    for (const Ref<HudPanel>& panel : *Panels)
        if (Ref<KindButton> button = panel->FindKindButton(kind))
            return button;
    return nullptr;
}

Ref<LineButton> PanelGroup::FindLineButton(std::int32_t index)
{
    for (const Ref<HudPanel>& panel : *Panels)
        if (Ref<LineButton> button = panel->FindLineButton(index))
            return button;
    return nullptr;
}

bool PanelGroup::AnyExpanded()
{
    for (const Ref<HudPanel>& panel : *Panels)
        if (panel->get_IsExpanded())
            return true;
    return false;
}

bool PanelGroup::AnyBusy()
{
    for (const Ref<HudPanel>& panel : *Panels)
        if (panel->IsBusy())
            return true;
    return false;
}

bool PanelGroup::IsKindVisibleAnywhere(std::int32_t kind)
{
    for (const Ref<HudPanel>& panel : *Panels)
        if (panel->IsKindVisible(kind))
            return true;
    return false;
}

bool PanelGroup::IsLineSelectorVisible()
{
    // Index 0 relies on the constructor, where both branches add at least one panel; code that
    // empties Panels must not call this or the two getters below.
    return (*Panels)[0]->IsLineSelectorVisible();
}

bool PanelGroup::GetLinesShown()
{
    return (*Panels)[0]->get_LinesShown();
}

bool PanelGroup::GetLineSlotsShown()
{
    return (*Panels)[0]->get_LineSlotsShown();
}

bool PanelGroup::IsSelectorToggleOn()
{
    // The first selector found decides, even when it is off; a later panel's selector is not
    // asked. SetSelectorToggle gives them the same state, so one can answer for the group.
    for (const Ref<HudPanel>& panel : *Panels)
        if (Ref<DragHandleButton> selector = panel->get_LineSelector())
            return selector->get_ToggleState();
    return false;
}

}  // namespace Game

QUARN_DEFINE(Game::PanelGroup);
