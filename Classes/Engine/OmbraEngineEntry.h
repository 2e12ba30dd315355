#pragma once
// The engine entry points for the shell: the flat set of plain functions
// through which the application shell drives the engine — start without
// graphics at launch, start graphics and load the first scene on the first
// activation, one frame per display tick, pause and resume, focus, memory
// warnings, shutdown — and the small questions it asks (rendering API,
// orientation, display sizes).
//
// Contract:
// - Main thread. None may be called before OmbraStartEngineNoGraphics has
//   returned, except the display-table queries (null then); none after
//   OmbraShutdown (a second OmbraShutdown does nothing).
// - Start failures print "   <text>\n" to standard output and end the
//   process with exit code 1: "QUARN intialization failed", "engine
//   intialization failed", "gfx device intialization failed", "gfx
//   intialization failed".
// - A quit request from scripts ends the process through the controller's
//   quit handler, or with exit code 0.
// - Rendering API numbers: 2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal (0 none);
//   the build settings' device numbers 8, 11 and 16 name the same.
// - The engine's splash (when the player settings show it) begins with the
//   graphics, on the host's clock. The first scene then loads behind it
//   without activating; once the splash has shown its logos the scene
//   activates, the splash fades out when the load is done (its clock held
//   until then), and input starts when the splash has finished.

#include <cstdint>
#include <span>

namespace host
{
class Screen;
}

// --- start and stop -------------------------------------------------------------------------------
// The data folder the engine starts on instead of the bundle's "Data" (null
// or empty: the bundle's). Before OmbraStartEngineNoGraphics.
void OmbraSetDataFolder(const char* folder);
void OmbraStartEngineNoGraphics(const char* bundlePath);
void OmbraStartGraphics(bool resetThreadingMode);
void OmbraLoadFirstScene();
void OmbraShutdown();
bool OmbraIsShutDown();

// --- per frame -------------------------------------------------------------------------------------
void OmbraRunFrame();
void OmbraUpdateInput();
// Shows the keyboard when a deferred show was requested (nothing in the game
// requests one).
void OmbraRepaintHook();
void OmbraRequestDeferredKeyboardShow();
// Frames run by OmbraRunFrame since the start of the process.
int64_t OmbraGetFramesRun();
// True from the end of the first frame that showed the first scene: loaded,
// activated and no longer behind the splash. Any thread may ask (benchmarks
// time frames of the scene only from then on).
bool OmbraIsFirstSceneShown();

// --- life cycle ---------------------------------------------------------------------------------------
void OmbraPause(int paused);
bool OmbraIsPaused();
void OmbraQueuePauseMessage();
void OmbraQueueResumeMessage();
void OmbraSetFocus(bool focused);
void OmbraHandleLowMemory();
void OmbraWarnIfNotMainThread();
// The player-loop step of the platform layer (slot 29): displays changed,
// then a queued pause, then a queued resume, then the completion of a
// camera or microphone request the platform answered.
void OmbraPlayerLoopIOSStep();

// --- rendering set-up -----------------------------------------------------------------------------------
// The build settings' APIs in order of preference (16 → 4, 11 → 3, 8 → 2,
// others skipped), at most maxCount; [2] when none. Returns the count.
int OmbraGetRenderingApiList(int maxCount, int* apis);
int RenderingApiListFromDeviceNumbers(std::span<const int> deviceNumbers, int maxCount, int* apis);
int OmbraGetRenderingApi();
bool OmbraGLESHasExtension(const char* name);
// Whether `name` is among the extensions of a space-separated list (ES 2
// form: followed by a space or the end).
bool ExtensionListHas(const char* list, const char* name);
// Binds a framebuffer of the shell's GL surfaces (target GL_FRAMEBUFFER,
// GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER) through the OpenGL ES back end's
// binding cache; `context` is the native context that owns the framebuffer
// (null: the current one). The shell never binds framebuffers itself, so the
// back end never draws into a framebuffer it believes unbound. Nothing
// happens without an OpenGL ES device.
void OmbraGLESBindFramebuffer(int target, uint32_t framebuffer, const void* context);
bool OmbraGLESSetCurrentContext(const void* context);
void OmbraFinishRendering();
bool OmbraGetUseOSAutorotation();
int OmbraGetAccelerometerFrequency();
int OmbraGetBackgroundBehavior();
// 30 for a target of 0 or below, else the target capped at 60.
int OmbraGetTargetFrameRate();

// --- screen and orientation -----------------------------------------------------------------------------
void OmbraGetRequestedRenderingSize(int* width, int* height);
bool OmbraIsOrientationAllowed(int orientation);
bool OmbraIsOrientationRequestPending();
int OmbraGetRequestedOrientation();
bool OmbraIsAutorotationRequested();
void OmbraClearOrientationRequest();
int OmbraUpdateScreenSize(int width, int height, int orientation);

// --- displays --------------------------------------------------------------------------------------------
struct DisplayEntry
{
    const host::Screen* screen = nullptr;  // null: the screen went away
    int32_t renderingWidth = 0;
    int32_t renderingHeight = 0;
};
inline constexpr int kMaxDisplays = 8;
void OmbraUpdateDisplayList(const host::Screen* const* screens, int count);
const DisplayEntry* OmbraGetDisplay(int index);
void OmbraInvalidateDisplaySize(const host::Screen* screen);
bool OmbraIsMainDisplay(int displayIndex);
int OmbraGetDisplayTableCount();
// Start-up: the table empty (every entry zero).
void ResetDisplayTable();

// --- input forwarders for the sensors ------------------------------------------------------------------------
int OmbraKeyCodeFromName(const char* name);
void OmbraSetKeyState(int keyCode, bool pressed);
void OmbraSetJoystickAxis(int joystick, int axis, float value);
bool OmbraIsGyroAvailable();

// --- the engine's rendering callbacks into the shell (OmbraAppControllerRendering.cpp) ----------------------
struct OmbraFrameStats;
void OmbraGfxInited();
void OmbraPresent(const OmbraFrameStats* stats);
void OmbraFramerateChanged(int framesPerSecond);
void OmbraInitMainScreenRendering();
int OmbraSelectedRenderingAPI();
