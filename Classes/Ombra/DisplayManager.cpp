/*
 * Tracks the connected screens and, for each one, owns a window, a view and a surface record whose
 * buffers are built and presented through replaceable routines. The manager singleton listens for
 * screen notifications, keeps the list of displays and fans each frame call out to the displays
 * that have a surface. A display compares the requested parameters with its surface record, asks
 * the routines for the buffers that differ, and delays a resolution request until a present is
 * done. The free functions at the end reach the singleton without creating it, so before it exists
 * they report zero or null or do nothing. The capability flags have to be set by InitRenderingGLES
 * before the first surface is built, because a surface's sample count depends on them.
 */
#include "Classes/Ombra/DisplayManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Engine/ShellEngineServices.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/ShellFlags.h"
#include "Platform/Host/Foundation/NotificationCenter.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"

namespace
{
// Owned here as a raw pointer: Initialize or Instance creates it and Destroy deletes it. Creation
// takes no lock.
DisplayManager* s_Manager = nullptr;

// The routines without buffers of their own: the screen buffer is the
// window's default framebuffer, which only the main screen has here.
class WindowSurfaceRoutines final : public DisplaySurfaceRoutines
{
public:
    bool HasSystemBuffer(const OmbraDisplaySurfaceBase& surface) override { return surface.hasSystemBuffer; }
    void CreateSystemBuffer(OmbraDisplaySurfaceBase& surface) override { surface.hasSystemBuffer = true; }
    void DestroySystemBuffer(OmbraDisplaySurfaceBase& surface) override { surface.hasSystemBuffer = false; }
    void CreateTargetBuffers(OmbraDisplaySurfaceBase&) override {}
    void DestroyTargetBuffers(OmbraDisplaySurfaceBase&) override {}
    void CreateDepthBuffer(OmbraDisplaySurfaceBase&) override {}
    void DestroyDepthBuffer(OmbraDisplaySurfaceBase&) override {}
    void CreateEngineSurfaces(OmbraDisplaySurfaceBase&) override {}
    void DestroyEngineSurfaces(OmbraDisplaySurfaceBase& surface) override
    {
        // CreateEngineSurfaces above makes no wrappers, so there is nothing to free here and
        // clearing the pointers is enough.
        surface.engineColorBuffer = surface.engineDepthBuffer = nullptr;
        surface.systemColorBuffer = surface.systemDepthBuffer = nullptr;
    }
    void PreparePresent(OmbraDisplaySurfaceBase&) override
    {
        OmbraAppController* controller = GetAppController();
        // Both the controller and its delegate may be absent. The delegate hears this once for
        // each display presented, so with two surfaces it is called twice in a frame.
        if (RenderPluginDelegate* delegate = controller != nullptr ? controller->GetRenderDelegate() : nullptr)
            delegate->OnFrameResolved();
    }
    void Present(OmbraDisplaySurfaceBase& surface) override
    {
        // The context has to be current before the window is presented. Under Metal the surface
        // has no context, so these routines then show nothing.
        if (surface.screen == host::Screen::Main() && surface.context != nullptr && surface.context->MakeCurrent())
            host::GLContext::PresentWindow();
    }
};

// The fallback for a slot with nothing installed and for an API without a slot, which lets
// GetDisplaySurfaceRoutines return a reference in every case.
WindowSurfaceRoutines s_WindowRoutines;
// Installed routines: OpenGL ES (APIs 2 and 3), Metal (API 4).
DisplaySurfaceRoutines* s_InstalledRoutines[2] = {};

// Maps an API number to its index in s_InstalledRoutines: 2 and 3 share slot 0, 4 has slot 1, and
// any other value gives -1, which callers must test before indexing.
int RoutinesSlot(int api)
{
    return api == apiOpenGLES2 || api == apiOpenGLES3 ? 0 : api == apiMetal ? 1 : -1;
}
}  // namespace

DisplaySurfaceRoutines& GetDisplaySurfaceRoutines(int api)
{
    const int slot = RoutinesSlot(api);
    return slot >= 0 && s_InstalledRoutines[slot] != nullptr ? *s_InstalledRoutines[slot] : s_WindowRoutines;
}

