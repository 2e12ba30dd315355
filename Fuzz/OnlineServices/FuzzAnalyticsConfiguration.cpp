// Fuzzes the remote configuration's dispatch: the input is a downloaded
// configuration document. Whatever the text, the "connect" and "prefs"
// listeners read it without failing, the lists keep at most 20 entries and
// no zero, and the store holds only the four stored kinds.

#include <cstddef>
#include <cstdint>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/OnlineServices/Analytics/RemoteConfiguration.h"

using namespace OmbraEngine::Connect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet();
    ConfigValue config;
    RemoteSettingsStore store;
    ConfigListenerMap map;
    map.Register(kConnectSection, &ReadConnectSection, &config);
    map.Register(kPrefsSection, &RemoteSettingsStore::ReadPrefsSection, &store);
    map.Dispatch(core::string(reinterpret_cast<const char*>(data), size));
    for (const std::vector<int32_t>* list : {&config.appRunningTimeoutInSec, &config.session.dispatchRetryInSec})
    {
        if (list->empty() || list->size() > ConfigValue::kMaxListEntries)
            __builtin_trap();
        for (int32_t value : *list)
            if (value == 0)
                __builtin_trap();
    }
    for (const auto& [name, value] : store.GetSettings())
        if (value.kind < RemoteSettingValue::kInt || value.kind > RemoteSettingValue::kString)
            __builtin_trap();
    return 0;
}
