// The plug-in's preferred-language entries: the host's languages, fetched
// once, handed out as malloc copies, and null outside the list.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Game/NativePlugins/DeviceServices.h"

namespace device_services_tests
{

// The entry's copy as text, freed; "<null>" for none.
std::string Language(std::int32_t index)
{
    char* copy = GetPreferredLanguage(index);
    if (copy == nullptr)
        return "<null>";
    std::string text = copy;
    std::free(copy);
    return text;
}

// The only test of this binary that asks for the languages: the list is
// fetched by the first call, so the environment is set before it.
TEST(DeviceServices, PreferredLanguagesAreFetchedOnceAndCopiedOut)
{
    ::setenv("LANGUAGE", "pl_PL.UTF-8:ar:zh_TW", 1);
    ASSERT_EQ(GetPreferredLanguageCount(), 3);
    EXPECT_EQ(Language(0), "pl-PL");
    EXPECT_EQ(Language(1), "ar");
    EXPECT_EQ(Language(2), "zh-Hant-TW");
    EXPECT_EQ(Language(-1), "<null>");
    EXPECT_EQ(Language(3), "<null>");

    char* first = GetPreferredLanguage(0);
    char* second = GetPreferredLanguage(0);
    EXPECT_NE(first, second) << "every call a new copy";
    std::free(first);
    std::free(second);

    ::setenv("LANGUAGE", "en", 1);
    EXPECT_EQ(GetPreferredLanguageCount(), 3) << "a change is seen only after a restart";
    EXPECT_EQ(Language(0), "pl-PL");
}

}  // namespace device_services_tests
