// The internal calls of OmbraEngine.SocialPlatforms.GameCenter.GameCenterPlatform
// and GcLeaderboard, over the Game Center back end. Each family registers
// exactly the names the engine's internal-call table lists for its class:
// a name without a function here (or a function without a name there) is a
// programming error, asserted at registration.

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Classes/GameCenter/AchievementWrapper.h"
#include "Classes/GameCenter/GameCenterBridge.h"
#include "Classes/GameCenter/LeaderboardWrapper.h"
#include "Classes/GameCenter/PlayerWrapper.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"

namespace game_center_bindings
{
using ManagedObject = quarn::Object*;
using ManagedString = quarn::String*;
using ManagedArray = quarn::ArrayBase*;

// These texts must match the class part of the names in the internal-call table exactly, because
// registration finds its entries by comparing them.
constexpr const char* kGameCenterPlatformClass = "OmbraEngine.SocialPlatforms.GameCenter.GameCenterPlatform";
constexpr const char* kGcLeaderboardClass = "OmbraEngine.SocialPlatforms.GameCenter.GcLeaderboard";

// A managed text in the service's text type (UTF-8).
std::string ManagedText(ManagedString text)
{
    const core::string converted = ScriptingStringToCore(text);
    return std::string(converted.c_str(), converted.size());
}

// A managed string array in order; elements that are no text become empty.
std::vector<std::string> ManagedTexts(ManagedArray array)
{
    std::vector<std::string> texts;
    const size_t count = ScriptingArrayCount(array);
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The checked conversion gives null for an element that is not a string. Such an element
        // still takes its place in the result, so positions in the list match positions in the
        // managed array.
        quarn::Ref<quarn::String> text =
            quarn::As<quarn::String>(quarn::Ref<quarn::Object>(ScriptingArrayGetObject(array, i)));
        texts.push_back(ManagedText(text.Get()));
    }
    return texts;
}

// --- GameCenterPlatform ---------------------------------------------------------------------------------------

void Internal_Authenticate()
{
    GameCenterAuthenticate();
}

ScriptingBool Internal_Authenticated()
{
    return NativeBoolToScripting(GameCenterAuthenticated());
}

ManagedString Internal_UserName()
{
    return GameCenterString(GameCenterUserName());
}

ManagedString Internal_UserID()
{
    return GameCenterString(GameCenterUserID());
}

ScriptingBool Internal_Underage()
{
    return NativeBoolToScripting(GameCenterUnderage());
}

ManagedObject Internal_UserImage()
{
    return GameCenterUserImage();
}

void Internal_LoadFriends(ManagedObject callback)
{
    GameCenterLoadFriends(callback);
}

void Internal_LoadAchievementDescriptions(ManagedObject callback)
{
    GameCenterLoadAchievementDescriptions(callback);
}

void Internal_LoadAchievements(ManagedObject callback)
{
    GameCenterLoadAchievements(callback);
}

// The identifier is copied into a native string before the call, so a report that waits for a load
// does not depend on the managed string. The callback is passed on as an object, and
// GameCenterReportProgress takes a strong handle to it.
void Internal_ReportProgress(ManagedString identifier, double progress, ManagedObject callback)
{
    GameCenterReportProgress(ManagedText(identifier), progress, callback);
}

void Internal_ReportScore(std::int64_t score, ManagedString identifier, ManagedObject callback)
{
    GameCenterReportScore(score, ManagedText(identifier), callback);
}

void Internal_LoadScores(ManagedString identifier, ManagedObject callback)
{
    GameCenterLoadScores(ManagedText(identifier), callback);
}

void Internal_ShowAchievementsUI()
{
    GameCenterShowAchievementsUI();
}

void Internal_ShowLeaderboardUI()
{
    GameCenterShowLeaderboardUI();
}

// The whole array is converted before the back end is entered, so the request works on native
// copies of the identifiers.
void Internal_LoadUsers(ManagedArray identifiers, ManagedObject callback)
{
    GameCenterLoadUsers(ManagedTexts(identifiers), callback);
}

void Internal_ResetAllAchievements()
{
    GameCenterResetAllAchievements();
}

// The setting is stored in the back end's state and read at each progress report, so it affects
// later reports and not those already sent.
void Internal_ShowDefaultAchievementBanner(ScriptingBool show)
{
    GameCenterShowDefaultAchievementBanner(ScriptingBoolToNative(show));
}

void Internal_ShowSpecificLeaderboardUI(ManagedString identifier, std::int32_t timeScope)
{
    GameCenterShowSpecificLeaderboardUI(ManagedText(identifier), timeScope);
}

// --- GcLeaderboard ------------------------------------------------------------------------------------------

void GcLeaderboard_Internal_LoadScores(ManagedObject self, ManagedString identifier, std::int32_t from,
                                       std::int32_t count, ManagedArray userIdentifiers, std::int32_t playerScope,
                                       std::int32_t timeScope, ManagedObject callback)
{
    // A null array leaves the optional empty, while an array of length 0 gives a list that is
    // present but empty. The back end can therefore tell "no users named" from "a list without
    // users".
    std::optional<std::vector<std::string>> users;
    if (userIdentifiers != nullptr)
        users = ManagedTexts(userIdentifiers);
    GcLeaderboardLoadScores(self, ManagedText(identifier), from, count, users, playerScope, timeScope, callback);
}

