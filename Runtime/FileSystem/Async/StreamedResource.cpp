#include "Runtime/FileSystem/Async/StreamedResource.h"

#include <cstring>

#include "Runtime/CoreServices/Files/PathNamePrefix.h"
#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/Async/AsyncReadManager.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"

namespace
{
// Whether any "/"-separated component is "..".
bool HasParentComponent(const core::string& path)
{
    const char* text = path.c_str();
    const size_t length = path.size();
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i < length && text[i] != '/')
            continue;
        if (i - start == 2 && text[start] == '.' && text[start + 1] == '.')
            return true;
        start = i + 1;
    }
    return false;
}

bool Refuse(const core::string& source)
{
    ErrorString(Format("Streamed resource '%s' lies outside the data folder and the mounted archives; it is not read",
                       source.c_str()));
    return false;
}
}  // namespace

bool ResolveStreamedResourcePath(const core::string& source, core::string& resolved)
{
    resolved.clear();
    core::string path(source);
    ConvertBackslashesToSlashes(path);
    if (path.empty() || HasParentComponent(path))
        return Refuse(source);
    if (IsPathMounted(path))
    {
        resolved = path;
        return true;
    }

    const core::string dataFolder = GetApplicationDataPath();
    const core::string absolute = path.c_str()[0] == '/' ? path : AppendPathName(dataFolder, path);
    if (!IsPathBelowRoot(absolute, dataFolder) || absolute.size() == dataFolder.size())
        return Refuse(source);
    resolved = absolute;
    return true;
}

bool RequestStreamedResourceRead(const StreamedResource& resource, void* buffer, ReadCommand& command)
{
    command.kind = kReadCommandRead;
    command.buffer = buffer;
    command.offset = resource.m_Offset;
    command.size = resource.m_Size;
    if (!ResolveStreamedResourcePath(resource.m_Source, command.path))
    {
        command.status.store(kReadCommandFailed, std::memory_order_release);
        return false;
    }
    AsyncReadRequest(command);
    return true;
}
