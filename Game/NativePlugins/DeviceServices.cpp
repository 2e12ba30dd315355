/*
 * Answers C calls about the preferred languages, the idle timer and whether the store's host can
 * be reached. The store watch keeps its monitor, callback and last state in file-level variables;
 * a report is posted to the main run loop, where it updates the state and then calls the callback.
 * Store review is reported as unsupported, and a request for it does nothing.
 */
#include "Game/NativePlugins/DeviceServices.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/Application.h"
#include "Platform/Host/Device.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Reachability.h"

namespace
{

const std::vector<std::string>& PreferredLanguages()
{
    // Read on the first call and kept for the life of the process, so the count and the indexes
    // handed out always belong to the same list. A later change of the device's languages is not
    // picked up.
    static const std::vector<std::string> s_Languages = host::Device::Current().GetPreferredLanguages();
    return s_Languages;
}

// Main thread only: the entries and the posted reports both run there.
std::shared_ptr<host::ReachabilityMonitor> s_StoreMonitor;
StoreWatchCallback s_StoreCallback = nullptr;
bool s_StoreReachable = false;
// Counts the watches, so a report of a replaced monitor that is still on its
// way to the main thread is dropped.
std::uint64_t s_StoreWatch = 0;

void DeliverStoreReport(std::uint64_t watch, bool reachable)
{
    if (watch != s_StoreWatch)
        return;
    // Stored before the callback runs, so a callback that asks IsStoreReachable gets the new
    // state.
    s_StoreReachable = reachable;
    if (s_StoreCallback != nullptr)
        s_StoreCallback(reachable ? 1 : 0);
}

host::ReachabilityMonitor::Handler PostStoreReport(std::uint64_t watch, bool reachable)
{
    // The watch number is captured by value: the report must carry the number its monitor was
    // started with, not the current one.
    return [watch, reachable] {
        host::RunLoop::Main().DispatchAsync([watch, reachable] { DeliverStoreReport(watch, reachable); });
    };
}

}  // namespace

extern "C" std::int32_t StoreReviewIsSupported()
{
    return 0;
}

extern "C" void StoreReviewRequest() {}

extern "C" std::int32_t GetPreferredLanguageCount()
{
    return static_cast<std::int32_t>(PreferredLanguages().size());
}

// The caller owns the returned copy and releases it with free. The result is null for an index out
// of range or when the allocation fails. The extra byte holds the terminator, so "de" takes 3
// bytes.
extern "C" char* GetPreferredLanguage(std::int32_t index)
{
    const std::vector<std::string>& languages = PreferredLanguages();
    if (index < 0 || static_cast<std::size_t>(index) >= languages.size())
        return nullptr;
    const std::string& language = languages[static_cast<std::size_t>(index)];
    char* copy = static_cast<char*>(std::malloc(language.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, language.c_str(), language.size() + 1);
    return copy;
}

extern "C" void SetIdleTimerDisabled(bool disabled)
{
    host::Application::Shared().SetIdleTimerDisabled(disabled);
}

extern "C" void StartStoreWatch(StoreWatchCallback callback)
{
    if (s_StoreMonitor != nullptr)
        s_StoreMonitor->StopNotifier();
    // Raised before the handlers are made, so reports of the previous watch no longer match from
    // here on.
    const std::uint64_t watch = ++s_StoreWatch;
    s_StoreMonitor = host::ReachabilityMonitor::Create(NativePlugins::kStoreHostName);
    s_StoreCallback = callback;
    // Set before the notifier starts, so the first report already finds its handler.
    s_StoreMonitor->SetHandlers(PostStoreReport(watch, true), PostStoreReport(watch, false));
    s_StoreMonitor->StartNotifier();
}

extern "C" std::int32_t IsStoreReachable()
{
    // The last delivered report, 0 before the first one; starting another watch does not reset it.
    return s_StoreReachable ? 1 : 0;
}
