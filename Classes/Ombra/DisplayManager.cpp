#include "Classes/Ombra/DisplayManager.h"

#include <cmath>

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/ShellFlags.h"
#include "Platform/Host/GLContext.h"
#include "Platform/Host/NotificationCenter.h"
#include "Platform/Host/Screen.h"
#include "Platform/Host/View.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

namespace
{
DisplayManager* g_Manager = nullptr;
}

double ScreenScaleFactor(const host::Screen* screen)
{
    if (screen == nullptr)
        return 1.0;
    const double native = screen->GetNativeScale();
    return native != 0.0 && !std::isnan(native) ? native : screen->GetScale();
}

// --- DisplayConnection ---------------------------------------------------------------------------

DisplayConnection::DisplayConnection(host::Screen* screen) : m_Screen(screen)
{
    m_ScreenSize = screen->GetModeSize();
}

DisplayConnection::~DisplayConnection()
{
    ReleaseEngineSurfaces();
}

void DisplayConnection::CreateWithWindowAndView(std::shared_ptr<host::Window> window, std::shared_ptr<host::View> view)
{
    m_Window = std::move(window);
    m_View = std::move(view);
    const host::Size bounds = m_View->GetBounds().size;
    const double scale = m_View->GetContentScaleFactor();
    m_ScreenSize = {scale * float(std::round(float(bounds.width))), scale * float(std::round(float(bounds.height)))};
}

void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    m_Surface = std::make_unique<OmbraDisplaySurfaceBase>();
    m_Surface->api = OmbraSelectedRenderingAPI();
    if (m_Surface->api == 2 || m_Surface->api == 3)
        m_Surface->context = host::GLContext::Create(m_Surface->api);
}

void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    OmbraDisplaySurfaceBase& surface = *m_Surface;
    const host::Size bounds = m_View != nullptr ? m_View->GetBounds().size : m_Screen->GetBounds().size;
    const double scale = ScreenScaleFactor(m_Screen);
    m_ScreenSize = {bounds.width * scale, bounds.height * scale};
    const uint32_t systemWidth = uint32_t(m_ScreenSize.width);
    const uint32_t systemHeight = uint32_t(m_ScreenSize.height);
    const bool msaa = GetShellFlags().msaaSupported;

    surface.noDepthStencil = params.noDepthStencil;
    surface.targetWidth = params.targetWidth > 0 ? uint32_t(params.targetWidth) : systemWidth;
    surface.targetHeight = params.targetHeight > 0 ? uint32_t(params.targetHeight) : systemHeight;
    surface.systemWidth = systemWidth;
    surface.systemHeight = systemHeight;
    surface.sampleCount = msaa ? params.sampleCount : 0;
    surface.useVideoTextureCache = params.useVideoTextureCache;
    surface.srgb = params.srgb;
    surface.hasSystemBuffer = true;
    OmbraInvalidateDisplaySize(m_Screen);
}

void DisplayConnection::Present()
{
    if (m_Surface == nullptr)
        return;
    if (m_Surface->context != nullptr && m_Surface->context->MakeCurrent())
        host::GLContext::PresentWindow();
    if (!m_NeedRecreateSurface)
        return;
    RenderingSurfaceParams params;
    params.sampleCount = m_Surface->sampleCount;
    params.targetWidth = int32_t(m_RequestedRenderingSize.width);
    params.targetHeight = int32_t(m_RequestedRenderingSize.height);
    params.srgb = m_Surface->srgb;
    params.noDepthStencil = m_Surface->noDepthStencil;
    params.useVideoTextureCache = m_Surface->useVideoTextureCache;
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    m_RequestedRenderingSize = {double(m_Surface->targetWidth), double(m_Surface->targetHeight)};
}

