#include "Classes/Engine/ShellEngineServices.h"

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Engine/ShellMetalServices.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/DisplaySurfaceGLES.h"
#include "Classes/OmbraAppController.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Host/Screen.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraModule.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxBackends/opengles/Api/ContextManagerGLES.h"
#include "Runtime/GfxBackends/opengles/GLESShellHooks.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/MeshRendering/Drawing/SplashScreen.h"
#include "Runtime/Player/Platform/ScreenManagerIPhone.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include <algorithm>
#include <string_view>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Scenes/RuntimeSceneManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Scripting/Components/ScriptMessaging.h"
#include "Runtime/Scripting/Startup/ScriptingRuntimeStartup.h"

bool StartManagedRuntime(const core::string& managedFolder, const char* programPath)
{
    // The runtime starts with its row of the start-up order (and the rows
    // before it: the core services, the file system, the object model).
    SetScriptingRuntimeFolders(managedFolder, managedFolder);
    return StartupInstallThrough(StartupStep::ScriptingRuntime) && IsScriptingRuntimeStarted();
}

namespace
{
// A device that draws nothing and presents each frame to the shell, which
// swaps the main display's buffer. It serves the OpenGL ES renderers while no
// OpenGL ES back end is installed, so a window still shows its frames.
class PresentingNullDevice final : public NullGfxDevice
{
public:
    void PresentFrame() override
    {
        NullGfxDevice::PresentFrame();
        OmbraPresent(nullptr);
    }
};

class PresentingNullFactory final : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer) override { return new PresentingNullDevice(); }
    GpuProgram* CreateGpuProgram(int, const std::uint8_t*, std::size_t, GpuProgramCreateInfo&) override
    {
        return nullptr;
    }
};

// The shell's side of device creation: the API it chose, and the device's
// "graphics initialised" call.
class ShellGfxHooks final : public GfxShellHooks
{
public:
    int GetGraphicsApi() override { return m_RenderingApi; }
    void OnGraphicsInitialized() override { OmbraGfxInited(); }

    int m_RenderingApi = 0;
};

// The OpenGL ES back end's way to the shell's GL context and window: the
// main display's context (made here when the device asks before the display
// has rendered), the window's framebuffer at the main display's size
// (headless an offscreen framebuffer stands for it), and presenting through
// the shell's present callback (the display manager swaps the window).
class ShellGLESHooks final : public GLESShellHooks
{
public:
    bool CreateContext(int) override
    {
        OmbraInitMainScreenRendering();
        host::GLContext* context = MainContext();
        if (context == nullptr)
        {
            // No application runs (a test of the entry points): a context of its own.
            if (m_OwnContext == nullptr)
                m_OwnContext = host::GLContext::Create(OmbraSelectedRenderingAPI());
            context = m_OwnContext.get();
        }
        return context != nullptr && context->MakeCurrent();
    }
    void MakeMainContextCurrent() override
    {
        if (host::GLContext* context = Context())
            context->MakeCurrent();
    }
    void ClearCurrentContext() override { host::GLContext::ClearCurrent(); }
    void ReleaseContext() override
    {
        if (host::GLContext* context = Context(); context != nullptr && context->MakeCurrent())
            host::GLContext::ReleaseWindowFramebuffer();
        host::GLContext::ClearCurrent();
        m_OwnContext.reset();
    }
    GLESBackBufferInfo GetBackBuffer() override
    {
        GLESBackBufferInfo info;
        const OmbraDisplaySurfaceBase* surface = MainSurface();
        if (surface != nullptr && surface->systemWidth > 0 && surface->systemHeight > 0)
        {
            info.width = std::int32_t(surface->systemWidth);
            info.height = std::int32_t(surface->systemHeight);
        }
        else if (const host::Screen* screen = host::Screen::Main())
        {
            // Before the first surface is made: the screen's pixel size.
            const double scale = ScreenScaleFactor(screen);
            info.width = std::int32_t(screen->GetBounds().size.width * scale);
            info.height = std::int32_t(screen->GetBounds().size.height * scale);
        }
        info.framebuffer = host::GLContext::GetWindowFramebuffer(info.width, info.height);
        return info;
    }
    void PresentFrame() override { OmbraPresent(nullptr); }
    bool GetBackBufferSurfaces(RenderSurfaceBase*& color, RenderSurfaceBase*& depth) override
    {
        color = m_BackBufferColor;
        depth = m_BackBufferDepth;
        return color != nullptr && depth != nullptr;
    }
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        m_BackBufferColor = color;
        m_BackBufferDepth = depth;
    }
    bool HasBackBufferSurfaces() const { return m_BackBufferColor != nullptr; }

