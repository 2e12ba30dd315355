#pragma once
// ItemListLayer: one of the two layers (front and back) of a twin-layer
// panel: a container that keeps the scroll panels put on it, in insertion
// order, and switches their input as a whole.
//
// Contract:
// - One lock for the layer (true = locked). A panel added takes the layer's
//   lock at once, so a panel added to a locked layer starts locked; changing
//   the lock hands it to every panel in list order, and setting the current
//   value touches no panel.
// - AddPanel aligns the panel's content about its origin by (0.5, 0.5)
//   (ScrollPanel::UpdateContentPosition, which does nothing to a panel that
//   is already aligned) and makes it the top-most child; AddPanelAt then
//   moves it.
// - RemovePanel takes the panel out of the list and the container; unless
//   kept, the panel's group gives up what it holds (ScrollPanel::DisposeGroup)
//   because the panel is being torn down.
// - ClearToggleGroups, UnpressAll and SetTheme reach only the panels in the
//   list; panels without a focus group are skipped by the first two.
// Main thread only.

#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/UI/Widgets/Panels/ScrollPanel.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ItemListLayer final : public SceneContainer
{
public:
    using PanelList = quarn::List<quarn::Ref<ScrollPanel>>;

    quarn::Ref<PanelList> Panels;
    bool InputLocked = false;

    ItemListLayer();

    void AddPanel(quarn::Ref<ScrollPanel> panel);
    void AddPanelAt(quarn::Ref<ScrollPanel> panel, float x, float y);
    void RemovePanel(quarn::Ref<ScrollPanel> panel, bool keep);

    bool get_InputLocked() { return InputLocked; }
    void set_InputLocked(bool locked);
    quarn::Ref<PanelList> get_Panels() { return Panels; }

    // Every panel's group drops its focus; unless keepSelection, every
    // member also gets its group-reset hook (FocusGroup::ClearFocus).
    void ClearToggleGroups(bool keepSelection);
    // Every panel's group members lose their pressed state, silently.
    void UnpressAll();
    void SetTheme(quarn::Ref<MapTheme> theme);

    QUARN_CLASS("Game", ItemListLayer, SceneContainer)
    {
        QUARN_FIELD(Panels, quarn::FieldFlags::Private);
        QUARN_FIELD(InputLocked, quarn::FieldFlags::Private);
        QUARN_METHOD(AddPanel);
        QUARN_METHOD(AddPanelAt);
        QUARN_METHOD(RemovePanel);
        QUARN_METHOD(get_InputLocked);
        QUARN_METHOD(set_InputLocked);
        QUARN_METHOD(get_Panels);
        QUARN_METHOD(ClearToggleGroups);
        QUARN_METHOD(UnpressAll);
        QUARN_METHOD(SetTheme);
    }
};

}  // namespace Game
