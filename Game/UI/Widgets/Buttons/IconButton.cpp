/*
 * Fits a pop button around an icon: the icon's size is settled first, and the bounds and hit area
 * are derived from it.
 */
#include "Game/UI/Widgets/Buttons/IconButton.h"

#include <string>

#include "Game/App/Data/UiPalette.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Scene2D/Text/FontRegistry.h"

namespace Game
{

using quarn::Ref;

void IconButton::QuarnDescribe(quarn::ClassBuilder<IconButton>& quarnBuilder)
{
    QUARN_FIELD(Icon);
    QUARN_FIELD(Bounds);
    QUARN_METHOD(GetIconScale);
    QUARN_METHOD(SetIconScale);
    QUARN_METHOD(SetActiveLook);
    QUARN_METHOD(GetBounds);
    QUARN_METHOD(get_Icon);
    QUARN_METHOD(CurrentFaceSize);
}

float IconButton::CurrentFaceSize(std::int32_t slot)
{
    return FontSlots::Get(slot)->GetFaceSize(LocalisationManager::GetInstance()->GetCurrentTable());
}

IconButton::IconButton(Ref<IconWidget> icon, Ref<FocusGroup> group, float touchMargin) : PopButton(group), Icon(icon)
{
    // Set before SetHitRect, so that the hit area is grown by this margin.
    TouchMargin = touchMargin;
    if (icon->get_Size() <= 0.0f)
        icon->SetSize(CurrentFaceSize(kIconFontSlot));
    AddContent(icon);
    // Read back after the possible resize above. A size of 40 gives the square (-20, -20, 40, 40).
    const float size = icon->get_Size();
    Bounds = OmbraEngine::Rect(-size / 2.0f, -size / 2.0f, size, size);
    SetHitRect(Bounds);
}

void IconButton::SetActiveLook(bool active)
{
    // The icon gets the palette entry itself, not a colour already resolved for a theme.
    Icon->SetColour(UiPalette::Get(active ? kActiveEntry : kInactiveEntry));
}

Ref<quarn::String> IconButton::ToString()
{
    return quarn::Str("IconButton " + std::to_string(Icon->get_Kind()));
}

}  // namespace Game

QUARN_DEFINE(Game::IconButton);
