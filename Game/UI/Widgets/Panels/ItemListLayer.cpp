/*
 * Keeps a list of scroll panels beside the container's own children and passes lock, theme,
 * focus-reset and unpress calls on to each listed panel. AddPanel and RemovePanel change the list
 * and the children together.
 */
#include "Game/UI/Widgets/Panels/ItemListLayer.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Where AddPanel aligns a panel's content: centred on its origin.
constexpr float kPanelAlignX = 0.5f;
constexpr float kPanelAlignY = 0.5f;

}  // namespace

ItemListLayer::ItemListLayer() : Panels(quarn::New<PanelList>()) {}

void ItemListLayer::AddPanel(Ref<ScrollPanel> panel)
{
    panel->set_InputLocked(InputLocked);
    Panels->Add(panel);
    // Aligning closes the panel to new rows, so a caller fills it before adding it here.
    panel->UpdateContentPosition(kPanelAlignX, kPanelAlignY);
    AddChild(panel);
}

void ItemListLayer::AddPanelAt(Ref<ScrollPanel> panel, float x, float y)
{
    AddPanel(panel);
    panel->SetPosition(x, y);
}

void ItemListLayer::RemovePanel(Ref<ScrollPanel> panel, bool keep)
{
    Panels->Remove(panel);
    RemoveChild(panel);
    // A shared focus group survives even then, as DisposeGroup only empties a group the panel
    // owns.
    if (!keep)
        panel->DisposeGroup();
}

void ItemListLayer::set_InputLocked(bool locked)
{
    if (locked == InputLocked)
        return;
    InputLocked = locked;
    for (const Ref<ScrollPanel>& panel : *Panels)
        panel->set_InputLocked(locked);
}

void ItemListLayer::ClearToggleGroups(bool keepSelection)
{
    for (const Ref<ScrollPanel>& panel : *Panels)
        panel->ResetGroup(keepSelection);
}

void ItemListLayer::UnpressAll()
{
    for (const Ref<ScrollPanel>& panel : *Panels)
        panel->UnpressAll();
}

void ItemListLayer::SetTheme(Ref<MapTheme> theme)
{
    for (const Ref<ScrollPanel>& panel : *Panels)
        panel->SetTheme(theme);
}

}  // namespace Game

QUARN_DEFINE(Game::ItemListLayer);
