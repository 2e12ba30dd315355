/*
 * Holds the state shared by the game-service variants and supplies default behaviour for language,
 * exports and sharing. Constructing a platform makes it the current one, which the menu hooks and
 * gated containers look up. State and name changes travel outward as events: the setters store the
 * value, then raise the delegate, which reaches menu listeners through small wrappers.
 * SyncAchievements and ReconcileLocalScore compare the profile store with the service, using
 * virtual calls that a variant may override. Saving and sharing write their files through
 * GameFiles, with managed exceptions logged and turned into a false result.
 */
#include "Game/Services/Platform.h"

#include <filesystem>
#include <string>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Hud/MapProgress.h"
#include "Game/Hud/ScoreRecord.h"
#include "Game/Services/GameCenterPlatform.h"
#include "Game/Services/GameFiles.h"
#include "Game/Services/ProfileStore.h"
#include "Game/UI/Screens/MenuHooks.h"
#include "Game/UI/Widgets/Panels/PlatformGatedContainer.h"
#include "Platform/Host/ActivityViewController.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/PlayerPrefs.h"

namespace Game
{

using quarn::Ref;

void Platform::QuarnDescribe(quarn::ClassBuilder<Platform>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(PlayerName, quarn::FieldFlags::Private);
    QUARN_FIELD(State, quarn::FieldFlags::Private);
    QUARN_FIELD(PlatformKey, quarn::FieldFlags::Private);
    QUARN_FIELD(StateChanged, quarn::FieldFlags::Private);
    QUARN_FIELD(PlayerNameChanged, quarn::FieldFlags::Private);
    QUARN_FIELD(StoreReachableChanged, quarn::FieldFlags::Private);
    QUARN_FIELD(StoreUrl, quarn::FieldFlags::Private);
    QUARN_STATIC_FIELD(s_Current, quarn::FieldFlags::Private);
    QUARN_METHOD(GetCurrent);
    QUARN_METHOD(get_State);
    QUARN_METHOD(set_State);
    QUARN_METHOD(get_PlayerName);
    QUARN_METHOD(set_PlayerName);
    QUARN_METHOD(get_PlatformKey);
    QUARN_METHOD(set_PlatformKey);
    QUARN_METHOD(get_StoreUrl);
    QUARN_METHOD(set_StoreUrl);
    QUARN_METHOD(add_StateChanged);
    QUARN_METHOD(remove_StateChanged);
    QUARN_METHOD(add_PlayerNameChanged);
    QUARN_METHOD(remove_PlayerNameChanged);
    QUARN_METHOD(add_StoreReachableChanged);
    QUARN_METHOD(remove_StoreReachableChanged);
    QUARN_METHOD(RaiseStateChanged);
    QUARN_METHOD(RaiseStoreReachableChanged);
    QUARN_METHOD(SyncAchievements);
    QUARN_METHOD(FetchStoreLink);
    QUARN_METHOD(CheckForUpdate);
    QUARN_METHOD(ReconcileLocalScore);
    // The virtual operations, in slot order (kSlotNames).
    QUARN_METHOD(Init, MethodFlags::Virtual);
    QUARN_METHOD(Shutdown, MethodFlags::Virtual);
    QUARN_METHOD(Update, MethodFlags::Virtual);
    QUARN_METHOD(IsReady, MethodFlags::Virtual);
    QUARN_METHOD(GetDeviceId, MethodFlags::Virtual);
    QUARN_METHOD(GetLanguage, MethodFlags::Virtual);
    QUARN_METHOD(AddSettingsItems, MethodFlags::Virtual);
    QUARN_METHOD(AddSignInButton, MethodFlags::Virtual);
    QUARN_METHOD(AddSignInPanelButton, MethodFlags::Virtual);
    QUARN_METHOD(SetPresence, MethodFlags::Virtual);
    QUARN_METHOD(IsOverlayActive, MethodFlags::Virtual);
    QUARN_METHOD(SubmitScore, MethodFlags::Virtual);
    QUARN_METHOD(RequestLocalEntry, MethodFlags::Virtual);
    QUARN_METHOD(RequestBoard, MethodFlags::Virtual);
    QUARN_METHOD(RequestReview, MethodFlags::Virtual);
    QUARN_METHOD(ReportAchievement, MethodFlags::Virtual);
    QUARN_METHOD(IsAchievementComplete, MethodFlags::Virtual);
    QUARN_METHOD(WriteCloudProfile, MethodFlags::Virtual);
    QUARN_METHOD(WriteCloudSavedGame, MethodFlags::Virtual);
    QUARN_METHOD(DeleteCloudSavedGame, MethodFlags::Virtual);
    QUARN_METHOD(IsReviewSupported, MethodFlags::Virtual);
    QUARN_METHOD(get_KeepAwake, MethodFlags::Virtual);
    QUARN_METHOD(set_KeepAwake, MethodFlags::Virtual);
    QUARN_METHOD(SuppressesSignInHint, MethodFlags::Virtual);
    QUARN_METHOD(GetRatingPromptKind, MethodFlags::Virtual);
    QUARN_METHOD(ShowAchievements, MethodFlags::Virtual);
    QUARN_METHOD(SaveScreenshot, MethodFlags::Virtual);
    QUARN_METHOD(GetScreenshotSavedText, MethodFlags::Virtual);
    QUARN_METHOD(SaveAnimatedImage, MethodFlags::Virtual);
    QUARN_METHOD(GetAnimatedImageSavedText, MethodFlags::Virtual);
    QUARN_METHOD(ShareAnimatedImage);
    QUARN_METHOD(GetPendingMessage);
    QUARN_METHOD(CanReachStore, MethodFlags::Virtual);
    QUARN_METHOD(SetAppActive, MethodFlags::Virtual);
}

namespace
{
// The engine's system-language values with a locale of their own; Chinese
// (6) and simplified Chinese (40) share one.
struct LanguageRow
{
    std::int32_t value;
    const char* code;
};
constexpr LanguageRow kLanguageCodes[] = {
    {1, "ar"},  {3, "be"},  {4, "bg"},  {5, "ca"},       {6, "zh-Hans"},  {7, "cs"},  {8, "da"},
    {9, "nl"},  {10, "en"}, {13, "fi"}, {14, "fr"},      {15, "de"},      {16, "el"}, {17, "he"},
    {18, "hu"}, {20, "id"}, {21, "it"}, {22, "ja"},      {23, "ko"},      {26, "nb"}, {27, "pl"},
    {28, "pt"}, {29, "ro"}, {30, "ru"}, {32, "sk"},      {33, "sl"},      {34, "es"}, {35, "sv"},
    {36, "th"}, {37, "tr"}, {38, "uk"}, {40, "zh-Hans"}, {41, "zh-Hant"},
};

// A gated container follows the current platform object's state from now on.
void SubscribeGatedContainer(Ref<PlatformGatedContainer> container)
{
    // The subscription belongs to the platform that is current at this moment; with none, nothing
    // is subscribed. The handler captures the container's Ref and passes on each new state as its
    // number, but nothing is sent for the state already reached.
    Ref<Platform> platform = Platform::GetCurrent();
    if (!platform)
        return;
    platform->add_StateChanged(quarn::MakeDelegate<void(Ref<Platform>)>([container](Ref<Platform> changed) {
        container->OnPlatformStateChanged(static_cast<std::int32_t>(changed->get_State()));
    }));
}

// The menu's platform listeners, wrapped for the platform's two events. One
// lambda each, so that wrapping the same handler again gives an equal
// delegate, which is how the removal finds the added one.
Ref<PlatformHandler> StateWrapper(const Ref<PlatformListenerHandler>& handler)
{
    return quarn::MakeDelegate<void(Ref<Platform>)>([handler](Ref<Platform>) { handler->Invoke(); });
}
Ref<PlayerNameHandler> NameWrapper(const Ref<PlatformListenerHandler>& handler)
{
    return quarn::MakeDelegate<void(Ref<Platform>, Ref<quarn::String>)>(
        [handler](Ref<Platform>, Ref<quarn::String>) { handler->Invoke(); });
}

// The hooks for state, sign-in, service screen and adding a listener look up the current platform
// when called. They can therefore be installed before a platform exists, and answer 0, false or
// null, or do nothing, while there is none.
void InstallMenuPlatformHooks()
{
    g_MenuHooks.GetPlatformState = [] {
        Ref<Platform> platform = Platform::GetCurrent();
        return platform ? static_cast<std::int32_t>(platform->get_State()) : 0;
    };
    g_MenuHooks.IsSignedIn = [] {
        Ref<Platform> platform = Platform::GetCurrent();
        // The state alone is not enough: until a non-empty player name is set, the menu is told
        // that the player is not signed in.
        return platform && platform->get_State() == PlatformState::SignedIn &&
               !quarn::String::IsNullOrEmpty(platform->get_PlayerName());
    };
    g_MenuHooks.ShowServiceScreen = [] {
        if (Ref<Platform> platform = Platform::GetCurrent())
            platform->ShowAchievements();
    };
    g_MenuHooks.AddPlatformListener = [](Ref<PlatformListenerHandler> handler) -> Ref<quarn::Object> {
        Ref<Platform> platform = Platform::GetCurrent();
        if (!platform || !handler)
            return nullptr;
        // One handler is attached to both events, so it runs for a state change and for a name
        // change. The platform is returned as the token for the removal.
        platform->add_StateChanged(StateWrapper(handler));
        platform->add_PlayerNameChanged(NameWrapper(handler));
        return platform;
    };
    // Works on the platform returned when the listener was added, not on the current one, which
    // may have been replaced since. A target that is not a Platform is ignored.
    g_MenuHooks.RemovePlatformListener = [](Ref<quarn::Object> target, Ref<PlatformListenerHandler> handler) {
        Ref<Platform> platform = quarn::As<Platform>(target);
        if (!platform || !handler)
            return;
        platform->remove_StateChanged(StateWrapper(handler));
        platform->remove_PlayerNameChanged(NameWrapper(handler));
    };
}

// The constant exists for its initialiser, which installs the subscription and the menu hooks
// during static initialisation, without a call from elsewhere.
const bool s_GatedContainersInstalled = [] {
    g_PlatformStateSubscription = &SubscribeGatedContainer;
    InstallMenuPlatformHooks();
    return true;
}();

// With no current locale table the result is an empty LocalizedString, so callers need no null
// check.
LocalizedString CurrentText(TextId id)
{
    Ref<LocaleInfo> table = LocalisationManager::GetInstance()->GetCurrentTable();
    return table ? table->Format(StringKey::FromTextId(id)) : LocalizedString();
}
}  // namespace

// The newest platform object replaces the earlier one as current. This happens in the base
// constructor, so s_Current is already set while a derived constructor's body runs.
Platform::Platform()
{
    s_Current = this;
}

// Setting the same state again raises nothing. The field is written before the event, so a handler
// that calls get_State, such as the gated container's, sees the new value.
void Platform::set_State(PlatformState value)
{
    if (value == State)
        return;
    State = value;
    DebugLog::Log(quarn::Str("Platform state " + std::to_string(static_cast<std::int32_t>(value))));
    RaiseStateChanged();
}

void Platform::set_PlayerName(Text value)
{
    if (quarn::String::Equals(value.Get(), PlayerName.Get()))
        return;
    PlayerName = value;
    if (Ref<PlayerNameHandler> handlers = PlayerNameChanged)
        handlers->Invoke(this, value);
}

void Platform::RaiseStateChanged()
{
    // The delegate is held in a local, so a handler that removes itself during the call does not
    // take away the one being invoked. A null delegate means nobody listens.
    if (Ref<PlatformHandler> handlers = StateChanged)
        handlers->Invoke(this);
}

void Platform::RaiseStoreReachableChanged(bool reachable)
{
    if (Ref<StoreReachableHandler> handlers = StoreReachableChanged)
        handlers->Invoke(this, reachable);
}

void Platform::SyncAchievements()
{
    Ref<AchievementCatalogue> catalogue = AchievementCatalogue::GetInstance();
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    for (std::int32_t i = 0; i < catalogue->GetCount(); ++i)
    {
        Ref<AchievementDef> definition = catalogue->GetAt(i);
        Text id = definition->GetId();
        const bool local = store->IsAchievementComplete(id, true);
        const bool service = IsAchievementComplete(definition);
        if (local == service)
            continue;
        // Both directions of a difference take the same two calls. An achievement done here but
        // not on the service gets its reported flag set to false; one done only on the service
        // gets true. The flag is stored first, so CompleteAchievement finds it matching the
        // service.
        store->GetOrCreateAchievement(id)->SetReported(service);
        store->CompleteAchievement(id, false, true);
    }
}

// Brings the local best and the player's row on the service into line. For a map board with 1200
// here and 1500 on the service, the local record becomes 1500; with 1500 here and 1200 there, the
// local score is submitted if allowResubmit permits it. Equal scores change nothing.
void Platform::ReconcileLocalScore(Ref<Leaderboard> board, bool allowResubmit)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    const bool weeklyBoard = board->IsChallenge();
    // Stays null for a weekly board, which is how the later branch knows not to write the
    // service's score into a mode record.
    Ref<ModeRecord> record;
    std::int32_t best = 0;
    std::int32_t detail = 0;
    if (weeklyBoard)
    {
        Ref<ScoreRecord> result = store->GetWeeklyResult(board->GetId());
        if (!result)
            return;
        best = result->get_Score();
        detail = result->get_TimeValue();
    }
    else
    {
        if (!board->GetMapId())
            return;
        record = store->GetOrCreateEntry(board->GetMapId())->GetRecord(board->GetMode());
        best = record->get_BestScore();
        detail = record->get_BestScoreDay();
    }
    if (best < 0)
        return;
    if (Ref<LeaderboardEntry> own = board->FindPlayerEntry())
    {
        const std::int32_t serviceScore = own->GetScore();
        DebugLog::Log(quarn::Str("Leaderboard " + (board->GetId() ? board->GetId()->ToUtf8() : std::string()) + ": " +
                                 std::to_string(serviceScore) + " on the service, " + std::to_string(best) + " here"));
        if (serviceScore > best)
        {
            if (record)
                record->set_BestScore(serviceScore);
        }
        else if (best > serviceScore && allowResubmit)
        {
            SubmitScore(board, best, detail, false, false);
        }
        return;
    }
    // Reached when the board has no row for the player. A best of 0 on a map board counts as
    // nothing to submit, while a weekly score of 0 comes from a stored result and may still be
    // submitted.
    if (best == 0 && !weeklyBoard)
        return;
    if (allowResubmit)
        SubmitScore(board, best, detail, false, false);
}

