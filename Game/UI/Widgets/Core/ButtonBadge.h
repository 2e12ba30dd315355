#pragma once
// ButtonBadge: what a button asks of the marker it shows over itself to draw
// the player's eye (Button::SetBadgeShown). The marker is the HUD's
// (Game/Hud/ButtonMarker.h), a floor above the widget kit: it implements this
// interface and installs g_ButtonBadgeFactory while the library is loaded,
// so buttons make markers without including it.
//
// Contract:
// - The factory makes a marker node of the size (1 for buttons); null while
//   nothing is installed, and then a button shows no marker.
// - Dismiss starts the marker's fade-out and gives its tween; IsDismissed is
//   true from then on.
// - UpdateColour re-tints the marker for its current theme (the marker is
//   black whatever the theme, keeping its alpha).
// Main thread only.

#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/UI/Tween/Tween.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ButtonBadge
{
public:
    virtual quarn::Ref<Tween> Dismiss() = 0;
    virtual bool IsDismissed() = 0;
    virtual void UpdateColour() = 0;

    QUARN_INTERFACE("Game", ButtonBadge)
    {
        QUARN_METHOD(Dismiss);
        QUARN_METHOD(IsDismissed);
        QUARN_METHOD(UpdateColour);
    }

protected:
    ~ButtonBadge() = default;
};

using ButtonBadgeFactory = quarn::Ref<SceneNode> (*)(float size);
inline ButtonBadgeFactory g_ButtonBadgeFactory = nullptr;

}  // namespace Game