// The pointer is stored without taking ownership, so the routines must outlive their installation.
// Since OpenGL ES 2 and 3 share a slot, installing for API 2 also replaces the routines of API 3.
// Displays look the routines up on each operation, so surfaces that already exist go to the new
// ones from their next call on. For an API without a slot nothing is stored and the result is
// null.
DisplaySurfaceRoutines* SetDisplaySurfaceRoutines(int api, DisplaySurfaceRoutines* routines)
{
    const int slot = RoutinesSlot(api);
    return slot >= 0 ? std::exchange(s_InstalledRoutines[slot], routines) : nullptr;
}

namespace
{
// Both flags stay false until InitRenderingGLES runs.
bool s_DiscardSupported = false;
bool s_PackedDepthStencilSupported = false;
}  // namespace

void InitRenderingGLES(int api)
{
    AssertMsg(api == apiOpenGLES2 || api == apiOpenGLES3, "api == apiOpenGLES2 || api == apiOpenGLES3");
    // OpenGL ES 3 has all three features in its core, so the extension tests below are
    // short-circuited and matter for OpenGL ES 2 alone.
    const bool es3 = api == apiOpenGLES3;
    s_DiscardSupported = es3 || OmbraGLESHasExtension("GL_EXT_discard_framebuffer");
    GetShellFlags().msaaSupported = es3 || OmbraGLESHasExtension("GL_APPLE_framebuffer_multisample");
    s_PackedDepthStencilSupported = es3 || OmbraGLESHasExtension("GL_OES_packed_depth_stencil");
}

bool IsDiscardSupportedGLES()
{
    return s_DiscardSupported;
}

bool IsPackedDepthStencilSupportedGLES()
{
    return s_PackedDepthStencilSupported;
}

double ScreenScaleFactor(const host::Screen* screen)
{
    if (screen == nullptr)
        return 1.0;
    // NaN needs its own test because it compares unequal to 0.0 and would otherwise pass as a
    // valid scale. A native scale of 2.6 beside a scale of 3 gives 2.6; a native scale of 0 gives
    // 3.
    const double native = screen->GetNativeScale();
    return native != 0.0 && !std::isnan(native) ? native : screen->GetScale();
}

// --- DisplayConnection ---------------------------------------------------------------------------

DisplayConnection::DisplayConnection(host::Screen* screen) : m_Screen(screen)
{
    // The screen must not be null. The mode's size is a first value, replaced once a view is
    // attached or a surface is built.
    m_ScreenSize = screen->GetModeSize();
}

DisplayConnection::~DisplayConnection()
{
    // The body runs before the members are destroyed, so the surface record and its context still
    // exist while the routines delete what belongs to them.
    if (m_Surface != nullptr)
    {
        DisplaySurfaceRoutines& routines = GetDisplaySurfaceRoutines(m_Surface->api);
        routines.DestroySystemBuffer(*m_Surface);
        routines.DestroyTargetBuffers(*m_Surface);
        routines.DestroyDepthBuffer(*m_Surface);
        routines.DestroyEngineSurfaces(*m_Surface);
    }
    // The window is shared and may outlive this display, so it is taken off the screen explicitly.
    if (m_Window != nullptr)
        m_Window->SetScreen(nullptr);
}

// Takes shared ownership of both objects; the view must not be null, since its bounds and scale
// are read at once.
void DisplayConnection::CreateWithWindowAndView(std::shared_ptr<host::Window> window, std::shared_ptr<host::View> view)
{
    m_Window = std::move(window);
    m_View = std::move(view);
    const host::Size bounds = m_View->GetBounds().size;
    const double scale = m_View->GetContentScaleFactor();
    // The view's size is rounded before it is scaled: a width of 375.4 at scale 2 gives 375 * 2 =
    // 750, not 751.
    m_ScreenSize = {scale * float(std::round(float(bounds.width))), scale * float(std::round(float(bounds.height)))};
}

