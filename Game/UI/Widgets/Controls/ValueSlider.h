#pragma once
// ValueSlider: a horizontal slider with a value from 0 to 1: a thin track, a
// thinner fill bar growing from one end and a round SliderHandle the player
// drags along the track. The owner can also let the value run up to 1 at a
// constant rate (an automatic fill), which grabbing the handle interrupts.
//
// - Geometry: the track runs from -Length/2 to +Length/2 on the slider's x
//   axis (half height 4); the handle sits at -Length/2 + Length x Value
//   (Reversed: x (1 - Value)); the fill (half height 2) starts 2 inside the
//   fixed end (left, or right when Reversed) and spans
//   2 x Value x (Length/2 - 4) from there.
// - SetValue stores an unclamped value, lays the slider out and raises
//   ValueChanged; an equal value does nothing. A drag clamps to 0..1.
// - FillToEnd(seconds) runs Value to 1 linearly through the public float
//   property "Value", at the rate that fills 0..1 in `seconds`; at exactly 1
//   it starts again from 0, and above 1 it ends at once. Its end raises
//   Filled. StopFill (also the handle's grab) ends a running fill without
//   Filled and always raises FillStopped.
// - Bars are feathered: BuildBarMesh gives twelve vertices (four solid
//   corners, eight extruded by unit vectors into a soft border) and fourteen
//   triangles, and moves one end of an existing mesh in place.
// Layer indices come from the application's stage layers: building a slider
// without an AppMain instance raises NullReferenceException. Main thread
// only.

#include <cstdint>

#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Widgets/Core/Widget.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class Button;
class MapTheme;
class MeshData;
class MeshNode;
class SliderHandle;
class ValueSlider;

// (slider, value)
using SliderValueHandler = quarn::Delegate<void(quarn::Ref<ValueSlider>, float)>;
// (slider)
using SliderHandler = quarn::Delegate<void(quarn::Ref<ValueSlider>)>;

class ValueSlider : public Widget
{
public:
    static constexpr const char* kValueProperty = "Value";
    static constexpr std::int32_t kBarVertices = 12;
    static constexpr std::int32_t kBarTriangles = 14;
    static constexpr float kTrackHalfHeight = 4.0f;
    static constexpr float kFillHalfHeight = 2.0f;
    // The fill's fixed end lies this far inside the track's end; its span is
    // 2 x Value x (Length/2 - kFillSpanInset).
    static constexpr float kFillInset = 2.0f;
    static constexpr float kFillSpanInset = 4.0f;
    static constexpr std::int32_t kTrackEntry = 2;
    static constexpr std::int32_t kFillEntry = 0;
    static constexpr std::int32_t kHandleDiscOrder = 1;

    quarn::Ref<MeshNode> Track;
    quarn::Ref<MeshData> FillMesh;
    quarn::Ref<MeshNode> Fill;
    quarn::Ref<SliderHandle> Handle;
    bool Reversed = false;
    float Length = 0.0f;
    float Value = 0.0f;
    // Handle origin minus touch position at the grab, in global coordinates.
    OmbraEngine::Vector2 GrabOffset;
    quarn::Ref<Tween> FillTween;
    quarn::Ref<SliderValueHandler> ValueChanged;
    quarn::Ref<SliderHandler> Filled;
    quarn::Ref<SliderHandler> FillStopped;

    ValueSlider(quarn::Ref<MapTheme> theme, bool reversed, float length);

    // Without a mesh: a new feathered bar from (x1, -h) to (x2, h). With one:
    // its moving end in place, x1 into the even vertices when reversed, else
    // x2 into the odd ones; a mesh without exactly twelve vertices raises
    // ArgumentException and is left as it was.
    static quarn::Ref<MeshData> BuildBarMesh(float x1, float x2, float halfHeight, quarn::Ref<MeshData> mesh,
                                             bool reversed);

    float get_Value() { return Value; }
    // The tweened property: SetValue.
    void set_Value(float value) { SetValue(value); }
    void SetValue(float value);
    void FillToEnd(float seconds);
    void StopFill();
    void ApplyTheme(quarn::Ref<MapTheme> theme);

    void add_ValueChanged(quarn::Ref<quarn::DelegateBase> handler);
    void remove_ValueChanged(quarn::Ref<quarn::DelegateBase> handler);
    void add_Filled(quarn::Ref<quarn::DelegateBase> handler);
    void remove_Filled(quarn::Ref<quarn::DelegateBase> handler);
    void add_FillStopped(quarn::Ref<quarn::DelegateBase> handler);
    void remove_FillStopped(quarn::Ref<quarn::DelegateBase> handler);

    QUARN_CLASS("Game", ValueSlider, Widget);

private:
    void Layout();
    void OnHandleGrabbed(quarn::Ref<Button> handle, quarn::Ref<SceneTouch> touch);
    void OnHandleDragged(quarn::Ref<Button> handle, quarn::Ref<SceneTouch> touch);
    void OnFillComplete(quarn::Ref<TweenBase> tween);
};

}  // namespace Game
