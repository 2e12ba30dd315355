/*
 * Turns a circle button into a two-tone slider handle: the base's disc is shrunk into the ring, a
 * dot is laid over it, and ApplyTheme colours both. Either disc may be null, so each use outside
 * the building block tests for it.
 */
#include "Game/UI/Widgets/Controls/SliderHandle.h"

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void SliderHandle::QuarnDescribe(quarn::ClassBuilder<SliderHandle>& quarnBuilder)
{
    QUARN_FIELD(Dot);
    QUARN_METHOD(ApplyTheme);
}

SliderHandle::SliderHandle(Ref<MapTheme> theme, Ref<FocusGroup> group, std::int32_t discOrder)
    : CircleButton(theme, group, discOrder, -1, false)
{
    if (discOrder >= 0)
    {
        Dot = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircleMidDetail(),
                                  ShapeLibrary::Layers()->GetLayer25Index(), discOrder);
        Dot->set_Scale(kDotScale);
        Body->AddChild(Dot);
    }
    if (Disc)
        Disc->set_Scale(kRingScale);
    // Comes last because it colours just the discs that exist by then.
    ApplyTheme(theme);
}

void SliderHandle::ApplyTheme(Ref<MapTheme> theme)
{
    // The qualified name runs the circle button's own version, even if a derived class overrides
    // SetTheme.
    CircleButton::SetTheme(theme);
    if (Dot)
        Dot->set_Color(UiPalette::Get(kDotEntry)->Resolve(theme));
    // The ring is the button's own disc: its set colour follows, so that
    // SnapAll keeps the ring in the theme.
    Colour = UiPalette::Get(kRingEntry)->Resolve(theme);
    if (Disc)
        Disc->set_Color(Colour);
}

}  // namespace Game

QUARN_DEFINE(Game::SliderHandle);
