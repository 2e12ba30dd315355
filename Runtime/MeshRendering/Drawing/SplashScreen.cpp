/*
 * Runs the player's splash sequence as a small state machine and draws it over the frame. Update
 * moves the shared state s_Splash from logo to logo, then to the fade-out and the end, and each
 * step is timed from stepStart on the clock that Now reads. ComputeFrame turns that state and the
 * current time into textured quads without changing the state, background first so that the logos
 * paint over it. Draw updates, sets up the device and draws those quads; it is also what starts
 * the sequence, since IsFinished leaves an unstarted one alone. Begin, Update and Draw must run on
 * the main thread.
 */
#include "Runtime/MeshRendering/Drawing/SplashScreen.h"

#include <algorithm>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/DeviceFrameScope.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/MeshRendering/Drawing/ImmediateDrawing.h"
#include "Runtime/MeshRendering/Sprites/Sprite.h"
#include "Runtime/Player/Platform/ScreenManager.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

// Index:
//   state and settings   the sequence, the clock, the player settings' splash fields
//   sequence             Begin, StartLogo, ShowEngineLogo, Update, queries, pause
//   frame                background, logos, ComputeFrame
//   drawing              Draw, DrawFrameOverlay

namespace
{
// --- state and settings ------------------------------------------------------------------------

Ombra::SplashScreenState s_Splash;
// Null means GetTimeSinceStartup. Reset and Begin leave the clock alone, as it is not part of
// s_Splash.
Ombra::SplashScreen::Clock s_SplashClock = nullptr;

// The dolly animation's zooms (background, logo).
constexpr float kDollyBackgroundZoom = 0.2f;
constexpr float kDollyLogoZoom = 0.6f;
// Zoom per second for a zoom setting of 1. The dolly logo's 0.6 gives 0.6 * 0.05 = 0.03 per
// second.
constexpr float kZoomRate = 0.05f;
constexpr float kLogoSizeFraction = 0.8f;

const SplashScreenSettings* SplashSettings()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? &settings->GetSplashScreen() : nullptr;
}

Sprite* ResolveSprite(int32_t instanceID)
{
    return PPtr<Sprite>(instanceID).Resolve();
}

Texture2D* SpriteTexture(const Sprite& sprite)
{
    return sprite.GetRenderData().texture.Resolve();
}

// A rectangle without height counts as square, which avoids a division by zero.
float SpriteAspect(const Sprite& sprite)
{
    return sprite.m_Rect.height > 0.0f ? sprite.m_Rect.width / sprite.m_Rect.height : 1.0f;
}

// The sprite's rectangle in texture space (its pixels over the texture's size).
Rectf SpriteUvRect(const Sprite& sprite, const Texture2D& texture)
{
    const float width = float(std::max(texture.GetDataWidth(), 1));
    // At least 1, so that an empty texture cannot cause a division by zero. A 64 pixel wide sprite
    // at x = 128 in a 256 pixel wide texture gets u = 0.5 and a width of 0.25.
    const float height = float(std::max(texture.GetDataHeight(), 1));
    return Rectf(sprite.m_Rect.x / width, sprite.m_Rect.y / height, sprite.m_Rect.width / width,
                 sprite.m_Rect.height / height);
}

// Nothing is clamped here, so callers must keep x within 0 and 1. Past 1 the curve turns back: x =
// 1.5 gives 6.75 - 6.75 = 0 again.
float Smoothstep(float x)
{
    return 3.0f * x * x - 2.0f * x * x * x;
}

// The player's shutdown ends the sequence: a player started again in the
// same process begins it anew.
void ResetSplashBeforeObjectsGo()
{
    Ombra::SplashScreen::Reset();
}

void RegisterSplashShutdown(void*)
{
    GetGlobalCallbacks().beforeDestroyAllObjects.Register(&ResetSplashBeforeObjectsGo);
}

void UnregisterSplashShutdown(void*)
{
    GetGlobalCallbacks().beforeDestroyAllObjects.Unregister(&ResetSplashBeforeObjectsGo);
}

StaticInitCleanupRegistration s_SplashShutdownRegistration(&RegisterSplashShutdown, &UnregisterSplashShutdown, 0);
}  // namespace

