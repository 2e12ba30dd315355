#pragma once
// The settings of the local game service and the control that scripts it:
// where its state and its catalogue are, whether it is there at all, and,
// for tests, failures, delays, a sign-in that needs its view or is refused,
// withdrawn newer operations and a fixed clock.
//
// Contract:
// - Main thread only. Settings take effect for the next operation; changing
//   a folder drops what was read from the old one.
// - The storage folder defaults to "GameService" in the application's
//   persistent data folder (Platform/System: Documents), the catalogue
//   folder to "Data/GameService" in the application bundle; its file is
//   kCatalogueFileName.
// - Scripted failures and delays are one-shot and first-in first-out per
//   kind of call: FailNext(Call::LoadScores, "text") makes the next score
//   load fail with that text, the one after it succeeds again.
// - Saved games live in the storage folder too; their versions are written
//   under the device name, dated by the service's clock (SetNow).
// - ResetControl puts every scripted behaviour back (the folders stay) and
//   signs the local player out of the process.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/GameService/GameService.h"

namespace gameservice
{

inline constexpr const char* kCatalogueFileName = "Catalogue.json";

// The kinds of calls a failure or delay can be scripted for.
enum class Call
{
    Authenticate,
    LoadFriends,
    LoadPlayers,
    LoadPhoto,
    LoadAchievementDescriptions,
    LoadAchievementImage,
    LoadAchievements,
    ReportAchievements,
    ResetAchievements,
    ReportScores,
    LoadScores,
    FetchSavedGames,
    LoadGameData,
    SaveGameData,
    ResolveSavedGames,
    Count,
};

enum class SignIn
{
    Silent,    // the player signs in at once (the default)
    WithView,  // the first sign-in of the process hands out the sign-in view; its Done button signs in
    Refused,   // every sign-in ends with kCancelledText
};

// --- settings ------------------------------------------------------------------------------------------
void SetStorageFolder(const std::string& folder);
std::string GetStorageFolder();
void SetCatalogueFolder(const std::string& folder);
std::string GetCatalogueFolder();
// Off: the service is absent (the "-gameservice=none" switch of a run).
void SetAvailable(bool available);

// --- scripting (tests) ---------------------------------------------------------------------------------
void FailNext(Call call, std::string text);
// Seconds on the run loop's clock before the next completion of that kind.
void DelayNext(Call call, double seconds);
// Seconds before every completion without a scripted delay (0 by default:
// the run loop's next pass).
void SetCompletionDelay(double seconds);
void SetSignIn(SignIn mode);
void SetOffered(Operation operation, bool offered);
// Every operation that has an older form answers false to Offers.
void WithdrawNewerOperations();
// Seconds since 1970 the service takes as now (scores, achievements);
// a negative value goes back to the system clock.
void SetNow(double secondsSince1970);
// The device name saved games are written under ("Linux" by default; never
// the host's own name).
void SetDeviceName(std::string name);
std::string GetDeviceName();
// Stores a version of a saved game at once, as another device signed in to
// the same player would (the date is the service's now).
void AddSavedGameVersion(const std::string& name, const std::string& deviceName, std::vector<std::uint8_t> data);
// While held, completions wait; releasing hands them to the run loop in the
// order they were made.
void HoldCompletions(bool hold);
// The achievements a completion banner was shown for, oldest first.
const std::vector<std::string>& GetShownBanners();
void ResetControl();

}  // namespace gameservice
