#pragma once
// CountdownBadge: the small indicator the in-game HUD shows at the top right
// of the screen, next to the clock: a number (a count, or a remaining time
// in whole units) and, in the full form, a disc with a pie sector that
// empties as the countdown runs. The compact form shows only the text,
// followed by the total when there is one ("2/3").
//
// Placement (stage units, origin at the screen centre, y up):
// - x: half the stage width - (right margin + 20), fixed at construction;
//   SetX moves the badge and its label later.
// - y when shown: half the stage height - ShownOffset; Show starts 250 above
//   that and tweens down (ease BackInOut over 0.65 s); SlideOut tweens to
//   the stage height + 43 (ease QuadIn over 0.45 s) and leaves the badge
//   visible off screen; Hide hides it at once.
//
// Contract:
// - The constructor needs AppMain's instance (layout mode, stage layers),
//   the scene framework's screen manager and the font of the widget kit's
//   table entry 24 (layout mode 2) or 25 registered; a missing one raises
//   NullReferenceException (or the font table's FrameworkException).
// - Update sets the text every call; in the full form it rebuilds the
//   sector only when the fraction changed (Fraction -1: nothing drawn, so
//   the first Update after construction or Hide always draws). A positive
//   value shows a hidden badge; a value of 0 or less never hides one.
// - Fraction is always a number in 0..1 (or -1): a total of 0 or less, and
//   a start that leaves no room below the total, count as full.
// - Colours: the label and the disc in UiPalette entry 2, the sector in
//   entry 6, resolved for the theme last given (ColorPair::Resolve).
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class CountdownBadge final : public SceneContainer
{
public:
    // ---- Fixed figures ----
    static constexpr float kRadiusPerSize = 19.2f;
    static constexpr float kSectorInset = 3.0f;
    static constexpr float kLabelGap = 8.0f;
    static constexpr float kFullLabelY = 2.0f;
    static constexpr float kFullAnchorY = 0.6f;
    static constexpr float kCompactAnchorY = 1.0f;
    static constexpr float kShownMargin = 19.0f;
    static constexpr float kCompactShownOffset = 37.0f;
    static constexpr float kRightMarginExtra = 20.0f;
    static constexpr float kCompactSymbolX = -125.0f;
    static constexpr float kShowRise = 250.0f;
    static constexpr float kShowDuration = 0.65f;
    static constexpr float kSlideOutAbove = 43.0f;
    static constexpr float kSlideOutDuration = 0.45f;
    // Entries of the widget kit's font table and of the UiPalette.
    static constexpr std::int32_t kPhoneFontEntry = 24;
    static constexpr std::int32_t kOtherFontEntry = 25;
    static constexpr std::int32_t kInkEntry = 2;
    static constexpr std::int32_t kSectorEntry = 6;
    // What the compact form puts between the value and the total.
    static constexpr const char* kSeparator = "/";

    // ---- Fields, in the order the runtime lays them out ----
    quarn::Ref<MapTheme> Theme;
    float Height = 0.0f;
    float ShownOffset = 0.0f;
    bool Compact = false;
    quarn::Ref<LabelNode> Label;
    quarn::Ref<SceneContainer> Symbol;
    quarn::Ref<MeshNode> Disc;
    quarn::Ref<MeshNode> Sector;
    float Fraction = -1.0f;
    float SectorRadius = 0.0f;
    float Radius = 0.0f;

    // Hidden, themed, at its x; `rightMargin` is the width the clock takes
    // at the right edge, `size` scales the disc (radius size × 19.2).
    CountdownBadge(quarn::Ref<MapTheme> theme, bool compact, float rightMargin, float size);

    void ApplyTheme(quarn::Ref<MapTheme> theme);
    void SetX(float badgeX, float labelX);
    // total: the count the badge runs down from (0 or less: none); start:
    // the value at which the sector starts to empty, counted from 1 (0 or
    // less: from 0); value: what is left.
    void Update(std::int32_t total, std::int32_t start, float value);
    void Show();
    void SlideOut();
    void Hide();

    // The sector's fraction for the arguments of Update.
    static float SectorFraction(std::int32_t total, std::int32_t start, float value);
    // ceil(value) in decimal (saturated to the int32 range, NaN as 0).
    static quarn::Ref<quarn::String> ValueText(float value);
    // The y of the shown badge.
    float get_ShownY();

    QUARN_CLASS("Game", CountdownBadge, SceneContainer)
    {
        QUARN_FIELD(Theme);
        QUARN_FIELD(Height);
        QUARN_FIELD(ShownOffset);
        QUARN_FIELD(Compact);
        QUARN_FIELD(Label);
        QUARN_FIELD(Symbol);
        QUARN_FIELD(Disc);
        QUARN_FIELD(Sector);
        QUARN_FIELD(Fraction);
        QUARN_FIELD(SectorRadius);
        QUARN_FIELD(Radius);
        QUARN_METHOD(ApplyTheme);
        QUARN_METHOD(SetX);
        QUARN_METHOD(Update);
        QUARN_METHOD(Show);
        QUARN_METHOD(SlideOut);
        QUARN_METHOD(Hide);
        QUARN_METHOD(SectorFraction);
        QUARN_METHOD(ValueText);
        QUARN_METHOD(get_ShownY);
    }

private:
    // A new sector of the fraction (> 0) in Symbol.
    void BuildSector(float fraction);
};

}  // namespace Game
