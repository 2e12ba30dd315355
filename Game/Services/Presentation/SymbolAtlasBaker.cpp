/*
 * Bakes one picture over several frames: Start prepares the detail, the stage and the draw layer,
 * the first Update starts the coroutine, and after its wait RenderToTexture draws, reads back and
 * filters in one go. The ready flag passes control from Start to Update and is used up there. The
 * work changes shared state, namely the circle detail, the cameras, the active render texture and
 * the grid's static draw layer.
 */
#include "Game/Services/Presentation/SymbolAtlasBaker.h"

#include "Game/Hud/DistanceFieldGenerator.h"
#include "Game/Hud/GameTuning.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/Presentation/SymbolAtlasGrid.h"
#include "ScriptingApi/Core/YieldInstructions.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Rendering/Camera.h"
#include "ScriptingApi/Rendering/Materials.h"

namespace Game
{

using OmbraEngine::Camera;
using OmbraEngine::RenderTexture;
using OmbraEngine::Texture2D;
using quarn::Ref;

namespace
{

using CameraArray = quarn::Array<Ref<Camera>>;

// Every camera draws into `texture` (null: the screen).
void TargetCameras(const Ref<CameraArray>& cameras, const Ref<RenderTexture>& texture)
{
    for (const Ref<Camera>& camera : *cameras)
        camera->set_targetTexture(texture);
}

}  // namespace

void SymbolAtlasBaker::Start()
{
    // Guards against multiplying twice: 32 segments become 96, not 288. It is set before the
    // target is checked, so OnDestroy restores the detail even if Start then throws.
    if (!detailRaised)
    {
        GameTuning::CircleSegments *= kDetailFactor;
        detailRaised = true;
    }
    if (!target)
        quarn::Throw<quarn::NullReferenceException>();
    Ref<SceneFramework> framework = SceneFramework::instance;
    if (framework)
        framework->HandleScreenSizeChange(target->get_width(), target->get_height());
    for (const Ref<Camera>& camera : *Camera::get_allCameras())
        camera->set_backgroundColor(background);
    stage = quarn::New<Stage>(quarn::Str(kStageName));
    // Has to be set before Bake makes the grid, which is drawn in this group.
    SymbolAtlasGrid::DrawLayer = stage->GetRenderer()->AddGroup(quarn::Str(kLayerName), false, -1);
    if (framework)
        framework->AddStage(stage);
    // Not reached when the target is missing, so Update then never starts a bake.
    ready = true;
}

void SymbolAtlasBaker::Update()
{
    // Runs on every frame, before the ready test, and so keeps the shader value at 0 after the
    // bake has started too.
    OmbraEngine::Shader::SetGlobalFloat(quarn::Str(kShaderProperty), 0.0f);
    if (!ready)
        return;
    // Cleared first, so later frames do not start a second bake.
    ready = false;
    StartCoroutine(Bake());
}

void SymbolAtlasBaker::OnDestroy()
{
    if (!detailRaised)
        return;
    GameTuning::CircleSegments /= kDetailFactor;
    detailRaised = false;
}

Ref<quarn::Enumerator> SymbolAtlasBaker::Bake()
{
    // The coroutine's frame holds this reference across the wait.
    Ref<SymbolAtlasBaker> self(this);
    self->stage->AddChild(quarn::New<SymbolAtlasGrid>(self->target, self->columns, self->symbolScale));
    co_yield quarn::New<OmbraEngine::WaitForSeconds>(kSettleSeconds);
    self->RenderToTexture();
}

Ref<Texture2D> SymbolAtlasBaker::RenderToTexture()
{
    if (!target)
        quarn::Throw<quarn::NullReferenceException>();
    const std::int32_t w = target->get_width(), h = target->get_height();
    Ref<CameraArray> cameras = Camera::get_allCameras();
    // Returns before the active texture is changed, so there is nothing to put back.
    if (cameras->Length() == 0)
        return nullptr;
    Ref<RenderTexture> previous = RenderTexture::get_active();
    RenderTexture::set_active(target);
    Ref<Texture2D> softened;
    try
    {
        for (const Ref<Camera>& camera : *cameras)
        {
            // For a target of 1024 x 1024 the camera stands at (512, 512) with a half height of
            // 512, which maps one unit to one pixel.
            camera->get_transform()->set_position(
                OmbraEngine::Vector3(static_cast<float>(w) / 2.0f, static_cast<float>(h) / 2.0f, -10.0f));
            camera->set_orthographicSize(static_cast<float>(w) / 2.0f);
            camera->set_targetTexture(target);
        }
        if (Ref<SceneFramework> framework = SceneFramework::instance)
        {
            // The stages are redrawn first, so the cameras render their current content.
            framework->RedrawAllStages();
            for (const Ref<Camera>& camera : *cameras)
                camera->Render();
        }
        auto read = quarn::New<Texture2D>(w, h, OmbraEngine::TextureFormat::RGBA32, true);
        // ReadPixels takes its pixels from the active render texture, which is why the target was
        // made active above.
        read->ReadPixels(OmbraEngine::Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)), 0, 0);
        read->Apply();
        softened = quarn::New<Texture2D>(w, h);
        softened->set_hideFlags(static_cast<OmbraEngine::HideFlags>(61));
        DistanceFieldGenerator::Generate(read, softened, filterA, filterB, 0.0f, DistanceFillMode::Source);
        softened->Apply();
        // The raw copy is only the filter's input and is not needed once the softened texture is
        // filled.
        OmbraEngine::Object::DestroyImmediate(read);
        Save(softened, quarn::Str(kSaveName));
    }
    catch (...)
    {
        TargetCameras(cameras, previous);
        RenderTexture::set_active(previous);
        // Thrown on after the restoring, so the caller still learns of the failure.
        throw;
    }
    TargetCameras(cameras, previous);
    RenderTexture::set_active(previous);
    return softened;
}

void SymbolAtlasBaker::QuarnDescribe(quarn::ClassBuilder<SymbolAtlasBaker>& quarnBuilder)
{
    QUARN_FIELD(target);
    QUARN_FIELD(background);
    QUARN_FIELD(columns);
    QUARN_FIELD(clearColour);
    QUARN_FIELD(symbolScale);
    QUARN_FIELD(filterA);
    QUARN_FIELD(filterB);
    // These three hold running state and are kept out of saved data: a detailRaised loaded as true
    // would make Start skip raising the detail.
    QUARN_FIELD(ready, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
    QUARN_FIELD(stage, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
    QUARN_FIELD(detailRaised, quarn::FieldFlags::Private | quarn::FieldFlags::NotSerialized);
    QUARN_METHOD(Start);
    QUARN_METHOD(Update);
    QUARN_METHOD(OnDestroy);
    QUARN_METHOD(RenderToTexture);
    QUARN_METHOD(Save);
}

}  // namespace Game

QUARN_DEFINE(Game::SymbolAtlasBaker);