// The managed names of this method and of Dispose have no Internal_ prefix, so their table entries
// are spelled without it.
ScriptingBool GcLeaderboard_Loading(ManagedObject self)
{
    return NativeBoolToScripting(GcLeaderboardLoading(self));
}

void GcLeaderboard_Dispose(ManagedObject self)
{
    GcLeaderboardDispose(self);
}

// --- registration ---------------------------------------------------------------------------------------------

struct GameCenterBinding
{
    const char* method;
    void (*add)(const char* fullName);
};

// Each native function gets its own instance, which passes the function on with its full type. The
// signature is therefore still known where the runtime registers it.
template <auto Function>
void AddGameCenterCall(const char* fullName)
{
    quarn::ScriptingAddInternalCall(fullName, Function);
}

// Each text must equal the part after "::" in the name table, letter for letter. Adding a call
// means changing both this table and the name table, or one of the assertions in
// RegisterFromNameTable fails.
const GameCenterBinding kGameCenterPlatformBindings[] = {
    {"Internal_Authenticate", &AddGameCenterCall<&Internal_Authenticate>},
    {"Internal_Authenticated", &AddGameCenterCall<&Internal_Authenticated>},
    {"Internal_UserName", &AddGameCenterCall<&Internal_UserName>},
    {"Internal_UserID", &AddGameCenterCall<&Internal_UserID>},
    {"Internal_Underage", &AddGameCenterCall<&Internal_Underage>},
    {"Internal_UserImage", &AddGameCenterCall<&Internal_UserImage>},
    {"Internal_LoadFriends", &AddGameCenterCall<&Internal_LoadFriends>},
    {"Internal_LoadAchievementDescriptions", &AddGameCenterCall<&Internal_LoadAchievementDescriptions>},
    {"Internal_LoadAchievements", &AddGameCenterCall<&Internal_LoadAchievements>},
    {"Internal_ReportProgress", &AddGameCenterCall<&Internal_ReportProgress>},
    {"Internal_ReportScore", &AddGameCenterCall<&Internal_ReportScore>},
    {"Internal_LoadScores", &AddGameCenterCall<&Internal_LoadScores>},
    {"Internal_ShowAchievementsUI", &AddGameCenterCall<&Internal_ShowAchievementsUI>},
    {"Internal_ShowLeaderboardUI", &AddGameCenterCall<&Internal_ShowLeaderboardUI>},
    {"Internal_LoadUsers", &AddGameCenterCall<&Internal_LoadUsers>},
    {"Internal_ResetAllAchievements", &AddGameCenterCall<&Internal_ResetAllAchievements>},
    {"Internal_ShowDefaultAchievementBanner", &AddGameCenterCall<&Internal_ShowDefaultAchievementBanner>},
    {"Internal_ShowSpecificLeaderboardUI", &AddGameCenterCall<&Internal_ShowSpecificLeaderboardUI>},
};

// Internal_LoadScores occurs in both tables. The class name keeps the two registrations apart, and
// the native function has a different name so that taking its address is not ambiguous.
const GameCenterBinding kGcLeaderboardBindings[] = {
    {"Internal_LoadScores", &AddGameCenterCall<&GcLeaderboard_Internal_LoadScores>},
    {"Loading", &AddGameCenterCall<&GcLeaderboard_Loading>},
    {"Dispose", &AddGameCenterCall<&GcLeaderboard_Dispose>},
};

// Registers the table's names of the class with this family's functions.
void RegisterFromNameTable(const char* className, std::span<const GameCenterBinding> bindings)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    const size_t prefixLength = std::strlen(className);
    size_t registered = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const char* name = names[i];
        // The separator is tested too, so a longer class name that merely begins with className
        // does not match. The second comparison runs only after the first has matched, which means
        // the name has at least prefixLength characters and the offset stays inside the string.
        if (std::strncmp(name, className, prefixLength) != 0 || std::strncmp(name + prefixLength, "::", 2) != 0)
            continue;
        // For GcLeaderboard the prefix has 52 characters, so the method name begins at offset 54,
        // after the two colons.
        const char* method = name + prefixLength + 2;
        const GameCenterBinding* binding = nullptr;
        for (const GameCenterBinding& candidate : bindings)
            if (std::strcmp(candidate.method, method) == 0)
                binding = &candidate;
        AssertFormatMsg(binding != nullptr, "The internal call %s has no native function", name);
        // Where the assertion does not stop the program, a name without a function is skipped and
        // not counted.
        if (binding != nullptr)
        {
            // The full name is registered, class and separator included, not the shortened method
            // name used for the search.
            binding->add(name);
            ++registered;
        }
    }
    // Every match added one, so the platform table with its 18 entries needs 18 listed names. A
    // lower count means that some entry was never found.
    AssertFormatMsg(registered == bindings.size(), "%s binds functions the internal-call table does not list",
                    className);
}

// Each class needs its own pass with its own table, because a method name alone does not identify
// a call.
void RegisterGameCenterBindings()
{
    RegisterFromNameTable(kGameCenterPlatformClass, kGameCenterPlatformBindings);
    RegisterFromNameTable(kGcLeaderboardClass, kGcLeaderboardBindings);
}
}  // namespace game_center_bindings
using namespace game_center_bindings;

OMBRA_INTERNAL_CALL_FAMILY(&RegisterGameCenterBindings);
