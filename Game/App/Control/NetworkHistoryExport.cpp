// NetworkHistory's animated-image export: one snapshot drawn per call into
// an off-screen target, cut to the export's frame and encoded; the finished
// GIF (with the game's saved record as a comment) goes to the platform's
// sharing.
//
// Drawing borrows the game world's place on the stage: the game's view
// leaves its container, the replay world's view takes it for the one
// render, and both go back where they were before the call returns.

#include <algorithm>
#include <cmath>

#include "Game/App/AppMain.h"
#include "Game/App/Control/GameController.h"
#include "Game/App/Control/NetworkHistory.h"
#include "Game/Network/World/MapView.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Services/Platform.h"
#include "Platform/Quarn/Collector/Collector.h"
#include "Platform/Quarn/IO/BinaryWriter.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Rendering/Camera.h"

namespace Game
{

using OmbraEngine::RenderTexture;
using OmbraEngine::Texture2D;
using quarn::Ref;

namespace network_history_export
{
// Width over height of the part of the screen a challenge's image shows. At the export width of
// 610 it gives a frame about 457.5 high, which Nearest turns into 458.
constexpr float kReferenceAspect = 1.3333334f;
constexpr float kFramesPerSecond = 3.0f;
constexpr float kLastFrameRate = 1.0f;
constexpr std::int32_t kCollectEvery = 10;

// The whole number nearest x, halves to the even one.
std::int32_t Nearest(float x)
{
    // nearbyint follows the current rounding mode, by default halves to even (2.5 gives 2, 457.5
    // gives 458); std::round would move halves away from zero.
    return static_cast<std::int32_t>(std::nearbyint(x));
}

// The record's bytes, or null when there is none or it cannot be written.
Ref<quarn::Array<std::uint8_t>> RecordBytes(const Ref<GameController>& game)
{
    if (!NetworkHistory::SavedRecordSource)
        return nullptr;
    Ref<SavedGame> record = NetworkHistory::SavedRecordSource(game);
    if (!record)
        return nullptr;
    auto stream = quarn::New<quarn::MemoryStream>();
    // A record that fails to write costs the image only its comment: the failure is logged and
    // null goes back, so FinishExport still completes the GIF. Bytes already written are dropped
    // with the stream.
    try
    {
        if (!record->Write(quarn::New<quarn::BinaryWriter>(stream)))
            return nullptr;
    }
    catch (const quarn::ManagedException& failure)
    {
        OmbraEngine::Debug::LogWarning(
            quarn::Str(std::string("The network's image has no saved game: ") + failure.what()));
        return nullptr;
    }
    return stream->ToArray();
}
}  // namespace network_history_export

// Outside a challenge the target has the screen's shape at 610 wide and the frame is cut to at
// most 610 high: aspect 16:9 gives 343 for both, aspect 0.75 gives a target 813 high and a frame
// of 610.
void NetworkHistory::ExportSizes(bool challenge, float aspect, std::int32_t& targetWidth, std::int32_t& targetHeight,
                                 std::int32_t& frameHeight)
{
    using namespace network_history_export;
    if (!challenge)
    {
        targetWidth = kExportWidth;
        targetHeight = Nearest(static_cast<float>(kExportWidth) / aspect);
        frameHeight = std::min(targetHeight, kExportHeightLimit);
        return;
    }
    // On a screen wider than 4:3 the target grows sideways so that its height still fills the 4:3
    // frame: aspect 2 gives 915 x 458, of which 610 x 458 is kept. A narrower screen keeps the
    // width of 610 and loses height instead.
    targetWidth = aspect > kReferenceAspect ? Nearest(static_cast<float>(kExportWidth) * aspect / kReferenceAspect)
                                            : kExportWidth;
    targetHeight = Nearest(static_cast<float>(targetWidth) / aspect);
    // targetHeight is among the limits so that the frame is never higher than the picture it is
    // cut from.
    frameHeight =
        std::min({Nearest(static_cast<float>(kExportWidth) / kReferenceAspect), targetHeight, kExportHeightLimit});
}

// Also ends a finished export, and does nothing harmful when none runs. A null encoder is what
// IsExporting and ExportStep take as no export.
void NetworkHistory::CancelExport()
{
    if (renderTarget)
        RenderTexture::ReleaseTemporary(renderTarget);
    renderTarget = nullptr;
    frameTexture = nullptr;
    encoder = nullptr;
    imageStream = nullptr;
    shareText = nullptr;
    exportIndex = 0;
}

bool NetworkHistory::StartExport(Ref<GameController> game, Ref<quarn::String> text)
{
    // A second start replaces the first without leaking its target.
    CancelExport();
    shareText = text;
    imageStream = quarn::New<quarn::MemoryStream>();
    encoder = quarn::New<GifEncoder>();
    encoder->SetFrameRate(network_history_export::kFramesPerSecond);
    encoder->SetRepeat(0);
    encoder->Start(imageStream);
    Ref<AppMain> app = AppMain::GetInstance();
    // Without a usable aspect the export falls back to 4:3; a zero would otherwise reach the
    // divisions in ExportSizes.
    const float aspect = app && app->GetAspectRatio() > 0.0f ? app->GetAspectRatio() : 1.3333334f;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t frameHeight = 0;
    ExportSizes(game->IsChallenge(), aspect, width, height, frameHeight);
    // DrawExportFrame cuts its frame from the middle of this target, so the target must be at
    // least kExportWidth wide or the cut would start at a negative x.
    renderTarget = RenderTexture::GetTemporary(std::max(kExportWidth, width), height);
    // One texture serves every frame; its size is fixed here for the whole export.
    frameTexture = quarn::New<Texture2D>(kExportWidth, frameHeight);
    exportIndex = 0;
    return true;
}

float NetworkHistory::ExportStep(Ref<GameController> game)
{
    using namespace network_history_export;
    if (!encoder)
        return 1.0f;
    const std::int32_t count = snapshots->Count();
    // An empty history has no frame to encode, so the export is dropped and nothing is shared.
    if (count == 0)
    {
        CancelExport();
        return 1.0f;
    }
    DrawExportFrame(game);
    const bool last = exportIndex + 1 >= count;
    // The rate has to change before AddFrame for the last frame to be held longer. With a single
    // snapshot the first frame is also the last.
    if (last)
        encoder->SetFrameRate(kLastFrameRate);
    encoder->AddFrame(frameTexture);
    if (!last)
    {
        // Collects after frames 0, 10, 20 and so on, rather than paying for a collection at every
        // step.
        if (exportIndex % kCollectEvery == 0)
            quarn::Collect();
        ++exportIndex;
        return static_cast<float>(exportIndex) / static_cast<float>(count);
    }
    quarn::Collect();
    FinishExport(game);
    return 1.0f;
}

// Both parents are read before either view moves, because the end of the method puts the views
// back from them.
void NetworkHistory::DrawExportFrame(const Ref<GameController>& game)
{
    Ref<MapView> gameView = game->GetWorld()->GetView();
    Ref<MapView> replayView = replayWorld->GetView();
    Ref<SceneContainer> container = gameView->GetParent();
    Ref<SceneContainer> replayContainer = replayView->GetParent();
    gameView->Detach();
    replayView->AttachTo(container);
    ShowSnapshot(game, exportIndex);

    Ref<SceneFramework> framework = SceneFramework::instance;
    Ref<OmbraEngine::Camera> camera;
    if (framework && framework->cameras && framework->cameras->Length() > 0)
        camera = (*framework->cameras)[0];
    // The active target and the camera's target are shared with normal drawing, so both are
    // remembered here and restored once the pixels are read.
    Ref<RenderTexture> activeBefore = RenderTexture::get_active();
    Ref<RenderTexture> targetBefore = camera ? camera->get_targetTexture() : nullptr;
    // ReadPixels takes its pixels from the active target, so renderTarget stays active until the
    // frame has been copied.
    RenderTexture::set_active(renderTarget);
    if (camera)
    {
        camera->set_targetTexture(renderTarget);
        framework->RedrawAllStages();
        camera->Render();
    }
    // Centres the cut: a target 915 wide gives x = 152, and one 813 high with a frame of 610 gives
    // y = 101.
    const std::int32_t x = (renderTarget->get_width() - kExportWidth) / 2;
    const std::int32_t y = (renderTarget->get_height() - frameTexture->get_height()) / 2;
    frameTexture->ReadPixels(OmbraEngine::Rect(static_cast<float>(x), static_cast<float>(y),
                                               static_cast<float>(kExportWidth),
                                               static_cast<float>(frameTexture->get_height())),
                             0, 0, false);
    frameTexture->Apply();
    if (camera)
        camera->set_targetTexture(targetBefore);
    RenderTexture::set_active(activeBefore);

    // The replay view leaves the game's container before the game's view returns to it. If it had
    // no parent before, the Detach below leaves it without one again.
    replayView->AttachTo(replayContainer);
    if (!replayContainer)
        replayView->Detach();
    gameView->AttachTo(container);
}

// The order matters: the comment goes in before Finish closes the GIF, and the image and text are
// taken out before CancelExport drops them. Sharing comes last, when the export's state is already
// cleared; without a platform the image is discarded.
void NetworkHistory::FinishExport(const Ref<GameController>& game)
{
    if (Ref<quarn::Array<std::uint8_t>> record = network_history_export::RecordBytes(game))
        encoder->AddComment(record);
    encoder->Finish();
    Ref<quarn::Array<std::uint8_t>> image = imageStream->ToArray();
    Ref<quarn::String> text = shareText;
    CancelExport();
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->ShareAnimatedImage(image, text);
}

}  // namespace Game
