/*
 * Shows a switch's state through the colour of a single dot. State, theme and custom colour
 * changes each store their value and then go through Recolour, which picks the colour from the
 * current fields.
 */
#include "Game/UI/Widgets/Switches/DotSwitch.h"

#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

void DotSwitch::QuarnDescribe(quarn::ClassBuilder<DotSwitch>& quarnBuilder)
{
    QUARN_FIELD(Dot);
    QUARN_FIELD(Dark);
    QUARN_FIELD(CustomColour);
    QUARN_METHOD(SetCustomColour);
    QUARN_METHOD(get_CustomColour);
    QUARN_METHOD(Recolour);
    QUARN_METHOD(AttachCaption);
    QUARN_METHOD(get_Dot);
}

DotSwitch::DotSwitch(Ref<MapTheme> theme, bool on, Ref<FocusGroup> group, float size)
    : SwitchButton(on, group), CustomColour(255, 0, 0, 255)
{
    AudioTag = kAudioTag;
    Dark = theme->IsDark();
    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    Dot = quarn::New<MeshNode>(library->GetUnitCircle(), ShapeLibrary::Layers()->GetLayer20Index(), 1, nullptr);
    // The circle has radius 1, so half the size as scale makes the size its diameter.
    Dot->set_Scale(size / 2.0f);
    AddContent(Dot);
    // Coloured for the state it starts in: a switch built on shows its
    // colour at once, not the off colour until its first change.
    Recolour();
    // The touch square exceeds the dot: at size 40 the dot reaches 20 and the bounds reach 30.
    const float half = 0.75f * size;
    SetBounds(-half, -half, 2.0f * half, 2.0f * half);
}

void DotSwitch::Recolour()
{
    Dot->set_Color(IsOn ? CustomColour : UiPalette::Pick(kOffEntry, Dark));
}

void DotSwitch::SetCustomColour(Color32 colour)
{
    // While the switch is off the colour is only stored; it shows at the next change to on.
    CustomColour = colour;
    Recolour();
}

void DotSwitch::SetTheme(Ref<MapTheme> theme)
{
    Dark = theme->IsDark();
    Recolour();
}

void DotSwitch::AttachCaption(Ref<LabelNode> label)
{
    AddContent(label);
    label->SetAnchor(1.0f, 0.5f);
    label->SetPosition(-kCaptionGap, 0.0f);
    // A label 60 wide gives 85: bounds from -30 to 30 become -115 to 30, with the right edge
    // fixed. Each call widens the bounds again, so attach one caption once.
    const float grow = label->GetTextRect().width + kCaptionGap;
    SetBounds(Bounds.x - grow, Bounds.y, Bounds.width + grow, Bounds.height);
}

}  // namespace Game

QUARN_DEFINE(Game::DotSwitch);
