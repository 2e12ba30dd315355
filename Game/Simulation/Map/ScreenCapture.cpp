/*
 * Copies a rectangle of the active render target, or of the screen, into a texture and registers
 * it as an atlas. CaptureToAtlas makes its size checks before it creates a texture, so those
 * refusals have nothing to free. The pixels then go through a power of two texture and a temporary
 * render target before the final size is read back. The active render texture is shared state: it
 * is switched to the copy for that second read and restored before the registry is asked.
 */
#include "Game/Simulation/Map/ScreenCapture.h"

#include <cmath>
#include <string>

#include "Game/Scene2D/Atlas/AtlasRegistry.h"
#include "Game/Scene2D/Drawables/ObjectDrawing.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Math/ValueTypes.h"
#include "ScriptingApi/Player/Screen.h"
#include "ScriptingApi/Rendering/Graphics.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

using OmbraEngine::Rect;
using OmbraEngine::RenderTexture;
using OmbraEngine::Texture2D;
using quarn::Ref;

namespace
{

// Returns false so that a caller can log the reason and give up in one statement.
bool RefuseCapture(const Ref<quarn::String>& name, const std::string& reason)
{
    OmbraEngine::Debug::LogError(quarn::Str("ScreenCapture.CaptureToAtlas (" + (name ? name->ToUtf8() : "null") +
                                            "): " + reason + "; nothing captured"));
    return false;
}

void DestroyTexture(const Ref<Texture2D>& texture)
{
    if (!IsGone(texture))
        OmbraEngine::Object::DestroyImmediate(texture);
}

// The size of the target pixel reads come from: the active render texture,
// or the screen.
void ReadTargetSize(std::int32_t& width, std::int32_t& height)
{
    Ref<RenderTexture> active = RenderTexture::get_active();
    width = IsGone(active) ? OmbraEngine::Screen::get_width() : active->get_width();
    height = IsGone(active) ? OmbraEngine::Screen::get_height() : active->get_height();
}

std::string SizeText(std::int32_t width, std::int32_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

// Whole pixels of a finite coordinate well inside the range of int.
bool IsPixelValue(float value)
{
    return std::isfinite(value) && std::fabs(value) < 1e9f;
}

}  // namespace

Ref<ScreenCapture> ScreenCapture::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<ScreenCapture>();
    return s_Instance;
}

// True means that an atlas of this name exists, newly made or from before. A null name throws,
// while an unusable rectangle or target size is logged and returns false.
bool ScreenCapture::CaptureToAtlas(Ref<quarn::String> name, float x, float y, float width, float height,
                                   std::int32_t targetWidth, std::int32_t targetHeight)
{
    if (!name)
        quarn::Throw<quarn::ArgumentNullException>("name");
    const std::string rectangle = "the rectangle (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                                  std::to_string(width) + ", " + std::to_string(height) + ")";
    // Must precede the casts below: converting a NaN or a float beyond the range of int is
    // undefined.
    if (!IsPixelValue(x) || !IsPixelValue(y) || !IsPixelValue(width) || !IsPixelValue(height))
        return RefuseCapture(name, rectangle + " is not a rectangle of pixels");
    // The casts cut toward zero: x = 10.7 starts at pixel 10, x = -0.5 counts as 0, and a width of
    // 0.9 becomes 0 and is refused next.
    const auto left = static_cast<std::int32_t>(x), bottom = static_cast<std::int32_t>(y);
    const auto wide = static_cast<std::int32_t>(width), high = static_cast<std::int32_t>(height);
    if (wide <= 0 || high <= 0)
        return RefuseCapture(name, rectangle + " holds no pixels");
    std::int32_t screenWidth = 0, screenHeight = 0;
    ReadTargetSize(screenWidth, screenHeight);
    // On a target 1920 wide, a rectangle from 1900 may be 20 pixels wide; 30 is more than the 20
    // left and is refused.
    if (left < 0 || bottom < 0 || wide > screenWidth - left || high > screenHeight - bottom)
        return RefuseCapture(name,
                             "the rectangle reaches outside the " + SizeText(screenWidth, screenHeight) + " picture");
    // A rectangle of 300 x 200 gives a 512 x 256 capture. The requested target may be no larger
    // than that, which keeps the second read inside the copy.
    const std::int32_t w = OmbraEngine::Mathf::NextPowerOfTwo(wide);
    const std::int32_t h = OmbraEngine::Mathf::NextPowerOfTwo(high);
    if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > w || targetHeight > h)
        return RefuseCapture(name, "a target of " + SizeText(targetWidth, targetHeight) + " for a capture of " +
                                       SizeText(w, h));

    auto captured = quarn::New<Texture2D>(w, h);
    // Reads from the target whose size was checked above, so it has to happen before the copy
    // becomes active.
    captured->ReadPixels(
        Rect(static_cast<float>(left), static_cast<float>(bottom), static_cast<float>(wide), static_cast<float>(high)),
        0, 0);
    captured->Apply(true);

    // The copy goes into a temporary target, never over the visible frame.
    Ref<RenderTexture> previous = RenderTexture::get_active();
    Ref<RenderTexture> copy = RenderTexture::GetTemporary(w, h);
    OmbraEngine::Graphics::Blit(captured, copy);
    DestroyTexture(captured);
    RenderTexture::set_active(copy);
    auto result = quarn::New<Texture2D>(targetWidth, targetHeight);
    // Takes the corner at (0, 0) in the target size, pixel for pixel; nothing is rescaled.
    result->ReadPixels(Rect(0.0f, 0.0f, static_cast<float>(targetWidth), static_cast<float>(targetHeight)), 0, 0);
    result->Apply(true);
    // Restored before the copy is released, so the active target is never one already given back,
    // and before the registry call, which can throw.
    RenderTexture::set_active(previous);
    RenderTexture::ReleaseTemporary(copy);

    Ref<AtlasRegistry> atlases = SceneFramework::Atlases;
    // An atlas that already has the name is kept as it is: the new picture is dropped and the call
    // still counts as a success.
    if (atlases->HasAtlas(name))
    {
        DestroyTexture(result);
        return true;
    }
    try
    {
        atlases->AddAtlasFromTexture(name, result);
    }
    catch (const quarn::ManagedException& e)
    {
        // Only the framework's own refusal becomes a logged false; other exceptions go on to the
        // caller. After a successful add the texture is not destroyed here, since the atlas was
        // made from it.
        if (!e.Is<FrameworkException>())
            throw;
        DestroyTexture(result);
        return RefuseCapture(name, e.what());
    }
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::TexturePair);
QUARN_DEFINE(Game::ScreenCapture);