void DisplayConnection::CreateView(bool forRendering, bool showRightAway)
{
    if (m_Screen == host::Screen::Main())
    {
        AssertMsg(false, "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    // A second call keeps the existing window and view, and does not show them either.
    if (m_View != nullptr)
        return;
    const host::Rect bounds = m_Screen->GetBounds();
    auto window = std::make_shared<host::Window>(bounds);
    window->SetScreen(m_Screen);
    // The host draws no views: a view for rendering and a plain one differ
    // only in the layer the OpenGL ES or Metal code gives the first.
    auto view = std::make_shared<host::View>(bounds);
    (void)forRendering;
    // The scale must be set before CreateWithWindowAndView, which reads it back from the view to
    // work out the size in pixels. A 1280 by 720 view at scale 2 gives 2560 by 1440.
    view->SetContentScaleFactor(ScreenScaleFactor(m_Screen));
    CreateWithWindowAndView(window, view);
    if (showRightAway)
    {
        m_Window->AddSubview(m_View);
        m_Window->MakeKeyAndVisible();
    }
}

// Hiding also detaches the window from its screen. m_Screen is kept, so showing it later attaches
// it to the same screen again.
void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    m_Window->SetHidden(!show);
    m_Window->SetScreen(show ? m_Screen : nullptr);
}

// Makes the record and, for OpenGL ES, the context, but no buffers. The recorded sizes start at 0,
// so the first RecreateSurface sees a size change and builds everything. From here on the display
// also takes part in the manager's frame calls.
void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    m_Surface = std::make_unique<OmbraDisplaySurfaceBase>();
    m_Surface->api = OmbraSelectedRenderingAPI();
    m_Surface->screen = m_Screen;
    // Every context of the host shares its objects with the first one, so
    // each display's context shares the engine's objects.
    if (m_Surface->api == apiOpenGLES2 || m_Surface->api == apiOpenGLES3)
        m_Surface->context = host::GLContext::Create(m_Surface->api);
}

void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    OmbraDisplaySurfaceBase& surface = *m_Surface;
    DisplaySurfaceRoutines& routines = GetDisplaySurfaceRoutines(surface.api);
    // The bounds come from the view if there is one, but the scale is the screen's. The product is
    // cut to whole pixels below, so 750.8 becomes 750.
    const host::Size bounds = m_View != nullptr ? m_View->GetBounds().size : m_Screen->GetBounds().size;
    const double scale = ScreenScaleFactor(m_Screen);
    m_ScreenSize = {bounds.width * scale, bounds.height * scale};
    const uint32_t systemWidth = uint32_t(m_ScreenSize.width);
    const uint32_t systemHeight = uint32_t(m_ScreenSize.height);
    const bool msaa = GetShellFlags().msaaSupported;

    // What changed, against the record as it was.
    const bool sizeChanged = systemWidth != surface.systemWidth || systemHeight != surface.systemHeight;
    // Without multisampling support the record holds 0 samples whatever was asked. Comparing the
    // request anyway would report a change, and rebuild, on every call that asks for 4.
    const bool samplesChanged = msaa && params.sampleCount != surface.sampleCount;
    // A request of 0 or less means following the screen, so the question is whether the old target
    // did that already. With a recorded target width of 1280 on a 1920 screen, a request of 0 is a
    // change; with a recorded target of 1920 it is not. A new screen size is caught by sizeChanged
    // instead.
    const bool targetChanged = (params.targetWidth > 0 ? uint32_t(params.targetWidth) != surface.targetWidth
                                                       : surface.targetWidth != surface.systemWidth) ||
                               (params.targetHeight > 0 ? uint32_t(params.targetHeight) != surface.targetHeight
                                                        : surface.targetHeight != surface.systemHeight);
    const bool depthChanged = params.noDepthStencil != surface.noDepthStencil;
    const bool cacheChanged = params.useVideoTextureCache != surface.useVideoTextureCache;

    // The record is overwritten before any routine runs, because the routines take their sizes,
    // sample count and options from the surface, not from params.
    surface.noDepthStencil = params.noDepthStencil;
    surface.systemWidth = systemWidth;
    surface.systemHeight = systemHeight;
    surface.targetWidth = params.targetWidth > 0 ? uint32_t(params.targetWidth) : systemWidth;
    surface.targetHeight = params.targetHeight > 0 ? uint32_t(params.targetHeight) : systemHeight;
    surface.sampleCount = msaa ? params.sampleCount : 0;
    surface.useVideoTextureCache = params.useVideoTextureCache;
    surface.srgb = params.srgb;

    // The buffers are built in dependency order. The OpenGL ES routines set the colour format with
    // the system buffer, use it for the multisampled target, and then attach the depth buffer to
    // whichever framebuffer is drawn into, with the sample count chosen for the target.
    const bool systemRebuilt = sizeChanged || !routines.HasSystemBuffer(surface);
    if (systemRebuilt)
        routines.CreateSystemBuffer(surface);
    const bool targetRebuilt = sizeChanged || targetChanged || samplesChanged || cacheChanged;
    if (targetRebuilt)
        routines.CreateTargetBuffers(surface);
    const bool depthRebuilt = sizeChanged || targetChanged || samplesChanged || depthChanged;
    if (depthRebuilt)
        routines.CreateDepthBuffer(surface);
    // The wrappers name the buffers: they follow any of them.
    if (targetRebuilt || systemRebuilt || depthRebuilt)
        routines.CreateEngineSurfaces(surface);
    OmbraInvalidateDisplaySize(m_Screen);
}

