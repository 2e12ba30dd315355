#pragma once
// The form of scene paths: "Assets/" + the scene's path + ".ombra". The build
// settings and the asset-bundle manager both look scenes up by it.

#include "Runtime/CoreServices/Strings/CoreString.h"

// Prefixes "Assets/" and appends ".ombra" where they are missing (ASCII case
// ignored): "Levels/Town" gives "Assets/Levels/Town.ombra".
core::string ConvertToScenePath(const core::string& name);
