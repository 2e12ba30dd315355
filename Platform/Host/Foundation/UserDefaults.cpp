/*
 * Keeps a dictionary of named values in memory, loads it from a JSON file at first use and writes
 * it back on Synchronize. Each access takes the lock, then calls LoadIfNeeded, then works on
 * m_Values; Set and Remove mark the store dirty only when something really changes, and
 * Synchronize writes only a dirty store. m_Values must stay a Dictionary, because Value::Set
 * ignores any other kind.
 */
#include "Platform/Host/Foundation/UserDefaults.h"

#include <cstdlib>

#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Log.h"
#include "Platform/System/StoredFiles.h"

namespace host
{
namespace
{
// Far more than preferences ever take; a larger file is damaged (it is kept
// aside, as other damage is).
constexpr std::size_t kMaxUserDefaultsBytes = 16 << 20;
}  // namespace

UserDefaults& UserDefaults::Standard()
{
    static UserDefaults defaults;
    return defaults;
}

std::string UserDefaults::DefaultFilePath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // Only absolute paths count, since a relative one would make the file depend on the working
    // directory. With XDG_CONFIG_HOME=cfg and HOME=/home/me the folder is /home/me/.config.
    if (config != nullptr && config[0] == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.config";
    else
        folder = "/tmp";
    return folder + "/OmbraMetro/UserDefaults.json";
}

// Values not yet synchronized are dropped, so call Synchronize first to keep them. The new file is
// read at the next access, not here; an empty path leads back to the default one.
void UserDefaults::SetFilePath(const std::string& path)
{
    std::lock_guard lock(m_Mutex);
    m_Path = path;
    m_Values = Value::Dictionary();
    m_Loaded = false;
    m_Dirty = false;
}

std::string UserDefaults::GetFilePath()
{
    std::lock_guard lock(m_Mutex);
    if (m_Path.empty())
        m_Path = DefaultFilePath();
    return m_Path;
}

// The caller holds m_Mutex.
void UserDefaults::LoadIfNeeded()
{
    if (m_Loaded)
        return;
    // Set before reading, so a missing or unreadable file is tried once and not again at each
    // access.
    m_Loaded = true;
    if (m_Path.empty())
        m_Path = DefaultFilePath();
    std::string text;
    std::string error;
    RemoveStaleTemporaries(m_Path);
    const StoredFileRead read = ReadFileBounded(m_Path, kMaxUserDefaultsBytes, text, error);
    if (read == StoredFileRead::Missing)
        return;
    if (read == StoredFileRead::Failed)
    {
        // Nothing of ours to keep (a folder, a FIFO, a device, an unreadable
        // file): the next save puts a file in its place.
        Log("host: the user defaults cannot be read (%s); starting empty", error.c_str());
        return;
    }
    Value parsed;
    if (read == StoredFileRead::Read && ParseJsonValue(text, parsed, error) &&
        parsed.GetKind() == Value::Kind::Dictionary)
    {
        m_Values = std::move(parsed);
        return;
    }
    // The text parsed but is not an object, for example [1, 2], so no error was filled in.
    if (error.empty())
        error = "the file does not hold a JSON object";
    // Never lose what was there: the damaged file is kept beside the new one.
    const std::string aside = SetFileAside(m_Path);
    const bool moved = !aside.empty();
    Log("host: the user defaults in %s are damaged (%s); starting empty%s%s", m_Path.c_str(), error.c_str(),
        moved ? ", the file was kept as " : "", moved ? aside.c_str() : "");
}

Value UserDefaults::Get(const std::string& key)
{
    std::lock_guard lock(m_Mutex);
    LoadIfNeeded();
    const Value* value = m_Values.Find(key);
    // Returns a copy, because the found pointer leads into m_Values and may dangle after a later
    // change.
    return value != nullptr ? *value : Value();
}

bool UserDefaults::Has(const std::string& key)
{
    std::lock_guard lock(m_Mutex);
    LoadIfNeeded();
    return m_Values.Find(key) != nullptr;
}

void UserDefaults::Set(const std::string& key, Value value)
{
    std::lock_guard lock(m_Mutex);
    LoadIfNeeded();
    const Value* old = m_Values.Find(key);
    // Equality covers the type code too, so the same number stored with another code counts as a
    // change.
    if (old != nullptr && *old == value)
        return;
    m_Values.Set(key, std::move(value));
    m_Dirty = true;
}

void UserDefaults::Remove(const std::string& key)
{
    std::lock_guard lock(m_Mutex);
    LoadIfNeeded();
    if (m_Values.Find(key) == nullptr)
        return;
    m_Values.Remove(key);
    m_Dirty = true;
}

bool UserDefaults::Synchronize()
{
    std::lock_guard lock(m_Mutex);
    LoadIfNeeded();
    if (!m_Dirty)
        return true;
    std::string error;
    if (!WriteFileAtomically(m_Path, WriteJsonValue(m_Values) + "\n", error))
    {
        Log("host: the user defaults were not saved: %s", error.c_str());
        // m_Dirty stays true, so the next Synchronize tries again.
        return false;
    }
    m_Dirty = false;
    return true;
}

}  // namespace host
