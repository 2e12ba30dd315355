/*
 * Builds the badge a button shows over itself and fades it out on request. A factory is installed
 * during static initialisation, so the widget kit can create markers without naming this class.
 * The constructor resolves the shared atlas frame, then sizes, places and tints one sprite;
 * Dismiss later tweens that same sprite's alpha.
 */
#include "Game/Hud/ButtonMarker.h"

#include <string>

#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/NodeTweens.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/MarkerSprites.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

namespace
{
// Buttons make their badges through the widget kit's factory (ButtonBadge.h).
[[maybe_unused]] const bool s_BadgeFactoryInstalled = [] {
    g_ButtonBadgeFactory = [](float size) -> Ref<SceneNode> { return New<ButtonMarker>(size); };
    return true;
}();
}  // namespace

void ButtonMarker::QuarnDescribe(quarn::ClassBuilder<ButtonMarker>& quarnBuilder)
{
    QUARN_IMPLEMENTS(ButtonBadge);
    QUARN_FIELD(sprite);
    QUARN_FIELD(dismissed);
    QUARN_STATIC_FIELD(s_Image, quarn::FieldFlags::Private);
    QUARN_METHOD(Dismiss);
    QUARN_METHOD(IsDismissed);
    QUARN_METHOD(IsFaded);
    QUARN_METHOD(UpdateColour);
    QUARN_METHOD(get_Sprite);
}

ButtonMarker::ButtonMarker(float size)
{
    // A failed lookup leaves s_Image null, so the next marker looks again.
    if (!s_Image)
    {
        const std::string name(kButtonMarkerSprite);
        s_Image = SceneFramework::Atlases->FindRegion(quarn::Str(name));
        if (!s_Image)
            quarn::Throw<quarn::NullReferenceException>("ButtonMarker: the atlases have no frame '" + name + "'");
    }
    sprite = New<SpriteNode>(s_Image, ShapeLibrary::Layers()->GetLayer20Index(), 0);
    // Divides by the frame's source width, so the result does not depend on the artwork's size: a
    // frame 52 wide at size 10 gets scale 0.5.
    sprite->set_Scale(kWidthPerSize / s_Image->sourceSize.x * size);
    sprite->SetPosition(0.0f, -kDropPerSize * size);
    UpdateColour();
    AddChild(sprite);
}

Ref<Tween> ButtonMarker::Dismiss()
{
    Ref<TweenConfig> config = New<TweenConfig>()->AddIntProperty(quarn::Str(NodeTweens::kAlpha), 0, false);
    // Set at once: IsDismissed is already true while the sprite is still fading.
    dismissed = true;
    return TweenManager::To(sprite, kFadeSeconds, config);
}

void ButtonMarker::UpdateColour()
{
    // The colour's own alpha stays; the fade works on the node's alpha.
    sprite->set_Color(OmbraEngine::Color32(0, 0, 0, sprite->get_Color().a));
}

}  // namespace Game

QUARN_DEFINE(Game::ButtonMarker);
