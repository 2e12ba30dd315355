// ombra-shaderbuild: compiles shader sources as the data builder does and
// prints what each becomes (name, subshaders, passes, variants, program data
// sizes). A folder stands for every .shader file under it, in path order.
// Exit status 1 when any source fails (its errors name file and line) or a
// folder holds none.
//
//   ombra-shaderbuild [--validator <program>] <file.shader or folder>...

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/System/ProgramOptions.h"
#include "Tools/ShaderBuilder/ShaderBuilder.h"

namespace
{
int CountVariants(const SerializedShader& shader)
{
    int count = 0;
    for (const SerializedSubShader& subShader : shader.m_SubShaders)
        for (const SerializedPass& pass : subShader.m_Passes)
            count += int(pass.m_Programs[kProgramSlotVertex].m_SubPrograms.size());
    return count;
}

// The sources an argument names: the file itself, or a folder's .shader
// files (subfolders included), sorted. False when a folder holds none.
bool CollectSources(const std::string& argument, std::vector<std::string>& sources)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(argument, error))
    {
        sources.push_back(argument);
        return true;
    }
    std::vector<std::string> found;
    for (fs::recursive_directory_iterator entry(argument, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().extension() == ".shader" && entry->is_regular_file(error))
            found.push_back(entry->path().string());
    if (found.empty())
    {
        std::fprintf(stderr, "%s: a folder without .shader sources\n", argument.c_str());
        return false;
    }
    std::sort(found.begin(), found.end());
    sources.insert(sources.end(), found.begin(), found.end());
    return true;
}

bool CompileOne(const char* path, const ShaderBuildOptions& options)
{
    std::string text;
    BuiltShader built;
    std::vector<std::string> errors;
    if (!ReadShaderSource(path, path, text, errors) || !CompileShaderSource(path, text, options, built, errors))
    {
        for (const std::string& error : errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    int passes = 0;
    for (const SerializedSubShader& subShader : built.parsedForm.m_SubShaders)
        passes += int(subShader.m_Passes.size());
    std::printf("%s: \"%s\", %zu subshader(s), %d pass(es), %d variant(s), %zu + %zu bytes of program data\n", path,
                built.parsedForm.m_Name.c_str(), built.parsedForm.m_SubShaders.size(), passes,
                CountVariants(built.parsedForm), built.glesBlob.size(), built.metalBlob.size());
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions commandLine("ombra-shaderbuild", "Compiles shader sources as the data builder does and prints what "
                                                    "each becomes; exit status 1 when any source fails.");
    CLI::App& app = commandLine.App();
    ShaderBuildOptions options;
    std::vector<std::string> files;
    app.add_option("--validator", options.validator, "The GLSL validator to run (default: glslangValidator)")
        ->type_name("PROGRAM");
    app.add_option("files", files, "Shader sources (.shader), or folders of them")->required()->type_name("FILE");
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    bool ok = true;
    std::vector<std::string> sources;
    for (const std::string& file : files)
        ok = CollectSources(file, sources) && ok;
    ShaderBuilderRegistries registries;
    for (const std::string& source : sources)
        ok = CompileOne(source.c_str(), options) && ok;
    return ok ? 0 : 1;
}
