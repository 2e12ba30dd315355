#include "Game/Hud/HudPanel.h"

#include <algorithm>

#include "Game/Foundation/DebugLog.h"
#include "Game/Hud/HudSlot.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Framework/SceneFramework.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

void HudPanel::QuarnDescribe(quarn::ClassBuilder<HudPanel>& quarnBuilder)
{
    QUARN_FIELD(Controller);
    QUARN_FIELD(Roles);
    QUARN_FIELD(SlideContainer);
    QUARN_FIELD(ButtonContainer);
    QUARN_FIELD(Slots);
    QUARN_FIELD(ShownPosition);
    QUARN_FIELD(HiddenPosition);
    QUARN_FIELD(InwardDirection);
    QUARN_FIELD(RowSpacing);
    QUARN_FIELD(SlideOutOffset);
    QUARN_FIELD(SlideInOffset);
    QUARN_FIELD(Generation);
    QUARN_METHOD(get_Controller);
    QUARN_METHOD(get_Roles);
    QUARN_METHOD(IsHorizontal);
    QUARN_METHOD(get_SlideOutY);
    QUARN_METHOD(get_SlideInY);
    QUARN_METHOD(get_ButtonContainer);
    QUARN_METHOD(get_Slots);
    QUARN_METHOD(GetSlot);
    QUARN_METHOD(get_Generation);
    QUARN_METHOD(BumpGeneration);
}

HudPanel::HudPanel(Ref<quarn::Object> controller, std::int32_t roles, std::int32_t edge, bool split)
    : ScrollPanel(g_GameControllerHooks.GetWorld(controller)->GetTheme(), false, nullptr, -1.0f), Slots(New<SlotList>())
{
    Controller = controller;
    Roles = roles;

    Ref<SceneScreenManager> screen = SceneFramework::ScreenManager;
    const float w = screen->halfWidth;
    const float h = screen->halfHeight;
    switch (edge)
    {
    case kEdgeRight:
        InwardDirection = Vector2(-1.0f, 0.0f);
        ShownPosition = Vector2(w - kSideMargin, 0.0f);
        HiddenPosition = Vector2(w + kHiddenFactor * kSideMargin, 0.0f);
        break;
    case kEdgeBottom:
        InwardDirection = Vector2(0.0f, 1.0f);
        ShownPosition = Vector2(0.0f, kBottomMargin - h);
        HiddenPosition = Vector2(0.0f, -h - kBottomMargin);
        break;
    case kEdgeLeft:
        InwardDirection = Vector2(1.0f, 0.0f);
        ShownPosition = Vector2(kSideMargin - w, 0.0f);
        HiddenPosition = Vector2(-kHiddenFactor * kSideMargin - w, 0.0f);
        break;
    default: DebugLog::Assert(false); break;
    }
    SetPosition(HiddenPosition.x, HiddenPosition.y);

    // The content joins the panel when it is shown; the panel's buttons
    // share a focus group of their own.
    Content->RemoveFromContainer();
    Group = New<FocusGroup>();

    SlideContainer = New<SceneContainer>();
    SlideOutOffset = InwardDirection * (split ? kSplitOut : kSingleOut);
    SlideInOffset = InwardDirection * (split ? kSplitIn : kSingleIn);
    SlideContainer->SetPosition(SlideOutOffset.x, SlideOutOffset.y);
    Content->AddChild(SlideContainer);

    RowSpacing = kRowSpacing;
    float base = 0.0f;
    if (!IsHorizontal())
    {
        const float u = std::max(kMinHalfHeight, h);
        if ((roles & kRoleKinds) != 0)
            base = u;
        else if ((roles & kRoleLines) != 0)
            base = u + kKindRadius - kLineRadius;
        if ((roles & kRoleLines) != 0 && (roles & kRoleKinds) == 0)
            RowSpacing = (base - kSideMargin) / 6.0f;
    }

    // The buttons' container, hidden until something is revealed.
    ButtonContainer = New<SceneContainer>();
    ButtonContainer->set_IsVisible(false);
    Content->AddChild(ButtonContainer);

    if (!IsHorizontal())
        Content->set_Y(base - h);
}

Ref<HudSlot> HudPanel::GetSlot(std::int32_t index)
{
    if (index < 0 || index >= Slots->Count())
        return nullptr;
    return (*Slots)[index];
}

}  // namespace Game

QUARN_DEFINE(Game::HudPanel);