void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    DisplaySurfaceRoutines& routines = GetDisplaySurfaceRoutines(m_Surface->api);
    routines.PreparePresent(*m_Surface);
    routines.Present(*m_Surface);
    // Rebuilding waits until the finished frame has been presented, since it replaces the buffers
    // that hold it.
    if (!m_NeedRecreateSurface)
        return;
    // All parameters except the target size are copied from the record, so a resolution request
    // leaves the other settings as they are. Requesting 1280 by 720 on a 1920 by 1080 screen
    // rebuilds the target, the depth buffer and the wrappers, while an existing system buffer is
    // kept.
    RenderingSurfaceParams params;
    params.sampleCount = m_Surface->sampleCount;
    params.targetWidth = int32_t(m_RequestedRenderingSize.width);
    params.targetHeight = int32_t(m_RequestedRenderingSize.height);
    params.srgb = m_Surface->srgb;
    params.noDepthStencil = m_Surface->noDepthStencil;
    params.useVideoTextureCache = m_Surface->useVideoTextureCache;
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // Stores the size actually in use: a request of 0 by 0 on a 1920 by 1080 screen reads back as
    // 1920 by 1080.
    m_RequestedRenderingSize = {double(m_Surface->targetWidth), double(m_Surface->targetHeight)};
}

