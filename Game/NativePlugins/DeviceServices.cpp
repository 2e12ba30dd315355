#include "Game/NativePlugins/DeviceServices.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Host/Device.h"

namespace
{

const std::vector<std::string>& PreferredLanguages()
{
    static const std::vector<std::string> s_Languages = host::Device::Current().GetPreferredLanguages();
    return s_Languages;
}

}  // namespace

extern "C" std::int32_t GetPreferredLanguageCount()
{
    return static_cast<std::int32_t>(PreferredLanguages().size());
}

extern "C" char* GetPreferredLanguage(std::int32_t index)
{
    const std::vector<std::string>& languages = PreferredLanguages();
    if (index < 0 || static_cast<std::size_t>(index) >= languages.size())
        return nullptr;
    const std::string& language = languages[static_cast<std::size_t>(index)];
    char* copy = static_cast<char*>(std::malloc(language.size() + 1));
    if (copy != nullptr)
        std::memcpy(copy, language.c_str(), language.size() + 1);
    return copy;
}
