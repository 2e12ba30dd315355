// Writes the player settings and the build settings with their defaults, as
// a global managers file stores them (local file ids 1 and 11), for the
// golden type-tree dump of both classes (Tests/CheckSettingsDump.cmake).
//
//   WriteSettingsSerializedFile OUTPUT

#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Tools/SerializedFileDump/Tests/WriteDefaultObjects.h"

int main(int argc, char** argv)
{
    return WriteDefaultObjects(argc, argv, "WriteSettingsSerializedFile",
                               "Writes the player settings and the build settings with their defaults into OUTPUT.",
                               {{TypeOf<PlayerSettings>(), ManagerIndex::PlayerSettings + 1},
                                {TypeOf<BuildSettings>(), ManagerIndex::BuildSettings + 1}});
}
