/*
 * Wraps POSIX file calls so that a failing call surfaces as an IOException with errno's text.
 * Managed paths pass through Utf8; whole-file replacement is handed to WriteFileAtomically, while
 * exclusive creation, deletion and folder making call the system directly. RaiseSystemError reads
 * errno at the moment it is called, so cleanup that runs before it has to preserve the value of
 * the call that failed.
 */
#include "Game/Services/GameFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Game/Foundation/DataFileReader.h"
#include "Platform/Quarn/IO/IOException.h"

namespace Game
{

using quarn::Ref;

namespace
{
[[noreturn]] void RaiseSystemError(const std::string& what, const std::string& path)
{
    quarn::Throw<quarn::IOException>(what + " " + path + ": " + std::strerror(errno));
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size, const std::string& path)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t written = write(fd, data + done, size - done);
        // A signal can interrupt the call before any byte is written, so it is simply repeated.
        // Short writes are normal too: if 60 of 100 bytes are accepted, done becomes 60 and the
        // next call sends the other 40.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            const int saved = errno;
            close(fd);
            errno = saved;
            RaiseSystemError("cannot write", path);
        }
        done += std::size_t(written);
    }
}
}  // namespace

std::string GameFiles::Utf8(const Ref<quarn::String>& path)
{
    if (!path)
        quarn::Throw<quarn::ArgumentNullException>("path");
    return path->ToUtf8();
}

bool GameFiles::Exists(Ref<quarn::String> path)
{
    // lstat does not follow links, so a link whose target is gone still counts as existing. A null
    // path or any lstat error answers false.
    struct stat info
    {
    };
    return path && lstat(path->ToUtf8().c_str(), &info) == 0;
}

GameFiles::Bytes GameFiles::ReadAllBytes(Ref<quarn::String> path, std::int32_t maxBytes)
{
    // A negative cap becomes 0; a plain cast would turn -1 into the largest std::size_t and lift
    // the limit.
    return DataFileReader::ReadAllBytes(Utf8(path), maxBytes < 0 ? 0 : std::size_t(maxBytes));
}

void GameFiles::WriteText(const std::string& path, const std::string& bytes, bool keepBackup)
{
    std::string error;
    if (!WriteFileAtomically(path, bytes, error, StoredFileWrite{keepBackup, g_GameFileOps}))
        quarn::Throw<quarn::IOException>(error);
}

void GameFiles::WriteAllBytes(Ref<quarn::String> path, Bytes bytes, bool keepBackup)
{
    const std::string target = Utf8(path);
    WriteText(target, std::string(reinterpret_cast<const char*>(bytes->Data()), std::size_t(bytes->Length())),
              keepBackup);
}

void GameFiles::CreateExclusive(Ref<quarn::String> path, Bytes bytes)
{
    const std::string target = Utf8(path);
    // The bytes go to "<path>.part" first and are linked in under the name
    // only when complete: the name never shows a half file, and link never
    // replaces an existing one.
    const std::string part = target + ".part";
    // This open stays outside the try block: when it fails because the part file already exists,
    // that file is not ours and must not be unlinked by the handler.
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        RaiseSystemError("cannot create", part);
    // Every failing step below has closed the descriptor before it raises.
    try
    {
        WriteAll(fd, bytes->Data(), std::size_t(bytes->Length()), part);
        // The bytes are flushed to storage before link gives them their final name.
        if (fsync(fd) != 0)
        {
            const int saved = errno;
            close(fd);
            errno = saved;
            RaiseSystemError("cannot write", part);
        }
        if (close(fd) != 0)
            RaiseSystemError("cannot write", part);
        if (link(part.c_str(), target.c_str()) != 0)
            RaiseSystemError("cannot create", target);
    }
    catch (...)
    {
        const int saved = errno;
        unlink(part.c_str());
        errno = saved;
        throw;
    }
    // Both names now refer to the same file, so removing this one leaves the target intact.
    unlink(part.c_str());
}

bool GameFiles::Delete(Ref<quarn::String> path)
{
    const std::string target = Utf8(path);
    if (unlink(target.c_str()) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    RaiseSystemError("cannot delete", target);
}

void GameFiles::CreateFolder(Ref<quarn::String> path)
{
    const std::string folder = Utf8(path);
    // The search starts at 1 to skip a leading slash. "/a/b" makes "/a", then "/a/b", where slash
    // is npos and substr takes the whole path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            RaiseSystemError("cannot create the folder", part);
        if (slash == std::string::npos)
            break;
    }
    struct stat info
    {
    };
    // EEXIST was accepted above even for a plain file, so the final path is checked here. stat
    // follows links, which lets a link to a folder pass.
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        errno = ENOTDIR;
        RaiseSystemError("cannot create the folder", folder);
    }
}

Ref<quarn::String> GameFiles::CreateUniqueTemporary(Ref<quarn::String> folder)
{
    std::string pattern = Utf8(folder) + "/.probe-XXXXXX";
    // mkstemp overwrites the six X characters in place, so pattern holds the real path afterwards.
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        RaiseSystemError("cannot create a file in", Utf8(folder));
    close(fd);
    return quarn::Str(pattern);
}

}  // namespace Game

QUARN_DEFINE(Game::GameFiles);
