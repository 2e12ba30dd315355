// ombra-shaderbuild: compiles shader sources as the data builder does and
// prints what each becomes (name, subshaders, passes, variants, program data
// sizes). Exit status 1 when any source fails; its errors name file and line.
//
//   ombra-shaderbuild [--validator <program>] <file.shader>...

#include <cstdio>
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
    app.add_option("files", files, "Shader sources (.shader)")->required()->type_name("FILE");
    if (const int exitCode = commandLine.Parse(argc, argv); exitCode >= 0)
        return exitCode;
    ShaderBuilderRegistries registries;
    bool ok = true;
    for (const std::string& file : files)
        ok = CompileOne(file.c_str(), options) && ok;
    return ok ? 0 : 1;
}