private:
    static OmbraDisplaySurfaceBase* MainSurface()
    {
        OmbraAppController* controller = GetAppController();
        DisplayConnection* display = controller != nullptr ? controller->GetMainDisplay() : nullptr;
        return display != nullptr ? display->GetSurface() : nullptr;
    }
    static host::GLContext* MainContext()
    {
        OmbraDisplaySurfaceBase* surface = MainSurface();
        return surface != nullptr ? surface->context.get() : nullptr;
    }
    host::GLContext* Context() const
    {
        host::GLContext* context = MainContext();
        return context != nullptr ? context : m_OwnContext.get();
    }

    std::unique_ptr<host::GLContext> m_OwnContext;
    // The main display's own surfaces, once it made them.
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
};

ShellGfxHooks s_ShellHooks;
ShellGLESHooks s_GLESHooks;
PresentingNullFactory s_PresentingFactory;
bool s_InstalledPresentingFactory = false;
bool s_InstalledGLES = false;

void InstallPresentingNullFactory()
{
    GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES).Set(&s_PresentingFactory);
    s_InstalledPresentingFactory = true;
}

void RemoveShellBackEnds()
{
    InstalledSlot<GfxDeviceFactory>& backEnd = GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES);
    if (s_InstalledPresentingFactory && backEnd.GetInstalled() == &s_PresentingFactory)
        backEnd.Set(nullptr);
    s_InstalledPresentingFactory = false;
    if (s_InstalledGLES)
    {
        RemoveGfxDeviceGLES();
        for (int api : {apiOpenGLES2, apiOpenGLES3})
            if (&GetDisplaySurfaceRoutines(api) == &GetDisplaySurfaceRoutinesGLES())
                SetDisplaySurfaceRoutines(api, nullptr);
    }
    s_InstalledGLES = false;
    s_GLESHooks.SetBackBufferSurfaces(nullptr, nullptr);
    if (g_GLESShellHooks.GetInstalled() == &s_GLESHooks)
        g_GLESShellHooks.Set(nullptr);
    RemoveShellMetal();
}
}  // namespace

bool CreateGraphicsDevice(int renderingAPI)
{
    // No API (0) creates nothing, as device creation does.
    if (renderingAPI != 2 && renderingAPI != 3 && renderingAPI != 4)
        return false;
    s_ShellHooks.m_RenderingApi = renderingAPI;
    g_GfxShellHooks.Set(&s_ShellHooks);
    // The OpenGL ES back end draws through the shell's context, unless a back
    // end of someone else's is installed already (a test's).
    InstalledSlot<GfxDeviceFactory>& backEnd = GetGfxDeviceFactorySlot(GfxBackEnd::OpenGLES);
    const bool gles = renderingAPI == 2 || renderingAPI == 3;
    if (backEnd.GetInstalled() == nullptr)
    {
        g_GLESShellHooks.Set(&s_GLESHooks);
        InstallGfxDeviceGLES();
        // The displays' buffers are GL objects of the shell's own.
        for (int api : {apiOpenGLES2, apiOpenGLES3})
            SetDisplaySurfaceRoutines(api, &GetDisplaySurfaceRoutinesGLES());
        s_InstalledGLES = true;
    }
    if (renderingAPI == 4)
        InstallShellMetal();
    if (CreateGfxDevice(0) != nullptr)
        return true;
    if (gles && s_InstalledGLES)
    {
        // Without a working OpenGL ES device the frames still run, on a
        // device that draws nothing.
        ErrorString("No OpenGL ES device could be created: running on the null graphics device, nothing is drawn");
        RemoveShellBackEnds();
        InstallPresentingNullFactory();
        if (CreateGfxDevice(0) != nullptr)
            return true;
    }
    DestroyGraphicsDevice();
    return false;
}

