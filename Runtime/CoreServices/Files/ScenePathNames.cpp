/*
 * Builds the scene lookup path, testing folder and extension separately because either may already
 * be present. Existing text keeps its case: "assets/Town.OMBRA" comes back unchanged.
 */
#include "Runtime/CoreServices/Files/ScenePathNames.h"

#include <cstring>

#include "Runtime/CoreServices/Utilities/StringUtilities.h"

core::string ConvertToScenePath(const core::string& name)
{
    static const char kFolder[] = "Assets/";
    static const char kExtension[] = ".ombra";
    const bool inFolder = StrNICmp(name.c_str(), kFolder, std::strlen(kFolder)) == 0;
    core::string path = inFolder ? name : core::string(kFolder) + name;
    if (!EndsWithCaseInsensitive(path.c_str(), path.size(), kExtension, std::strlen(kExtension)))
        path += kExtension;
    return path;
}
