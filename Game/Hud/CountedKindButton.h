#pragma once
// CountedKindButton: the kind button of the bottom HUD panel, with the
// number of items the player holds beside its disc.
//
// Contract:
// - The number is a label in font slot 27 at (28, 10) / RadiusNormal,
//   scale 0.75 / RadiusNormal, on Body (which is scaled to the drawn
//   radius): 28 right of and 10 above the centre at scale 0.75 at the
//   normal radius. It is written in the current language's number style
//   (LocaleInfo::FormatNumber) in the button's colour.
// - Redraw: a count that rose while the button is fully in pulses once and
//   keeps the old number until the pulse's peak (the pulse hook); any other
//   change shows at once, and first starts the item's flight to a pending
//   fly target (once per target: the target is cleared).
// - Interactable exactly when the count is at least 1 and the kind is not
//   special (1, 7, 9). Tint: palette entry 6 for a special kind or a count
//   of 0, else entry 2; the symbol's first outline in entry 0, its others
//   in the tint; all resolved for the button's theme.
// Main thread only.

#include <cstdint>

#include "Game/Hud/KindButton.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class CountedKindButton final : public KindButton
{
public:
    static constexpr std::int32_t kFontSlot = 27;
    static constexpr float kLabelX = 28.0f;
    static constexpr float kLabelY = 10.0f;
    static constexpr float kLabelScale = 0.75f;

    quarn::Ref<LabelNode> CountLabel;

    CountedKindButton(quarn::Ref<HudPanel> panel, quarn::Ref<quarn::Object> controller, std::int32_t kind,
                      quarn::Ref<FocusGroup> group);

    void Redraw() override;
    void OnPulse() override { RefreshCount(); }
    void OnColourChanged() override;
    void RefreshColours() override;
    void RefreshCount();

    quarn::Ref<LabelNode> get_CountLabel() { return CountLabel; }

    QUARN_CLASS("Game", CountedKindButton, KindButton);
};

}  // namespace Game
