#include "Platform/Quarn/InternalCalls.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Platform/Quarn/Exceptions.h"
#include "Platform/Quarn/Log.h"

namespace quarn
{
namespace
{

struct Entry
{
    void* function;
    const std::type_info* signature;
};

// Filled at start-up (possibly before the runtime exists), read ever after.
struct Table
{
    std::shared_mutex mutex;
    std::map<std::string, Entry, std::less<>> entries;
};

Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

const Entry* Find(Table& table, const char* fullName)
{
    std::string_view name(fullName);
    auto found = table.entries.find(name);
    if (found != table.entries.end())
        return &found->second;
    std::size_t paren = name.find('(');
    if (paren == std::string_view::npos)
        return nullptr;
    found = table.entries.find(name.substr(0, paren));
    return found == table.entries.end() ? nullptr : &found->second;
}

std::string Demangle(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                &std::free);
    return status == 0 && text ? text.get() : type.name();
}

}  // namespace

namespace detail
{

void RegisterInternalCall(const char* name, void* function, const std::type_info& signature)
{
    Table& table = TheTable();
    std::unique_lock lock(table.mutex);
    table.entries[name] = Entry{function, &signature};
}

void* BindInternalCall(const char* fullName, const std::type_info& signature)
{
    Entry entry{};
    {
        Table& table = TheTable();
        std::shared_lock lock(table.mutex);
        const Entry* found = Find(table, fullName);
        if (found)
            entry = *found;
    }
    if (entry.function && *entry.signature != signature)
    {
        Report(LogSeverity::Error, "Internal call %s is registered as %s but called as %s", fullName,
               Demangle(*entry.signature).c_str(), Demangle(signature).c_str());
        entry.function = nullptr;
    }
    if (!entry.function)
        Throw<MissingMethodException>(fullName);
    return entry.function;
}

}  // namespace detail

void* LookupInternalCall(const char* fullName) noexcept
{
    Table& table = TheTable();
    std::shared_lock lock(table.mutex);
    const Entry* found = Find(table, fullName);
    return found ? found->function : nullptr;
}

}  // namespace quarn
