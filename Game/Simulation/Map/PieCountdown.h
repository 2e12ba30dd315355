#pragma once
// PieCountdown: a countdown drawn from the shape library's vector shapes, a
// pie of the filled fraction, and, while the pie fades out as the countdown
// recovers, a shaded arc and a ring band around it; used for a countdown at
// a screen position (or at a station, on the map). Fill, fade and their
// rules are CountdownFade's; every change rebuilds the shapes.
//
// Contract:
// - fill 1: one full disc, alpha fade x RingAlpha; 0 < fill < 1: the pie
//   (none at fade 0; 0.8 of the radius while fading), then the arc and the
//   ring band (only while fading); fill 0: nothing.
// - Nodes are drawn in the ink colour of the interface palette.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class MeshNode;
class Station;
class Tween;

class PieCountdown final : public SceneContainer
{
public:
    static constexpr float kArcRadius = 0.82f;
    static constexpr float kArcWidth = 0.02f;
    static constexpr float kRingWidth = 0.18f;
    static constexpr float kFadingPie = 0.8f;

    // ---- Fields, in declaration order ----
    std::int32_t renderLayer = 0;
    std::int32_t layerMode = 1;
    float size = 0.0f;
    float fill = 1.0f;
    bool fadingOut = false;
    float fade = 1.0f;
    quarn::Ref<Tween> fadeTween;
    quarn::Ref<MeshNode> disc;
    quarn::Ref<MeshNode> arc;
    quarn::Ref<MeshNode> ring;

    // On screen at (x, y), `radius` points.
    PieCountdown(float x, float y, float radius);
    // At the station, 45 map units, on the map.
    explicit PieCountdown(quarn::Ref<Station> station);

    void SetFillImmediate(float f);
    void SetFill(float f);
    void FadeTo(float target);
    void SetFade(float v);
    float GetFill() { return fill; }
    float GetFade() { return fade; }
    void ApplyTheme();
    void Detach() { RemoveFromContainer(); }
    void Rebuild();
    quarn::Ref<MeshNode> GetDisc() { return disc; }
    quarn::Ref<MeshNode> GetArc() { return arc; }
    quarn::Ref<MeshNode> GetRing() { return ring; }

    // Described in PieCountdown.cpp.
    QUARN_CLASS("Game", PieCountdown, SceneContainer);

private:
    void StopFade();
    void RemoveNodes();
    void BuildArc();
};

// ProgressPie: a disc (fraction 1) or a pie sector of the fraction in the
// interface palette's ink, on the panels' layer; the scroll panel's
// progress pies.
class ProgressPie final : public SceneContainer
{
public:
    static constexpr std::int32_t kInkEntry = 2;
    static constexpr std::int32_t kDepth = 1;

    float radius = 0.0f;
    float fraction = 1.0f;
    float alphaFactor = 1.0f;
    std::int32_t layer = 0;
    quarn::Ref<MeshNode> pie;

    ProgressPie(float x, float y, float pieRadius);

    void SetFraction(float value);
    float GetFraction() { return fraction; }
    void SetAlphaFactor(float value);
    quarn::Ref<MeshNode> GetPie() { return pie; }

    // Described in PieCountdown.cpp.
    QUARN_CLASS("Game", ProgressPie, SceneContainer);

private:
    void Rebuild();
};

}  // namespace Game
