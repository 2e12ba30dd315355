#pragma once
// The shader builder: an authored shader source (ShaderSource.h) compiled
// into the engine's stored shader form -- the parsed form, and per keyword
// variant of every pass an OpenGL ES entry (program type 4: the pass's text
// with the variant's keywords defined, its vertex channel bindings and its
// declared uniforms and samplers as parameters, every tier) in the program
// blob of platform 9, and a Metal stand-in entry (types 23 and 24, the same
// channel bindings and textures, its values gathered into one constant
// buffer "$Globals" at binding 0 laid out as Metal aligns them; its code the
// Metal back end's program form of an entry point "xlatMtlMain" of the
// stage, since the stand-in runs no shader code) in the blob of platform 14.
//
// Contract:
// - Every stage of every variant is validated with glslangValidator before
//   anything is produced; errors name "<file>:<line>" of the source. A
//   validator that cannot be run fails the build and names its package.
// - The same source gives the same bytes (the keyword registry must be set
//   up; keyword names are interned in the order the builder meets them).
// - The built shader's blob table must outlive every write of the Shader
//   object it was applied to.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShader.h"
#include "Runtime/ShadersMaterials/StoredForm/ShaderProgramBlob.h"

class Shader;

struct ShaderBuildOptions
{
    std::string validator = "glslangValidator";
};

struct BuiltShader
{
    SerializedShader parsedForm;
    dynamic_array<std::uint8_t> glesBlob = dynamic_array<std::uint8_t>(kMemDynamicArray);
    dynamic_array<std::uint8_t> metalBlob = dynamic_array<std::uint8_t>(kMemDynamicArray);
    ShaderBlobTable blobTable;
    // The names of the shaders it uses: its fallback and its UsePass shaders.
    std::vector<core::string> usedShaders;
};

// Sets up the registries the builder interns into (property names, keywords,
// shader tags) when the engine has not, and removes what it set up.
class ShaderBuilderRegistries
{
public:
    ShaderBuilderRegistries();
    ~ShaderBuilderRegistries();
    ShaderBuilderRegistries(const ShaderBuilderRegistries&) = delete;
    ShaderBuilderRegistries& operator=(const ShaderBuilderRegistries&) = delete;

private:
    bool m_PropertyNames = false;
    bool m_Keywords = false;
    bool m_Tags = false;
};

// `fileName` only names the source in messages.
bool CompileShaderSource(const std::string& fileName, const std::string& text, const ShaderBuildOptions& options,
                         BuiltShader& built, std::vector<std::string>& errors);
// The largest source file the builder reads.
inline constexpr std::size_t kMaxShaderSourceBytes = std::size_t(4) << 20;
// The source at `relativePath` inside `assetsFolder`; a path that leaves the
// folder (absolute, through "..", or through a symbolic link) is refused.
bool CompileShaderFile(const std::string& assetsFolder, const std::string& relativePath,
                       const ShaderBuildOptions& options, BuiltShader& built, std::vector<std::string>& errors);
// Reads a whole source file through the bounded reader (a regular file of at
// most kMaxShaderSourceBytes; a FIFO or device is refused, never waited on);
// false with "<name>: cannot be read: <reason>" in `errors`.
bool ReadShaderSource(const std::string& path, const std::string& name, std::string& text,
                      std::vector<std::string>& errors);
// Gives the shader object the built parsed form, name and blob table.
void ApplyBuiltShader(BuiltShader& built, Shader& shader);