namespace Ombra
{
// --- sequence ----------------------------------------------------------------------------------

double SplashScreen::Now()
{
    return s_SplashClock != nullptr ? s_SplashClock() : GetTimeSinceStartup();
}

// Returns the previous clock so that a caller can put it back. Times already in s_Splash came from
// the old clock, so a swap during a sequence shifts its steps unless both clocks agree.
SplashScreen::Clock SplashScreen::SetClock(Clock clock)
{
    const Clock previous = s_SplashClock;
    s_SplashClock = clock;
    return previous;
}

const SplashScreenState& SplashScreen::GetState()
{
    return s_Splash;
}

void SplashScreen::Reset()
{
    s_Splash = SplashScreenState();
}

// Marks the sequence as running before it looks at the settings. Without settings it still ends:
// StartLogo then fails, and Update goes on to the fade-out and the finish.
void SplashScreen::Begin()
{
    ASSERT_MAIN_THREAD();
    const SplashScreenSettings* settings = SplashSettings();
    s_Splash = SplashScreenState();
    s_Splash.state = kSplashShowingLogos;
    s_Splash.sequenceStart = s_Splash.stepStart = Now();
    if (settings == nullptr)
        return;

    const int animation = settings->GetAnimationMode();
    s_Splash.backgroundZoom =
        animation == 2 ? settings->GetBackgroundAnimationZoom() : (animation == 1 ? kDollyBackgroundZoom : 0.0f);
    s_Splash.logoZoom = animation == 2 ? settings->GetLogoAnimationZoom() : (animation == 1 ? kDollyLogoZoom : 0.0f);

    // Without the logo the sequence runs all the same; it only draws nothing
    // where the logo would be.
    Object* logo = GetBuiltinResourceManager().GetResource(TypeOf<Sprite>(), kSplashEngineLogoName);
    const Sprite* engineLogo = logo != nullptr ? static_cast<const Sprite*>(logo) : nullptr;
    // Must be set before StartLogo and ShowEngineLogo run, since both read it. 0 stands for a logo
    // that was not found.
    s_Splash.engineLogo = engineLogo != nullptr ? engineLogo->GetInstanceID() : 0;
    s_Splash.engineLogoAspect = engineLogo != nullptr ? SpriteAspect(*engineLogo) : 1.0f;

    double duration = 0.0;
    bool listHasEngineLogo = false;
    for (const SplashScreenLogo& entry : settings->GetLogos())
    {
        // Applies the same minimum as StartLogo and ShowEngineLogo, so that the total matches the
        // sum of the steps.
        duration += std::max(double(entry.duration), kSplashMinimumLogoDuration);
        // The test against 0 keeps a list entry without a logo from passing for the engine logo
        // when that one was not found.
        listHasEngineLogo |= s_Splash.engineLogo != 0 && entry.logo.GetInstanceID() == s_Splash.engineLogo;
    }
    // The minimum also covers an empty list, where the engine logo may be the only step.
    s_Splash.sequenceDuration = float(std::max(duration, kSplashMinimumLogoDuration));
    // The engine logo accompanies the others only when it has no step of its own in the list;
    // otherwise it would be on screen twice during that step.
    s_Splash.engineLogoBeneath = !listHasEngineLogo && settings->GetShowSplashLogo();

    s_Splash.logoIndex = 0;
    // StartLogo(0) fails here only for an empty list. The engine logo then becomes the single
    // step, and the flag is cleared so that it is not drawn a second time beneath itself.
    if (!StartLogo(0) && settings->GetShowSplashLogo())
    {
        s_Splash.engineLogoBeneath = false;
        ShowEngineLogo(0.0f);
    }
}

// Returns false only when there is no entry at the index, which Update takes as the end of the
// list. An entry that cannot be shown still returns true.
bool SplashScreen::StartLogo(int index)
{
    const SplashScreenSettings* settings = SplashSettings();
    s_Splash.logoTexture = 0;
    if (settings == nullptr || index < 0 || size_t(index) >= settings->GetLogos().size())
        return false;
    const SplashScreenLogo& entry = settings->GetLogos()[size_t(index)];
    if (s_Splash.engineLogo != 0 && entry.logo.GetInstanceID() == s_Splash.engineLogo)
    {
        ShowEngineLogo(entry.duration);
        return true;
    }
    s_Splash.stepDuration = std::max(double(entry.duration), kSplashMinimumLogoDuration);
    const Sprite* sprite = ResolveSprite(entry.logo.GetInstanceID());
    Texture2D* texture = sprite != nullptr ? SpriteTexture(*sprite) : nullptr;
    // The step keeps its duration but shows no logo, because logoTexture was set to 0 above. A
    // missing image therefore does not shorten the sequence.
    if (texture == nullptr)
        return true;
    // Stored as an id, not a pointer; AddLogos resolves it again for each frame.
    s_Splash.logoTexture = texture->GetInstanceID();
    s_Splash.logoAspect = SpriteAspect(*sprite);
    s_Splash.logoColor = kSplashLightLogoColor;
    s_Splash.logoUV = SpriteUvRect(*sprite, *texture);
    return true;
}

// Sets up the current step for the engine logo, either for its own list entry or as the only logo.
// Needs engineLogo and engineLogoAspect from Begin.
void SplashScreen::ShowEngineLogo(float duration)
{
    s_Splash.stepDuration = std::max(double(duration), kSplashMinimumLogoDuration);
    const SplashScreenSettings* settings = SplashSettings();
    s_Splash.logoColor =
        settings != nullptr && settings->GetLogoStyle() != 0 ? kSplashLightLogoColor : kSplashDarkLogoColor;
    const Sprite* sprite = ResolveSprite(s_Splash.engineLogo);
    Texture2D* texture = sprite != nullptr ? SpriteTexture(*sprite) : nullptr;
    s_Splash.logoTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    if (texture == nullptr)
        return;
    s_Splash.logoAspect = s_Splash.engineLogoAspect;
    s_Splash.logoUV = SpriteUvRect(*sprite, *texture);
}

// Makes at most one step per call, so a long stall never skips a logo. It may be called several
// times a frame, as IsFinished and Draw both do: the step just started has to run out first.
void SplashScreen::Update()
{
    ASSERT_MAIN_THREAD();
    if (s_Splash.paused)
        return;
    if (s_Splash.state == kSplashNotStarted)
        Begin();
    if (s_Splash.state == kSplashFinished)
        return;
    const double now = Now();
    if (now - s_Splash.stepStart < s_Splash.stepDuration)
        return;
    if (s_Splash.state == kSplashShowingLogos)
    {
        // Begin has already started entry 0, so the index goes up before the call. After a lone
        // engine logo, index 1 is past the empty list and the fade-out starts.
        if (!StartLogo(++s_Splash.logoIndex))
        {
            s_Splash.state = kSplashFadingOut;
            s_Splash.stepDuration = kSplashFadeOutDuration;
        }
    }
    else
    {
        s_Splash.state = kSplashFinished;
    }
    // Counts from now, not from when the last step was due to end, so a late call does not cut the
    // next step short.
    s_Splash.stepStart = now;
}

// Not a pure query: it also moves the sequence on through Update. Before the start it only reports
// whether the splash is switched off, so asking does not begin the sequence.
bool SplashScreen::IsFinished()
{
    if (s_Splash.state == kSplashNotStarted)
        return !IsEnabled();
    Update();
    return s_Splash.state == kSplashFinished;
}

bool SplashScreen::IsEnabled()
{
    const SplashScreenSettings* settings = SplashSettings();
    return settings != nullptr && settings->GetShowSplashScreen();
}

// Relies on the order of the state values, as DrawFrameOverlay does. A new state has to be placed
// with that in mind.
bool SplashScreen::IsFadingOrFinished()
{
    return s_Splash.state > kSplashShowingLogos;
}

// Cuts to the fade-out from any state. The logos vanish at once, as ComputeFrame adds them only
// while logos are showing; the background is what fades.
void SplashScreen::BeginFadeOut()
{
    s_Splash.state = kSplashFadingOut;
    s_Splash.stepDuration = kSplashFadeOutDuration;
    s_Splash.stepStart = Now();
}

void SplashScreen::SetPaused(bool paused)
{
    // A repeated pause must not overwrite pauseTime, or the time paused before it would be lost.
    if (paused == s_Splash.paused)
        return;
    const double now = Now();
    if (paused)
    {
        s_Splash.pauseTime = now;
    }
    else
    {
        // Shifts the start times by the length of the pause. A step begun at 10, paused at 12 and
        // resumed at 15 now starts at 13, so it is 2 seconds old, just as when it was paused.
        const double pausedFor = now - s_Splash.pauseTime;
        s_Splash.stepStart += pausedFor;
        s_Splash.sequenceStart += pausedFor;
    }
    s_Splash.paused = paused;
}
}  // namespace Ombra

