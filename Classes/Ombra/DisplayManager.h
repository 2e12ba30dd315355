#pragma once
// The display manager and its displays: every screen is a DisplayConnection
// with its window, its view and one display surface — the record of the
// screen's buffers that the engine draws into. DisplayManager maps screens to
// displays (in the order they connected), follows screens coming and going,
// hands the list of screens to the engine and runs the start, end and present
// of every display's frame.
//
// This is where it is decided when which buffers are (re)built; the buffer
// work itself belongs to the rendering API's DisplaySurfaceRoutines, chosen
// by the surface's `api`. The built-in routines keep no buffers of their
// own: the main screen's buffer is the window's default framebuffer, which
// the present shows (a buffer swap); other screens have nothing to show on
// this host. The OpenGL ES surface code replaces them with real buffers.
//
// Contract: main thread, except the frame's start, end and present, which the
// thread that drives the graphics device calls (the render thread of a Metal
// device behind the threaded client); the main thread finishes the device's
// work before the list of displays changes. One manager per process
// (Initialize twice is a programming error); screen notifications arrive on
// the main thread.

#include <cstdint>
#include <memory>
#include <vector>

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

// What a rendering API's routines keep of a surface beyond the common record
// (their GL or Metal objects).
struct DisplaySurfaceNative
{
    virtual ~DisplaySurfaceNative() = default;
};

struct OmbraDisplaySurfaceBase
{
    // The surface the engine draws frames into (the multisampled buffer, else
    // the target texture, else the screen's colour buffer) and its depth.
    RenderSurfaceBase* engineColorBuffer = nullptr;
    RenderSurfaceBase* engineDepthBuffer = nullptr;
    // The screen's own buffer, set only when frames go through a separate target.
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    uint32_t targetWidth = 0, targetHeight = 0;
    uint32_t systemWidth = 0, systemHeight = 0;
    // 0 or 1: no multisampling.
    int32_t sampleCount = 0;
    int32_t useVideoTextureCache = 0;
    int32_t srgb = 0;
    int32_t noDepthStencil = 0;
    int32_t screenshotSource = 0;
    int32_t api = 0;
    // The display's screen, and its OpenGL ES context (shares the engine's objects).
    const host::Screen* screen = nullptr;
    std::unique_ptr<host::GLContext> context;
    // The built-in routines' screen buffer (the window's default framebuffer).
    bool hasSystemBuffer = false;
    // The installed routines' own objects, made by them on first use.
    std::unique_ptr<DisplaySurfaceNative> native;
};

// A rendering API's buffer work on display surfaces.
class DisplaySurfaceRoutines
{
public:
    virtual ~DisplaySurfaceRoutines() = default;
    // Whether the surface has the screen's own buffer (OpenGL ES: the system
    // framebuffer; Metal: the layer).
    virtual bool HasSystemBuffer(const OmbraDisplaySurfaceBase& surface) = 0;
    virtual void CreateSystemBuffer(OmbraDisplaySurfaceBase& surface) = 0;
    virtual void DestroySystemBuffer(OmbraDisplaySurfaceBase& surface) = 0;
    // The target texture and the multisampled buffer.
    virtual void CreateTargetBuffers(OmbraDisplaySurfaceBase& surface) = 0;
    virtual void DestroyTargetBuffers(OmbraDisplaySurfaceBase& surface) = 0;
    virtual void CreateDepthBuffer(OmbraDisplaySurfaceBase& surface) = 0;
    virtual void DestroyDepthBuffer(OmbraDisplaySurfaceBase& surface) = 0;
    // The engine's render-surface wrappers of all of them.
    virtual void CreateEngineSurfaces(OmbraDisplaySurfaceBase& surface) = 0;
    virtual void DestroyEngineSurfaces(OmbraDisplaySurfaceBase& surface) = 0;
    virtual void StartFrame(OmbraDisplaySurfaceBase& surface) {}
    virtual void EndFrame(OmbraDisplaySurfaceBase& surface) {}
    // Resolve, the render delegate's OnFrameResolved, the blit to the screen.
    virtual void PreparePresent(OmbraDisplaySurfaceBase& surface) = 0;
    virtual void Present(OmbraDisplaySurfaceBase& surface) = 0;
};

// The routines of an API (2, 3: OpenGL ES; 4: Metal; others: the built-in
// ones). Set installs routines for an API (null: the built-in ones again)
// and returns the previous installation (null when none).
DisplaySurfaceRoutines& GetDisplaySurfaceRoutines(int api);
DisplaySurfaceRoutines* SetDisplaySurfaceRoutines(int api, DisplaySurfaceRoutines* routines);

class DisplayConnection
{
public:
    explicit DisplayConnection(host::Screen* screen);
    // Destroys the surface's buffers: system, target, depth, then wrappers.
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    host::Screen* GetScreen() const { return m_Screen; }
    host::Window* GetWindow() const { return m_Window.get(); }
    host::View* GetView() const { return m_View.get(); }
    host::Size GetScreenSize() const { return m_ScreenSize; }
    OmbraDisplaySurfaceBase* GetSurface() const { return m_Surface.get(); }
    // The requested rendering size, (-1, -1) when none.
    host::Size GetRequestedRenderingSize() const { return m_RequestedRenderingSize; }

    void CreateWithWindowAndView(std::shared_ptr<host::Window> window, std::shared_ptr<host::View> view);
    // A window on the screen with a view of the screen's size (not for the
    // main screen, whose display gets the application's window and view).
    void CreateView(bool forRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    void InitRendering();
    // Applies `params`, rebuilding only the buffers a change needs.
    void RecreateSurface(const RenderingSurfaceParams& params);
    // Prepares and presents, then applies a requested rendering resolution.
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
    // Each runs over the displays that have a surface, in connection order.
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();
    void ScreenDidConnect(host::Screen* screen);
    // Detaches cameras from the display's surfaces, removes the display.
    void ScreenDidDisconnect(host::Screen* screen);

private:
    DisplayManager();
    template <class Function>
    void EnumerateDisplays(Function function) const;

    std::vector<std::unique_ptr<DisplayConnection>> m_Displays;
    DisplayConnection* m_MainDisplay = nullptr;
    uint64_t m_ConnectObserver = 0;
    uint64_t m_DisconnectObserver = 0;
};

// The OpenGL ES surface features of the selected API, set once when graphics
// start: OpenGL ES 3 discards, multisamples and packs depth with stencil;
// OpenGL ES 2 does what its extensions offer. Multisampling is the shell
// flag msaaSupported.
void InitRenderingGLES(int api);
bool IsDiscardSupportedGLES();
bool IsPackedDepthStencilSupportedGLES();

// The screen's scale: its native scale when it offers one, else its scale.
double ScreenScaleFactor(const host::Screen* screen);

int OmbraGetDisplayCount();
// The OpenGL ES context of the main display's surface (null before the main
// display has a surface, or under Metal).
host::GLContext* OmbraGetMainDisplayEAGLContext();
void OmbraGetDisplayRenderingSize(const host::Screen* screen, int32_t* width, int32_t* height);
void OmbraGetDisplaySystemSize(const host::Screen* screen, int32_t* width, int32_t* height);
// Makes sure the display has a view and a surface with its screen buffer.
void OmbraEnsureDisplayRendering(DisplayConnection* display);
void OmbraReleaseDisplaySurfaces();
void OmbraEndFrameRendering();
void OmbraStartFrameRendering();
