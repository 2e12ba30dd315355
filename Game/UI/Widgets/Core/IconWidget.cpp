/*
 * Draws an icon by asking the shape library for a fresh container of nodes, then recolours those
 * nodes in place. SetSize is the one path that builds: it resolves both colour pairs and hands
 * them to Build, which picks the builder by Kind. SetColour and SetTheme walk the direct children
 * of Shape and paint each through PaintPart, so SetTheme depends on the order in which the
 * builders add their parts.
 */
#include "Game/UI/Widgets/Core/IconWidget.h"

#include "Game/App/Data/UiPalette.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::New;
using quarn::Ref;

void IconWidget::QuarnDescribe(quarn::ClassBuilder<IconWidget>& quarnBuilder)
{
    QUARN_FIELD(Holder);
    QUARN_FIELD(Layer);
    QUARN_FIELD(Kind);
    QUARN_FIELD(Direction);
    QUARN_FIELD(Colour);
    QUARN_FIELD(Theme);
    QUARN_FIELD(Depth);
    QUARN_FIELD(Size);
    QUARN_FIELD(Flip);
    QUARN_FIELD(Shape);
    QUARN_METHOD(SetSize);
    QUARN_METHOD(SetColour);
    QUARN_METHOD(SetTheme);
    QUARN_METHOD(GetSecondColour);
    QUARN_METHOD(get_Kind);
    QUARN_METHOD(get_Size);
    QUARN_METHOD(get_Colour);
    QUARN_METHOD(get_Layer);
    QUARN_METHOD(set_Layer);
    QUARN_METHOD(get_Holder);
    QUARN_METHOD(set_Holder);
    QUARN_METHOD(get_Shape);
    QUARN_METHOD(PaintPart);
}

void IconWidget::PaintPart(Ref<SceneNode> node, Color32 colour)
{
    if (Ref<MeshObjectNode> object = quarn::As<MeshObjectNode>(node))
        object->set_Color(colour);
    else if (Ref<MeshNode> mesh = quarn::As<MeshNode>(node))
        mesh->set_Color(colour);
}

namespace
{

// The container that a single-node kind's node goes into.
Ref<SceneContainer> Holding(const Ref<SceneNode>& node)
{
    // The wrapper puts a lone node one level down, so the recolouring loops can walk Shape's
    // children in the same way for every kind.
    Ref<SceneContainer> container = New<SceneContainer>();
    container->AddChild(node);
    return container;
}

}  // namespace

IconWidget::IconWidget(Ref<MapTheme> theme, std::int32_t kind, Ref<ColorPair> colour, bool flip, std::int32_t depth,
                       float size)
    : Kind(kind), Colour(colour), Theme(theme), Depth(depth), Flip(flip)
{
    // The fields are set before this call because Build reads them. Layer is still -1 here: to
    // draw kind 5 or 7 on another layer, construct with size 0, call set_Layer, then SetSize.
    if (size > 0.0f)
        SetSize(size);
}

IconWidget::IconWidget(Ref<MapTheme> theme, std::int32_t direction, Ref<ColorPair> colour, std::int32_t depth,
                       float size)
    : Kind(kArrow), Direction(direction), Colour(colour), Theme(theme), Depth(depth)
{
    if (size > 0.0f)
        SetSize(size);
}

Ref<ColorPair> IconWidget::GetSecondColour()
{
    switch (Kind)
    {
    case kCamera: return UiPalette::Get(3);
    case kMutedSpeaker: return UiPalette::Get(2);
    case kKeyholePanel:
        // Main pair 0 or 1 gives pair 3 and any other gives pair 0, so a panel in pair 0 does not
        // get its own pair back as the second colour.
        return Colour == UiPalette::Get(0) || Colour == UiPalette::Get(1) ? UiPalette::Get(3) : UiPalette::Get(0);
    default: return UiPalette::Get(0);
    }
}

