#pragma once
// The display manager and its displays: every screen is a DisplayConnection
// with its window, its view and one display surface — the record of the
// screen's buffers that the engine draws into. DisplayManager maps screens to
// displays, hands the list of screens to the engine and runs the present of
// every display.
//
// What is here: the displays and their windows and views, the surface
// record's sizes and settings and when it must be rebuilt, the main
// display's OpenGL ES context, and the present (a buffer swap of the
// window). The render buffers themselves and the engine's render-surface
// wrappers of them come with the graphics back end's surface code; until
// then the engine draws through the player loop's null device.
//
// Contract: main thread only; one manager per process (Initialize twice is
// a programming error).

#include <cstdint>
#include <map>
#include <memory>

#include "Platform/Host/Geometry.h"

namespace host
{
class GLContext;
class Screen;
class View;
class Window;
}  // namespace host

struct RenderSurfaceBase;

// Asks for one surface; sizes 0 or below mean the screen's size.
struct RenderingSurfaceParams
{
    int32_t sampleCount = 0;
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    int32_t srgb = 0;
    int32_t noDepthStencil = 0;
    int32_t useVideoTextureCache = 0;
};

struct OmbraDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer = nullptr;
    RenderSurfaceBase* engineDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
    uint32_t systemWidth = 0, systemHeight = 0;
    int32_t sampleCount = 0;
    int32_t useVideoTextureCache = 0;
    int32_t srgb = 0;
    int32_t noDepthStencil = 0;
    int32_t screenshotSource = 0;
    int32_t api = 0;
    // The display's OpenGL ES context (shares the engine's objects).
    std::unique_ptr<host::GLContext> context;
    // Whether the screen's own buffer exists (made at the first re-creation).
    bool hasSystemBuffer = false;
};

class DisplayConnection
{
public:
    explicit DisplayConnection(host::Screen* screen);
    ~DisplayConnection();

    host::Screen* GetScreen() const { return m_Screen; }
    host::Window* GetWindow() const { return m_Window.get(); }
    host::View* GetView() const { return m_View.get(); }
    host::Size GetScreenSize() const { return m_ScreenSize; }
    OmbraDisplaySurfaceBase* GetSurface() const { return m_Surface.get(); }

    void CreateWithWindowAndView(std::shared_ptr<host::Window> window, std::shared_ptr<host::View> view);
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    void Present();
    // Applied after the next present, never in the middle of a frame.
    void RequestRenderingResolution(host::Size size);
    void ReleaseEngineSurfaces();

private:
    host::Screen* m_Screen;
    std::shared_ptr<host::Window> m_Window;
    std::shared_ptr<host::View> m_View;
    host::Size m_ScreenSize;
    host::Size m_RequestedRenderingSize{-1, -1};
    bool m_NeedRecreateSurface = false;
    std::unique_ptr<OmbraDisplaySurfaceBase> m_Surface;
};

class DisplayManager
{
public:
    static void Initialize();
    static DisplayManager& Instance();
    // Only tests and the end of the process.
    static void Destroy();

    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    int GetDisplayCount() const { return int(m_Displays.size()); }
    DisplayConnection* GetDisplay(const host::Screen* screen) const;
    bool IsDisplayAvailable(const host::Screen* screen) const { return GetDisplay(screen) != nullptr; }
    void RegisterScreen(host::Screen* screen);

    // The main screen first, then the others, at most 8, to the engine.
    void UpdateDisplayListInOmbra();
    void StartFrameRendering() {}
    void EndFrameRendering() {}
    void Present();
    void ScreenDidConnect(host::Screen* screen);
    void ScreenDidDisconnect(host::Screen* screen);

private:
    DisplayManager();
    std::map<const host::Screen*, std::unique_ptr<DisplayConnection>> m_Displays;
    DisplayConnection* m_MainDisplay = nullptr;
    uint64_t m_ConnectObserver = 0;
    uint64_t m_DisconnectObserver = 0;
};

// The screen's scale: its native scale when it offers one, else its scale.
double ScreenScaleFactor(const host::Screen* screen);

int OmbraGetDisplayCount();
void OmbraGetDisplayRenderingSize(const host::Screen* screen, int32_t* width, int32_t* height);
void OmbraGetDisplaySystemSize(const host::Screen* screen, int32_t* width, int32_t* height);
void OmbraEnsureDisplayRendering(DisplayConnection* display);
void OmbraReleaseDisplaySurfaces();
void OmbraEndFrameRendering();
void OmbraStartFrameRendering();