void DestroyGraphicsDevice()
{
    if (IsGfxDevice())
        DestroyGfxDevice();
    RemoveShellBackEnds();
    if (g_GfxShellHooks.GetInstalled() == &s_ShellHooks)
        g_GfxShellHooks.Set(nullptr);
}

std::vector<int> GetGraphicsDeviceNumbers()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    if (settings == nullptr)
        return {};
    return std::vector<int>(settings->GetGraphicsAPIs().begin(), settings->GetGraphicsAPIs().end());
}

bool GetUseOSAutorotationSetting()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings == nullptr || settings->GetUseOSAutorotation();
}

int GetAccelerometerFrequencySetting()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetAccelerometerFrequency() : 60;
}

int GetBackgroundBehaviorSetting()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetIOSAppInBackgroundBehavior() : 0;
}

bool GetSplashScreenEnabledSetting()
{
    return Ombra::SplashScreen::IsEnabled();
}

namespace
{
// The first game object, active in its hierarchy, that the names reach from
// `transform` (whose own name is names[index]).
GameObject* MatchPath(Transform& transform, const std::vector<std::string_view>& names, size_t index)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr || std::string_view(gameObject->GetName()) != names[index])
        return nullptr;
    if (index + 1 == names.size())
        return gameObject->IsActiveInHierarchy() ? gameObject : nullptr;
    for (int child = 0; child < transform.GetChildrenCount(); ++child)
        if (GameObject* found = MatchPath(transform.GetChild(child), names, index + 1))
            return found;
    return nullptr;
}

// Depth first: the path may start at any game object.
GameObject* MatchAnywhere(Transform& transform, const std::vector<std::string_view>& names)
{
    if (GameObject* found = MatchPath(transform, names, 0))
        return found;
    for (int child = 0; child < transform.GetChildrenCount(); ++child)
        if (GameObject* found = MatchAnywhere(transform.GetChild(child), names))
            return found;
    return nullptr;
}

// The first match below a scene's roots, in the order of its root list.
GameObject* MatchInScene(OmbraScene& scene, const std::vector<std::string_view>& names, bool rootsOnly)
{
    const SceneRootList& roots = scene.GetRoots();
    for (auto* node = roots.first(); node != nullptr; node = roots.next(node))
        if (GameObject* match =
                rootsOnly ? MatchPath(*node->GetData(), names, 0) : MatchAnywhere(*node->GetData(), names))
            return match;
    return nullptr;
}
}  // namespace

GameObject* FindGameObjectByPath(const char* path)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    if (path == nullptr || scenes == nullptr)
        return nullptr;
    std::string_view rest(path);
    const bool rootsOnly = !rest.empty() && rest.front() == '/';
    if (rootsOnly)
        rest.remove_prefix(1);
    std::vector<std::string_view> names;
    for (size_t slash; (slash = rest.find('/')) != std::string_view::npos; rest.remove_prefix(slash + 1))
        names.push_back(rest.substr(0, slash));
    names.push_back(rest);

    for (int i = 0; i < scenes->GetSceneCount(); ++i)
        if (OmbraScene* scene = scenes->GetSceneAt(i); scene->IsLoaded())
            if (GameObject* match = MatchInScene(*scene, names, rootsOnly))
                return match;
    // What DontDestroyOnLoad keeps belongs to no scene of the list and is
    // still reachable.
    return MatchInScene(scenes->GetDontDestroyOnLoadScene(), names, rootsOnly);
}

