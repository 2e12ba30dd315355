/*
 * Runs the 2-D scene graph from the engine's callbacks. Awake publishes the instance, and Init
 * builds the class-wide objects that the per-frame methods use without testing them. Update first
 * lets delayed actions, input and signal handlers change the scene and then redraws it, so their
 * changes show in the same frame; LateUpdate assigns render queues to what was redrawn. Changes to
 * the stage list go through Renumber, whose stagesChanged flag reaches the stages with the next
 * redraw.
 */
#include "Game/Scene2D/Framework/SceneFramework.h"

#include <string_view>

#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Player/PlayerPrefs.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using OmbraEngine::Camera;
using OmbraEngine::GameObject;
using OmbraEngine::RenderTexture;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using quarn::Ref;

// The Private flags go into the metadata alone; most of these instance fields are public members
// in C++. The private helpers, such as CreateCameras and Renumber, are not registered.
void SceneFramework::QuarnDescribe(quarn::ClassBuilder<SceneFramework>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(updateSignal, FieldFlags::Private);
    QUARN_FIELD(fixedUpdateSignal, FieldFlags::Private);
    QUARN_FIELD(lateUpdateSignal, FieldFlags::Private);
    QUARN_FIELD(cameras, FieldFlags::Private);
    QUARN_FIELD(screenTexture, FieldFlags::Private);
    QUARN_FIELD(postEffectHolder, FieldFlags::Private);
    QUARN_FIELD(gcRequested, FieldFlags::Private);
    QUARN_FIELD(params, FieldFlags::Private);
    QUARN_FIELD(delayedActions, FieldFlags::Private);
    QUARN_FIELD(delayedSnapshot, FieldFlags::Private);
    QUARN_STATIC_FIELD(instance);
    QUARN_STATIC_FIELD(ScreenManager);
    QUARN_STATIC_FIELD(Atlases);
    QUARN_STATIC_FIELD(Touches);
    QUARN_STATIC_FIELD(noHalfPixelOffset);
    QUARN_STATIC_FIELD(baseRenderQueue);
    QUARN_STATIC_FIELD(stripRegionExtensions);
    QUARN_STATIC_FIELD(pixelsPerPoint);
    QUARN_STATIC_FIELD(pointsPerPixel);
    QUARN_STATIC_FIELD(assetPixelsPerPoint);
    QUARN_STATIC_FIELD(pointsPerAssetPixel);
    QUARN_STATIC_FIELD(halfPixelOffset);
    QUARN_STATIC_FIELD(assetSuffix);
    QUARN_STATIC_FIELD(whiteRegion);
    QUARN_STATIC_FIELD(defaultColor);
    QUARN_STATIC_FIELD(stages);
    QUARN_STATIC_FIELD(stagesChanged);
    QUARN_STATIC_FIELD(collectionsRun);
    QUARN_METHOD(Awake);
    QUARN_METHOD(Init);
    QUARN_METHOD(HandleScreenSizeChange);
    QUARN_METHOD(CreateScreenTexture);
    QUARN_METHOD(PositionCameras);
    QUARN_METHOD(SetPostEffect);
    QUARN_METHOD(get_PostEffect);
    QUARN_METHOD(get_MainCamera);
    QUARN_METHOD(Update);
    QUARN_METHOD(LateUpdate);
    QUARN_METHOD(FixedUpdate);
    QUARN_METHOD(OnDestroy);
    QUARN_METHOD(OnApplicationQuit);
    QUARN_METHOD(OnMemoryWarning);
    QUARN_METHOD(RequestGarbageCollection);
    QUARN_METHOD(AddDelayedAction);
    QUARN_METHOD(RemoveDelayedActions);
    QUARN_METHOD(RemoveDelayedAction);
    QUARN_METHOD(AddStage);
    QUARN_METHOD(AddStageAt);
    QUARN_METHOD(RemoveStage);
    QUARN_METHOD(get_StageCount);
    QUARN_METHOD(GetStageAt);
    QUARN_METHOD(RedrawAllStages);
    QUARN_METHOD(SnapToPixels);
    QUARN_METHOD(add_updateSignal);
    QUARN_METHOD(remove_updateSignal);
    QUARN_METHOD(add_fixedUpdateSignal);
    QUARN_METHOD(remove_fixedUpdateSignal);
    QUARN_METHOD(add_lateUpdateSignal);
    QUARN_METHOD(remove_lateUpdateSignal);
    QUARN_METHOD(IsLandscape);
    QUARN_METHOD(get_width);
    QUARN_METHOD(set_width);
    QUARN_METHOD(get_height);
    QUARN_METHOD(set_height);
    QUARN_METHOD(get_currentOrientation);
    QUARN_METHOD(set_currentOrientation);
    QUARN_METHOD(get_halfWidth);
    QUARN_METHOD(set_halfWidth);
    QUARN_METHOD(get_halfHeight);
    QUARN_METHOD(set_halfHeight);
}

