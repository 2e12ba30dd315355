#include "Tools/ShaderBuilder/GlslValidator.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

#include "Platform/System/StoredFiles.h"

extern char** environ;

namespace
{
constexpr std::size_t kMaxLogBytes = std::size_t(1) << 20;

std::string MakePrivateFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/ombra-glsl-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    return pattern;
}

// The validator's error lines (it also echoes the file name).
std::string ErrorLines(const std::string& output)
{
    std::istringstream lines(output);
    std::string line, errors;
    while (std::getline(lines, line))
        if (line.rfind("ERROR:", 0) == 0)
            errors += line + "\n";
    return errors.empty() ? output : errors;
}
}  // namespace

namespace
{
GlslValidation RunValidator(const std::string& validator, GlslStage stage, const std::string& text)
{
    GlslValidation result;
    const std::string folder = MakePrivateFolder();
    if (folder.empty())
    {
        result.output = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return result;
    }
    const std::string input = folder + "/stage.glsl";
    const std::string log = folder + "/log.txt";
    {
        std::ofstream file(input, std::ios::binary);
        file << text;
    }

    const char* stageName = stage == GlslStage::Vertex ? "vert" : "frag";
    std::string program = validator;
    std::string stageOption = "-S";
    std::string stageValue = stageName;
    std::string inputArgument = input;
    char* argv[] = {program.data(), stageOption.data(), stageValue.data(), inputArgument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned == 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }

    // The validator's own output, in the private folder; bounded all the same.
    std::string output;
    std::string reason;
    ReadFileBounded(log, kMaxLogBytes, output, reason);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    // The shell's "command not found" status: the program is not there.
    const bool missing = spawned == ENOENT || (spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127);
    if (spawned != 0 || missing)
    {
        result.validatorMissing = true;
        result.output =
            "cannot run '" + validator + "': install the Debian package glslang-tools (Tools/install-deps.sh does it)";
        return result;
    }
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.ok)
        result.output = ErrorLines(output);
    return result;
}

// What the validator said of each (program, stage, text) it ran on in this
// process. Its answer depends on nothing else, and the data builder validates
// the same shared sources on every build a process makes (tests build many),
// so each is run once. A program that could not be started is not kept: it
// may be there by the next call.
struct ValidationMemo
{
    std::mutex mutex;
    std::map<std::tuple<std::string, GlslStage, std::string>, GlslValidation> results;
};

ValidationMemo& Memo()
{
    static ValidationMemo* memo = new ValidationMemo;
    return *memo;
}
}  // namespace

GlslValidation ValidateGlslStage(const std::string& validator, GlslStage stage, const std::string& text)
{
    auto key = std::make_tuple(validator, stage, text);
    ValidationMemo& memo = Memo();
    {
        std::lock_guard<std::mutex> lock(memo.mutex);
        if (auto found = memo.results.find(key); found != memo.results.end())
            return found->second;
    }
    GlslValidation result = RunValidator(validator, stage, text);
    if (!result.validatorMissing)
    {
        std::lock_guard<std::mutex> lock(memo.mutex);
        memo.results.emplace(std::move(key), result);
    }
    return result;
}