int OmbraGetMsaaSampleCount(int defaultCount)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int samples = quality != nullptr ? quality->GetCurrent().antiAliasing : defaultCount;
    return std::clamp(samples, 0, 4);
}

namespace
{
bool RendersInto(const Camera& camera, const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    if (depth != nullptr && camera.GetTargetDepthBuffer().object == depth)
        return true;
    for (int index = 0; color != nullptr && index < camera.GetTargetColorBufferCount(); ++index)
        if (camera.GetTargetColorBuffer(index).object == color)
            return true;
    return false;
}
}  // namespace

void OmbraDetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The GPU may still read or write the surfaces.
    const int api = OmbraSelectedRenderingAPI();
    if (api == 2 || api == 3)
        OmbraFinishRendering();
    for (Camera* camera : GetCameraList())
        if (camera != nullptr && RendersInto(*camera, color, depth))
            camera->ResetTargetBuffersToBackBuffer();
}

bool OmbraIsLinearColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetActiveColorSpace() == kLinearColorSpace;
}

bool OmbraGetDisableDepthAndStencil()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->GetDisableDepthAndStencilBuffers();
}

void OmbraSetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDevice* device = GetUncheckedRealGfxDevice();
    const bool gles = s_InstalledGLES && device != nullptr && dynamic_cast<GfxDeviceGLES*>(device) != nullptr;
    if (color == nullptr && depth == nullptr)
    {
        // Back to the device's own back buffer while the pair's buffers change.
        if (gles && s_GLESHooks.HasBackBufferSurfaces())
        {
            s_GLESHooks.SetBackBufferSurfaces(nullptr, nullptr);
            device->SetActiveContext(kMasterContextKeyGLES);
        }
        return;
    }
    if (color == nullptr)
    {
        // No surfaces of the shell's own (no OpenGL ES device): the screen
        // has the main display's rendering size.
        OmbraAppController* controller = GetAppController();
        DisplayConnection* display = controller != nullptr ? controller->GetMainDisplay() : nullptr;
        const OmbraDisplaySurfaceBase* surface = display != nullptr ? display->GetSurface() : nullptr;
        if (surface != nullptr && GetScreenManagerIPhonePtr() != nullptr)
            GetScreenManagerIPhone().SetScreenSize(int(surface->targetWidth), int(surface->targetHeight));
        return;
    }
    // A device driven from another thread is borrowed for the change.
    const bool borrowed = device != nullptr && !IsRealGfxDeviceThreadOwner();
    if (borrowed)
        device->AcquireThreadOwnership();
    if (gles)
    {
        // The device finds the framebuffer registered for the pair and makes
        // it, with the pair, its back buffer.
        s_GLESHooks.SetBackBufferSurfaces(color, depth);
        device->SetActiveContext(kMasterContextKeyGLES);
    }
    if (GetScreenManagerIPhonePtr() != nullptr)
        GetScreenManagerIPhone().SetScreenSize(color->width, color->height);
    // The Metal device takes the main display's records itself at the start
    // of every frame (the drawable changes each frame).
    const bool metal = device != nullptr && device->GetRenderer() == kGfxRendererMetal;
    if (device != nullptr && !metal)
    {
        RenderTargetSetup setup;
        setup.color[0] = gles ? device->GetBackBufferColorSurface().object : color;
        setup.depth = gles ? device->GetBackBufferDepthSurface().object : depth;
        setup.colorCount = 1;
        setup.mipLevel = 0;
        setup.cubemapFace = -1;
        if (setup.color[0] != nullptr)
            device->SetRenderTargets(setup);
    }
    if (borrowed)
        device->ReleaseThreadOwnership();
}

bool SendScriptMessage(GameObject& gameObject, const char* method, quarn::Object* argument)
{
    // A null argument is no argument, as for the managed senders: parameterless
    // receivers run, one-parameter receivers get the bridge's count report.
    return SendMessage(gameObject, method, argument, argument != nullptr);
}