// With delay 2 and timeLeft 0.5 the result is 0.75. An overdue action has a negative timeLeft, say
// -0.1, which would give 1.05 and is clamped to 1. AddDelayedAction keeps delay above zero, so the
// division is defined for the actions it makes.
float DelayedAction::get_Progress()
{
    return OmbraEngine::Mathf::Clamp01(1.0f - timeLeft / delay);
}

// ---- Start-up and screen ----

void SceneFramework::Awake()
{
    instance = this;
    Ref<quarn::String> version = OmbraEngine::SystemInfo::get_graphicsDeviceVersion();
    // The version text may be null, hence the test before the search. The search is a
    // case-sensitive substring match, so a longer text such as "OpenGL ES 3.0" also sets the flag.
    noHalfPixelOffset = version && version->View().find(u"OpenGL") != std::u16string_view::npos;
    set_enabled(false);
    get_gameObject()->set_name(quarn::Str(kObjectName));
}

// The order matters. The screen manager sets pointsPerPixel, which the cameras are sized with;
// CreateCameras makes the postEffectHolder that CreateScreenTexture writes to; and
// CreateWhiteRegion registers its texture in Atlases.
void SceneFramework::Init(Ref<SceneParams> sceneParams)
{
    set_enabled(true);
    // Stored before CreateCameras, which takes the background colour from it.
    params = sceneParams;
    SceneShader::CreateAll();
    FacetType::InitBuiltIns();
    ScreenManager = quarn::New<SceneScreenManager>(params, -1, -1);
    CreateCameras();
    CreateScreenTexture(OmbraEngine::Screen::get_width(), OmbraEngine::Screen::get_height());
    PositionCameras();
    Touches = quarn::New<TouchManager>();
    Atlases = quarn::New<AtlasRegistry>();
    CreateWhiteRegion();
    stages = quarn::New<StageList>();
}

