// Writes a shader, the shader name map and a program text asset as a data
// file stores them, for the golden type-tree dump of the three classes
// (Tests/CheckSettingsDump.cmake with -DWHAT=shaders).
//
//   WriteShaderSerializedFile OUTPUT

#include <cstdio>

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/ObjectModel/Types/TypeRegistry.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/CGProgram.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    CreateFileSystem();
    Object::StaticInitialize();
    RegisterAllClasses();
    GetTypeRegistry()->InitializeTypeIndices();
    InitializeGameManagerTypes();
    InitializeFastPropertyNames();
    InitializeShaderTags();

    Object* shader = Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, ObjectCreationMode::Register);
    Object* mapper = Object::Produce(TypeOf<ScriptMapper>(), 0, kMemBaseObject, ObjectCreationMode::Register);
    Object* program = Object::Produce(TypeOf<CGProgram>(), 0, kMemBaseObject, ObjectCreationMode::Register);
    SerializedFileWriter writer;
    bool ok = shader != nullptr && mapper != nullptr && program != nullptr;
    ok = ok && writer.AddObject(*shader, 2);
    ok = ok && writer.AddObject(*mapper, ManagerIndex::ScriptMapper + 1);
    ok = ok && writer.AddObject(*program, 6);
    ok = ok && writer.WriteToFile(core::string(argv[1]));

    DestroySingleObject(shader);
    DestroySingleObject(mapper);
    DestroySingleObject(program);
    CleanupShaderTags();
    CleanupFastPropertyNames();
    Object::StaticDestroy();
    DestroyFileSystem();
    return ok ? 0 : 1;
}
