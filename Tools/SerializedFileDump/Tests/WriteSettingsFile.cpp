// Writes the player settings and the build settings with their defaults, as
// a global managers file stores them (local file ids 1 and 11), for the
// golden type-tree dump of both classes (Tests/CheckSettingsDump.cmake).
//
//   WriteSettingsSerializedFile OUTPUT

#include <cstdio>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassRegistration.h"
#include "Runtime/Persistence/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    StartupScope engine =
        StartupScope::Only({StartupStep::MainThread, StartupStep::FileSystem, StartupStep::TypeRegistry});
    if (!engine.Succeeded())
        return 1;

    Object* settings = Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register);
    Object* build = Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register);
    SerializedFileWriter writer;
    bool ok = settings != nullptr && build != nullptr;
    ok = ok && writer.AddObject(*settings, ManagerIndex::PlayerSettings + 1);
    ok = ok && writer.AddObject(*build, ManagerIndex::BuildSettings + 1);
    ok = ok && writer.WriteToFile(core::string(argv[1]));

    DestroySingleObject(settings);
    DestroySingleObject(build);
    return ok ? 0 : 1;
}
