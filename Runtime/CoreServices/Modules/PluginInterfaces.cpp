#include "Runtime/CoreServices/Modules/PluginInterfaces.h"

#include <map>
#include <mutex>
#include <utility>

namespace
{
struct Registry
{
    std::mutex mutex;
    std::map<std::pair<uint64_t, uint64_t>, void*> interfaces;
};

// Made on first use, so plug-ins may register from any static initialiser.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

void* GetByGUID(PluginInterfaceGUID guid)
{
    return GetPluginInterface(guid);
}

void RegisterByGUID(PluginInterfaceGUID guid, void* pointer)
{
    RegisterPluginInterface(guid, pointer);
}

void* GetBySplit(uint64_t high, uint64_t low)
{
    return GetPluginInterface(PluginInterfaceGUID{high, low});
}

void RegisterBySplit(uint64_t high, uint64_t low, void* pointer)
{
    RegisterPluginInterface(PluginInterfaceGUID{high, low}, pointer);
}

const PluginInterfaces kPluginInterfaces = {&GetByGUID, &RegisterByGUID, &GetBySplit, &RegisterBySplit};
}  // namespace

bool RegisterPluginInterface(PluginInterfaceGUID guid, void* pointer)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.interfaces.emplace(std::make_pair(guid.high, guid.low), pointer).second;
}

void* GetPluginInterface(PluginInterfaceGUID guid)
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.interfaces.find(std::make_pair(guid.high, guid.low));
    return found != registry.interfaces.end() ? found->second : nullptr;
}

const PluginInterfaces& GetPluginInterfaces()
{
    return kPluginInterfaces;
}
