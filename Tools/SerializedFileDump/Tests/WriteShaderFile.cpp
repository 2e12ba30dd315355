// Writes a shader, the shader name map and a program text asset as a data
// file stores them, for the golden type-tree dump of the three classes
// (Tests/CheckSettingsDump.cmake with -DWHAT=shaders).
//
//   WriteShaderSerializedFile OUTPUT

#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/CGProgram.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Tools/SerializedFileDump/Tests/WriteDefaultObjects.h"

namespace
{
void StartShaderNames()
{
    InitializeFastPropertyNames();
    InitializeShaderTags();
}

void StopShaderNames()
{
    CleanupShaderTags();
    CleanupFastPropertyNames();
}
}  // namespace

int main(int argc, char** argv)
{
    return WriteDefaultObjects(
        argc, argv, "WriteShaderSerializedFile",
        "Writes a shader, the shader name map and a program text asset with their defaults into OUTPUT.",
        {{TypeOf<Shader>(), 2}, {TypeOf<ScriptMapper>(), ManagerIndex::ScriptMapper + 1}, {TypeOf<CGProgram>(), 6}},
        &StartShaderNames, &StopShaderNames);
}
