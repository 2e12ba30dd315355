/*
 * Answers whether a GLSL stage compiles by looking in three places, cheapest first.
 * ValidateGlslStage checks a map held in memory, then hands over to ValidateGlslStageThroughCache,
 * which looks for an answer file on disk and finally falls back to RunValidator, which starts the
 * external program. On the way back a fresh answer is stored in both places, unless the program
 * could not be started. The map is the only state the threads share here, and its mutex guards it.
 */
#include "Tools/ShaderBuilder/GlslValidator.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "Platform/System/StoredFiles.h"

extern char** environ;

namespace
{
// 1 MiB (1048576 bytes). It bounds the log read back from a run and also sets how large a cache
// file may be.
constexpr std::size_t kMaxLogBytes = std::size_t(1) << 20;

std::string MakePrivateFolder()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, otherwise the folder would land in the root directory.
    // mkdtemp replaces the six X characters in place, so the string has to be writable.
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
    // A failure that printed no "ERROR:" line returns the full output, so the caller still has
    // something to show.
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
    // argv needs writable char pointers, so each argument gets a local string that lives until the
    // spawn has returned.
    std::string program = validator;
    std::string stageOption = "-S";
    std::string stageValue = stageName;
    std::string inputArgument = input;
    char* argv[] = {program.data(), stageOption.data(), stageValue.data(), inputArgument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open action: the actions run in order, and this one copies whatever
    // descriptor 1 is at that moment. Reversed, stderr would miss the log.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A signal can interrupt the wait. Without the retry, status would still be 0, which decodes
    // as a normal exit with code 0, and the log could be read before the child finished.
    if (spawned == 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }

    // The validator's own output, in the private folder; bounded all the same.
    std::string output;
    std::string reason;
    // Has to come before the folder is removed, since the log lies inside it.
    ReadFileBounded(log, kMaxLogBytes, output, reason);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    // The shell's "command not found" status: the program is not there.
    const bool missing = spawned == ENOENT || (spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 127);
    // posix_spawnp returns its error number instead of setting errno. Every spawn error is
    // reported as a missing validator, not just ENOENT.
    if (spawned != 0 || missing)
    {
        result.validatorMissing = true;
        result.output =
            "cannot run '" + validator + "': install the Debian package glslang-tools (Tools/install-deps.sh does it)";
        return result;
    }
    // A validator killed by a signal did not exit normally and so counts as a failed stage. On
    // success the output stays empty.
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
    // Held only for the lookup and the insertion, not while the validator runs.
    std::mutex mutex;
    std::map<std::tuple<std::string, GlslStage, std::string>, GlslValidation> results;
};

ValidationMemo& Memo()
{
    // Deliberately never deleted, so the map stays usable while other static objects are being
    // destroyed at exit.
    static ValidationMemo* memo = new ValidationMemo;
    return *memo;
}

// The program a name stands for, as PATH finds it (a name with a slash is a
// path), with its size and modification time; empty when there is none.
std::string ValidatorIdentity(const std::string& validator)
{
    std::vector<std::string> candidates;
    if (validator.find('/') != std::string::npos)
        candidates.push_back(validator);
    else if (const char* path = std::getenv("PATH"))
    {
        std::istringstream folders(path);
        std::string folder;
        // An empty PATH entry means the current directory: ":/usr/bin" yields "./name" and then
        // "/usr/bin/name".
        while (std::getline(folders, folder, ':'))
            candidates.push_back((folder.empty() ? std::string(".") : folder) + "/" + validator);
    }
    for (const std::string& candidate : candidates)
    {
        struct stat info = {};
        // The first regular file with execute permission wins, as in a PATH search; a directory of
        // the same name is passed over.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
        {
            std::error_code error;
            const std::filesystem::path resolved = std::filesystem::canonical(candidate, error);
            return (error ? candidate : resolved.string()) + " " + std::to_string(info.st_size) + " " +
                   std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
        }
    }
    return std::string();
}

// A kept answer: the question (format line, program, stage, text with its
// length), then "<ok> <output length>\n" and the output.
std::string CacheQuestion(const std::string& identity, GlslStage stage, const std::string& text)
{
    // The first line names the format. Changing it changes both the file name and the compared
    // prefix, so answers kept under the old format are no longer used.
    return std::string("ombra-glsl-validation 1\n") + identity + "\n" + (stage == GlslStage::Vertex ? "vert" : "frag") +
           "\n" + std::to_string(text.size()) + "\n" + text;
}

std::string CacheFileName(const std::string& question)
{
    // 64-bit FNV-1a; the multiplication wraps by design. Two questions may share a hash, which is
    // why the file stores the question itself and the reader compares it.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : question)
        hash = (hash ^ c) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.glsl", static_cast<unsigned long long>(hash));
    return name;
}

bool ReadCachedAnswer(const std::string& file, const std::string& question, GlslValidation& result)
{
    std::string data, reason;
    // The extra 64 bytes leave room for the flag, the length and the newline, which take at most
    // 13 bytes.
    if (ReadFileBounded(file, question.size() + kMaxLogBytes + 64, data, reason) != StoredFileRead::Read)
        return false;
    // The shortest answer is four bytes, "1 0\n". Checking for them here keeps the two index reads
    // below in range.
    if (data.compare(0, question.size(), question) != 0 || data.size() < question.size() + 4)
        return false;
    const char ok = data[question.size()];
    if ((ok != '0' && ok != '1') || data[question.size() + 1] != ' ')
        return false;
    const std::size_t lengthAt = question.size() + 2;
    const std::size_t newline = data.find('\n', lengthAt);
    // At least one digit and at most ten, so the sum below cannot overflow a 64-bit size.
    if (newline == std::string::npos || newline == lengthAt || newline - lengthAt > 10)
        return false;
    std::size_t length = 0;
    for (std::size_t i = lengthAt; i < newline; ++i)
    {
        if (data[i] < '0' || data[i] > '9')
            return false;
        length = length * 10 + static_cast<std::size_t>(data[i] - '0');
    }
    // The length must match exactly: after "0 5\n" exactly five bytes follow. A cut-off file or
    // one with trailing bytes is rejected.
    if (data.size() - (newline + 1) != length)
        return false;
    // Set only after every check has passed, so a rejected file leaves result untouched.
    result.ok = ok == '1';
    result.validatorMissing = false;
    result.output = data.substr(newline + 1);
    return true;
}

// A temporary beside the file, renamed over it once whole; nothing is kept
// when any step fails.
void WriteCachedAnswer(const std::string& folder, const std::string& file, const std::string& question,
                       const GlslValidation& result)
{
    // Made in the same folder so that the rename stays within one file system; mkstemp gives each
    // writer its own name.
    std::string temporary = folder + "/.write-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return;
    const std::string data =
        question + (result.ok ? "1 " : "0 ") + std::to_string(result.output.size()) + "\n" + result.output;
    std::size_t written = 0;
    while (written < data.size())
    {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // write may take only part of the data, so the loop continues from where it stopped.
        written += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    // A failed close counts as a failed write, since an error may surface only there.
    if (written != data.size() || !closed || ::rename(temporary.c_str(), file.c_str()) != 0)
        ::unlink(temporary.c_str());
}
}  // namespace

GlslValidation ValidateGlslStageThroughCache(const std::string& validator, GlslStage stage, const std::string& text,
                                             const std::string& cacheFolder)
{
    const std::string identity = cacheFolder.empty() ? std::string() : ValidatorIdentity(validator);
    // No cache folder, or no program found to identify, means the disk is bypassed and the
    // validator is tried directly.
    if (identity.empty())
        return RunValidator(validator, stage, text);
    const std::string question = CacheQuestion(identity, stage, text);
    const std::string file = cacheFolder + "/" + CacheFileName(question);
    GlslValidation result;
    if (ReadCachedAnswer(file, question, result))
        return result;
    result = RunValidator(validator, stage, text);
    std::error_code error;
    std::filesystem::create_directories(cacheFolder, error);
    // create_directories reports no error for a folder that already exists, so only a real failure
    // skips the write.
    if (!result.validatorMissing && !error)
        WriteCachedAnswer(cacheFolder, file, question, result);
    return result;
}

GlslValidation ValidateGlslStage(const std::string& validator, GlslStage stage, const std::string& text)
{
    auto key = std::make_tuple(validator, stage, text);
    ValidationMemo& memo = Memo();
    {
        std::lock_guard<std::mutex> lock(memo.mutex);
        if (auto found = memo.results.find(key); found != memo.results.end())
            return found->second;
    }
    const char* cacheFolder = std::getenv("OMBRA_GLSL_CACHE");
    // An unset variable becomes an empty folder name, which turns the disk cache off.
    GlslValidation result =
        ValidateGlslStageThroughCache(validator, stage, text, cacheFolder != nullptr ? cacheFolder : "");
    if (!result.validatorMissing)
    {
        std::lock_guard<std::mutex> lock(memo.mutex);
        // If two threads ran the same question at once, emplace keeps the entry that came first.
        // The key is moved because this is its last use.
        memo.results.emplace(std::move(key), result);
    }
    return result;
}
