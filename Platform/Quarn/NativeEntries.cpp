#include "Platform/Quarn/NativeEntries.h"

#include <map>
#include <mutex>
#include <utility>

QUARN_DEFINE(quarn::TypeLoadException);
QUARN_DEFINE(quarn::EntryPointNotFoundException);

namespace quarn
{

namespace
{
std::mutex s_Lock;

std::map<std::pair<std::string, std::string>, void*, std::less<>>& Entries()
{
    static std::map<std::pair<std::string, std::string>, void*, std::less<>> entries;
    return entries;
}
}  // namespace

void NativeEntries::Register(std::string_view library, std::string_view entry, void* function)
{
    std::lock_guard<std::mutex> hold(s_Lock);
    Entries()[{std::string(library), std::string(entry)}] = function;
}

void NativeEntries::Unregister(std::string_view library)
{
    std::lock_guard<std::mutex> hold(s_Lock);
    auto& entries = Entries();
    for (auto it = entries.begin(); it != entries.end();)
        it = it->first.first == library ? entries.erase(it) : std::next(it);
}

void* NativeEntries::Find(std::string_view library, std::string_view entry)
{
    std::lock_guard<std::mutex> hold(s_Lock);
    auto& entries = Entries();
    auto found = entries.find(std::make_pair(std::string(library), std::string(entry)));
    return found == entries.end() ? nullptr : found->second;
}

}  // namespace quarn
