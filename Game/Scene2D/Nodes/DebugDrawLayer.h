#pragma once
// DebugDrawLayer: a container on which game code draws diagnostic shapes and
// texts (circles, filled rectangles and squares, lines, rectangle outlines,
// short texts), each under an integer id, and takes them away again by id.
// StageLayers puts one on top of the main stage and one on top of the
// overlay stage; the debug overlays draw through them.
//
// Contract:
// - Every draw operation returns the id it used. An id of 0 or less asks for
//   a new one (the counter starts at 1 and only grows, Clear keeps it); a
//   positive id replaces whatever was drawn under it.
// - Colours are red, green, blue, alpha in 0..1, clamped into bytes.
// - Circles are closed 32-point outlines stroked 1 wide around (x, y);
//   lines and rectangle outlines are stroked 3 wide in the layer's own
//   space; rectangles and squares are filled around (x, y).
// - Texts are plain labels in UiFonts slot 21 for the default locale (its
//   direction), scale 0.5, hanging below and right of (x, y).
// - Remove of an absent id returns false and changes nothing.
// Every node it makes draws in its layer index. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace Game
{

class MeshData;
class PointPath;

class DebugDrawLayer final : public SceneContainer
{
public:
    static constexpr std::int32_t kCirclePoints = 32;
    static constexpr float kCircleWidth = 1.0f;
    static constexpr float kLineWidth = 3.0f;
    static constexpr std::int32_t kFontSlot = 21;
    static constexpr float kTextScale = 0.5f;

    using NodeMap = quarn::Dictionary<std::int32_t, quarn::Ref<SceneNode>>;

    std::int32_t layerIndex = 0;
    std::int32_t nextId = 1;
    quarn::Ref<NodeMap> nodes;

    explicit DebugDrawLayer(std::int32_t index);

    std::int32_t DrawCircle(std::int32_t id, float x, float y, float radius, float r, float g, float b, float a);
    std::int32_t FillRect(std::int32_t id, float x, float y, float width, float height, float r, float g, float b,
                          float a);
    std::int32_t FillSquare(std::int32_t id, float x, float y, float size, float r, float g, float b, float a);
    std::int32_t DrawLine(std::int32_t id, float x1, float y1, float x2, float y2, float r, float g, float b, float a);
    std::int32_t DrawRectOutline(std::int32_t id, OmbraEngine::Rect rect, float r, float g, float b, float a);
    std::int32_t DrawText(quarn::Ref<quarn::String> text, std::int32_t id, float x, float y, float r, float g, float b,
                          float a);
    std::int32_t Add(quarn::Ref<SceneNode> node, std::int32_t id, float x, float y);
    bool Remove(std::int32_t id);
    void Clear();
    std::int32_t GetLayerIndex() { return layerIndex; }
    // The node drawn under the id, or null.
    quarn::Ref<SceneNode> Find(std::int32_t id);

    // The outline DrawCircle strokes: kCirclePoints points around (0, 0).
    static quarn::Ref<PointPath> CirclePath(float radius);
    static OmbraEngine::Color32 ToColour(float r, float g, float b, float a);

    QUARN_CLASS("Game", DebugDrawLayer, SceneContainer);

private:
    std::int32_t AddStroke(quarn::Ref<PointPath> path, float width, std::int32_t id, float x, float y,
                           OmbraEngine::Color32 colour);
    std::int32_t AddMesh(quarn::Ref<MeshData> mesh, std::int32_t id, float x, float y, OmbraEngine::Color32 colour);
};

}  // namespace Game
