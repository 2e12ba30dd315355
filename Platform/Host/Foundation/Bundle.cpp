/*
 * Gives the paths of the application's folder and its resources, and the settings kept in
 * Info.json. GetIdentifier asks GetInfo, which asks GetInfoDictionary, so the first lookup loads
 * the file. ReloadInfo empties the same m_Info that GetInfoDictionary returns by reference, so
 * don't hold that reference across it.
 */
#include "Platform/Host/Foundation/Bundle.h"

#include <sys/stat.h>

#include "Platform/Host/Log.h"
#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/StoredFiles.h"

namespace host
{
namespace
{
// Info.json is a few kilobytes of settings.
constexpr std::size_t kMaxInfoFileBytes = 1 << 20;
}  // namespace

Bundle& Bundle::Main()
{
    static Bundle bundle;
    return bundle;
}

std::string Bundle::GetPath() const
{
    return GetBundlePath();
}

const Value& Bundle::GetInfoDictionary()
{
    if (m_Loaded)
        return m_Info;
    // Set before the read, so a missing or broken file is tried and logged once, not at each
    // lookup.
    m_Loaded = true;
    m_Info = Value::Dictionary();
    const std::string path = GetPath() + "/Info.json";
    std::string text;
    std::string error;
    const StoredFileRead read = ReadFileBounded(path, kMaxInfoFileBytes, text, error);
    if (read == StoredFileRead::Missing)
        return m_Info;
    // Parsed apart from m_Info, which stays an empty dictionary on any failure.
    Value parsed;
    if (read != StoredFileRead::Read)
        Log("host: Info.json cannot be read (%s); the application settings are the defaults", error.c_str());
    else if (!ParseJsonValue(text, parsed, error))
        Log("host: %s is not valid JSON: %s", path.c_str(), error.c_str());
    else if (parsed.GetKind() != Value::Kind::Dictionary)
        Log("host: %s must hold a JSON object", path.c_str());
    else
        m_Info = std::move(parsed);
    return m_Info;
}

const Value* Bundle::GetInfo(const std::string& key)
{
    return GetInfoDictionary().Find(key);
}

std::string Bundle::GetIdentifier()
{
    const Value* identifier = GetInfo("CFBundleIdentifier");
    return identifier != nullptr && identifier->GetKind() == Value::Kind::Text ? identifier->AsText() : "";
}

std::string Bundle::PathForResource(const std::string& name, const std::string& type) const
{
    // A NUL would end the path early for stat, while the returned string kept the rest.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
        type.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        return "";
    const std::string path = GetPath() + "/" + name + (type.empty() ? "" : "." + type);
    struct stat info
    {
    };
    // A folder of that name isn't a regular file and gives the empty string.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : "";
}

void Bundle::ReloadInfo()
{
    m_Loaded = false;
    m_Info = Value();
}

}  // namespace host
