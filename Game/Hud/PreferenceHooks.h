#pragma once
// PreferenceHooks: what the HUD's pieces keep in the player's preferences.
// The profile store stands above the HUD, so the backdrop effect and the
// display bootstrap reach its preferences only through this table, which
// the store installs while the library loads (ProfileStore.cpp).
//
// Contract:
// - GetEffectState: the trial state of the blurred backdrop
//   (ImageEffectState by value: 0 never installed, 1 on trial, 2 failed, 3
//   passed). SetEffectState stores it and writes the preferences at once,
//   so the state is on disk before anything that could crash runs.
// - LoadPreferences: the store's preferences read (once per run).
// - IsWindowed: the stored windowed flag.
// - StoreWindow: the window size and windowed flag stored, then the
//   preferences written.
// - The writes read the stored preferences first (once per run), so that
//   they never write initial values over what was stored. Reading the
//   state makes no store: before one exists it reads 0.
// - Until the store has installed the table (a program without the
//   services floor) the state reads 0 and nothing is kept.
// Main thread only.

#include <cstdint>

namespace Game
{

struct PreferenceHooks
{
    std::int32_t (*GetEffectState)();
    void (*SetEffectState)(std::int32_t state);
    bool (*LoadPreferences)();
    bool (*IsWindowed)();
    void (*StoreWindow)(std::int32_t width, std::int32_t height, bool windowed);
};

inline PreferenceHooks g_PreferenceHooks = {
    []() { return std::int32_t{0}; },        [](std::int32_t) {}, []() { return false; }, []() { return false; },
    [](std::int32_t, std::int32_t, bool) {},
};

}  // namespace Game
