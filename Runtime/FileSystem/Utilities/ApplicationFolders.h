#pragma once
// The application's standard folders, as the managed API's properties of the
// same names report them.
//
// Contract:
// - Data path: the data folder the player was started on
//   (SetApplicationDataFolder, which the player's start calls before anything
//   reads it), or, before that, the application folder (from the front)
//   joined with "Data"; the streaming-assets path is the data path joined
//   with "Raw".
// - Persistent data path (the platform's documents folder) and temporary
//   cache path (its caches folder) are asked of the platform on every call;
//   a missing folder is created with its parents. Empty when the platform
//   gives none or it cannot be created.
// - The shared folder is the relative path "Shared".
// - Any thread, once the front exists.

#include "Runtime/CoreServices/Strings/CoreString.h"

void SetApplicationDataFolder(const core::string& folder);
core::string GetApplicationDataPath();
core::string GetStreamingAssetsPath();
core::string GetPersistentDataPath();
core::string GetTemporaryCachePath();
core::string GetSharedFolderPath();
