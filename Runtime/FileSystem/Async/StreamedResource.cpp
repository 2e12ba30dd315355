/*
 * Turns a stored source path into one that may be read, then queues the read. Confinement decides
 * silently, the resolving variant adds the error report, and a read request reaches the
 * asynchronous reader only after its path has been resolved into the command.
 */
#include "Runtime/FileSystem/Async/StreamedResource.h"

#include <cstring>

#include "Runtime/CoreServices/Files/PathNamePrefix.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Async/AsyncReadManager.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/FileSystem/Utilities/PathsFromData.h"

namespace
{
bool Refuse(const core::string& source)
{
    ErrorStringFormat("Streamed resource '%s' lies outside the data folder and the mounted archives; it is not read",
                      source.c_str());
    return false;
}
}  // namespace

bool ConfineStreamedResourcePath(const core::string& source, core::string& resolved)
{
    core::string path;
    switch (ResolvePathFromData(source, AbsolutePathsFromData::AllowInsideDataFolder, path))
    {
    case PathFromData::Refused: break;
    // Only a relative result still lacks its root; the mounted and inside-data-folder results are
    // usable as returned.
    case PathFromData::Relative: resolved = AppendPathName(GetApplicationDataPath(), path); return true;
    case PathFromData::Mounted:
    case PathFromData::InsideDataFolder: resolved = path; return true;
    }
    // A refusal breaks out of the switch to here. Clearing the output keeps a path from an earlier
    // call from being taken for this one.
    resolved.clear();
    return false;
}

bool ResolveStreamedResourcePath(const core::string& source, core::string& resolved)
{
    return ConfineStreamedResourcePath(source, resolved) || Refuse(source);
}

bool RequestStreamedResourceRead(const StreamedResource& resource, void* buffer, ReadCommand& command)
{
    command.kind = kReadCommandRead;
    command.buffer = buffer;
    command.offset = resource.m_Offset;
    command.size = resource.m_Size;
    if (!ResolveStreamedResourcePath(resource.m_Source, command.path))
    {
        // This command never enters the queue, so its final status is set here; a later wait finds
        // it not queued and returns at once.
        command.status.store(kReadCommandFailed, std::memory_order_release);
        return false;
    }
    AsyncReadRequest(command);
    return true;
}
