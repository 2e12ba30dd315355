/*
 * Presents the engine's drawing area as a view: it reports size and orientation to the engine,
 * rebuilds the main display's surface when that no longer fits, and forwards touches unchanged. A
 * layout with a new size only sets m_RecreateView; the rebuild follows in DidRotate or in the
 * check the controller makes before a frame. Rebuilding needs graphicsInitialised and a main
 * display.
 */
#include "Classes/OmbraView.h"

#include "Classes/Engine/OmbraEngineEntry.h"
#include "Classes/Engine/ShellEngineServices.h"
#include "Classes/Ombra/DisplayManager.h"
#include "Classes/Ombra/RenderPluginDelegate.h"
#include "Classes/OmbraAppController.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Orientation.h"
#include "Platform/Host/Screen.h"
#include "Runtime/Player/Platform/TouchStore.h"

namespace
{
int s_LayerAPI = 0;

// Both the per-frame check and the rebuild read the engine's current requests through here, so
// they compare and create by the same values.
RenderingSurfaceParams WantedSurfaceParams()
{
    RenderingSurfaceParams params;
    OmbraGetRequestedRenderingSize(&params.targetWidth, &params.targetHeight);
    params.sampleCount = OmbraGetMsaaSampleCount(0);
    params.srgb = OmbraIsLinearColorSpace() ? 1 : 0;
    params.noDepthStencil = OmbraGetDisableDepthAndStencil() ? 1 : 0;
    params.useVideoTextureCache = 0;
    return params;
}
}  // namespace

void OmbraRenderingView::InitializeForAPI(int api)
{
    s_LayerAPI = api;
}

int OmbraRenderingView::GetLayerAPI()
{
    return s_LayerAPI;
}

OmbraView::OmbraView(host::Rect frame, double scale) : OmbraRenderingView(frame)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
    SetContentScaleFactor(scale);
    SetAccessibilityElement(true);
    SetAccessibilityTraits(kAccessibilityTraitAllowsDirectInteraction);
    // Must come after SetContentScaleFactor, because the pixel size is computed from that scale.
    OnUpdateSurfaceSize(frame.size);
}

std::shared_ptr<OmbraView> OmbraView::MakeFromMainScreen()
{
    const host::Screen* screen = host::Screen::Main();
    return std::make_shared<OmbraView>(screen->GetBounds(), ScreenScaleFactor(screen));
}

// Takes the size in points and keeps it so for LayoutSubviews to compare; the engine gets whole
// pixels, fractions cut off. For example, 375 x 667 at scale 2 is reported as 750 x 1334.
void OmbraView::OnUpdateSurfaceSize(host::Size size)
{
    m_SurfaceSize = size;
    const double scale = GetContentScaleFactor();
    const auto width = static_cast<unsigned>(size.width * scale);
    const auto height = static_cast<unsigned>(size.height * scale);
    m_CurOrientation = OmbraUpdateScreenSize(int(width), int(height), GetContentOrientation());
}

void OmbraView::LayoutSubviews()
{
    const host::Size bounds = GetBounds().size;
    // Compare before OnUpdateSurfaceSize overwrites m_SurfaceSize; afterwards the two would match
    // and no resize would be noticed.
    if (m_SurfaceSize.width != bounds.width || m_SurfaceSize.height != bounds.height)
        m_RecreateView = true;
    OnUpdateSurfaceSize(bounds);
    for (const std::shared_ptr<host::View>& subview : GetSubviews())
        if (auto* listener = dynamic_cast<OmbraViewLayoutListener*>(subview.get()))
            listener->OnOmbraUpdateViewLayout();
}

void OmbraView::WillRotateToOrientation(int to, int from)
{
    to = ClampOrientation(to);
    from = ClampOrientation(from);
    // With no known starting orientation there is no turn to apply, so the target is taken as it
    // is.
    if (from == 0)
        m_CurOrientation = to;
    else
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, TransformBetweenOrientations(from, to));
}

void OmbraView::DidRotate()
{
    if (!m_RecreateView)
        return;
    // The rebuild draws its own frame without presenting it, so a second repaint is needed to show
    // the new surface.
    RecreateGLESSurface();
    if (GetShellFlags().engineReady && !OmbraIsPaused())
        OmbraRepaint();
}

void OmbraView::RecreateGLESSurfaceIfNeeded()
{
    const RenderingSurfaceParams wanted = WantedSurfaceParams();
    DisplayConnection* display = GetAppController() != nullptr ? GetAppController()->GetMainDisplay() : nullptr;
    const OmbraDisplaySurfaceBase* surface = display != nullptr ? display->GetSurface() : nullptr;
    // A missing surface counts as different. Sample counts matter only with MSAA support;
    // otherwise a request the surface can't meet could force a rebuild on every frame.
    const bool same = surface != nullptr && int(surface->targetWidth) == wanted.targetWidth &&
                      int(surface->targetHeight) == wanted.targetHeight &&
                      surface->noDepthStencil == wanted.noDepthStencil && surface->srgb == wanted.srgb &&
                      (!GetShellFlags().msaaSupported || surface->sampleCount == wanted.sampleCount);
    if (m_RecreateView || !same)
        RecreateGLESSurface();
    m_RecreateView = false;
}

void OmbraView::RecreateGLESSurface()
{
    ShellFlags& flags = GetShellFlags();
    OmbraAppController* controller = GetAppController();
    if (flags.graphicsInitialised && controller != nullptr && controller->GetMainDisplay() != nullptr)
    {
        RenderingSurfaceParams params = WantedSurfaceParams();
        RenderPluginDelegate* delegate = controller->GetRenderDelegate();
        // The delegate sees the same params object that RecreateSurface reads next, so this call
        // has to stay ahead of it.
        if (delegate != nullptr)
            delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
        DisplayConnection* display = controller->GetMainDisplay();
        display->RecreateSurface(params);
        OmbraSetBackBufferSurfaces(display->GetSurface()->engineColorBuffer, display->GetSurface()->engineDepthBuffer);
        if (delegate != nullptr)
            delegate->OnAfterMainDisplaySurfaceRecreate();
        if (flags.engineReady)
        {
            // CallbackPresent returns early while this is set, so the frame fills the new surface
            // without being shown. It must be cleared afterwards, or later frames would stay
            // hidden.
            flags.skipPresent = true;
            if (!OmbraIsPaused())
                OmbraRepaint();
            flags.skipPresent = false;
        }
    }
    m_RecreateView = false;
}

void OmbraView::TouchesBegan(const host::TouchSet& touches, const host::Event& event)
{
    OmbraTouchesBegan(touches, event);
}

void OmbraView::TouchesMoved(const host::TouchSet& touches, const host::Event& event)
{
    OmbraTouchesMoved(touches, event);
}

void OmbraView::TouchesEnded(const host::TouchSet& touches, const host::Event& event)
{
    OmbraTouchesEnded(touches, event);
}

void OmbraView::TouchesCancelled(const host::TouchSet& touches, const host::Event& event)
{
    OmbraTouchesCancelled(touches, event);
}
