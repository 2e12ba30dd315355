/*
 * Keeps the latest and the previous window location of one touch, converts them into a view's
 * coordinates on request, and holds the touched view weakly.
 */
#include "Platform/Host/Touch.h"

#include "Platform/Host/View.h"

namespace host
{

View* Touch::GetView() const
{
    return m_View.lock().get();
}

Window* Touch::GetWindow() const
{
    // The window is a plain pointer and is handed out only while the view lives.
    return m_View.expired() ? nullptr : m_Window;
}

Point Touch::LocationInView(const View* view) const
{
    return view != nullptr ? view->ConvertFromWindow(m_WindowLocation) : m_WindowLocation;
}

Point Touch::PreviousLocationInView(const View* view) const
{
    return view != nullptr ? view->ConvertFromWindow(m_PreviousWindowLocation) : m_PreviousWindowLocation;
}

void Touch::Update(const State& state)
{
    // Must precede the overwrite below. A first update has no past: x = 10, then 25, gives
    // previous 10 both times.
    m_PreviousWindowLocation = m_HasLocation ? m_WindowLocation : state.windowLocation;
    m_WindowLocation = state.windowLocation;
    m_HasLocation = true;
    m_Phase = state.phase;
    m_Type = state.type;
    m_Timestamp = state.timestamp;
    m_TapCount = state.tapCount;
    m_Force = state.force;
    m_MaximumPossibleForce = state.maximumPossibleForce;
    m_MajorRadius = state.majorRadius;
    m_MajorRadiusTolerance = state.majorRadiusTolerance;
    m_AltitudeAngle = state.altitudeAngle;
    m_AzimuthAngle = state.azimuthAngle;
}

void Touch::SetView(const std::shared_ptr<View>& view, Window* window)
{
    m_View = view;
    m_Window = window;
}

}  // namespace host