Platform::Text Platform::GetDeviceId()
{
    return OmbraEngine::SystemInfo::get_deviceUniqueIdentifier();
}

// Gives null for a value without a row, for example 2; 10 gives "en", and both 6 and 40 give
// "zh-Hans".
const char* Platform::LanguageCode(std::int32_t systemLanguage)
{
    for (const LanguageRow& row : kLanguageCodes)
    {
        if (row.value == systemLanguage)
            return row.code;
    }
    return nullptr;
}

// The default locale name is the answer in two cases: the system language has no code, or the
// manager finds no locale for that code.
Platform::Text Platform::GetLanguage()
{
    Text fallback = LocalisationManager::DefaultLocaleName();
    const char* code = LanguageCode(OmbraEngine::Application::get_systemLanguage());
    if (code == nullptr)
        return fallback;
    Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->FindLocaleForLanguage(quarn::Str(code));
    return locale ? locale->GetName() : fallback;
}

// The common end of the save methods. A missing export path and a managed exception while finding
// the path or writing both give a warning and false, so callers need not catch these.
bool Platform::SaveExport(Bytes bytes, Text fileName)
{
    try
    {
        Text path = ProfileStore::FindExportPath(fileName);
        if (!path)
        {
            OmbraEngine::Debug::LogWarning(quarn::Str("No export folder could be used"));
            return false;
        }
        GameFiles::CreateExclusive(path, bytes);
        DebugLog::Log(path);
        return true;
    }
    catch (const quarn::ManagedException& failure)
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string("Could not save the export: ") + failure.what()));
        return false;
    }
}