void SceneFramework::CreateCameras()
{
    using OmbraEngine::CameraClearFlags;
    const char* names[] = {kMainCameraName, kEffectCameraName};
    // An orthographic size is half the visible height, here in points: a screen 960 pixels high at
    // 0.5 points per pixel gives 240.
    const float orthographicSize = pointsPerPixel * (static_cast<float>(OmbraEngine::Screen::get_height()) * 0.5f);
    cameras = Cameras::New(2);
    for (std::int32_t i = 0; i < 2; ++i)
    {
        auto holder = quarn::New<GameObject>(quarn::Str(names[i]));
        holder->get_transform()->set_parent(get_transform());
        holder->set_tag(quarn::Str(kCameraTag));
        Ref<Camera> camera = holder->AddComponent<Camera>();
        // The effect camera draws second, at the higher depth, and clears nothing, so the picture
        // already on the screen stays under the overlay.
        camera->set_clearFlags(i == 0 ? CameraClearFlags::SolidColor : CameraClearFlags::Nothing);
        camera->set_nearClipPlane(0.0f);
        camera->set_farClipPlane(500.0f);
        camera->set_depth(100.0f + static_cast<float>(i));
        camera->set_rect(OmbraEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
        camera->set_backgroundColor(params->backgroundColor);
        camera->set_orthographic(true);
        camera->set_orthographicSize(orthographicSize);
        // Each camera sees a single layer: 1 << 0 is mask 1 for the main camera, 1 << 1 is mask 2
        // for the effect camera. An object on any other layer is drawn by neither.
        camera->set_cullingMask(1 << i);
        camera->set_useOcclusionCulling(false);
        (*cameras)[i] = camera;
        if (i == 1)
            postEffectHolder = holder->AddComponent<PostEffectHolder>();
    }
}

void SceneFramework::CreateWhiteRegion()
{
    using OmbraEngine::Texture2D;
    auto texture = quarn::New<Texture2D>(kWhiteSize, kWhiteSize);
    texture->set_filterMode(OmbraEngine::FilterMode::Bilinear);
    texture->set_wrapMode(OmbraEngine::TextureWrapMode::Clamp);
    const OmbraEngine::Color white = defaultColor;
    for (std::int32_t y = 0; y < kWhiteSize; ++y)
        for (std::int32_t x = 0; x < kWhiteSize; ++x)
            texture->SetPixel(x, y, white);
    texture->Apply();
    Atlases->AddAtlasFromTexture(quarn::Str(kWhiteRegionName), texture);
    // Looked up under the same name the texture was just added with, so the two calls must keep
    // using one constant.
    whiteRegion = Atlases->FindRegion(quarn::Str(kWhiteRegionName));
}

// The screen manager comes first because the camera size and place are worked out from its new
// pixel size. The cameras and the holder are kept; the screen texture is replaced.
void SceneFramework::HandleScreenSizeChange(std::int32_t width, std::int32_t height)
{
    // In place: the application controller's resize handler and every
    // node's resize and orientation hook stay subscribed.
    ScreenManager->Reinitialise(width, height);
    const float orthographicSize = pointsPerPixel * (ScreenManager->pixelHeight * 0.5f);
    for (std::int32_t i = 0; i < cameras->Length(); ++i)
        (*cameras)[i]->set_orthographicSize(orthographicSize);
    CreateScreenTexture(width, height);
    PositionCameras();
}

void SceneFramework::CreateScreenTexture(std::int32_t width, std::int32_t height)
{
    // Released while the field still refers to it, since the next assignment drops that reference.
    // On the first call, from Init, there is no texture yet.
    if (screenTexture)
        screenTexture->Release();
    screenTexture = quarn::New<RenderTexture>(width, height, 0);
    postEffectHolder->screenTexture = screenTexture;
}

void SceneFramework::PositionCameras()
{
    if (!cameras)
        return;
    const SceneScreenManager& screen = *ScreenManager;
    const float s = pointsPerPixel;
    const float offset = halfPixelOffset;
    // Shifts the cameras so that world zero falls on the chosen origin of the screen. With a width
    // of 960 pixels, 0.5 points per pixel and no half-pixel offset, originX 0.5 leaves x at 0,
    // while originX 0 gives x = 240, which puts world zero at the left edge.
    const Vector3 place(offset - screen.pixelWidth * (screen.originX - 0.5f) * s,
                        -offset - s * screen.pixelHeight * (screen.originY - 0.5f), kCameraDistance);
    for (std::int32_t i = 0; i < cameras->Length(); ++i)
    {
        Ref<Camera> camera = (*cameras)[i];
        camera->set_orthographicSize(s * screen.pixelHeight * 0.5f);
        camera->get_transform()->set_position(place);
    }
}

// UsesRenderTarget is asked once, at this call. An effect whose answer changes later has to be set
// again before the main camera's target follows. A null effect removes the current one and sends
// the main camera back to the screen.
void SceneFramework::SetPostEffect(Ref<PostEffect> effect)
{
    postEffectHolder->effect = effect;
    Ref<Camera> main = get_MainCamera();
    if (effect && effect->UsesRenderTarget())
        main->set_targetTexture(screenTexture);
    else
        main->set_targetTexture(nullptr);
}

Ref<PostEffect> SceneFramework::get_PostEffect()
{
    return postEffectHolder->effect;
}

Ref<Camera> SceneFramework::get_MainCamera()
{
    return (*cameras)[0];
}

// ---- Engine messages ----

void SceneFramework::Update()
{
    RunDelayedActions();
    ScreenManager->Update();
    Touches->Update();
    // The local reference keeps the delegate alive during the call, even if a handler unsubscribes
    // and so replaces or empties the field. Null means that nobody has subscribed.
    if (Ref<Signal> handlers = updateSignal)
        handlers->Invoke();
    RedrawStages();
    if (gcRequested)
    {
        // Cleared before collecting, so a request made while the collection runs is kept for the
        // next update.
        gcRequested = false;
        ++collectionsRun;
        quarn::Collect();
    }
}

// A stage that a late-update handler adds has missed this walk; it is redrawn in the next Update
// and gets its render queues in the LateUpdate after that.
void SceneFramework::LateUpdate()
{
    for (std::int32_t i = 0; i < stages->Count(); ++i)
        (*stages)[i]->AssignRenderQueues();
    if (Ref<Signal> handlers = lateUpdateSignal)
        handlers->Invoke();
}

void SceneFramework::FixedUpdate()
{
    if (Ref<Signal> handlers = fixedUpdateSignal)
        handlers->Invoke();
}

void SceneFramework::OnDestroy()
{
    // Awake of a second framework object overwrites instance, so the older object must not clear a
    // reference that is no longer its own.
    if (instance == this)
        instance = nullptr;
}

void SceneFramework::OnApplicationQuit()
{
    if (instance == this)
        instance = nullptr;
}

// Stages drawn in list order. stagesChanged is cleared only after the whole
// walk, so a frame cut short by an exception renumbers again next time.
void SceneFramework::RedrawStages()
{
    for (std::int32_t i = 0; i < stages->Count(); ++i)
        (*stages)[i]->Redraw(false, stagesChanged, false);
    stagesChanged = false;
}

// ---- Delayed actions ----

Ref<DelayedAction> SceneFramework::AddDelayedAction(Ref<DelayedAction::Callback> callback, float delay)
{
    // Written as a test for greater than zero, so a NaN delay also falls back to the shortest one.
    auto action = quarn::New<DelayedAction>(callback, delay > 0.0f ? delay : kShortestDelay);
    delayedActions->Add(action);
    return action;
}

void SceneFramework::RemoveDelayedActions(Ref<DelayedAction::Callback> callback)
{
    // Walked backwards, because RemoveAt moves later entries down and a forward walk would step
    // over the one after each removal.
    for (std::int32_t i = delayedActions->Count() - 1; i >= 0; --i)
    {
        if (quarn::ManagedEquals((*delayedActions)[i]->callback, callback))
            delayedActions->RemoveAt(i);
    }
}

void SceneFramework::RemoveDelayedAction(Ref<DelayedAction> action)
{
    delayedActions->Remove(action);
}

// The actions pending at the start are walked from a copy: one a callback
// adds waits for the next update, one a callback removes does not run, and
// each action that runs is taken off by identity before its callback, so
// neither removals nor an exception can make another action skip or run
// twice.
void SceneFramework::RunDelayedActions()
{
    if (delayedActions->Count() == 0)
        return;
    const float deltaTime = OmbraEngine::Time::get_deltaTime();
    // The snapshot list is reused between updates. It is cleared here as well as at the end,
    // because a callback that threw has left the last walk's entries in it.
    delayedSnapshot->Clear();
    for (const Ref<DelayedAction>& action : *delayedActions)
        delayedSnapshot->Add(action);
    for (std::int32_t j = 0; j < delayedSnapshot->Count(); ++j)
    {
        Ref<DelayedAction> action = (*delayedSnapshot)[j];
        // The position is looked up anew for each action, since earlier callbacks may have shifted
        // the pending list; a negative result means the action was removed meanwhile.
        const std::int32_t at = delayedActions->IndexOf(action);
        if (at < 0)
            continue;
        action->timeLeft -= deltaTime;
        // Zero left still waits. A delay of 0.5 with frames of 0.25 reaches exactly 0 in the
        // second update and runs in the third.
        if (action->timeLeft >= 0.0f)
            continue;
        delayedActions->RemoveAt(at);
        if (Ref<DelayedAction::Callback> callback = action->callback)
            callback->Invoke();
    }
    delayedSnapshot->Clear();
}

// ---- Stages ----

void SceneFramework::AddStage(Ref<Stage> stage)
{
    const std::int32_t at = stages->IndexOf(stage);
    if (at < 0)
        stage->HandleAddedToFramework();
    else if (at == stages->Count() - 1)
        return;
    else
        stages->RemoveAt(at);
    stages->Add(stage);
    Renumber();
}

// For a listed stage, index counts positions before the stage is taken out, so it lands in front
// of whatever stood at index. Moving A to 2 in A, B, C removes A, lowers index to 1 and gives B,
// A, C.
void SceneFramework::AddStageAt(Ref<Stage> stage, std::int32_t index)
{
    if (index > stages->Count())
        index = stages->Count();
    const std::int32_t at = stages->IndexOf(stage);
    if (at == index)
        return;
    if (at < 0)
    {
        stage->HandleAddedToFramework();
    }
    else
    {
        stages->RemoveAt(at);
        if (at < index)
            --index;
    }
    stages->Insert(index, stage);
    Renumber();
}

// The stage hears of its removal while it is still listed under its old number. The -1 lasts
// because Renumber touches just the stages that remain.
void SceneFramework::RemoveStage(Ref<Stage> stage)
{
    stage->HandleRemovedFromFramework();
    stage->index = -1;
    stages->Remove(stage);
    Renumber();
}

std::int32_t SceneFramework::get_StageCount()
{
    return stages->Count();
}

Ref<Stage> SceneFramework::GetStageAt(std::int32_t index)
{
    return (*stages)[index];
}

// This redraw also uses up a pending stagesChanged, so the next Update does not renumber depths
// again for the same change.
void SceneFramework::RedrawAllStages()
{
    RedrawStages();
    for (std::int32_t i = 0; i < stages->Count(); ++i)
        (*stages)[i]->AssignRenderQueues();
}

// Rounds in pixels and converts back to points. At 2 pixels per point, 10.3 becomes 20.6, rounds
// to 21 and returns 10.5. Both scale values come from the screen manager, so it must exist first.
Vector2 SceneFramework::SnapToPixels(float x, float y)
{
    using OmbraEngine::Mathf;
    return Vector2(Mathf::Round(x * pixelsPerPoint) * pointsPerPixel,
                   Mathf::Round(y * pixelsPerPoint) * pointsPerPixel);
}

// Every change of the list has to end here, or stage numbers would no longer match positions. The
// flag puts off the depth work, so several changes within a frame cost one renumbering at the next
// redraw.
void SceneFramework::Renumber()
{
    for (std::int32_t i = 0; i < stages->Count(); ++i)
        (*stages)[i]->index = i;
    stagesChanged = true;
}

// ---- Placeholders ----

namespace
{
// One message per moved value; a property's getter and setter share theirs.
constexpr const char* kMovedIsLandscape = "Moved: use SceneFramework.ScreenManager.IsLandscape() instead.";
constexpr const char* kMovedWidth = "Moved: use SceneFramework.ScreenManager.width instead.";
constexpr const char* kMovedHeight = "Moved: use SceneFramework.ScreenManager.height instead.";
constexpr const char* kMovedOrientation = "Moved: use SceneFramework.ScreenManager.Orientation instead.";
constexpr const char* kMovedHalfWidth = "Moved: use SceneFramework.ScreenManager.halfWidth instead.";
constexpr const char* kMovedHalfHeight = "Moved: use SceneFramework.ScreenManager.halfHeight instead.";

// Being noreturn lets the placeholders below that have a return type end with this call and no
// return statement.
[[noreturn]] void Moved(const char* message)
{
    quarn::Throw<quarn::NotSupportedException>(message);
}
}  // namespace

bool SceneFramework::IsLandscape()
{
    Moved(kMovedIsLandscape);
}
float SceneFramework::get_width()
{
    Moved(kMovedWidth);
}
// As in the other placeholder setters, the parameter is unnamed and the value is dropped; the call
// raises without changing any state.
void SceneFramework::set_width(float)
{
    Moved(kMovedWidth);
}
float SceneFramework::get_height()
{
    Moved(kMovedHeight);
}
void SceneFramework::set_height(float)
{
    Moved(kMovedHeight);
}
std::int32_t SceneFramework::get_currentOrientation()
{
    Moved(kMovedOrientation);
}
void SceneFramework::set_currentOrientation(std::int32_t)
{
    Moved(kMovedOrientation);
}
float SceneFramework::get_halfWidth()
{
    Moved(kMovedHalfWidth);
}
void SceneFramework::set_halfWidth(float)
{
    Moved(kMovedHalfWidth);
}
float SceneFramework::get_halfHeight()
{
    Moved(kMovedHalfHeight);
}
void SceneFramework::set_halfHeight(float)
{
    Moved(kMovedHalfHeight);
}

}  // namespace Game

// The metadata of both classes in the header is defined in this source, outside the namespace and
// with qualified names.
QUARN_DEFINE(Game::DelayedAction);
QUARN_DEFINE(Game::SceneFramework);
