#pragma once
// What the 3-D first scene's tests share: the player program run as CI
// starts it on the scene's demo data folder (headless, in a folder of its own
// for the user's data, its output kept), that data built from a copy of
// Assets/ that a test changes first, and the reading of the pictures the
// player writes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"

extern char** environ;

namespace first_scene
{
namespace fs = std::filesystem;

// The picture of every golden test: the screen the scene is drawn at,
// and the frames after which the engine's splash (2.5 s of the headless
// host's virtual 60 Hz clock) has long gone.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr int kFrames = 200;

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A folder of this process below the system's temporary folder, removed
// when the test ends.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const std::string& name)
        : m_Path(fs::temp_directory_path() / ("ombra-first-scene-" + name + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(m_Path);
        fs::create_directories(m_Path);
    }
    ~TemporaryFolder() { fs::remove_all(m_Path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// What a program run left: its exit status (-1 when it did not end by
// itself) and everything it wrote to standard output and error.
struct ProgramRun
{
    int status = -1;
    std::string output;
    std::string errors;
};

// Runs `program` with the arguments in `folder` (the working folder, and the
// home and per-user folders of the run), with the environment of a headless
// CI run: surfaceless EGL, no display, the dummy audio driver, and the 3-D
// scene's data folder where the arguments name none (the player's own data
// beside it is the game's).
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                             const fs::path& folder)
{
    ProgramRun run;
    const fs::path out = folder / "stdout.txt";
    const fs::path err = folder / "stderr.txt";
    std::vector<std::string> environment = {"HOME=" + folder.string(),
                                            "XDG_DATA_HOME=" + (folder / "data").string(),
                                            "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                            "XDG_CACHE_HOME=" + (folder / "cache").string(),
                                            "EGL_PLATFORM=surfaceless",
                                            "SDL_AUDIODRIVER=dummy",
                                            "OMBRA_DATA_FOLDER=" + (fs::path(OMBRA_PLAYER_FOLDER) / "Data").string()};
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable = *entry;
        const std::string name = variable.substr(0, variable.find('='));
        const bool replaced = name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "EGL_PLATFORM" ||
                              name == "SDL_AUDIODRIVER" || name == "DISPLAY" || name == "WAYLAND_DISPLAY" ||
                              name == "OMBRA_DATA_FOLDER";
        if (!replaced)
            environment.push_back(variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    run.output = ReadFile(out);
    run.errors = ReadFile(err);
    return run;
}

// Runs ombra-databuild on the 3-D scene's build description in `assets` into
// `data`, with the content the build generates (the font pages) as the
// scene's data folder has it; a successful build gets the managed metadata
// file that folder holds beside it.
inline ProgramRun BuildData(const fs::path& assets, const fs::path& data, const fs::path& folder)
{
    ProgramRun build = RunProgram(OMBRA_DATABUILD,
                                  {"--assets", assets.string(), "--build", "Scene3DDemo/Build.json", "--out",
                                   data.string(), "--generated", OMBRA_GENERATED_ASSETS},
                                  folder);
    if (build.status == 0)
        fs::copy(fs::path(OMBRA_PLAYER_FOLDER) / "Data/Managed", data / "Managed", fs::copy_options::recursive);
    return build;
}

// The player's data built from a copy of Assets/ that `change` edits first
// (the assets folder is its argument): the data folder, or an empty path
// with a test failure when the build fails.
inline fs::path BuildChangedData(const fs::path& folder,
                                 const std::function<void(const fs::path& assets)>& change = nullptr)
{
    const fs::path assets = folder / "Assets";
    fs::copy(OMBRA_ASSETS_FOLDER, assets, fs::copy_options::recursive);
    if (change)
        change(assets);
    const ProgramRun build = BuildData(assets, folder / "Data", folder);
    EXPECT_EQ(build.status, 0) << build.output << build.errors;
    return build.status == 0 ? folder / "Data" : fs::path();
}

// Replaces the one place of `from` in the file (a test failure when it is
// not there exactly once).
inline void ReplaceInFile(const fs::path& path, const std::string& from, const std::string& to)
{
    std::string text = ReadFile(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << path;
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from << " twice in " << path;
    text.replace(at, from.size(), to);
    WriteFile(path, text);
}

// Pixels of the error shader's magenta: red and blue near full, green near
// none.
inline int CountMagentaPixels(const Image& image)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        const std::uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const std::uint8_t* p = row + 4 * x;
            count += p[0] > 200 && p[2] > 200 && p[1] < 60 ? 1 : 0;
        }
    }
    return count;
}

}  // namespace first_scene
