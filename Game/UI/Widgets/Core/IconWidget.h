#pragma once
// IconWidget: one vector icon of the shape library, of a fixed set of kinds,
// in theme colours. The icon inside buttons, switches, steppers and menu rows;
// screens also place it directly.
//
// Kinds (kIconKinds) and the library builder each one draws with: 0 arrow
// (turned to Direction), 1 play triangle (pointing left with Flip), 2 camera,
// 3 keyhole panel, 4 people, 5 bar chart, 6 video camera, 7 closed padlock,
// 8 line graph, 9 share, 10 speaker, 11 muted speaker, 12 sun, 13 moon,
// 14 medal, 15 the playback icons' play symbol (0.65 x the size, moved left
// by 0.05 x the size). Kinds 2, 3 and 11 have a second colour part
// (GetSecondColour). Every kind draws on layer 25 (the camera's builder
// puts its parts on layer 20); kinds 5 and 7 take Layer (-1 lets the builder
// choose 25). Depth goes to the builders as the nodes' engine layer.
//
// Contract:
// - SetSize builds the shape anew for a new size, as Shape (a child of the
//   widget); the same size again builds nothing; a size of 0 or less
//   empties the widget. A kind outside 0-15 stays empty, without error.
// - SetColour recolours every part with the main pair (resolved for Theme,
//   or the profile's palette without one): a two-colour kind becomes one
//   colour until the next SetTheme. The pair held again changes nothing.
// - SetTheme picks each part's colour by the theme's darkness (second colour
//   when dark): the second pair for the camera's lens disc and the last part
//   of kinds 3 and 11, the main pair for the others. A null theme raises
//   NullReferenceException, as does a missing main pair where a part needs
//   it.
// - Holder is only stored (owners set it); Layer and Holder setters rebuild
//   nothing.
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <cstdint>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class IconWidget : public SceneContainer
{
public:
    enum Kind : std::int32_t
    {
        kArrow = 0,
        kTriangle = 1,
        kCamera = 2,
        kKeyholePanel = 3,
        kPeople = 4,
        kBarChart = 5,
        kVideoCamera = 6,
        kPadlock = 7,
        kLineGraph = 8,
        kShare = 9,
        kSpeaker = 10,
        kMutedSpeaker = 11,
        kSun = 12,
        kMoon = 13,
        kMedal = 14,
        kPlay = 15,
        kKindCount = 16,
    };

    // Where kind 7's padlock stands and how large kind 15's play symbol is.
    static constexpr float kPadlockY = 0.08f;
    static constexpr float kPlayScale = 0.65f;
    static constexpr float kPlayShift = -0.05f;

    quarn::Ref<SceneContainer> Holder;
    std::int32_t Layer = -1;
    std::int32_t Kind = 0;
    std::int32_t Direction = 0;
    quarn::Ref<ColorPair> Colour;
    quarn::Ref<MapTheme> Theme;
    std::int32_t Depth = 0;
    float Size = 0.0f;
    bool Flip = false;
    quarn::Ref<SceneContainer> Shape;

    IconWidget(quarn::Ref<MapTheme> theme, std::int32_t kind, quarn::Ref<ColorPair> colour, bool flip,
               std::int32_t depth, float size);
    // The arrow (kind 0) pointing to the Direction8 direction.
    IconWidget(quarn::Ref<MapTheme> theme, std::int32_t direction, quarn::Ref<ColorPair> colour, std::int32_t depth,
               float size);

    void SetSize(float size);
    void SetColour(quarn::Ref<ColorPair> colour);
    void SetTheme(quarn::Ref<MapTheme> theme);
    quarn::Ref<ColorPair> GetSecondColour();

    std::int32_t get_Kind() { return Kind; }
    float get_Size() { return Size; }
    quarn::Ref<ColorPair> get_Colour() { return Colour; }
    std::int32_t get_Layer() { return Layer; }
    void set_Layer(std::int32_t layer) { Layer = layer; }
    quarn::Ref<SceneContainer> get_Holder() { return Holder; }
    void set_Holder(quarn::Ref<SceneContainer> holder) { Holder = holder; }
    quarn::Ref<SceneContainer> get_Shape() { return Shape; }

    // Colours a drawn part: a MeshObjectNode or a MeshNode (any other node
    // keeps its colour).
    static void PaintPart(quarn::Ref<SceneNode> node, OmbraEngine::Color32 colour);

    QUARN_CLASS("Game", IconWidget, SceneContainer);

private:
    // The kind's shape at the size in the two colours: a ready container
    // (kinds 2, 3, 11), or one node put into a new container; null for a
    // kind outside the table.
    quarn::Ref<SceneContainer> Build(OmbraEngine::Color32 first, OmbraEngine::Color32 second, float size);
    // Whether the part at `index` of `count` takes the second pair.
    bool IsSecondPart(std::int32_t index, std::int32_t count);
};

}  // namespace Game
