/*
 * Keeps the list of added display links and, once per display refresh, lets each of them count
 * that refresh and perhaps call its target. AddToRunLoop stores a shared reference in the list,
 * which keeps the link alive, and Invalidate takes it out again. A link must come from Create or
 * another shared pointer, because both methods use shared_from_this.
 */
#include "Platform/Host/DisplayLink.h"

#include <algorithm>
#include <vector>

#include "Platform/Host/Backend/Backend.h"
#include "Platform/Host/Log.h"

namespace host
{
namespace
{
std::vector<std::shared_ptr<DisplayLink>> s_Links;
}  // namespace

std::shared_ptr<DisplayLink> DisplayLink::Create(Target target)
{
    return std::make_shared<DisplayLink>(std::move(target));
}

void DisplayLink::AddToRunLoop()
{
    if (!m_Valid)
        HostFatal("DisplayLink::AddToRunLoop: the link was invalidated; create a new one");
    if (m_Added)
        return;
    m_Added = true;
    m_RefreshesSinceFire = 0;
    s_Links.push_back(shared_from_this());
}

void DisplayLink::Invalidate()
{
    m_Valid = false;
    m_Target = nullptr;
    if (m_Added)
    {
        m_Added = false;
        // This may drop the last reference: keep the object to the end.
        std::shared_ptr<DisplayLink> keep = shared_from_this();
        std::erase_if(s_Links, [this](const std::shared_ptr<DisplayLink>& link) { return link.get() == this; });
    }
}

void DisplayLink::SetFrameInterval(int interval)
{
    m_FrameInterval = std::max(1, interval);
}

bool DisplayLink::Refresh(double now)
{
    // Needed even for links from the list: a target called earlier in the same pass may have
    // invalidated this one.
    if (!m_Valid || m_Paused || !m_Added)
        return false;
    // With an interval of 3 the count goes 1, 2 without a call, then 3 fires and resets it.
    if (++m_RefreshesSinceFire < m_FrameInterval)
        return false;
    m_RefreshesSinceFire = 0;
    m_Timestamp = now;
    // The target may invalidate the link (and drop the last reference).
    std::shared_ptr<DisplayLink> keep = shared_from_this();
    // Invalidate clears m_Target, which would destroy the function while it is still running.
    Target target = m_Target;
    if (target)
        target(*this);
    return true;
}

int RefreshDisplayLinks(double now)
{
    // A copy: targets may add or invalidate links.
    const std::vector<std::shared_ptr<DisplayLink>> links = s_Links;
    int fired = 0;
    for (const std::shared_ptr<DisplayLink>& link : links)
        fired += link->Refresh(now) ? 1 : 0;
    return fired;
}

void InvalidateAllDisplayLinks()
{
    const std::vector<std::shared_ptr<DisplayLink>> links = s_Links;
    for (const std::shared_ptr<DisplayLink>& link : links)
        link->Invalidate();
}

}  // namespace host
