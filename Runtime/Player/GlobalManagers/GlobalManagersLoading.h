#pragma once
// The player's start-up steps over its global managers file, which the data
// folder holds as "globalgamemanagers" (with "globalgamemanagers.assets"
// beside it for the assets the managers use).
//
// Contract:
// - The data folder is the current directory (the player's start-up makes
//   it so), the persistent manager and the object loader exist
//   (InitPersistentManager, InitPersistentObjectLoader), and the type half of
//   the manager table is filled (InitializeGameManagerTypes). Main thread.
// - Without graphics: the whole file is loaded and awoken, so every manager
//   it stores is created through its class's factory and awake; then the
//   table takes managers 0, 1, 10, 6, 11 and 19 in that order.
// - With graphics: the table takes every stored global manager; then the
//   preload data of the assets file and that whole file are loaded.
// - A failing step is reported (error) with the player's text and gives
//   false: the player does not go on.

// Without graphics. A missing file reports "No GlobalGameManagers file was
// found at <path>, quitting player!"; a missing or mistyped manager
// "PlayerInitEngineNoGraphics settings: <reason>".
bool PlayerLoadGlobalManagersWithoutGraphics();

// With graphics, after the step without graphics. A failure reports
// "PlayerInitEngineGraphics: <reason>".
bool PlayerLoadGlobalManagersWithGraphics();

inline constexpr const char* kGlobalGameManagersPath = "globalgamemanagers";
inline constexpr const char* kGlobalGameManagersAssetsPath = "globalgamemanagers.assets";
