#pragma once
// DotSwitch: a switch drawn as one filled dot: in CustomColour (opaque red
// until set) while on, whatever the theme; in UiPalette entry 6 while off
// (its second colour on a dark theme).
//
// - The dot has radius size / 2 on draw layer 20, engine layer 1; the bounds
//   are the square of side 1.5 x the size around the origin.
// - The dot is recoloured on every state change, on SetCustomColour and on
//   SetTheme (which takes Dark from the theme). It is coloured for the
//   initial state at construction.
// - AttachCaption puts a label right-aligned 25 left of the dot (anchor
//   (1, 0.5), position (-25, 0)) and moves the bounds' left edge left by the
//   label's width + 25.
// - AudioTag is 0x40000.
// Main thread only; needs a running application controller (its stage
// layers) and the shape library.

#include <cstdint>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "Game/UI/Widgets/Switches/SwitchButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class DotSwitch : public SwitchButton
{
public:
    static constexpr std::int32_t kAudioTag = 0x40000;
    static constexpr std::int32_t kOffEntry = 6;
    static constexpr float kCaptionGap = 25.0f;

    quarn::Ref<MeshNode> Dot;
    bool Dark = false;
    OmbraEngine::Color32 CustomColour;

    DotSwitch(quarn::Ref<MapTheme> theme, bool on, quarn::Ref<FocusGroup> group, float size);

    void OnIsOnChanged(bool /*on*/) override { Recolour(); }
    void SetTheme(quarn::Ref<MapTheme> theme) override;

    void SetCustomColour(OmbraEngine::Color32 colour);
    OmbraEngine::Color32 get_CustomColour() { return CustomColour; }
    void Recolour();
    void AttachCaption(quarn::Ref<LabelNode> label);
    quarn::Ref<MeshNode> get_Dot() { return Dot; }

    QUARN_CLASS("Game", DotSwitch, SwitchButton);
};

}  // namespace Game
