#pragma once
// MapThumbnail: a small picture of one map inside its card of the map
// selection: a square background in the map theme's main colour and the
// map's area shapes with their combined outline on top, fitted into the
// thumbnail's width.
//
// - Content is scaled by width / the width of the map's bounds and moved so
//   that the bounds' centre sits at the thumbnail's origin. Bounds of zero
//   (or no finite) width would give an infinite scale: such a map is drawn
//   at scale 1 and the fault is reported once, as the map data is wrong.
// - Refresh colours everything from the player's palette (ColorPair::
//   ResolveCurrent): the background takes alpha Opacity x 255; every area
//   and the outline blend, channel by channel by Saturation, from the
//   override theme's main colour (the map's own without an override theme)
//   towards their themed colour (the outline towards the theme's outline
//   style, its first style, else its region style); the optional layers
//   take the region style's colours and the main colour with alpha
//   Opacity x 255.
// - set_Opacity and set_Saturation store a changed value and refresh; an
//   equal one does nothing.
// Main thread only; needs the shape library and the stage layers.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class MapThumbnail : public SceneContainer
{
public:
    using NodeList = quarn::List<quarn::Ref<MeshObjectNode>>;

    quarn::Ref<MapDefinition> Map;
    quarn::Ref<SceneContainer> Content;
    quarn::Ref<MeshObjectNode> Background;
    quarn::Ref<MeshObjectNode> Outline;
    quarn::Ref<NodeList> Areas;
    quarn::Ref<MeshObjectNode> Layer1;
    quarn::Ref<MeshObjectNode> Layer2;
    quarn::Ref<MeshObjectNode> Layer3;
    float Opacity = 1.0f;
    float Saturation = 1.0f;

    MapThumbnail(quarn::Ref<MapDefinition> map, float width, float height);

    // The background takes the map theme's main colour again; then Refresh.
    void SetTheme(quarn::Ref<MapTheme> theme);
    float get_Opacity() { return Opacity; }
    void set_Opacity(float value);
    float get_Saturation() { return Saturation; }
    void set_Saturation(float value);
    void Refresh();

    quarn::Ref<SceneContainer> get_Content() { return Content; }
    quarn::Ref<MeshObjectNode> get_Background() { return Background; }
    quarn::Ref<MeshObjectNode> get_Outline() { return Outline; }
    quarn::Ref<NodeList> get_Areas() { return Areas; }

    // a blended towards b by t (0..1), channel by channel, alpha too.
    static OmbraEngine::Color32 Blend(OmbraEngine::Color32 a, OmbraEngine::Color32 b, float t);
    // The scale that fits bounds of this width into the thumbnail's width.
    static float FitScale(float width, float boundsWidth);

    QUARN_CLASS("Game", MapThumbnail, SceneContainer);

private:
    quarn::Ref<MeshObjectNode> AddShape(quarn::Ref<MeshData> mesh);
    // The theme colour of an area's colour index (0 main, 1 region style).
    static OmbraEngine::Color32 AreaColour(const quarn::Ref<MapTheme>& theme, std::int32_t index);
};

}  // namespace Game
