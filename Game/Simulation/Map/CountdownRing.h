#pragma once
// CountdownRing: the overflow countdown of a station drawn as a ring that
// fills clockwise around it. One engine mesh, built once: a fan of 64
// triangles about the centre of a unit disc, of which only the first ones
// are drawn (the triangle list is a prefix of the whole fan's), and the ring
// shader ("Game/Countdown Ring") that cuts the partly filled triangle at the
// exact fill and draws the disc within `_RingEdge` of the radius at the
// tint's first alpha and the rim beyond it at the second.
//
// Contract:
// - Init (station) puts the ring at the station, 45 map units in radius, in
//   the world map view's timer layer.
// - SetFill (f) and SetFillImmediate (f) follow CountdownFade's rules; the
//   fade is the inner disc's.
// - Refresh (every redraw): n = min(int(fill x 64) + 1, 64) triangles, four
//   material values; nothing while the ring node is hidden or off stage
//   (the next visible refresh catches up). No vertex is rebuilt.
// - Detach takes the ring off the map and destroys its engine mesh.
// - RingAlpha (fill): the alpha byte of the countdown's colour, rising with
//   the fill from 76 to 229.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Rendering/Materials.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

class MeshObjectNode;
class Station;
class Tween;

class CountdownRing final : public SceneContainer
{
public:
    static constexpr float kStationRingSize = 45.0f;
    static constexpr float kRingDetail = 2.0f;
    static constexpr float kRotation = 90.0f;
    static constexpr std::int32_t kInkEntry = 2;
    static constexpr float kEdge = 0.8f;
    static constexpr float kEdgeShrink = 0.05f;
    // The shader, its texture and its properties (the fade: CountdownFade).
    static constexpr const char* kRingShaderName = "Game/Countdown Ring";
    static constexpr const char* kRingTextureName = "Game/CountdownRing";
    static constexpr const char* kRingFillProperty = "_RingFill";
    static constexpr const char* kRingEdgeProperty = "_RingEdge";
    static constexpr const char* kRingTintProperty = "_RingTint";

    // ---- Fields, in declaration order ----
    std::int32_t renderLayer = 0;
    std::int32_t layerMode = 0;
    float size = kStationRingSize;
    float fill = 0.0f;
    bool fadingOut = false;
    float fade = 1.0f;
    quarn::Ref<Tween> fadeTween;
    std::int32_t segmentCount = 0;
    quarn::Ref<OmbraEngine::Material> material;
    quarn::Ref<quarn::List<std::int32_t>> savedTriangles;
    quarn::Ref<MeshObjectNode> ringNode;
    quarn::Ref<OmbraEngine::Texture2D> texture;
    std::int32_t ringFillProperty = 0;
    std::int32_t ringEdgeProperty = 0;
    std::int32_t ringTintProperty = 0;
    // The triangles the engine mesh holds now (-1: none set yet).
    std::int32_t shownTriangles = -1;

    CountdownRing() = default;

    void Init(quarn::Ref<Station> station);
    void SetFillImmediate(float f);
    void SetFill(float f);
    void FadeTo(float target);
    float GetFill() { return fill; }
    float GetFade() { return fade; }
    void SetFade(float v);
    bool IsFadingOut() { return fadingOut; }
    void ApplyTheme();
    void Detach();
    void Refresh();
    // The triangles drawn for the current fill.
    std::int32_t GetDrawnTriangles();
    quarn::Ref<MeshObjectNode> GetRingNode() { return ringNode; }
    static std::int32_t RingAlpha(float f);
    // The ink of the interface palette, resolved for the current palette.
    static OmbraEngine::Color32 InkColour();

    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;

    // Described in CountdownRing.cpp.
    QUARN_CLASS("Game", CountdownRing, SceneContainer);

private:
    void StopFade();
    void BuildMesh();
};

}  // namespace Game
