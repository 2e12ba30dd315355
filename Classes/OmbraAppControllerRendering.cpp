// OmbraAppController, rendering: the rendering API chosen once at launch,
// one engine frame per display-link tick on the main thread, the touch pump
// between frames, and the engine's rendering callbacks (graphics ready,
// present, frame-rate change).

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/MetalSurfaces.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/OmbraView.h"
#include "Classes/ShellFlags.h"
#include "Platform/Host/Application.h"
#include "Platform/Host/DisplayLink.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/GLContext.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/Player/Platform/DeviceInfo.h"

namespace
{
int s_SelectedRenderingAPI = apiNone;
bool s_RenderingAPISelected = false;
std::unique_ptr<host::GLContext> s_SelectionContext;
bool s_ProcessTouchesInRunLoop = false;

// The values of "-gfx-api" and the API each asks for; "gles31" is the 3.1
// level of the OpenGL ES 3 device.
struct CommandLineApi
{
    const char* name;
    int api;
};
constexpr CommandLineApi kCommandLineApis[] = {
    {"gles2", apiOpenGLES2},
    {"gles3", apiOpenGLES3},
    {"gles31", apiOpenGLES3},
    {"metal", apiMetal},
};

// The list the command line asks for with "-gfx-api <value>" (0 entries:
// none asked for; the program refuses unknown values before the start).
int CommandLineApiList(int* apis)
{
    const core::string asked = GetCommandLineArgumentValue("gfx-api");
    for (const CommandLineApi& entry : kCommandLineApis)
        if (asked == entry.name)
        {
            apis[0] = entry.api;
            return 1;
        }
    return 0;
}

bool TryRenderingAPI(int api)
{
    const ShellFlags& flags = GetShellFlags();
    switch (api)
    {
    case apiOpenGLES2:
    case apiOpenGLES3:
        if (api == apiOpenGLES3 && !flags.osAtLeast7_0)
            return false;
        s_SelectionContext = host::GLContext::Create(api);
        return s_SelectionContext != nullptr;
    case apiMetal:
        // Metal is chosen when the framework gives its default device.
        return OmbraLoadMetal();
    default: return false;
    }
}

// The main display's context is current while the frame runs.
host::GLContext* MainDisplayContext()
{
    OmbraAppController* controller = GetAppController();
    DisplayConnection* display = controller != nullptr ? controller->GetMainDisplay() : nullptr;
    OmbraDisplaySurfaceBase* surface = display != nullptr ? display->GetSurface() : nullptr;
    return surface != nullptr ? surface->context.get() : nullptr;
}
}  // namespace

std::vector<std::string> GetCommandLineRenderingApiNames()
{
    std::vector<std::string> names;
    for (const CommandLineApi& entry : kCommandLineApis)
        names.emplace_back(entry.name);
    return names;
}

void OmbraAppController::SelectRenderingAPI()
{
    if (s_SelectedRenderingAPI != apiNone)
    {
        AssertMsg(false, "[OmbraAppController selectRenderingApi] called twice");
        return;
    }
    int apis[3] = {};
    int count = CommandLineApiList(apis);
    if (count == 0)
        count = OmbraGetRenderingApiList(3, apis);
    s_SelectedRenderingAPI = apiNone;
    for (int i = 0; i < count; ++i)
        if (TryRenderingAPI(apis[i]))
        {
            s_SelectedRenderingAPI = apis[i];
            break;
        }
    // Headless, a machine without any OpenGL ES context still runs the
    // frames: the first OpenGL ES API of the list is kept, and device creation
    // falls back to the null device, which draws nothing.
    if (s_SelectedRenderingAPI == apiNone && host::Application::Shared().IsHeadless())
        for (int i = 0; i < count; ++i)
            if (apis[i] == apiOpenGLES2 || apis[i] == apiOpenGLES3)
            {
                ErrorString("No OpenGL ES context can be made on this machine: frames run without drawing");
                s_SelectedRenderingAPI = apis[i];
                break;
            }
    s_RenderingAPISelected = true;
}

int OmbraAppController::GetRenderingAPI() const
{
    if (!s_RenderingAPISelected)
    {
        AssertMsg(false, "[OmbraAppController renderingAPI] called before [OmbraAppController selectRenderingApi]");
        return apiNone;
    }
    return s_SelectedRenderingAPI;
}

void OmbraAppController::CreateDisplayLink()
{
    m_DisplayLink = host::DisplayLink::Create([this](host::DisplayLink&) { RepaintDisplayLink(); });
    CallbackFramerateChange(OmbraGetTargetFrameRate());
    m_DisplayLink->AddToRunLoop();
}

void OmbraAppController::DestroyDisplayLink()
{
    if (m_DisplayLink != nullptr)
        m_DisplayLink->Invalidate();
    m_DisplayLink = nullptr;
}

