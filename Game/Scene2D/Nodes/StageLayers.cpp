/*
 * Builds the scene's two stages and registers their render groups in a fixed order, recording the
 * index each name receives so that drawable nodes can look it up later. The main stage is
 * completed before the overlay stage is begun, because the overlay's shared names reuse indices
 * read back from layerIndices. On both stages the groups come first, then the immediate-draw node,
 * then a debug layer that borrows that node's draw order.
 */
#include "Game/Scene2D/Nodes/StageLayers.h"

#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Framework/SceneFramework.h"

namespace Game
{

using quarn::Ref;

namespace
{
// The slot names, by name number; nothing compares them.
constexpr const char* kLayerNameTexts[StageLayers::kNameCount] = {
    "PanelBackdrop", "MapBackground",  "MapDrawing",    "EditedLinks",   "Links",   "Vehicles",     "Spare6",
    "ShapeMesh7",    "LineLinks",      "Spare9",        "ShapeMesh10",   "Spare11", "Spare12",      "ShapeObject13",
    "ShapeSprite14", "Spare15",        "ShapeObject16", "ScreenObject",  "Widget",  "ShapeBuilder", "Panels",
    "PanelDetails",  "MapDrawingAlt",  "LineLinksAlt",  "Spare24",       "Icons",   "Highlights",   "ActionIcon",
    "OverlayTint",   "OverlayTexture", "OverlayCover",  "ImmediateDraw",
};

// The name is used as a subscript into both LayerNames and layerIndices. A name recorded in
// layerIndices must stay below kRecordedNames, so 31 cannot be put in these tables.
struct Registration
{
    std::int32_t name;
    bool dynamic;
};

// The main stage, in registration order: names 0-27 (the draw node's name
// follows them, AddDrawNode).
constexpr Registration kMainLayers[] = {
    {0, false},  {1, false},  {2, false},  {3, true},   {4, false}, {5, true},  {6, true},
    {7, true},   {8, true},   {9, true},   {10, true},  {11, true}, {12, true}, {13, true},
    {14, true},  {15, false}, {16, false}, {17, true},  {18, true}, {19, true}, {20, true},
    {21, false}, {22, false}, {23, false}, {24, false}, {25, true}, {26, true}, {27, true},
};

// The overlay stage: these take the main stage's indices of their names...
constexpr Registration kOverlaySharedLayers[] = {
    {17, true}, {18, true}, {19, true}, {20, true}, {21, false}, {25, true}, {26, true},
};
// ...then these follow with the next indices.
constexpr Registration kOverlayOwnLayers[] = {
    {28, false},
    {29, false},
    {30, false},
};
constexpr bool kDrawNodeDynamic = true;
}  // namespace

StageLayers::StageLayers() : layerIndices(quarn::Array<std::int32_t>::New(kRecordedNames))
{
    // Register reads LayerNames, so the table has to be filled before the first group is added. A
    // later construction finds it filled and keeps it.
    if (!LayerNames)
        FillNames();
    Ref<SceneFramework> framework = SceneFramework::instance;

    mainStage = quarn::New<Stage>(quarn::Str(kMainStageName));
    framework->AddStage(mainStage);
    // An index of -1 leaves the choice to the renderer, so the order of the table decides the
    // indices.
    for (const Registration& layer : kMainLayers)
        (*layerIndices)[layer.name] = Register(mainStage, layer.name, layer.dynamic, -1);
    mainDrawNode = AddDrawNode(mainStage);
    mainDebugLayer = AddDebugLayer(mainStage, mainDrawNode->get_DrawOrder());

    overlayStage = quarn::New<Stage>(quarn::Str(kOverlayStageName));
    framework->AddStage(overlayStage);
    // The returned index is dropped: layerIndices already holds it from the main stage. Name 25,
    // for example, is registered here with the index read from slot 25, so one getter serves both
    // stages.
    for (const Registration& layer : kOverlaySharedLayers)
        Register(overlayStage, layer.name, layer.dynamic, (*layerIndices)[layer.name]);
    // These names occur in no other table, so this is where slots 28-30 are written.
    for (const Registration& layer : kOverlayOwnLayers)
        (*layerIndices)[layer.name] = Register(overlayStage, layer.name, layer.dynamic, -1);
    overlayDrawNode = AddDrawNode(overlayStage);
    overlayDebugLayer = AddDebugLayer(overlayStage, overlayDrawNode->get_DrawOrder());
}

void StageLayers::FillNames()
{
    // The array is published in LayerNames only once every slot is set.
    auto names = quarn::Array<Ref<quarn::String>>::New(kNameCount);
    for (std::int32_t i = 0; i < kNameCount; ++i)
        (*names)[i] = quarn::Str(kLayerNameTexts[i]);
    LayerNames = names;
}

std::int32_t StageLayers::Register(const Ref<Stage>& stage, std::int32_t name, bool dynamic, std::int32_t index)
{
    return stage->GetRenderer()->AddGroup((*LayerNames)[name], dynamic, index);
}

Ref<ShapeDrawNode> StageLayers::AddDrawNode(const Ref<Stage>& stage)
{
    // The group is registered first, since the node takes its index at construction.
    auto node = quarn::New<ShapeDrawNode>(Register(stage, kDrawNodeName, kDrawNodeDynamic, -1));
    stage->AddChild(node);
    return node;
}

Ref<DebugDrawLayer> StageLayers::AddDebugLayer(const Ref<Stage>& stage, std::int32_t index)
{
    // No group is registered here; the layer shares the index it is given, and being added after
    // the draw node makes it the later child.
    auto layer = quarn::New<DebugDrawLayer>(index);
    stage->AddChild(layer);
    return layer;
}

}  // namespace Game

QUARN_DEFINE(Game::StageLayers);
