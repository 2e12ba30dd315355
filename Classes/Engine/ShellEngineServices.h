#pragma once
// The engine services the entry points call whose subsystems are not all
// part of the program yet, each behind one function, so the entry points
// read as the shell's order and each service is replaced in one place when
// its subsystem arrives:
//
//   StartManagedRuntime      the managed runtime's start through its start-up
//                            row (root domain "QUARN Root Domain", the
//                            managed-code folder as assembly and
//                            configuration folder)
//   CreateGraphicsDevice     the graphics device for the shell's rendering API
//                            (CreateGfxDevice, with the shell's API choice and
//                            "graphics initialised" hooks installed): the
//                            OpenGL ES back end (InstallGfxDeviceGLES) over the
//                            main display's context, drawing into the window's
//                            framebuffer (headless an offscreen one) and
//                            presenting through the shell; when that device
//                            cannot start, a null device that draws nothing
//                            and presents each frame to the shell serves, with
//                            an error saying so; for the Metal API (4) the
//                            Metal back end over the shell's Metal display
//                            (ShellMetalServices.h); a back end installed by
//                            someone else (a test) is left alone; no API (0)
//                            fails as device creation does
//   DestroyGraphicsDevice    destroys it and removes the shell's hooks and
//                            back ends
//   GetGraphicsDeviceNumbers the build settings' graphics device list (8, 11,
//                            16); empty while no build settings are loaded
//   the player settings the shell reads (their defaults while none are
//   loaded); the splash screen is the engine's (Ombra::SplashScreen), on
//   when the player settings show it.
//
//   the main display's surface settings and back buffer: the current
//                            quality level's anti-aliasing samples (the
//                            caller's default while no quality settings are
//                            loaded; at most 4), linear colour space and no
//                            depth and stencil (the player settings); the back
//                            buffer tells the screen manager the target size
//   OmbraDetachCamerasFromSurfaces  finishes the GPU's work (OpenGL ES), then
//                            sends every camera rendering into the surfaces
//                            back to the back buffer
//   FindGameObjectByPath     a game object by its path of names ("Root/Child";
//                            a leading "/" searches roots only), active in its
//                            hierarchy: the roots of the loaded scenes in the
//                            scene list's order, each scene's in its root
//                            list's order, then the roots DontDestroyOnLoad
//                            keeps; nothing without the scene manager
//   SendScriptMessage        the scripting bridge's SendMessage: the named
//                            method runs on every script component of the
//                            game object that has it (parameterless, or with
//                            the argument as its one parameter; a null
//                            argument is none); false when none has it or the
//                            game object is not active in its hierarchy
//
// Main thread only.

#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"

class GameObject;
namespace quarn
{
class Object;
}

bool StartManagedRuntime(const core::string& managedFolder, const char* programPath);
bool CreateGraphicsDevice(int renderingAPI);
void DestroyGraphicsDevice();
std::vector<int> GetGraphicsDeviceNumbers();

bool GetUseOSAutorotationSetting();
int GetAccelerometerFrequencySetting();
int GetBackgroundBehaviorSetting();
bool GetSplashScreenEnabledSetting();

// The current quality level's anti-aliasing samples (`defaultCount` while
// no quality settings are loaded), clamped to 0-4.
int OmbraGetMsaaSampleCount(int defaultCount);
// The player settings' colour space is linear (false while none are loaded).
bool OmbraIsLinearColorSpace();
bool OmbraGetDisableDepthAndStencil();
struct RenderSurfaceBase;
// Makes the pair the device's back buffer (under OpenGL ES in the
// framebuffer registered for it), the reported screen size (the colour
// surface's) and the current target. Null, null: the device's own back
// buffer again (a display is about to rebuild the pair's buffers); without a
// colour surface the screen size is the main display's rendering size.
void OmbraSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Cameras rendering into the surfaces go back to the default target; under
// OpenGL ES the GPU first finishes its work.
void OmbraDetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);

GameObject* FindGameObjectByPath(const char* path);
bool SendScriptMessage(GameObject& gameObject, const char* method, quarn::Object* argument);
