#pragma once
// OmbraView: the view the game is drawn into and the receiver of all
// touches. It keeps the engine informed of its size and content
// orientation, decides when the main display's surface must be re-created
// (size change, rotation, changed rendering settings) and re-creates it.
// Its base OmbraRenderingView gives it the backing of the selected rendering
// API (recorded by InitializeForAPI at launch).
//
// Contract: main thread only. Sizes reported during launch reach the engine
// at once; surface re-creation waits until the graphics device exists.

#include <memory>

#include "Platform/Host/View.h"

class OmbraRenderingView : public host::View
{
public:
    using host::View::View;
    // Which rendering API views of this class are backed by (0 until launch).
    static void InitializeForAPI(int api);
    static int GetLayerAPI();
};

// Subviews that resize themselves when the root view lays out (overlays such
// as a movie player) implement this.
class OmbraViewLayoutListener
{
public:
    virtual ~OmbraViewLayoutListener() = default;
    virtual void OnOmbraUpdateViewLayout() = 0;
};

// The trait that lets assistive touch reading pass touches through.
inline constexpr uint64_t kAccessibilityTraitAllowsDirectInteraction = 1ull << 13;

class OmbraView : public OmbraRenderingView
{
public:
    OmbraView(host::Rect frame, double scale = 1.0);
    // The main screen's bounds at its scale.
    static std::shared_ptr<OmbraView> MakeFromMainScreen();

    // The content orientation the engine reports (1-4; 0 before the first).
    int GetContentOrientation() const { return m_CurOrientation; }
    host::Size GetSurfaceSize() const { return m_SurfaceSize; }
    bool NeedsSurfaceRecreation() const { return m_RecreateView; }

    void OnUpdateSurfaceSize(host::Size size);
    void LayoutSubviews() override;
    void WillRotateToOrientation(int to, int from);
    void DidRotate();
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();

    void TouchesBegan(const host::TouchSet& touches, const host::Event& event) override;
    void TouchesMoved(const host::TouchSet& touches, const host::Event& event) override;
    void TouchesEnded(const host::TouchSet& touches, const host::Event& event) override;
    void TouchesCancelled(const host::TouchSet& touches, const host::Event& event) override;

private:
    host::Size m_SurfaceSize;
    int m_CurOrientation = 0;
    bool m_RecreateView = false;
};