// Of several requests before the next present, the last one wins. Without a surface the request
// stays pending, because Present returns before it looks at the flag.
void DisplayConnection::RequestRenderingResolution(host::Size size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

// Drops the engine's wrappers but keeps the surface record and its context.
void DisplayConnection::ReleaseEngineSurfaces()
{
    if (m_Surface != nullptr)
        GetDisplaySurfaceRoutines(m_Surface->api).DestroyEngineSurfaces(*m_Surface);
}

// --- DisplayManager --------------------------------------------------------------------------------

DisplayManager::DisplayManager()
{
    // Both callbacks capture this, which is why Destroy must remove the observers before it
    // deletes the manager.
    host::NotificationCenter& center = host::NotificationCenter::Default();
    m_ConnectObserver = center.AddObserver(host::kScreenDidConnectNotification, nullptr, [this](const auto& n) {
        ScreenDidConnect(const_cast<host::Screen*>(static_cast<const host::Screen*>(n.sender)));
    });
    m_DisconnectObserver = center.AddObserver(host::kScreenDidDisconnectNotification, nullptr, [this](const auto& n) {
        ScreenDidDisconnect(const_cast<host::Screen*>(static_cast<const host::Screen*>(n.sender)));
    });
    for (host::Screen* screen : host::Screen::GetScreens())
        RegisterScreen(screen);
    // This raw pointer stays valid while the list grows, since the vector moves its unique_ptrs
    // and not the displays. It is null if the host did not list its main screen.
    m_MainDisplay = GetDisplay(host::Screen::Main());
}

void DisplayManager::Initialize()
{
    ASSERT_MAIN_THREAD();
    // The assertion also fires when Instance has already created the manager, so Initialize has to
    // come first. The existing manager is kept.
    if (s_Manager != nullptr)
    {
        AssertMsg(false, "[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Manager = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (s_Manager == nullptr)
        s_Manager = new DisplayManager();
    return *s_Manager;
}

void DisplayManager::Destroy()
{
    if (s_Manager == nullptr)
        return;
    host::NotificationCenter::Default().RemoveObserver(s_Manager->m_ConnectObserver);
    host::NotificationCenter::Default().RemoveObserver(s_Manager->m_DisconnectObserver);
    delete s_Manager;
    // Clearing the pointer lets a later Initialize or Instance start afresh, and makes a second
    // Destroy harmless.
    s_Manager = nullptr;
}

// Matches screens by address. The display remains owned by the manager, and the pointer is good
// until that screen disconnects or the manager is destroyed.
DisplayConnection* DisplayManager::GetDisplay(const host::Screen* screen) const
{
    for (const auto& display : m_Displays)
        if (display->GetScreen() == screen)
            return display.get();
    return nullptr;
}

void DisplayManager::RegisterScreen(host::Screen* screen)
{
    // Ignoring null and known screens allows repeated registration: a screen both listed at
    // startup and announced by a notification gets one display.
    if (screen != nullptr && GetDisplay(screen) == nullptr)
        m_Displays.push_back(std::make_unique<DisplayConnection>(screen));
}

void DisplayManager::UpdateDisplayListInOmbra()
{
    const host::Screen* screens[kMaxDisplays] = {};
    int count = 0;
    if (m_MainDisplay != nullptr)
        screens[count++] = m_MainDisplay->GetScreen();
    // Displays A, main, B in connection order are sent as main, A, B with a count of 3. Displays
    // beyond the array's capacity are left out of the engine's list but remain in m_Displays.
    for (const auto& display : m_Displays)
        if (display.get() != m_MainDisplay && count < kMaxDisplays)
            screens[count++] = display->GetScreen();
    OmbraUpdateDisplayList(screens, count);
}

namespace
{
// The frame's start, end and present come from the thread that drives the
// graphics device: the main thread, or the render thread of a device behind
// the threaded client (Metal), which the main thread never races on the list
// of displays (it finishes the device's work before it changes the list).
#define ASSERT_DEVICE_FRAME_THREAD()                                                                          \
    AssertFormatMsg(CurrentThreadHasRole(ThreadRole::Main) || CurrentThreadHasRole(ThreadRole::Render),       \
                    "%s may only be called on the main thread or the thread that drives the graphics device", \
                    __func__)
}  // namespace

template <class Function>
void DisplayManager::EnumerateDisplays(Function function) const
{
    // The callbacks dereference GetSurface without a test and rely on this filter. They must not
    // add or remove displays, which would invalidate the loop's iterators.
    for (const auto& display : m_Displays)
        if (display->GetSurface() != nullptr)
            function(*display);
}

void DisplayManager::StartFrameRendering()
{
    ASSERT_DEVICE_FRAME_THREAD();
    EnumerateDisplays([](DisplayConnection& display) {
        GetDisplaySurfaceRoutines(display.GetSurface()->api).StartFrame(*display.GetSurface());
    });
}

void DisplayManager::EndFrameRendering()
{
    ASSERT_DEVICE_FRAME_THREAD();
    EnumerateDisplays([](DisplayConnection& display) {
        GetDisplaySurfaceRoutines(display.GetSurface()->api).EndFrame(*display.GetSurface());
    });
}

void DisplayManager::Present()
{
    ASSERT_DEVICE_FRAME_THREAD();
    EnumerateDisplays([](DisplayConnection& display) { display.Present(); });
}

void DisplayManager::ScreenDidConnect(host::Screen* screen)
{
    // The device's thread may be walking the displays for a frame.
    OmbraFinishRendering();
    RegisterScreen(screen);
    // The list is sent even if the screen was already registered.
    UpdateDisplayListInOmbra();
}

void DisplayManager::ScreenDidDisconnect(host::Screen* screen)
{
    DisplayConnection* display = GetDisplay(screen);
    // The main display is kept even when its screen disconnects, since m_MainDisplay would
    // otherwise dangle.
    if (display == nullptr || display == m_MainDisplay)
        return;
    // Cameras have to let go of the wrappers first, because erasing the display runs its
    // destructor, which destroys the surface they point to.
    if (const OmbraDisplaySurfaceBase* surface = display->GetSurface())
        OmbraDetachCamerasFromSurfaces(surface->engineColorBuffer, surface->engineDepthBuffer);
    std::erase_if(m_Displays, [display](const auto& known) { return known.get() == display; });
    UpdateDisplayListInOmbra();
}

// --- plain entries ---------------------------------------------------------------------------------

int OmbraGetDisplayCount()
{
    return s_Manager != nullptr ? s_Manager->GetDisplayCount() : 0;
}

host::GLContext* OmbraGetMainDisplayEAGLContext()
{
    // Each step may be missing: the manager, its main display, the surface, and under Metal the
    // context. The result is borrowed from the surface and must not be deleted.
    DisplayConnection* main = s_Manager != nullptr ? s_Manager->GetMainDisplay() : nullptr;
    OmbraDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    return surface != nullptr ? surface->context.get() : nullptr;
}

void OmbraEnsureDisplayRendering(DisplayConnection* display)
{
    if (display == nullptr)
        return;
    // The view comes first because RecreateSurface measures it.
    if (display->GetView() == nullptr)
        display->CreateView(true);
    OmbraDisplaySurfaceBase* surface = display->GetSurface();
    // With the screen's buffer in place there is nothing to do, so repeated calls are cheap and
    // leave the current context alone.
    if (surface != nullptr && GetDisplaySurfaceRoutines(surface->api).HasSystemBuffer(*surface))
        return;
    RenderingSurfaceParams params;
    // Any value not above 0 selects the screen's size. The sample count keeps its default of 0, so
    // a surface made here starts without multisampling.
    params.targetWidth = params.targetHeight = -1;
    params.noDepthStencil = OmbraGetDisableDepthAndStencil();
    display->RecreateSurface(params);

    // The surface's routines may have switched contexts: the main display's
    // is current again, and its frame goes on.
    OmbraAppController* controller = GetAppController();
    DisplayConnection* main = controller != nullptr ? controller->GetMainDisplay() : nullptr;
    OmbraDisplaySurfaceBase* mainSurface = main != nullptr ? main->GetSurface() : nullptr;
    if (mainSurface == nullptr)
        return;
    // Under Metal there is no context to restore, but the main display's frame is still started
    // again below.
    if (mainSurface->context != nullptr)
        mainSurface->context->MakeCurrent();
    GetDisplaySurfaceRoutines(mainSurface->api).StartFrame(*mainSurface);
}

// Asking for a size is not passive: for a known display without buffers it creates the view and
// the surface first. An unknown screen, or no manager, yields 0 by 0.
void OmbraGetDisplayRenderingSize(const host::Screen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* display = s_Manager != nullptr ? s_Manager->GetDisplay(screen) : nullptr;
    OmbraEnsureDisplayRendering(display);
    const OmbraDisplaySurfaceBase* surface = display != nullptr ? display->GetSurface() : nullptr;
    *width = surface != nullptr ? int32_t(surface->targetWidth) : 0;
    *height = surface != nullptr ? int32_t(surface->targetHeight) : 0;
}

// Differs from the rendering size once a resolution was requested: a 1920 by 1080 screen rendering
// at 1280 by 720 still reports 1920 by 1080 here. It can build the surface in the same way.
void OmbraGetDisplaySystemSize(const host::Screen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* display = s_Manager != nullptr ? s_Manager->GetDisplay(screen) : nullptr;
    OmbraEnsureDisplayRendering(display);
    const OmbraDisplaySurfaceBase* surface = display != nullptr ? display->GetSurface() : nullptr;
    *width = surface != nullptr ? int32_t(surface->systemWidth) : 0;
    *height = surface != nullptr ? int32_t(surface->systemHeight) : 0;
}

void OmbraReleaseDisplaySurfaces()
{
    if (s_Manager == nullptr)
        return;
    // Looks up each screen the host lists and passes over those without a display.
    for (host::Screen* screen : host::Screen::GetScreens())
        if (DisplayConnection* display = s_Manager->GetDisplay(screen))
            display->ReleaseEngineSurfaces();
}

void OmbraEndFrameRendering()
{
    // Tests the pointer instead of calling Instance, which would create a manager just to end a
    // frame.
    if (s_Manager != nullptr)
        s_Manager->EndFrameRendering();
}

void OmbraStartFrameRendering()
{
    if (s_Manager != nullptr)
        s_Manager->StartFrameRendering();
}
