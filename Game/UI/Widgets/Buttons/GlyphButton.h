#pragma once
// GlyphButton: a circle button that shows one glyph of the shape library
// (the playback icons: 0 pause, 1 play, 2 fast forward, 3 skip to end,
// 4 skip to start), chosen by its kind and optionally turned by 180 degrees,
// in a colour that follows the enabled state and the theme.
//
// - The glyph takes the circle button's place in the body (which is scaled
//   to the radius): the button's own disc, when the disc order built one,
//   is taken off the body, and the glyph is drawn at that order on the
//   glyphs' default layer.
// - Colour (ApplyColour): UiPalette entry 2 while enabled, entry 6 while
//   disabled, the pair's second colour on a dark theme. With animate the
//   glyph's colour tweens there (ease 3 over the circle button's 0.2 s),
//   otherwise it is set at once; either way a colour tween still running
//   stops first, so the last request wins. An enabled change and a new
//   theme apply it with AnimatesColour.
// - With tag-by-kind the audio tag becomes 8, 16 or 32 for kinds 0, 1 and
//   2 (other kinds keep the widget's 1).
// - Pending is a one-shot flag for the owner: ConsumePending returns it
//   and clears it.
// - A kind outside the glyph table raises IndexOutOfRangeException.
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <array>
#include <cstdint>

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/UI/Widgets/Buttons/CircleButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GlyphButton : public CircleButton
{
public:
    static constexpr std::int32_t kEnabledEntry = 2;
    static constexpr std::int32_t kDisabledEntry = 6;
    static constexpr float kTurnedDegrees = 180.0f;
    // The audio tags of kinds 0, 1 and 2 with tag-by-kind.
    static constexpr std::array<std::int32_t, 3> kKindTags = {8, 16, 32};

    quarn::Ref<MeshObjectNode> Glyph;
    std::int32_t Kind = 0;
    bool AnimatesColour = false;
    bool Pending = false;

    GlyphButton(std::int32_t kind, bool turned, quarn::Ref<MapTheme> theme, quarn::Ref<FocusGroup> group,
                std::int32_t discOrder, bool tagByKind, bool animateColour, float scale);

    void ApplyColour(bool animate);
    // Stores the theme (the circle button's theme operation) and applies
    // the colour for it.
    void ApplyTheme(quarn::Ref<MapTheme> theme);
    void SetTheme(quarn::Ref<MapTheme> theme) override { ApplyTheme(theme); }
    void OnEnabledChanged(bool enabled) override;
    // "GlyphButton" and the kind, for logs.
    quarn::Ref<quarn::String> ToString() override;

    std::int32_t get_Kind() { return Kind; }
    quarn::Ref<MeshObjectNode> get_Glyph() { return Glyph; }
    bool get_Pending() { return Pending; }
    void set_Pending(bool pending) { Pending = pending; }
    bool ConsumePending();

    QUARN_CLASS("Game", GlyphButton, CircleButton);
};

}  // namespace Game
