#pragma once
// The engine's start-up splash: a background (a colour, or a background image
// with a slow zoom), the project's logos one after another with fades, the
// engine logo beneath them or alone, and a final fade-out, drawn over the
// frame while the first scene loads. (The shell's launch view is another
// thing, the global SplashScreen class of Classes/UI: the engine's is
// Ombra::SplashScreen.)
//
// Contract:
// - Main thread. One process-wide sequence: states 0 not started, 1 showing
//   logos, 2 fading out, 3 finished. The shell begins it after the graphics
//   start, asks IsEnabled, IsFadingOrFinished and IsFinished every frame
//   while the first scene loads, and may begin the fade-out and pause it;
//   the player loop's render step draws it through DrawFrameOverlay until it
//   has finished. A first draw or IsFinished-driven update begins a
//   sequence that nobody began.
// - Settings come from the player settings' splash fields; without player
//   settings the splash is disabled. Time comes from the engine clock
//   (GetTimeSinceStartup) unless a clock is installed (SetClock: the shell
//   installs its host's clock, tests a virtual one).
// - Each logo is shown for at least 2 seconds, the fade-out lasts 0.5
//   seconds. While paused nothing advances; resuming moves the step's (and
//   the sequence's) start later by the time the pause lasted, so no logo
//   loses time to a pause.
// - The engine logo is the built-in sprite "OmbraSplash-cube.png"; a missing
//   logo, logo sprite or background image is drawn as nothing (a background
//   image falls back to the colour), and the sequence runs and finishes all
//   the same.
// - Drawing: screen pixels with y up, on the process-wide device; the
//   device's matrices are put back, a device frame is opened only when none
//   is, a lost device is handed its recovery and nothing is drawn. The null
//   device draws nothing, and neither does the splash on it (the sequence
//   runs all the same).
// - The player's shutdown (before it destroys every object) puts the
//   sequence back to not started: an engine started again in the same
//   process shows it again.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"

class Texture;

namespace Ombra
{
// What the splash draws of one frame, in order.
struct SplashQuad
{
    Texture* texture = nullptr;  // null: the shader's default (white)
    Rectf screen;                // pixels, y up
    Rectf uv;
    ColorRGBAf color;
};

// Logo colours: the light one, and the dark one of logo style 0.
inline constexpr ColorRGBAf kSplashLightLogoColor{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr ColorRGBAf kSplashDarkLogoColor{34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f};

inline constexpr double kSplashMinimumLogoDuration = 2.0;
inline constexpr double kSplashFadeOutDuration = 0.5;
inline constexpr float kSplashLogoFadeDuration = 0.8f;
inline constexpr const char* kSplashEngineLogoName = "OmbraSplash-cube.png";

enum SplashState : int32_t
{
    kSplashNotStarted = 0,
    kSplashShowingLogos = 1,
    kSplashFadingOut = 2,
    kSplashFinished = 3,
};

// The sequence's state (read by tests and diagnostics).
struct SplashScreenState
{
    int32_t state = kSplashNotStarted;
    double sequenceStart = 0.0;
    double stepStart = 0.0;
    double stepDuration = 0.0;
    double pauseTime = 0.0;
    bool paused = false;
    float backgroundZoom = 0.0f;
    float logoZoom = 0.0f;
    int32_t engineLogo = 0;  // PPtr<Sprite>
    float engineLogoAspect = 1.0f;
    float sequenceDuration = 2.0f;
    bool engineLogoBeneath = false;
    int32_t logoIndex = 0;
    // The current step's logo.
    int32_t logoTexture = 0;  // PPtr<Texture>
    float logoAspect = 1.0f;
    ColorRGBAf logoColor = kSplashLightLogoColor;
    // The sprite's rectangle over its texture's size; empty until a logo
    // is made current.
    Rectf logoUV{0.0f, 0.0f, 0.0f, 0.0f};
};

class SplashScreen
{
public:
    using Clock = double (*)();

    static void Begin();
    static void Update();
    // Update, then the frame (over a clear to the background colour first
    // when asked).
    static void Draw(bool clearFirst);
    static bool IsFinished();
    static bool IsEnabled();
    static bool IsFadingOrFinished();
    static void BeginFadeOut();
    static void SetPaused(bool paused);

    // The quads of the frame at the clock's time for a screen of width x
    // height pixels (what Draw draws after its clear).
    static std::vector<SplashQuad> ComputeFrame(int width, int height);

    static const SplashScreenState& GetState();
    // Back to not started (the engine's shutdown; tests).
    static void Reset();
    // Installs the clock (null: the engine clock); returns the previous one.
    static Clock SetClock(Clock clock);

private:
    static double Now();
    static bool StartLogo(int index);
    static void ShowEngineLogo(float duration);
};
}  // namespace Ombra

// The end of each rendered frame: the splash while it has not finished, over
// a clear while it still shows its logos.
void DrawFrameOverlay();
