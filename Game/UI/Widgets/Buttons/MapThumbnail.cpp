/*
 * Builds the picture of a map once, in the constructor, as a background plus a scaled container of
 * shape nodes, and after that only recolours it. Refresh is the common end of the constructor,
 * SetTheme and both setters, and it reads the themes afresh from the map and the catalogue on each
 * run. Shapes the map lacks stay as null nodes, which the colouring steps skip.
 */
#include "Game/UI/Widgets/Buttons/MapThumbnail.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/ThemeCatalogue.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using OmbraEngine::Color32;
using OmbraEngine::Rect;
using quarn::New;
using quarn::Ref;

void MapThumbnail::QuarnDescribe(quarn::ClassBuilder<MapThumbnail>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(Map, FieldFlags::Private);
    QUARN_FIELD(Content, FieldFlags::Private);
    QUARN_FIELD(Background, FieldFlags::Private);
    QUARN_FIELD(Outline, FieldFlags::Private);
    QUARN_FIELD(Areas, FieldFlags::Private);
    QUARN_FIELD(Layer1, FieldFlags::Private);
    QUARN_FIELD(Layer2, FieldFlags::Private);
    QUARN_FIELD(Layer3, FieldFlags::Private);
    QUARN_FIELD(Opacity, FieldFlags::Private);
    QUARN_FIELD(Saturation, FieldFlags::Private);
    QUARN_METHOD(SetTheme);
    QUARN_METHOD(get_Opacity);
    QUARN_METHOD(set_Opacity);
    QUARN_METHOD(get_Saturation);
    QUARN_METHOD(set_Saturation);
    QUARN_METHOD(Refresh);
    QUARN_METHOD(get_Content);
    QUARN_METHOD(get_Background);
    QUARN_METHOD(get_Outline);
    QUARN_METHOD(get_Areas);
    QUARN_METHOD(Blend);
    QUARN_METHOD(FitScale);
}

