#pragma once
// ShapeCountButton: the side panels' kind button, which shows how many
// items the player holds as a row of copies of the item's icon instead of
// a number. The button's disc (Body, with the kind's symbol) stands for one
// item and sits at the row's end; n items show n - 1 icons (at most 3)
// before it, each a ShapeCountIcon on a round plate.
//
// Contract:
// - The row runs along Spacing (the panel's inward direction) in steps of
//   kStep (12): icon i always stands at Spacing x 12 x i; the disc at
//   Spacing x 12 x last, last = min(n - 1, 3) (at the start for n of 0 or
//   1). The icons are drawn in row order under the disc. All of it is at
//   the normal radius and scales with the disc's drawn radius (a button
//   growing in, or highlighted, takes its row along).
// - An icon's RowPosition is its distance from the disc (last - i); its
//   plate blends the kind's colour (palette entry 6 for the special kinds
//   1, 7, 9, else 2) with the theme's colour by UiPalette::IconBlendWeight
//   of that distance, so the row fades away from the disc.
// - Redraw (a new count): a count that rose while the button is fully in
//   pulses once and lays the row out at the pulse's peak; any other change
//   lays it out at once. Laying out: with n below the shown count the icons from
//   index k = n (n + 1 after a drop: an item taken out of this button by
//   dragging it onto the map, MarkItemTaken) up to the old count's end
//   leave: while the button is fully in, each either flies to the map at a
//   pending fly target (once per target) or fades out over 0.3 s at its
//   place; otherwise it is removed at once. Icons beyond the old count are
//   removed. New icons (index at or above the old count) pop while the
//   button is fully in.
// - SingleItem: one item shows as a plain disc (the label of a count of 1
//   is dropped, so the row's colours are those of an empty button).
// - Interactable exactly when n > 0 and the kind is not special. Tint: the
//   theme's colour for n = 0 (or 1 with SingleItem) with the symbol's first
//   outline in entry 6, else the kind's colour with the first outline in
//   entry 0; the symbol's other outlines take the tint.
// - Update: the base button's frame, then every icon's pop countdown
//   advances by the step's real seconds.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Hud/KindButton.h"
#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/CountdownEntry.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

// One icon of the row: a plate and the kind's symbol on it.
class ShapeCountIcon final : public SceneContainer
{
public:
    std::int32_t Kind = 0;
    quarn::Ref<MeshObjectNode> Plate;
    quarn::Ref<SceneContainer> Icon;
    std::int32_t RowPosition = 0;
    quarn::Ref<MapTheme> Theme;
    quarn::Ref<CountdownEntry> PopEntry;

    // `radius`: the plate's radius, the symbol drawn to fit it.
    ShapeCountIcon(std::int32_t kind, quarn::Ref<MapTheme> theme, float radius, float scale);

    // Re-colours only when the place in the row changes.
    void SetRowPosition(std::int32_t position);
    std::int32_t GetRowPosition() { return RowPosition; }
    void ApplyTheme(quarn::Ref<MapTheme> theme);
    // Starts one pop unless one runs.
    void Pop();
    quarn::Ref<CountdownEntry> get_PopEntry() { return PopEntry; }

    QUARN_CLASS("Game", ShapeCountIcon, SceneContainer);

private:
    void Recolour();
};

class ShapeCountButton final : public KindButton
{
public:
    static constexpr std::int32_t kIconCount = 4;
    static constexpr float kStep = 12.0f;
    static constexpr float kFadeSeconds = 0.3f;

    using IconArray = quarn::Array<quarn::Ref<ShapeCountIcon>>;

    quarn::Ref<IconArray> Icons;
    // The icons' container, under the disc, scaled with the disc's drawn
    // radius (1 at the normal radius) so the row grows and shrinks with it.
    quarn::Ref<SceneContainer> Row;
    // Where the disc stands in the row, at the normal radius.
    OmbraEngine::Vector2 DiscPoint;
    OmbraEngine::Vector2 Spacing;
    bool SingleItem = false;
    bool CountDropped = false;

    ShapeCountButton(quarn::Ref<HudPanel> panel, quarn::Ref<quarn::Object> controller, std::int32_t kind,
                     quarn::Ref<FocusGroup> group);

    void Redraw() override;
    void OnPulse() override;
    // Lays the row out for the count (the contract's redraw).
    void RefreshRow();
    void RefreshColours() override;
    void Update(quarn::Ref<TimeStep> step) override;
    void SetTheme(quarn::Ref<MapTheme> theme) override;

    // The next drop of the count was an item taken out of this button.
    void MarkItemTaken() { CountDropped = true; }
    void SetSingleItem(bool single) { SingleItem = single; }
    // Where the row's next icon would stand, in the panel's item layer.
    OmbraEngine::Vector2 GetNextIconPosition();
    // The row point of index i (button space).
    OmbraEngine::Vector2 RowPoint(std::int32_t index) { return Spacing * (kStep * static_cast<float>(index)); }
    quarn::Ref<ShapeCountIcon> GetIcon(std::int32_t index) { return (*Icons)[index]; }
    quarn::Ref<SceneContainer> get_Row() { return Row; }
    OmbraEngine::Vector2 get_DiscPoint() { return DiscPoint; }
    quarn::Ref<quarn::String> ToText();

    QUARN_CLASS("Game", ShapeCountButton, KindButton);

private:
    void BuildIcons();
    // The row's scale and the disc's place for the disc's drawn radius.
    void FollowRadius();
};

}  // namespace Game
