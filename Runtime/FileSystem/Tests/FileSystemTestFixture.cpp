/*
 * Gives a test a private temporary folder, points HOME, the application folders and the bundle
 * path into it, and then starts the file system front. SetUp and TearDown mirror each other: the
 * environment and current directory that SetUp saves are put back before the folder is removed.
 * The static helpers go straight to the disk, so a test can check the front's results against
 * them.
 */
#include "Runtime/FileSystem/Tests/FileSystemTestFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/PlatformSystem.h"

void FileSystemTest::SetUp()
{
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "ombra-fs-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Root = pattern;

    // Per-user folders come from HOME alone unless a test sets the XDG ones.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
    {
        const char* value = std::getenv(name);
        // The value is copied because the setenv calls below may invalidate the pointer from
        // getenv.
        m_SavedEnvironment.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    MakeDirectory(PathOf("home"));
    setenv("HOME", PathOf("home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    SetApplicationFoldersRoot(PathOf("app-root"));
    SetBundlePath(PathOf("bundle"));

    m_SavedCurrentDirectory = FileSystem::SetCurrentDirectory("");
    m_Startup.emplace(StartupStep::FileSystem);
    ASSERT_TRUE(m_Startup->Succeeded());
}

void FileSystemTest::TearDown()
{
    // The front shuts down while its folder and variables are still in place.
    m_Startup.reset();
    FileSystem::SetCurrentDirectory(m_SavedCurrentDirectory.c_str());
    for (const auto& [name, value] : m_SavedEnvironment)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    m_SavedEnvironment.clear();
    std::error_code ignored;
    std::filesystem::remove_all(m_Root, ignored);
}

std::string FileSystemTest::PathOf(const std::string& relative) const
{
    return m_Root + "/" + relative;
}

void FileSystemTest::WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

std::string FileSystemTest::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileSystemTest::PathExists(const std::string& path)
{
    // lstat does not follow links, so a dangling link still counts as existing.
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool FileSystemTest::IsDirectoryOnDisk(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

void FileSystemTest::MakeDirectory(const std::string& path)
{
    std::filesystem::create_directories(path);
}