void DisplayConnection::RequestRenderingResolution(host::Size size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::ReleaseEngineSurfaces()
{
    if (m_Surface == nullptr)
        return;
    m_Surface->engineColorBuffer = m_Surface->engineDepthBuffer = nullptr;
    m_Surface->systemColorBuffer = m_Surface->systemDepthBuffer = nullptr;
}

// --- DisplayManager --------------------------------------------------------------------------------

DisplayManager::DisplayManager()
{
    host::NotificationCenter& center = host::NotificationCenter::Default();
    m_ConnectObserver = center.AddObserver(host::kScreenDidConnectNotification, nullptr, [this](const auto& n) {
        ScreenDidConnect(const_cast<host::Screen*>(static_cast<const host::Screen*>(n.sender)));
    });
    m_DisconnectObserver = center.AddObserver(host::kScreenDidDisconnectNotification, nullptr, [this](const auto& n) {
        ScreenDidDisconnect(const_cast<host::Screen*>(static_cast<const host::Screen*>(n.sender)));
    });
    for (host::Screen* screen : host::Screen::GetScreens())
        RegisterScreen(screen);
    m_MainDisplay = GetDisplay(host::Screen::Main());
}

void DisplayManager::Initialize()
{
    if (g_Manager != nullptr)
    {
        AssertMsg(false, "[DisplayManager Initialize] called after creating handler");
        return;
    }
    g_Manager = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (g_Manager == nullptr)
        g_Manager = new DisplayManager();
    return *g_Manager;
}

void DisplayManager::Destroy()
{
    if (g_Manager == nullptr)
        return;
    host::NotificationCenter::Default().RemoveObserver(g_Manager->m_ConnectObserver);
    host::NotificationCenter::Default().RemoveObserver(g_Manager->m_DisconnectObserver);
    delete g_Manager;
    g_Manager = nullptr;
}

DisplayConnection* DisplayManager::GetDisplay(const host::Screen* screen) const
{
    auto found = m_Displays.find(screen);
    return found != m_Displays.end() ? found->second.get() : nullptr;
}

void DisplayManager::RegisterScreen(host::Screen* screen)
{
    if (screen != nullptr && GetDisplay(screen) == nullptr)
        m_Displays[screen] = std::make_unique<DisplayConnection>(screen);
}

void DisplayManager::UpdateDisplayListInOmbra()
{
    const host::Screen* screens[kMaxDisplays] = {};
    int count = 0;
    if (m_MainDisplay != nullptr)
        screens[count++] = m_MainDisplay->GetScreen();
    for (const auto& [screen, display] : m_Displays)
        if (display.get() != m_MainDisplay && count < kMaxDisplays)
            screens[count++] = screen;
    OmbraUpdateDisplayList(screens, count);
}

void DisplayManager::Present()
{
    for (const auto& [screen, display] : m_Displays)
        if (display->GetSurface() != nullptr)
            display->Present();
}

void DisplayManager::ScreenDidConnect(host::Screen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInOmbra();
}

void DisplayManager::ScreenDidDisconnect(host::Screen* screen)
{
    if (screen == nullptr || m_MainDisplay == GetDisplay(screen))
        return;
    m_Displays.erase(screen);
    UpdateDisplayListInOmbra();
}

// --- plain entries ---------------------------------------------------------------------------------

int OmbraGetDisplayCount()
{
    return g_Manager != nullptr ? g_Manager->GetDisplayCount() : 0;
}

void OmbraEnsureDisplayRendering(DisplayConnection* display)
{
    if (display == nullptr)
        return;
    OmbraDisplaySurfaceBase* surface = display->GetSurface();
    if (surface == nullptr || !surface->hasSystemBuffer)
    {
        RenderingSurfaceParams params;
        params.targetWidth = params.targetHeight = -1;
        display->RecreateSurface(params);
    }
}

void OmbraGetDisplayRenderingSize(const host::Screen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* display = g_Manager != nullptr ? g_Manager->GetDisplay(screen) : nullptr;
    OmbraEnsureDisplayRendering(display);
    *width = display != nullptr ? int32_t(display->GetSurface()->targetWidth) : 0;
    *height = display != nullptr ? int32_t(display->GetSurface()->targetHeight) : 0;
}

void OmbraGetDisplaySystemSize(const host::Screen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* display = g_Manager != nullptr ? g_Manager->GetDisplay(screen) : nullptr;
    OmbraEnsureDisplayRendering(display);
    *width = display != nullptr ? int32_t(display->GetSurface()->systemWidth) : 0;
    *height = display != nullptr ? int32_t(display->GetSurface()->systemHeight) : 0;
}

void OmbraReleaseDisplaySurfaces()
{
    if (g_Manager == nullptr)
        return;
    for (host::Screen* screen : host::Screen::GetScreens())
        if (DisplayConnection* display = g_Manager->GetDisplay(screen))
            display->ReleaseEngineSurfaces();
}

void OmbraEndFrameRendering()
{
    if (g_Manager != nullptr)
        g_Manager->EndFrameRendering();
}

void OmbraStartFrameRendering()
{
    if (g_Manager != nullptr)
        g_Manager->StartFrameRendering();
}
