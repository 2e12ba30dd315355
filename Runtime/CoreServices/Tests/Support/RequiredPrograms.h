#pragma once
// Test helper: a test that reads its output back with another program
// (gifsicle, ImageMagick's identify and convert, sox's soxi) needs it on
// the PATH; Tools/install-deps.sh installs every one of them. Where one is
// missing the test is skipped on a developer's machine, and fails on CI
// (CI=true), where a skipped check would check nothing.
//
//   TEST(Gif, ReadsBack)
//   {
//       OMBRA_REQUIRE_PROGRAMS("gifsicle", "identify");
//       ...
//   }

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace required_programs
{
inline bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();)
    {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        if (::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The programs of the list that are not installed, joined by ", ".
inline std::string Missing(std::initializer_list<const char*> programs)
{
    std::string missing;
    for (const char* program : programs)
        if (!OnPath(program))
            missing += (missing.empty() ? "" : ", ") + std::string(program);
    return missing;
}

inline bool OnContinuousIntegration()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}
}  // namespace required_programs

#define OMBRA_REQUIRE_PROGRAMS(...)                                                                                \
    do                                                                                                             \
    {                                                                                                              \
        const std::string ombraMissingPrograms = required_programs::Missing({__VA_ARGS__});                        \
        if (!ombraMissingPrograms.empty())                                                                         \
        {                                                                                                          \
            if (required_programs::OnContinuousIntegration())                                                      \
                FAIL() << "not installed: " << ombraMissingPrograms << " (Tools/install-deps.sh installs them)";   \
            GTEST_SKIP() << "not installed: " << ombraMissingPrograms << " (Tools/install-deps.sh installs them)"; \
        }                                                                                                          \
    } while (false)
