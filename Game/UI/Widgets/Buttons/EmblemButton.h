#pragma once
// EmblemButton: the game's large emblem (ShapeLibrary::CreateEmblem at size
// 250) as a button, on the credits page; its hit area is the square
// (-150, -150, 300, 300) and its colour UiPalette entry 5 for the theme.
//
// - SetTheme recolours the emblem for the theme.
// - AudioTag is 0x20000.
// - HasLowBits: whether either of the two lowest bits of a value is set.
// Main thread only; needs a running application controller (its stage
// layers).

#include <cstdint>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/UI/Widgets/Core/HitAreaButton.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MapTheme;

class EmblemButton : public HitAreaButton
{
public:
    static constexpr std::int32_t kAudioTag = 0x20000;
    static constexpr float kEmblemSize = 250.0f;
    static constexpr float kHitHalfSide = 150.0f;
    static constexpr std::int32_t kColourEntry = 5;

    quarn::Ref<MeshNode> Emblem;

    EmblemButton(quarn::Ref<MapTheme> theme, quarn::Ref<FocusGroup> group);

    void SetTheme(quarn::Ref<MapTheme> theme) override;
    quarn::Ref<quarn::String> ToString() override { return quarn::Str("EmblemButton"); }

    quarn::Ref<MeshNode> get_Emblem() { return Emblem; }
    static bool HasLowBits(std::int32_t value) { return (value & 3) != 0; }

    QUARN_CLASS("Game", EmblemButton, HitAreaButton);
};

}  // namespace Game
