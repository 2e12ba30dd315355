// The 2-D scene demo's data from the programs themselves: ombra-databuild
// twice on Assets/Game/Demo/Build.json gives the same bytes, and the player
// started on the demo data on the Metal back end (over its stand-in) runs
// its frames and ends cleanly without a warning or an error.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace scene2d_demo_program_tests
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Every file below the folder, relative, in name order.
std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// A folder of this process under the system's temporary folder.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& name)
        : m_Path(fs::temp_directory_path() / ("ombra-scene2d-demo-" + name + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(m_Path);
        fs::create_directories(m_Path);
    }
    ~TemporaryFolder() { fs::remove_all(m_Path); }
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// The program's exit status, its output in folder/output.txt; the user's
// folders of the run inside the folder, no display, the dummy audio driver.
int RunProgram(const std::vector<std::string>& command, const fs::path& folder)
{
    std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u OMBRA_DATA_FOLDER HOME='" + folder.string() +
                       "' XDG_DATA_HOME='" + (folder / "data").string() + "' XDG_CONFIG_HOME='" +
                       (folder / "config").string() + "' XDG_CACHE_HOME='" + (folder / "cache").string() +
                       "' EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy";
    for (const std::string& argument : command)
        line += " '" + argument + "'";
    line += " >'" + (folder / "output.txt").string() + "' 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Scene2DDemoData, TwoBuildsGiveTheSameBytes)
{
    TemporaryFolder work("twice");
    for (const char* out : {"first", "second"})
        ASSERT_EQ(RunProgram({OMBRA_DATABUILD, "--assets", OMBRA_ASSETS_FOLDER, "--build", "Game/Demo/Build.json",
                              "--generated", OMBRA_GENERATED_ASSETS, "--out", (work.Path() / out).string()},
                             work.Path()),
                  0)
            << ReadFile(work.Path() / "output.txt");
    const std::vector<std::string> files = FilesIn(work.Path() / "first");
    EXPECT_EQ(files, FilesIn(work.Path() / "second"));
    // The window's icon comes with the data (the player looks for it there).
    for (const char* expected :
         {"globalgamemanagers", "level0", "demo.assets", "resources.assets", "Icon/OmbraMetro.bmp"})
        EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end()) << expected;
    for (const std::string& name : files)
        EXPECT_EQ(ReadFile(work.Path() / "first" / name), ReadFile(work.Path() / "second" / name)) << name;
}

TEST(Scene2DDemoData, ThePlayerRunsTheDemoOnTheMetalStandInWithoutAReport)
{
    TemporaryFolder work("metal");
    const int status =
        RunProgram({OMBRA_PLAYER_PROGRAM, "--headless", "--frames", "30", "--screen", "512x384@1", "--data-folder",
                    (fs::path(OMBRA_DEMO_FOLDER) / "Data").string(), "-gfx-api", "metal"},
                   work.Path());
    const std::string output = ReadFile(work.Path() / "output.txt");
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("-> frames: 33"), std::string::npos) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    for (const char* noise : {"could not be loaded", "no region on the loaded font pages", "quarn error"})
        EXPECT_EQ(output.find(noise), std::string::npos) << noise << "\n" << output;
}

}  // namespace scene2d_demo_program_tests