void IconWidget::SetSize(float size)
{
    if (size == Size)
        return;
    Size = size;
    // This drops children added to the widget from outside as well. Shape is cleared with them, so
    // a later recolour cannot reach the detached nodes.
    RemoveAllChildren();
    Shape = nullptr;
    if (size <= 0.0f || Kind < 0 || Kind >= kKindCount)
        return;
    const Color32 first = Colour->Resolve(Theme);
    // Both pairs are resolved anew, so a resize gives a two-colour icon its second colour back
    // after SetColour had painted it in one.
    const Color32 second = GetSecondColour()->Resolve(Theme);
    Shape = Build(first, second, size);
    AddChild(Shape);
}

Ref<SceneContainer> IconWidget::Build(Color32 first, Color32 second, float size)
{
    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    const std::int32_t layer25 = ShapeLibrary::Layers()->GetLayer25Index();
    switch (Kind)
    {
    case kArrow: return Holding(library->CreateArrowIcon(Direction, first, layer25, Depth, size));
    case kTriangle: return Holding(library->CreateTriangleIcon(Flip ? 1 : 0, first, layer25, Depth, size));
    case kCamera: return library->CreateCameraIcon(first, second, size);
    case kKeyholePanel: return library->CreateKeyholePanelIcon(first, second, size);
    case kPeople: return Holding(library->CreatePeopleIcon(first, size));
    case kBarChart: return Holding(library->CreateBarChartIcon(first, Layer, size));
    case kVideoCamera: return Holding(library->CreateVideoCameraIcon(first, size));
    case kPadlock: return Holding(library->CreatePadlockNode(1, first, Layer, Depth, 0.0f, kPadlockY, size));
    case kLineGraph: return Holding(library->CreateLineGraphIcon(first, size));
    case kShare: return Holding(library->CreateShareIcon(first, size));
    case kSpeaker: return Holding(library->CreateSpeakerIcon(first, size));
    case kMutedSpeaker: return library->CreateMutedSpeakerIcon(first, second, size);
    case kSun: return Holding(library->CreateSunIcon(first, size));
    case kMoon: return Holding(library->CreateMoonIcon(first, size));
    case kMedal: return Holding(library->CreateMedalIcon(first, size));
    case kPlay: {
        // At size 100 the symbol is drawn at 65 and moved to x = -5.
        Ref<MeshObjectNode> play = library->CreatePlaybackIconNode(1, first, layer25, 1, kPlayScale * size);
        play->set_X(kPlayShift * size);
        return Holding(play);
    }
    default: return nullptr;
    }
}

void IconWidget::SetColour(Ref<ColorPair> colour)
{
    if (colour == Colour)
        return;
    Colour = colour;
    if (!Shape)
        return;
    const Color32 resolved = Theme ? colour->Resolve(Theme) : ColorPair::ResolveCurrent(colour);
    for (std::int32_t i = 0; i < Shape->get_ChildCount(); ++i)
        PaintPart(Shape->GetChildAt(i), resolved);
}

bool IconWidget::IsSecondPart(std::int32_t index, std::int32_t count)
{
    // The index counts from the end: of five children, the camera's second part is index 3, while
    // kinds 3 and 11 have theirs at index 4. A builder that adds another part last shifts this
    // choice.
    if (Kind == kCamera)
        return index == count - 2;
    if (Kind == kKeyholePanel || Kind == kMutedSpeaker)
        return index == count - 1;
    return false;
}

void IconWidget::SetTheme(Ref<MapTheme> theme)
{
    Theme = theme;
    // IsDark is called before the Shape test, so a null theme raises on an empty widget too, and
    // Theme has been overwritten by then.
    const bool dark = theme->IsDark();
    if (!Shape)
        return;
    const std::int32_t count = Shape->get_ChildCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Ref<ColorPair> pair = IsSecondPart(i, count) ? GetSecondColour() : Colour;
        PaintPart(Shape->GetChildAt(i), dark ? pair->get_Second() : pair->get_First());
    }
}

}  // namespace Game

QUARN_DEFINE(Game::IconWidget);
