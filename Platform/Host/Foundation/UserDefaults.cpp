#include "Platform/Host/Foundation/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Log.h"

namespace host
{
namespace
{
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

void MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size())
    {
        const ssize_t written = write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += size_t(written);
    }
    return true;
}

// Writes `data` to `path` so that the file is either the old one or the new
// one at every moment: a temporary file beside it, flushed, renamed over it,
// then the folder flushed so the rename itself is on disk.
bool WriteFileAtomically(const std::string& path, const std::string& data, std::string& error)
{
    const std::string folder = FolderOf(path);
    MakeFolders(folder);
    const std::string temporary = path + ".tmp-" + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, data) && fsync(fd) == 0;
    const int savedErrno = errno;
    close(fd);
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : savedErrno);
        unlink(temporary.c_str());
        return false;
    }
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
    {
        fsync(folderFd);
        close(folderFd);
    }
    return true;
}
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
    if (config != nullptr && config[0] == '/')
        folder = config;
    else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.config";
    else
        folder = "/tmp";
    return folder + "/OmbraMetro/UserDefaults.json";
}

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

void UserDefaults::LoadIfNeeded()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    if (m_Path.empty())
        m_Path = DefaultFilePath();
    std::ifstream file(m_Path, std::ios::binary);
    if (!file)
        return;
    std::ostringstream text;
    text << file.rdbuf();
    file.close();
    Value parsed;
    std::string error;
    if (ParseJsonValue(text.str(), parsed, error) && parsed.GetKind() == Value::Kind::Dictionary)
    {
        m_Values = std::move(parsed);
        return;
    }
    if (error.empty())
        error = "the file does not hold a JSON object";
    // Never lose what was there: the damaged file is kept beside the new one.
    const std::string aside = m_Path + ".damaged-" + std::to_string(std::time(nullptr));
    const bool moved = rename(m_Path.c_str(), aside.c_str()) == 0;
    Log("host: the user defaults in %s are damaged (%s); starting empty%s%s", m_Path.c_str(), error.c_str(),
        moved ? ", the file was kept as " : "", moved ? aside.c_str() : "");
}

Value UserDefaults::Get(const std::string& key)
{
    std::lock_guard lock(m_Mutex);
    LoadIfNeeded();
    const Value* value = m_Values.Find(key);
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
        return false;
    }
    m_Dirty = false;
    return true;
}

}  // namespace host
