#pragma once
// PulseButton: the icon button that pulses a marker disc while something
// runs (the recording button of the game's action bar). The marker sits in
// room the button reserves left of its icon (GetExtraWidth: 0.6 x the
// button's height).
//
// - While IsPulsing, one TweenFlow at a time drives PulseValue from 0 to 1
//   over 1 s (ease 0); when it completes a new one starts while the button
//   still pulses, else it is dropped: turning pulsing off lets the running
//   pulse finish. StopPulse ends a flow at once (only once pulsing is off)
//   and puts the value back to 0.
// - The marker's colour is a triangle wave over the value: the idle colour
//   at 0 and 1, the pulse colour at 0.5, mixed channel by channel between.
// - Taken out of its container the button stops pulsing at once, so no flow
//   keeps restarting for a button nobody shows.
// Main thread only; needs the tween manager.

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/UI/Tween/TweenFlow.h"
#include "Game/UI/Widgets/Buttons/TextButton.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class PulseButton : public TextButton
{
public:
    static constexpr std::int32_t kDepth = 1;
    static constexpr float kExtraWidth = 0.6f;
    static constexpr float kMarkerScale = 0.2f;
    static constexpr float kMarkerX = 0.38f;
    static constexpr float kPulseSeconds = 1.0f;
    static constexpr const char* kPulseProperty = "PulseValue";
    static inline const OmbraEngine::Color32 kIdleColour{54, 50, 55, 255};
    static inline const OmbraEngine::Color32 kPulseColour{255, 86, 106, 255};

    quarn::Ref<MeshObjectNode> Marker;
    float PulseValue = 0.0f;
    bool IsPulsing = false;
    quarn::Ref<TweenFlow> Flow;

    PulseButton(quarn::Ref<MapTheme> theme, quarn::Ref<IconWidget> icon, quarn::Ref<ColorPair> backColour,
                quarn::Ref<FocusGroup> group, float anchorX, float anchorY);

    float GetExtraWidth(float w, float h) override;
    void HandleRemovedFromContainer() override;

    bool get_IsPulsing() { return IsPulsing; }
    void SetPulsing(bool on);
    void StopPulse();
    // The marker's colour for the pulse value t.
    void SetPulse(float t);
    // The property the pulse tween drives.
    float get_PulseValue() { return PulseValue; }
    void set_PulseValue(float value);
    quarn::Ref<MeshObjectNode> get_Marker() { return Marker; }
    quarn::Ref<TweenFlow> get_Flow() { return Flow; }

    QUARN_CLASS("Game", PulseButton, TextButton);

private:
    void StartPulse();
    void OnPulseComplete(quarn::Ref<TweenBase> flow);
};

}  // namespace Game