void OmbraAppController::CallbackFramerateChange(int framesPerSecond)
{
    int interval = framesPerSecond < 1 ? 1 : int(60.0f / float(framesPerSecond));
    if (interval < 1)
        interval = 1;
    s_ProcessTouchesInRunLoop = interval == 1 && OmbraGetProcessorCount() > 1;
    if (m_DisplayLink != nullptr)
        m_DisplayLink->SetFrameInterval(interval);
}

void OmbraAppController::RepaintDisplayLink()
{
    // A long frame must not queue further ticks.
    std::shared_ptr<host::DisplayLink> link = m_DisplayLink;
    if (link != nullptr)
        link->SetPaused(true);
    // Inactive: no frame. After the engine's shutdown (a quit handler kept the
    // application running) the link may still tick: nothing reaches the engine.
    const ShellFlags& flags = GetShellFlags();
    if (!flags.didResignActive && flags.engineReady)
    {
        Repaint();
        ProcessTouchEvents();
    }
    if (link != nullptr && link->IsValid())
        link->SetPaused(false);
}

void OmbraAppController::Repaint()
{
    // Only while the engine runs: a quit in an earlier frame of the same
    // callback (the game UI's first frame, the frame before a pause) may
    // have shut it down.
    if (!GetShellFlags().engineReady)
        return;
    CheckOrientationRequest();
    if (m_OmbraView != nullptr)
        m_OmbraView->RecreateGLESSurfaceIfNeeded();
    OmbraRepaintHook();
    if (!OmbraIsPaused())
        OmbraRepaint();
}

void OmbraAppController::ProcessTouchEvents()
{
    if (host::Application::Shared().IsIgnoringInteractionEvents() || !s_ProcessTouchesInRunLoop)
        return;
    host::RunLoop::Main().AcceptInput();
}

void OmbraAppController::CallbackGfxInited()
{
    if (m_MainDisplay != nullptr)
        m_MainDisplay->InitRendering();
    if (s_SelectedRenderingAPI == apiOpenGLES2 || s_SelectedRenderingAPI == apiOpenGLES3)
        InitRenderingGLES(s_SelectedRenderingAPI);
    else if (s_SelectedRenderingAPI == apiMetal)
        InitRenderingMTL();
    GetShellFlags().graphicsInitialised = true;
    ShouldAttachRenderDelegate();
    if (m_RenderDelegate != nullptr)
        m_RenderDelegate->MainDisplayInited(m_MainDisplay != nullptr ? m_MainDisplay->GetSurface() : nullptr);
    if (m_OmbraView != nullptr)
        m_OmbraView->RecreateGLESSurface();
    if (m_MainDisplay != nullptr && m_MainDisplay->GetSurface() != nullptr)
        m_MainDisplay->GetSurface()->screenshotSource = 1;
}

void OmbraAppController::CallbackPresent(const OmbraFrameStats*)
{
    const ShellFlags& flags = GetShellFlags();
    if (flags.skipPresent || flags.didResignActive)
        return;
    DisplayManager::Instance().Present();
}

// --- plain entries -------------------------------------------------------------------------------------------

void OmbraRepaint()
{
    host::GLContextScope context(MainDisplayContext());
    OmbraUpdateInput();
    OmbraRunFrame();
}

void OmbraGfxInited()
{
    if (OmbraAppController* controller = GetAppController())
        controller->CallbackGfxInited();
}

void OmbraPresent(const OmbraFrameStats* stats)
{
    if (OmbraAppController* controller = GetAppController())
        controller->CallbackPresent(stats);
}

void OmbraFramerateChanged(int framesPerSecond)
{
    if (OmbraAppController* controller = GetAppController())
        controller->CallbackFramerateChange(framesPerSecond);
}

void OmbraInitMainScreenRendering()
{
    OmbraAppController* controller = GetAppController();
    if (controller != nullptr && controller->GetMainDisplay() != nullptr)
        controller->GetMainDisplay()->InitRendering();
}

int OmbraSelectedRenderingAPI()
{
    return s_SelectedRenderingAPI;
}

host::GLContext* OmbraGetSelectionEAGLContext()
{
    return s_SelectionContext.get();
}

void ResetRenderingSelection()
{
    s_SelectedRenderingAPI = apiNone;
    s_RenderingAPISelected = false;
    s_SelectionContext.reset();
    OmbraReleaseMetalDevice();
    s_ProcessTouchesInRunLoop = false;
}

void SetSelectedRenderingAPIForTests(int api)
{
    s_SelectedRenderingAPI = api;
    s_RenderingAPISelected = api != apiNone;
}

bool OmbraIsProcessingTouchesInRunLoop()
{
    return s_ProcessTouchesInRunLoop;
}
