#pragma once
// StageLayers: the registry of the game's named draw layers. Made once by
// the application controller after the scene framework started (reached
// through AppMain::GetStageLayers), it adds the two stages of the 2-D scene,
// the main stage and the overlay stage drawn above it, and registers a fixed
// list of named render groups on each stage's renderer. Every drawable node
// the game makes asks here for the draw-order index of the layer it belongs
// to; a stage draws its groups in ascending index, so the registration
// tables below are the painter's order of the whole game.
//
// - Main stage: names 0-27 take indices 0-27, then name 31 (the main
//   immediate-draw node) index 28.
// - Overlay stage: names 17-21, 25 and 26 take the indices they have on the
//   main stage, then names 28-30 follow name 26 (27, 28, 29), then name 31
//   (the overlay immediate-draw node) index 30.
// On top of each stage's immediate-draw node stands a DebugDrawLayer in the
// same layer (name 31), the stage's last child, so that diagnostic marks
// draw above everything else of that stage.
// GetLayerNIndex gives the index name N received: names 0-27 on the main
// stage, 28-30 on the overlay stage. Making a second registry would add two
// more stages; the game makes one. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/DebugDrawLayer.h"
#include "Game/Scene2D/Nodes/ShapeDrawNode.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

// X(N) for every name that has a getter of its own.
// clang-format off
#define GAME_STAGE_LAYER_GETTERS(X)                                                    \
    X(0)  X(1)  X(2)  X(3)  X(4)  X(5)  X(6)  X(7)  X(8)  X(9)                        \
    X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19)                       \
    X(20) X(21) X(22) X(23) X(24) X(25) X(26) X(27) X(28) X(29)                       \
    X(30)
// clang-format on

class StageLayers final : public quarn::Object
{
public:
    static constexpr std::int32_t kNameCount = 32;
    // Names 0-30 have a recorded index; name 31 is the immediate-draw nodes'.
    static constexpr std::int32_t kRecordedNames = 31;
    static constexpr std::int32_t kDrawNodeName = 31;
    static constexpr const char* kMainStageName = "Main";
    static constexpr const char* kOverlayStageName = "Overlay";

    // The slot names handed to the renderers, filled once before first use.
    static inline quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> LayerNames;

    quarn::Ref<Stage> overlayStage;
    quarn::Ref<ShapeDrawNode> overlayDrawNode;
    quarn::Ref<Stage> mainStage;
    quarn::Ref<ShapeDrawNode> mainDrawNode;
    quarn::Ref<DebugDrawLayer> mainDebugLayer;
    quarn::Ref<DebugDrawLayer> overlayDebugLayer;
    // The index each of names 0-30 received (main stage for 0-27, overlay
    // stage for 28-30).
    quarn::Ref<quarn::Array<std::int32_t>> layerIndices;

    // Adds both stages to the running framework and registers their groups.
    StageLayers();

    quarn::Ref<Stage> GetMainStack() { return mainStage; }
    quarn::Ref<Stage> GetOverlayStack() { return overlayStage; }
    quarn::Ref<ShapeDrawNode> GetMainLayerNode() { return mainDrawNode; }
    quarn::Ref<ShapeDrawNode> GetOverlayLayerNode() { return overlayDrawNode; }
    quarn::Ref<DebugDrawLayer> GetMainDebugLayer() { return mainDebugLayer; }
    quarn::Ref<DebugDrawLayer> GetOverlayDebugLayer() { return overlayDebugLayer; }
    // The index name `name` (0-30) received.
    std::int32_t GetLayerIndex(std::int32_t name) { return (*layerIndices)[name]; }

#define GAME_STAGE_LAYER_GETTER(N)    \
    std::int32_t GetLayer##N##Index() \
    {                                 \
        return GetLayerIndex(N);      \
    }
    GAME_STAGE_LAYER_GETTERS(GAME_STAGE_LAYER_GETTER)
#undef GAME_STAGE_LAYER_GETTER

    QUARN_CLASS("Game", StageLayers, quarn::Object)
    {
        QUARN_STATIC_FIELD(LayerNames);
        QUARN_FIELD(overlayStage);
        QUARN_FIELD(overlayDrawNode);
        QUARN_FIELD(mainStage);
        QUARN_FIELD(mainDrawNode);
        QUARN_FIELD(mainDebugLayer);
        QUARN_FIELD(overlayDebugLayer);
        QUARN_FIELD(layerIndices);
        QUARN_METHOD(GetMainStack);
        QUARN_METHOD(GetOverlayStack);
        QUARN_METHOD(GetMainLayerNode);
        QUARN_METHOD(GetOverlayLayerNode);
        QUARN_METHOD(GetMainDebugLayer);
        QUARN_METHOD(GetOverlayDebugLayer);
        QUARN_METHOD(GetLayerIndex);
#define GAME_STAGE_LAYER_METHOD(N) QUARN_METHOD(GetLayer##N##Index);
        GAME_STAGE_LAYER_GETTERS(GAME_STAGE_LAYER_METHOD)
#undef GAME_STAGE_LAYER_METHOD
    }

private:
    static void FillNames();
    // Registers one name on the stage's renderer; returns its index.
    static std::int32_t Register(const quarn::Ref<Stage>& stage, std::int32_t name, bool dynamic, std::int32_t index);
    static quarn::Ref<ShapeDrawNode> AddDrawNode(const quarn::Ref<Stage>& stage);
    static quarn::Ref<DebugDrawLayer> AddDebugLayer(const quarn::Ref<Stage>& stage, std::int32_t index);
};

}  // namespace Game
