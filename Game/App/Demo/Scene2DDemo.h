#pragma once
// Scene2DDemo: the demo scene of the game's 2-D presentation, a script
// component beside the application controller on the demo data's first
// scene. Its first Update after the controller started (whichever of the
// two the engine starts first) lays out, at fixed positions of a 1024 x 768
// point stage centred on the origin, with no randomness:
// - the ten station types as two-colour symbols of the theme read from the
//   text resource `themeResource` (MapTheme JSON), and two as plain fills;
// - three lines between stations: a plain band, a dashed band (dash 15, gap
//   10, fading from 100 over 75) and a hollow dotted one, with two vehicle
//   bodies along the plain line, fronts towards its bend, the second
//   pointed;
// - labels: Latin (two lines, anchored left), Arabic (right to left) and
//   CJK, each in its locale font's face, and one in the engine font;
// - four sprites of the game's first atlas, one rotated and one faded; the
//   first (`tapSprite`) turns red when it is tapped;
// - 19 square markers (half size 11.5) in one instanced batch beside the
//   dotted line's right-hand station, every fifth transparent;
// - a progress pie, an arc band and the dashed ring on the overlay stage.
// Everything goes onto the stages of the controller's StageLayers. Build
// without a controller raises NullReferenceException; a missing theme, face or region
// the framework's exceptions (the engine logs them, and the scene stays as
// far as it was built). Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Drawables/InstancedMarkerNode.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Game/Scene2D/Text/LabelNode.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

// A sprite that turns red when a touch begins on it.
class DemoTapSprite final : public SpriteNode, public SingleTouchTarget
{
public:
    static constexpr std::uint8_t kTappedRed = 230;
    static constexpr std::uint8_t kTappedGreen = 40;
    static constexpr std::uint8_t kTappedBlue = 40;

    bool tapped = false;

    DemoTapSprite(quarn::Ref<quarn::String> regionName, std::int32_t renderGroup, std::int32_t engineLayer)
        : SpriteNode(regionName, renderGroup, engineLayer)
    {
    }

    bool TouchBegan(quarn::Ref<SceneTouch> touch) override;
    void TouchMoved(quarn::Ref<SceneTouch> /*touch*/) override {}
    void TouchEnded(quarn::Ref<SceneTouch> /*touch*/) override {}
    void TouchCanceled(quarn::Ref<SceneTouch> /*touch*/) override {}

    QUARN_CLASS("Game", DemoTapSprite, SpriteNode)
    {
        QUARN_IMPLEMENTS(SingleTouchTarget);
        QUARN_FIELD(tapped);
    }
};

// The owner of the demo's instanced batch: it sets the batch up when it
// joins a stage, before its markers do, and destroys it when it leaves,
// after they gave their slots back.
class DemoMarkerGroup final : public SceneContainer
{
public:
    static constexpr std::int32_t kMarkerCount = 19;
    static constexpr float kMarkerHalfSize = 11.5f;

    quarn::Ref<InstancedBatch> batch = quarn::New<InstancedBatch>();
    // The batch's engine object has the group's pose (set at the first
    // redraw on a stage: the group never moves afterwards).
    bool posed = false;

    quarn::Ref<InstancedMarkerNode> AddMarker(std::int32_t kind, float x, float y);

    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;

    QUARN_CLASS("Game", DemoMarkerGroup, SceneContainer)
    {
        QUARN_FIELD(batch);
        QUARN_FIELD(posed);
    }
};

class Scene2DDemo final : public OmbraEngine::QuarnBehaviour
{
public:
    // Serialized: the text resource of the theme.
    quarn::Ref<quarn::String> themeResource;

    quarn::Ref<MapTheme> theme;
    quarn::Ref<DemoTapSprite> tapSprite;
    quarn::Ref<DemoMarkerGroup> markers;
    quarn::Ref<LabelNode> latinLabel;
    quarn::Ref<LabelNode> arabicLabel;
    quarn::Ref<LabelNode> cjkLabel;
    quarn::Ref<LabelNode> engineLabel;
    bool built = false;

    // Builds once the application controller is there.
    void Update();
    // Lays the scene out once; a second call does nothing.
    void Build();

    QUARN_CLASS("Game", Scene2DDemo, OmbraEngine::QuarnBehaviour)
    {
        QUARN_FIELD(themeResource);
        QUARN_FIELD(theme, quarn::FieldFlags::Private);
        QUARN_FIELD(tapSprite, quarn::FieldFlags::Private);
        QUARN_FIELD(markers, quarn::FieldFlags::Private);
        QUARN_FIELD(latinLabel, quarn::FieldFlags::Private);
        QUARN_FIELD(arabicLabel, quarn::FieldFlags::Private);
        QUARN_FIELD(cjkLabel, quarn::FieldFlags::Private);
        QUARN_FIELD(engineLabel, quarn::FieldFlags::Private);
        QUARN_FIELD(built, quarn::FieldFlags::Private);
        QUARN_METHOD(Update);
        QUARN_METHOD(Build);
    }

private:
    void AddStations();
    void AddLines();
    void AddLabels();
    void AddSprites();
    void AddMarkers();
    void AddOverlay();
};

}  // namespace Game
