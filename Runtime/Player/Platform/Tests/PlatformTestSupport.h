#pragma once
// What the platform-service tests share: a temporary folder and the user
// defaults pointed at a file inside it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Host/Foundation/UserDefaults.h"

namespace platform_test
{
class TemporaryDefaults
{
public:
    TemporaryDefaults()
    {
        char pattern[] = "/tmp/ombra-platform-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Folder = pattern;
        host::UserDefaults::Standard().SetFilePath(m_Folder + "/UserDefaults.json");
    }
    ~TemporaryDefaults()
    {
        host::UserDefaults::Standard().SetFilePath("");
        std::filesystem::remove_all(m_Folder);
    }
    // Reads the file again, as the next run of the program would.
    static void Restart() { host::UserDefaults::Standard().SetFilePath(host::UserDefaults::Standard().GetFilePath()); }
    const std::string& Folder() const { return m_Folder; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_Folder + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string m_Folder;
};
}  // namespace platform_test