// --- frame -----------------------------------------------------------------------------------------

namespace
{
// The background colour: the settings' colour, moved towards the logo's
// contrast by the overlay opacity.
ColorRGBAf SplashBackgroundColor(const SplashScreenSettings& settings)
{
    ColorRGBAf c = settings.GetBackgroundColor();
    const float opacity = settings.GetOverlayOpacity();
    if (opacity <= 0.0f)
        return c;
    if (settings.GetLogoStyle() == 1)
    {
        const float brightest = std::max({c.r, c.g, c.b});
        if (brightest > 0.5f)
        {
            // Mixes in black until, at full opacity, the brightest channel is 0.5. White with
            // opacity 1 gives k = 0.5 and grey 0.5; with opacity 0.5, k = 0.25 and the result is
            // 0.75.
            const float k = (1.0f - 0.5f / brightest) * opacity;
            return ColorRGBAf(c.r * (1.0f - k), c.g * (1.0f - k), c.b * (1.0f - k), k + c.a * (1.0f - k));
        }
        return c;
    }
    const float darkest = std::min({c.r, c.g, c.b});
    if (darkest < 0.5f)
    {
        // The mirror case mixes in white until the darkest channel reaches 0.5 at full opacity.
        // Black with opacity 1 gives k = 0.5. The divisor is above 0.5 because darkest is below
        // 0.5.
        const float k = (1.0f - 0.5f / (1.0f - darkest)) * opacity;
        return ColorRGBAf(k + c.r * (1.0f - k), k + c.g * (1.0f - k), k + c.b * (1.0f - k), k + c.a * (1.0f - k));
    }
    return c;
}

// The background image's part that covers the screen at the image's aspect,
// zoomed about its centre as the sequence goes on.
Rectf SplashBackgroundUV(Rectf uv, float aspect, float width, float height, float zoom, float elapsed, float duration)
{
    const float cx = uv.x + uv.width * 0.5f;
    const float cy = uv.y + uv.height * 0.5f;
    // Crops the side that would overflow instead of stretching the image. A square image on a
    // 1920x1080 screen keeps its full width and 1080 / 1920 = 0.5625 of its height.
    if (width > aspect * height)
        uv.height *= aspect * height / width;
    else if (aspect * height > 0.0f)
        uv.width *= width / (aspect * height);
    if (zoom != 0.0f)
    {
        // Starts at 1 and shrinks the visible part, so the image seems to grow. Zoom 0.2 over 10
        // seconds gives 1.1 / 1.1 = 1 at the start and 1 / 1.1 = 0.91 at the end.
        const float scale = (zoom * kZoomRate * (duration - elapsed) + 1.0f) / (zoom * kZoomRate * duration + 1.0f);
        uv.width *= scale;
        uv.height *= scale;
    }
    return Rectf(cx - uv.width * 0.5f, cy - uv.height * 0.5f, uv.width, uv.height);
}

void AddBackground(std::vector<Ombra::SplashQuad>& quads, const SplashScreenSettings& settings,
                   const Ombra::SplashScreenState& splash, double now, float width, float height)
{
    const bool portrait = height > width;
    Texture2D* portraitImage = PPtr<Texture2D>(settings.GetBackgroundPortraitTexture()).Resolve();
    Texture2D* landscapeImage = PPtr<Texture2D>(settings.GetBackgroundLandscapeTexture()).Resolve();
    // A portrait screen without a portrait image falls back to the landscape one. A landscape
    // screen never uses the portrait image and shows the plain colour if it has no other.
    const bool usePortrait = portrait && portraitImage != nullptr;
    Texture* image = usePortrait ? portraitImage : landscapeImage;

    Ombra::SplashQuad quad;
    quad.screen = Rectf(0.0f, 0.0f, width, height);
    if (image != nullptr)
    {
        quad.texture = image;
        quad.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        const Rectf& uvs = usePortrait ? settings.GetBackgroundPortraitUvs() : settings.GetBackgroundLandscapeUvs();
        const float aspect =
            usePortrait ? settings.GetBackgroundPortraitAspect() : settings.GetBackgroundLandscapeAspect();
        quad.uv = SplashBackgroundUV(uvs, aspect, width, height, splash.backgroundZoom,
                                     float(now - splash.sequenceStart), splash.sequenceDuration);
    }
    else
    {
        // The white texture (null before the built-in textures exist: the
        // shader's default, which is white too).
        quad.texture = GetBuiltinTextures().white;
        quad.color = SplashBackgroundColor(settings);
        quad.uv = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    }
    // While paused the background stays at full strength.
    if (splash.state == Ombra::kSplashFadingOut && !splash.paused)
    {
        // The cap stops the curve's input from growing with a late frame. A quarter of a second
        // into the fade t is 0.5, and the alpha is halved.
        const float t = std::min(float(now - splash.stepStart), float(Ombra::kSplashFadeOutDuration)) * 2.0f;
        quad.color.a *= 1.0f - Smoothstep(t);
    }
    quads.push_back(quad);
}

// One logo to place: the area it is centred in, the share of that area it may fill, and the time
// span over which it fades in and out.
struct LogoDraw
{
    Rectf area;
    Texture* texture;
    Rectf uv;
    ColorRGBAf color;
    float aspect;
    float sizeFraction;
    bool zoom;
    double start;
    double end;
};

void AddLogo(std::vector<Ombra::SplashQuad>& quads, const LogoDraw& logo, float logoZoom, double now)
{
    if (logo.texture == nullptr)
        return;
    // The nearer end of the span decides, so one expression serves both fades. The difference is
    // taken in double before it is narrowed, which keeps small steps exact when the clock reads
    // high.
    const float alpha =
        std::clamp(float(std::min(now - logo.start, logo.end - now)) / Ombra::kSplashLogoFadeDuration, 0.0f, 1.0f);
    if (alpha <= 0.0f)
        return;
    float scale = logo.sizeFraction;
    // Grows the logo to its full size at the end of its span. With dolly zoom and 2 seconds left
    // the factor is 1 / 1.06 = 0.94. The alpha test above has already ruled out a negative
    // remaining time.
    if (logo.zoom)
        scale *= 1.0f / (float(logo.end - now) * logoZoom * kZoomRate + 1.0f);
    const float boxWidth = scale * logo.area.width;
    const float boxHeight = scale * logo.area.height;
    float width = boxWidth;
    float height = boxHeight;
    // Fits the logo inside the box at its own aspect. In an 864x864 box, aspect 2 would need a
    // width of 1728, so the width stays 864 and the height becomes 432.
    if (boxHeight * logo.aspect < boxWidth)
        width = boxHeight * logo.aspect;
    else if (logo.aspect > 0.0f)
        height = boxWidth / logo.aspect;
    Ombra::SplashQuad quad;
    quad.texture = logo.texture;
    quad.screen = Rectf(logo.area.x + (logo.area.width - width) * 0.5f,
                        logo.area.y + (logo.area.height - height) * 0.5f, width, height);
    quad.uv = logo.uv;
    quad.color = logo.color;
    quad.color.a *= alpha;
    quads.push_back(quad);
}

void AddLogos(std::vector<Ombra::SplashQuad>& quads, const SplashScreenSettings& settings,
              const Ombra::SplashScreenState& splash, double now, float width, float height)
{
    const float side = std::min(width, height);
    // Halfway between the whole screen and its centred square. 1920x1080 gives x = 210, width 1500
    // and the full height, still centred on 960.
    const Rectf area((width - side) * 0.25f, (height - side) * 0.25f, (width + side) * 0.5f, (height + side) * 0.5f);
    const double stepEnd = splash.stepStart + splash.stepDuration;
    LogoDraw current{area,
                     PPtr<Texture>(splash.logoTexture).Resolve(),
                     splash.logoUV,
                     splash.logoColor,
                     splash.logoAspect,
                     kLogoSizeFraction,
                     true,
                     splash.stepStart,
                     stepEnd};
    if (!splash.engineLogoBeneath)
    {
        AddLogo(quads, current, splash.logoZoom, now);
        return;
    }
    // Leaves the first quarter of the area's height to the engine logo, whose strip runs from 0.15
    // to 0.25. At a height of 1080 the strip is 162 to 270 and this box starts at 270, so the two
    // never overlap.
    current.area = Rectf(area.x, area.y + area.height * 0.25f, area.width, area.height * 0.75f);
    AddLogo(quads, current, splash.logoZoom, now);

    const Sprite* sprite = ResolveSprite(splash.engineLogo);
    Texture2D* texture = sprite != nullptr ? SpriteTexture(*sprite) : nullptr;
    if (texture == nullptr)
        return;
    // Spans the whole sequence rather than one step, so this logo fades in and out once while the
    // others change. It does not zoom.
    const LogoDraw engine{Rectf(area.x, area.y + area.height * 0.15f, area.width, area.height * 0.1f),
                          texture,
                          SpriteUvRect(*sprite, *texture),
                          settings.GetLogoStyle() != 0 ? Ombra::kSplashLightLogoColor : Ombra::kSplashDarkLogoColor,
                          splash.engineLogoAspect,
                          1.0f,
                          false,
                          splash.sequenceStart,
                          splash.sequenceStart + splash.sequenceDuration};
    AddLogo(quads, engine, splash.logoZoom, now);
}

// The screen's pixel size: the screen manager's, else the active target's.
void SplashScreenSize(GfxDevice& device, int& width, int& height)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? screen->GetWidth() : 0;
    height = screen != nullptr ? screen->GetHeight() : 0;
    // Both sizes must be positive; otherwise both come from the target, never one from each.
    if (width > 0 && height > 0)
        return;
    width = device.GetCurrentTargetWidth();
    height = device.GetCurrentTargetHeight();
}
}  // namespace

