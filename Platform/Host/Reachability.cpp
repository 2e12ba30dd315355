#include "Platform/Host/Reachability.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace host
{

namespace
{

// The started monitors and the state they report. A report is delivered
// under the delivery mutex (a recursive one, so a handler may start or stop
// a monitor), which StopNotifier also takes: once it returns, no handler of
// that monitor runs. Never destroyed: a monitor held by another library's
// static may end after this file's statics would have.
struct Registry
{
    std::recursive_mutex deliveryMutex;
    std::vector<std::weak_ptr<ReachabilityMonitor>> started;
    bool stateRead = false;
    std::optional<bool> state;
};
Registry& s_Registry = *new Registry;
std::recursive_mutex& s_DeliveryMutex = s_Registry.deliveryMutex;
std::vector<std::weak_ptr<ReachabilityMonitor>>& s_Started = s_Registry.started;
bool& s_StateRead = s_Registry.stateRead;
std::optional<bool>& s_State = s_Registry.state;

std::optional<bool> StateFromEnvironment()
{
    const char* setting = std::getenv("OMBRA_NETWORK_REACHABLE");
    if (setting == nullptr)
        return std::nullopt;
    if (std::strcmp(setting, "1") == 0)
        return true;
    if (std::strcmp(setting, "0") == 0)
        return false;
    return std::nullopt;
}

std::optional<bool> CurrentState()
{
    if (!s_StateRead)
    {
        s_State = StateFromEnvironment();
        s_StateRead = true;
    }
    return s_State;
}

}  // namespace

void SetNetworkReachable(std::optional<bool> reachable)
{
    std::lock_guard lock(s_DeliveryMutex);
    const bool changed = CurrentState() != reachable;
    s_State = reachable;
    if (!changed || !reachable.has_value())
        return;
    // A copy: a handler may start or stop monitors.
    const std::vector<std::weak_ptr<ReachabilityMonitor>> started = s_Started;
    for (const std::weak_ptr<ReachabilityMonitor>& entry : started)
        if (std::shared_ptr<ReachabilityMonitor> monitor = entry.lock())
            monitor->Report(*reachable);
}

std::optional<bool> GetNetworkReachable()
{
    std::lock_guard lock(s_DeliveryMutex);
    return CurrentState();
}

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::Create(std::string hostName)
{
    return std::make_shared<ReachabilityMonitor>(std::move(hostName));
}

ReachabilityMonitor::~ReachabilityMonitor()
{
    std::lock_guard lock(s_DeliveryMutex);
    std::erase_if(s_Started, [](const std::weak_ptr<ReachabilityMonitor>& entry) { return entry.expired(); });
}

void ReachabilityMonitor::SetHandlers(Handler reachable, Handler unreachable)
{
    std::lock_guard lock(s_DeliveryMutex);
    m_Reachable = std::move(reachable);
    m_Unreachable = std::move(unreachable);
}

void ReachabilityMonitor::StartNotifier()
{
    std::lock_guard lock(s_DeliveryMutex);
    const std::shared_ptr<ReachabilityMonitor> self = shared_from_this();
    const bool known =
        std::any_of(s_Started.begin(), s_Started.end(),
                    [&](const std::weak_ptr<ReachabilityMonitor>& entry) { return entry.lock() == self; });
    if (known)
        return;
    s_Started.push_back(self);
    if (const std::optional<bool> state = CurrentState())
        Report(*state);
}

void ReachabilityMonitor::StopNotifier()
{
    std::lock_guard lock(s_DeliveryMutex);
    std::erase_if(s_Started, [this](const std::weak_ptr<ReachabilityMonitor>& entry) {
        const std::shared_ptr<ReachabilityMonitor> monitor = entry.lock();
        return monitor == nullptr || monitor.get() == this;
    });
}

void ReachabilityMonitor::Report(bool reachable)
{
    const Handler& handler = reachable ? m_Reachable : m_Unreachable;
    if (handler)
        handler();
}

}  // namespace host