// The clamp keeps each result between its two ends, so the cast back to a byte stays in range.
// Fractions are cut off: from 10 to 20 at 0.25 gives 12.5, stored as 12.
Color32 MapThumbnail::Blend(Color32 a, Color32 b, float t)
{
    const float w = std::clamp(t, 0.0f, 1.0f);
    auto channel = [w](std::uint8_t from, std::uint8_t to) {
        return static_cast<std::uint8_t>(static_cast<float>(from) + (static_cast<float>(to) - from) * w);
    };
    return Color32(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// A width of 233 over bounds of 466 gives 0.5. Zero bounds give infinity, or NaN for 0 / 0, and
// these, like a zero or negative ratio, become 1.
float MapThumbnail::FitScale(float width, float boundsWidth)
{
    const float scale = width / boundsWidth;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

MapThumbnail::MapThumbnail(Ref<MapDefinition> map, float width, float height) : Map(map), Areas(New<NodeList>())
{
    Ref<ShapeLibrary> library = ShapeLibrary::GetInstance();
    const std::int32_t layer = ShapeLibrary::Layers()->GetLayer25Index();

    Background = New<MeshObjectNode>(library->GetUnitSquare(), layer, 0);
    Background->set_ScaleX(width / 2.0f);
    Background->set_ScaleY(height / 2.0f);
    Background->set_Color(ColorPair::ResolveCurrent(map->GetTheme()->GetColour()));
    AddChild(Background);

    const Rect bounds = map->get_Bounds();
    const float scale = FitScale(width, bounds.width);
    // A scale of 1 can be the fallback or a true fit, so the ratio is computed again: 233 / 233 is
    // a real 1 and stays quiet, while an infinite or NaN ratio differs from 1 and is logged.
    if (scale == 1.0f && width / bounds.width != 1.0f)
        OmbraEngine::Debug::LogWarning(quarn::Str("MapThumbnail: the map \"" + map->GetId()->ToUtf8() +
                                                  "\" has bounds without a width; drawn unscaled"));
    Content = New<SceneContainer>();
    Content->set_Scale(scale);
    // The centre is multiplied by the scale because the offset applies to content already scaled.
    // With x = 100, width 200 and scale 0.5, the centre 200 lands at 100, so the content moves by
    // -100.
    Content->SetPosition(-(bounds.x + bounds.width / 2.0f) * scale, -(bounds.y + bounds.height / 2.0f) * scale);
    AddChild(Content);

    Layer1 = AddShape(map->get_LayerShape1());
    Layer2 = AddShape(map->get_LayerShape2());
    Layer3 = AddShape(map->get_LayerShape3());
    // A null result is added too, so that position i in Areas still matches the map's area i when
    // Refresh looks up its colour index.
    for (std::int32_t i = 0; i < map->get_AreaCount(); ++i)
        Areas->Add(AddShape(map->GetAreaShape(i)));
    Outline = AddShape(ShapeLibrary::CombineOutline(map->get_OutlineShape(), map->get_OutlineDetail()));
    // The setters ignore a value equal to the initial 1, so the first colouring has to happen
    // here.
    Refresh();
}

// Content must exist before this is called, since the new node becomes its child.
Ref<MeshObjectNode> MapThumbnail::AddShape(Ref<MeshData> mesh)
{
    if (!mesh)
        return nullptr;
    auto node = New<MeshObjectNode>(mesh, ShapeLibrary::Layers()->GetLayer25Index(), 1);
    Content->AddChild(node);
    return node;
}

// Index 0, or a theme without a style, gives the main colour; every other index gives the style's
// colour.
Color32 MapThumbnail::AreaColour(const Ref<MapTheme>& theme, std::int32_t index)
{
    Ref<ColourStyle> style = theme->GetStyle();
    if (index == 0 || !style)
        return ColorPair::ResolveCurrent(theme->GetColour());
    return ColorPair::ResolveCurrent(style->GetColour());
}

void MapThumbnail::SetTheme(Ref<MapTheme>)
{
    // Refresh changes only the background's alpha, so its colour is renewed here.
    Background->set_Color(ColorPair::ResolveCurrent(Map->GetTheme()->GetColour()));
    Refresh();
}

void MapThumbnail::set_Opacity(float value)
{
    if (value == Opacity)
        return;
    Opacity = value;
    Refresh();
}

void MapThumbnail::set_Saturation(float value)
{
    if (value == Saturation)
        return;
    Saturation = value;
    Refresh();
}

void MapThumbnail::Refresh()
{
    Ref<MapTheme> theme = Map->GetTheme();
    Ref<MapTheme> overrideTheme = ThemeCatalogue::GetInstance()->GetOverrideTheme();
    // The override theme replaces only the starting colour of the blend; the target colours still
    // come from the map's theme. With a base channel of 40, a target of 200 and Saturation 0.25,
    // the result is 80.
    const Color32 base = ColorPair::ResolveCurrent((overrideTheme ? overrideTheme : theme)->GetColour());
    const auto alpha = static_cast<std::int32_t>(Opacity * 255.0f);
    Background->set_Alpha(alpha);
    for (std::int32_t i = 0; i < Areas->Count(); ++i)
        if (Ref<MeshObjectNode> area = (*Areas)[i])
            area->set_Color(Blend(base, AreaColour(theme, Map->GetAreaColourIndex(i)), Saturation));
    // With neither style present, the outline keeps the colours it had.
    Ref<ColourStyle> outlineStyle = theme->GetFirstStyle() ? theme->GetFirstStyle() : theme->GetStyle();
    if (Outline && outlineStyle)
    {
        Outline->set_SecondaryColor(Blend(base, ColorPair::ResolveCurrent(outlineStyle->GetColour()), Saturation));
        Outline->set_Color(Blend(base, ColorPair::ResolveCurrent(outlineStyle->GetSecondary()), Saturation));
    }
    Ref<ColourStyle> layerStyle = theme->GetStyle();
    const Color32 main = ColorPair::ResolveCurrent(theme->GetColour());
    auto paint = [alpha](const Ref<MeshObjectNode>& node, Color32 colour) {
        if (!node)
            return;
        node->set_Color(colour);
        node->set_Alpha(alpha);
    };
    // Layers 1 and 3 need the theme's style, while Layer2 uses the main colour and is painted
    // regardless. None of the three is affected by Saturation.
    if (layerStyle)
    {
        paint(Layer1, ColorPair::ResolveCurrent(layerStyle->GetColour()));
        paint(Layer3, ColorPair::ResolveCurrent(layerStyle->GetSecondary()));
    }
    paint(Layer2, main);
}

}  // namespace Game

QUARN_DEFINE(Game::MapThumbnail);
