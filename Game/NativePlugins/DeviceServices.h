#pragma once
// Device service entries of the game's native plug-in: the store's review
// prompt, the user's preferred languages (from which the game picks the
// language of its texts), the idle timer, and a watch on whether the app
// store's host can be reached.
//
// Contract:
// - Booleans come back as integers (1 true, 0 false).
// - The store review prompt is not offered here: StoreReviewIsSupported
//   answers 0 and StoreReviewRequest does nothing.
// - The language list is the host's (host::Device::GetPreferredLanguages:
//   language tags such as "pt-BR" or "zh-Hant-TW", most preferred first),
//   fetched by whichever entry runs first and kept for the life of the
//   program: a change of the languages while the game runs is seen only
//   after a restart.
// - GetPreferredLanguage returns a new copy of entry `index` as UTF-8, made
//   with malloc: the caller owns it and frees it with free. An index that is
//   negative or not below the count gives null.
// - SetIdleTimerDisabled sets the host application's flag (while it is set
//   the window keeps the screen saver away).
// - StartStoreWatch makes a new monitor of the store's host (kStoreHostName)
//   in place of any earlier one and keeps `callback` in place of any earlier
//   one (null: none). Each report of the monitor is posted to the main run
//   loop, where it sets the reachable flag and calls the kept callback with
//   1 or 0; so the callback always runs on the main thread, after the entry
//   has returned. The flag is 0 until the first report is delivered. The
//   host's monitor never probes the network (Platform/Host/Reachability.h).
// - Main thread, as the game calls every entry.

#include <cstdint>

namespace NativePlugins
{
inline constexpr const char* kStoreHostName = "apps.apple.com";
}  // namespace NativePlugins

extern "C"
{
    using StoreWatchCallback = void (*)(std::int32_t reachable);

    std::int32_t StoreReviewIsSupported();
    void StoreReviewRequest();

    // The number of preferred languages; 0 when the system gives none.
    std::int32_t GetPreferredLanguageCount();
    char* GetPreferredLanguage(std::int32_t index);

    void SetIdleTimerDisabled(bool disabled);

    void StartStoreWatch(StoreWatchCallback callback);
    std::int32_t IsStoreReachable();

}  // extern "C"
