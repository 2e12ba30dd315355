/*
 * Builds a slider's handle from two optional scaled circles and colours them through ApplyTheme,
 * which the constructor also uses for the first colouring. The touch test works from constants
 * alone, so a handle built without discs answers HitTest just the same.
 */
#include "Game/UI/Widgets/SliderHandle.h"

#include <cmath>

#include "Game/Hud/ColorPair.h"
#include "Game/Scene2D/MeshObjectNode.h"
#include "Game/Services/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/Simulation/MapTheme.h"
#include "Game/UI/Widgets/FocusGroup.h"
#include "Game/UI/Widgets/UiPalette.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

void SliderHandle::QuarnDescribe(quarn::ClassBuilder<SliderHandle>& quarnBuilder)
{
    QUARN_FIELD(Ring);
    QUARN_FIELD(Dot);
    QUARN_FIELD(Theme);
    QUARN_METHOD(HitTest, quarn::MethodFlags::Virtual);
    QUARN_METHOD(ApplyTheme);
}

namespace
{

// A unit circle scaled to `scale` of the handle's radius.
Ref<MeshObjectNode> DiscNode(std::int32_t layer, std::int32_t discOrder, float scale)
{
    auto node = New<MeshObjectNode>(ShapeLibrary::GetInstance()->GetUnitCircleMidDetail(), layer, discOrder);
    // With a radius of 20, the ring's 0.6 gives 12 units and the dot's 0.53 gives 10.6, which
    // leaves a rim of 1.4.
    node->set_Scale(scale * SliderHandle::kRadius);
    return node;
}

}  // namespace

SliderHandle::SliderHandle(Ref<MapTheme> theme, Ref<FocusGroup> group, std::int32_t discOrder) : Button(group)
{
    if (discOrder >= 0)
    {
        Ref<StageLayers> layers = ShapeLibrary::Layers();
        Ring = DiscNode(layers->GetLayer20Index(), discOrder, kRingScale);
        AddChild(Ring);
        Dot = DiscNode(layers->GetLayer25Index(), discOrder, kDotScale);
        AddChild(Dot);
    }
    // Runs after the discs exist, because ApplyTheme skips null ones and would leave them
    // uncoloured.
    ApplyTheme(theme);
}

bool SliderHandle::HitTest(OmbraEngine::Vector2 point)
{
    // The reach is 30 with the edges included: (30, -30) hits, (31, 0) misses.
    const float reach = kRadius + kTouchMargin;
    return std::abs(point.x) <= reach && std::abs(point.y) <= reach;
}

void SliderHandle::ApplyTheme(Ref<MapTheme> theme)
{
    Theme = theme;
    if (Ring)
        Ring->set_Color(UiPalette::Get(kRingEntry)->Resolve(theme));
    if (Dot)
        Dot->set_Color(UiPalette::Get(kDotEntry)->Resolve(theme));
}

}  // namespace Game