bool Platform::SaveScreenshot(Ref<OmbraEngine::Texture2D> texture, Ref<MapDefinition> map, Text fileName)
{
    Bytes png = texture->EncodeToPNG();
    return png && SaveExport(png, quarn::String::Concat(fileName, quarn::Str(kPictureExtension)));
}

LocalizedString Platform::GetScreenshotSavedText()
{
    return CurrentText(TextId::PictureSaved);
}

bool Platform::SaveAnimatedImage(Bytes image, Text fileName)
{
    return image && SaveExport(image, quarn::String::Concat(fileName, quarn::Str(kAnimationExtension)));
}

LocalizedString Platform::GetAnimatedImageSavedText()
{
    return CurrentText(TextId::AnimationSaved);
}

bool Platform::ShareAnimatedImage(Bytes image, Text text)
{
    // The game service's platform has a share sheet of its own: the image
    // waits in its share queue (it brings its own texts to the sheet).
    if (quarn::Is<GameCenterPlatform>(Ref<Platform>(this)))
        return image && SaveAnimatedImage(image, text);
    const std::string outbox = host::GetOutboxFolder();
    if (!image || outbox.empty())
    {
        OmbraEngine::Debug::LogWarning(quarn::Str("Nothing can be shared: no share outbox"));
        return false;
    }
    try
    {
        // The folder may not exist yet. This call and exists report errors as filesystem_error,
        // which needs its own catch beside the one for managed exceptions.
        std::filesystem::create_directories(outbox);
        // Takes the first number whose image name is free, from 1 to 9999: with images 1 and 2
        // present, the new one becomes network-3 and its caption network-3.txt. With all numbers
        // taken the loop ends and the result is false.
        for (std::int32_t n = 1; n < 10000; ++n)
        {
            const std::string stem = outbox + "/network-" + std::to_string(n);
            if (std::filesystem::exists(stem + std::string(kAnimationExtension)))
                continue;
            GameFiles::CreateExclusive(quarn::Str(stem + std::string(kAnimationExtension)), image);
            const std::string caption = text ? text->ToUtf8() : std::string();
            Bytes captionBytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(caption.size()));
            for (std::size_t i = 0; i < caption.size(); ++i)
                (*captionBytes)[static_cast<std::int32_t>(i)] = static_cast<std::uint8_t>(caption[i]);
            GameFiles::CreateExclusive(quarn::Str(stem + ".txt"), captionBytes);
            // Set only after both files are written, so a failed share leaves no success text
            // behind.
            pendingMessage = GetAnimatedImageSavedText();
            return true;
        }
    }
    catch (const quarn::ManagedException& failure)
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string("Could not share the image: ") + failure.what()));
    }
    catch (const std::filesystem::filesystem_error& failure)
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string("Could not share the image: ") + failure.what()));
    }
    return false;
}

// Hands the message over once: a second call before another successful share returns an empty
// text.
LocalizedString Platform::GetPendingMessage()
{
    LocalizedString message = pendingMessage;
    pendingMessage = LocalizedString();
    return message;
}

}  // namespace Game

QUARN_DEFINE(Game::Platform);
