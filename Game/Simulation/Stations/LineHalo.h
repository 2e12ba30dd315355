#pragma once
// LineHalo: the outline of a station's shape in the colour of a line, shown
// round the station while that line is being drawn through it. A container
// at the station's position (it pops in, and fades out on removal) holding
// the outline band, which the station scales with its own size
// (Station::RefreshLayout). It remembers the line index it was made for.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class LineHalo final : public quarn::Object
{
public:
    static constexpr float kPopTime = 0.65f;
    static constexpr float kFadeTime = 0.45f;

    quarn::Ref<SceneContainer> container;
    quarn::Ref<SceneNode> outline;
    std::int32_t lineIndex = -1;

    // The outline of `shape` in `colour`, at (x, y) in `layer`, popping in.
    LineHalo(std::int32_t shape, OmbraEngine::Color32 colour, std::int32_t index, float x, float y,
             quarn::Ref<SceneContainer> layer);

    std::int32_t GetLineIndex() { return lineIndex; }
    quarn::Ref<SceneContainer> GetNode() { return container; }
    void SetScale(float scale) { outline->set_Scale(scale); }
    void SetPosition(float x, float y) { container->SetPosition(x, y); }
    // Its tweens stopped; faded out over 0.45 s and then taken off, or taken
    // off at once.
    void Remove(bool fade);

    // Described in LineHalo.cpp.
    QUARN_CLASS("Game", LineHalo, quarn::Object);
};

}  // namespace Game
