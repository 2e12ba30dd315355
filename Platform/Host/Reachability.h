#pragma once
// Reachability: the platform's watch on whether a host can be reached over
// the network. This machine's monitor never probes the network: what it
// reports is a setting, so nothing leaves the machine to find out.
//
// - The state is one for every host name: unknown until the environment
//   says OMBRA_NETWORK_REACHABLE=1 (reachable) or 0 (unreachable), or
//   SetNetworkReachable is called (tests, and a program that knows better).
// - A monitor made for a host name reports through its two handlers once
//   its notifier is started: at once when the state is known, then on every
//   change. A handler runs on the thread that changed the state (the
//   starting thread for the first report) under the monitors' delivery
//   lock, which a handler may take again (start or stop a monitor, set the
//   state) but must not wait on another thread that takes it: a handler
//   posts the report where it is needed and returns.
// - StopNotifier (or the monitor's end) stops the reports; when it returns,
//   no handler of the monitor runs and none will.
// Any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace host
{

// The state every monitor reports; nullopt: unknown (no report).
void SetNetworkReachable(std::optional<bool> reachable);
std::optional<bool> GetNetworkReachable();

class ReachabilityMonitor : public std::enable_shared_from_this<ReachabilityMonitor>
{
public:
    using Handler = std::function<void()>;

    static std::shared_ptr<ReachabilityMonitor> Create(std::string hostName);
    ~ReachabilityMonitor();
    ReachabilityMonitor(const ReachabilityMonitor&) = delete;
    ReachabilityMonitor& operator=(const ReachabilityMonitor&) = delete;

    const std::string& GetHostName() const { return m_HostName; }
    // Before StartNotifier.
    void SetHandlers(Handler reachable, Handler unreachable);
    void StartNotifier();
    void StopNotifier();

    // --- the monitors' registry ------------------------------------------------
    explicit ReachabilityMonitor(std::string hostName) : m_HostName(std::move(hostName)) {}
    void Report(bool reachable);

private:
    std::string m_HostName;
    Handler m_Reachable;
    Handler m_Unreachable;
};

}  // namespace host
