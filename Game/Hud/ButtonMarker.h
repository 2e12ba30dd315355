#pragma once
// ButtonMarker: the small dark image a button shows over itself to draw the
// player's attention (Button::SetBadgeShown). It holds one sprite of the
// marker frame (kButtonMarkerSprite), 2.6 x size wide at (0, -0.2 x size),
// black with the sprite's own alpha, on layer 20.
//
// Contract:
// - The frame is looked up once, by the first marker, and shared by all.
// - Dismiss fades the sprite's alpha to 0 over 0.45 s (the default ease)
//   and marks the marker dismissed; the node stays where it is until its
//   button replaces it. IsFaded is true once the alpha reached 0.
// - It is the widget kit's ButtonBadge: it installs the badge factory
//   while the library is loaded.
// - Without the frame in the atlases the constructor raises
//   NullReferenceException.
// Main thread only.

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Core/ButtonBadge.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class ButtonMarker final : public SceneContainer, public ButtonBadge
{
public:
    static constexpr float kWidthPerSize = 2.6f;
    static constexpr float kDropPerSize = 0.2f;
    static constexpr float kFadeSeconds = 0.45f;

    quarn::Ref<SpriteNode> sprite;
    bool dismissed = false;

    // The marker frame, looked up by the first marker.
    static inline quarn::Ref<AtlasRegion> s_Image;

    explicit ButtonMarker(float size);

    quarn::Ref<Tween> Dismiss() override;
    bool IsDismissed() override { return dismissed; }
    bool IsFaded() { return sprite->get_Alpha() == 0; }
    void UpdateColour() override;

    quarn::Ref<SpriteNode> get_Sprite() { return sprite; }

    QUARN_CLASS("Game", ButtonMarker, SceneContainer);
};

}  // namespace Game
