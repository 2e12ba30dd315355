/*
 * Keeps one process-wide table from class name to factory, filled by static initialisers and read
 * when an object of a configured name is wanted. One mutex guards the table, and lookups copy the
 * factory out under it.
 */
#include "Classes/Ombra/OmbraClassRegistry.h"

#include <map>
#include <mutex>
#include <string>

namespace
{
struct ClassTable
{
    std::mutex mutex;
    std::map<std::string, OmbraClassFactory, std::less<>> factories;
};

// Made on first use: registrations run from other sources' static initialisers.
ClassTable& Classes()
{
    static ClassTable table;
    return table;
}
}  // namespace

bool OmbraRegisterClass(const char* name, OmbraClassFactory factory)
{
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    // emplace leaves an existing entry alone, so the first registration wins.
    return table.factories.emplace(name, factory).second;
}

std::shared_ptr<OmbraObject> OmbraNewObjectOfClass(std::string_view name)
{
    OmbraClassFactory factory = nullptr;
    {
        ClassTable& table = Classes();
        std::lock_guard lock(table.mutex);
        const auto found = table.factories.find(name);
        if (found != table.factories.end())
            factory = found->second;
    }
    // Called after the lock is released, so a factory may itself use the registry.
    return factory != nullptr ? factory() : nullptr;
}
