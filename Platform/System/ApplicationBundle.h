#pragma once
// The application bundle and the user Library folder, beside the folders of
// PlatformSystem.h.
//
// - The bundle is the folder that holds the application: its executable and
//   its "Data" folder. It defaults to the folder of the running executable;
//   tools and tests point it elsewhere with SetBundlePath (at start-up: it is
//   read from any thread afterwards).
// - The Library folder is <root>/Library under the application folders' root
//   (its "Caches" folder is GetCachesFolder); created when asked for, empty
//   when the root is empty.
//
// Nothing here knows the engine: no memory labels, no reporting.

#include <string>

void SetBundlePath(const std::string& path);
std::string GetBundlePath();

std::string GetUserLibraryPath();
// The Library folder as a C string, found on the first call and kept for the
// process; null when there is none.
const char* GetApplicationLibraryFolder();