namespace Ombra
{
// Empty before the start and after the end. The quads are in drawing order.
std::vector<SplashQuad> SplashScreen::ComputeFrame(int width, int height)
{
    std::vector<SplashQuad> quads;
    const SplashScreenSettings* settings = SplashSettings();
    if (settings == nullptr || s_Splash.state == kSplashNotStarted || s_Splash.state == kSplashFinished)
        return quads;
    const double now = Now();
    AddBackground(quads, *settings, s_Splash, now, float(width), float(height));
    if (s_Splash.state == kSplashShowingLogos)
        AddLogos(quads, *settings, s_Splash, now, float(width), float(height));
    return quads;
}

// --- drawing ---------------------------------------------------------------------------------------

void SplashScreen::Draw(bool clearFirst)
{
    ASSERT_MAIN_THREAD();
    // Comes before the device checks, so the sequence starts and runs its course even when nothing
    // can be drawn.
    Update();
    GfxDevice* device = GetUncheckedGfxDevice();
    const SplashScreenSettings* settings = SplashSettings();
    if (device == nullptr || settings == nullptr)
        return;
    if (!device->IsValidState())
    {
        device->HandleInvalidState();
        return;
    }
    if (device->GetRenderer() == kGfxRendererNull)
        return;
    DeviceFrameScope frame(*device);
    if (clearFirst)
        ClearWithQuadFallback(kGfxClearAll, settings->GetBackgroundColor(), 0, GetShaderPassState(), 1.0f);
    // Declared after the frame scope and so destroyed before it: the matrices are dealt with while
    // the frame is still open.
    SavedDeviceMatrices saved(*device);
    int width = 0;
    int height = 0;
    SplashScreenSize(*device, width, height);
    device->SetViewport(RectInt{0, 0, width, height});
    SetPixelOrthoProjection(Rectf(0.0f, 0.0f, float(width), float(height)), *device, true);
    for (const SplashQuad& quad : ComputeFrame(width, height))
        DrawScreenTexture(quad.screen, quad.texture, quad.color, quad.uv);
}
}  // namespace Ombra

// Clears only before the fade-out. During the fade the frame already drawn has to stay, so that it
// shows through the background as its alpha falls.
void DrawFrameOverlay()
{
    if (!Ombra::SplashScreen::IsFinished())
        Ombra::SplashScreen::Draw(Ombra::SplashScreen::GetState().state < Ombra::kSplashFadingOut);
}
