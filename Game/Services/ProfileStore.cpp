/*
 * Keeps the preferences, the profile and the saved game in separate files under the persistent
 * data path, and picks the path an export goes to. Reads pass through ReadStored, which gives the
 * file reader a check function so that a refused main file can give way to its backup; local
 * writes pass through WriteStoredFile. Saving rewrites a whole file from memory, so the preference
 * hooks load before they save. A resume runs from MarkResuming to EndResume, and LoadProfile takes
 * a file left under the resuming name as a resume that did not finish.
 */
#include "Game/Services/ProfileStore.h"

#include "Game/UI/Screens/MenuHooks.h"
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "Game/App/Data/ColorPair.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/ProfileDataKeys.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Audio/SamplePlayer.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Hud/PreferenceHooks.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Services/GameFiles.h"
#include "Game/Services/Platform.h"
#include "Game/UI/Screens/MenuHooks.h"
#include "Game/UI/Widgets/Switches/SoundToggle.h"
#include "Platform/Host/ActivityViewController.h"
#include "Platform/Quarn/IO/File.h"
#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/Quarn/Text/Encoding.h"
#include "Platform/System/StoredFiles.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
using Text = ProfileStore::Text;
using namespace ProfileDataKeys;

void ProfileStore::QuarnDescribe(quarn::ClassBuilder<ProfileStore>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(preferencesLoaded, FieldFlags::Private);
    QUARN_FIELD(windowWidth, FieldFlags::Private);
    QUARN_FIELD(windowHeight, FieldFlags::Private);
    QUARN_FIELD(windowed, FieldFlags::Private);
    QUARN_FIELD(effectState, FieldFlags::Private);
    QUARN_FIELD(storedText, FieldFlags::Private);
    QUARN_FIELD(cloudEnabled, FieldFlags::Private);
    QUARN_FIELD(profile, FieldFlags::Private);
    QUARN_FIELD(savedGame, FieldFlags::Private);
    QUARN_FIELD(listeners, FieldFlags::Private);
    QUARN_STATIC_FIELD(s_Instance, FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(GetPreferencesPath);
    QUARN_METHOD(GetProfilePath);
    QUARN_METHOD(GetSavedGamePath);
    QUARN_METHOD(LoadPreferences);
    QUARN_METHOD(LoadProfile);
    QUARN_METHOD(ReadJsonFile);
    QUARN_METHOD(ReadSavedGame);
    QUARN_METHOD(SavePreferences);
    QUARN_METHOD(SaveProfile);
    QUARN_METHOD(SaveGame);
    QUARN_METHOD(DeleteSavedGame);
    QUARN_METHOD(MarkResuming);
    QUARN_METHOD(EndResume);
    QUARN_METHOD(GetSavedGame);
    QUARN_METHOD(SetSavedGame);
    QUARN_METHOD(SetSavedGameAndSave);
    QUARN_METHOD(GetWindowWidth);
    QUARN_METHOD(SetWindowWidth);
    QUARN_METHOD(GetWindowHeight);
    QUARN_METHOD(SetWindowHeight);
    QUARN_METHOD(IsWindowed);
    QUARN_METHOD(SetWindowed);
    QUARN_METHOD(GetEffectState);
    QUARN_METHOD(SetEffectState);
    QUARN_METHOD(IsCloudEnabled);
    QUARN_METHOD(SetCloudEnabled);
    QUARN_METHOD(GetMode);
    QUARN_METHOD(SetMode);
    QUARN_METHOD(AddListener);
    QUARN_METHOD(RemoveListener);
    QUARN_METHOD(NotifyModeListeners);
    QUARN_METHOD(MergeProfile);
    QUARN_METHOD(GetAlternatePalette);
    QUARN_METHOD(SetAlternatePalette);
    QUARN_METHOD(GetThemeOverride);
    QUARN_METHOD(SetThemeOverride);
    QUARN_METHOD(GetSkipTransitions);
    QUARN_METHOD(SetSkipTransitions);
    QUARN_METHOD(GetSoundOn);
    QUARN_METHOD(SetSoundOn);
    QUARN_METHOD(GetPanelToggle);
    QUARN_METHOD(SetPanelToggle);
    QUARN_METHOD(GetFriendsOnly);
    QUARN_METHOD(SetFriendsOnly);
    QUARN_METHOD(HasPlayed);
    QUARN_METHOD(SetHasPlayed);
    QUARN_METHOD(GetRatedBuild);
    QUARN_METHOD(SetRatedBuild);
    QUARN_METHOD(GetRatingCounterA);
    QUARN_METHOD(SetRatingCounterA);
    QUARN_METHOD(GetRatingCounterB);
    QUARN_METHOD(SetRatingCounterB);
    QUARN_METHOD(GetSoundSwitch);
    QUARN_METHOD(SetSoundSwitch);
    QUARN_METHOD(ContainsNumber);
    QUARN_METHOD(AddNumber);
    QUARN_METHOD(ShouldShowHint);
    QUARN_METHOD(SetHintShown);
    QUARN_METHOD(ClearHints);
    QUARN_METHOD(HasSeenUpgradeKind);
    QUARN_METHOD(MarkUpgradeKindSeen);
    QUARN_METHOD(ClearSeenUpgradeKinds);
    QUARN_METHOD(GetWeeklyResult);
    QUARN_METHOD(SetWeeklyResult);
    QUARN_METHOD(FindAchievement);
    QUARN_METHOD(IsAchievementComplete);
    QUARN_METHOD(GetOrCreateAchievement);
    QUARN_METHOD(CompleteAchievement);
    QUARN_METHOD(ResetProgress);
    QUARN_METHOD(ResetAchievements);
    QUARN_METHOD(GetOrCreateEntry);
    QUARN_METHOD(FindEntry);
    QUARN_METHOD(RecordMapResult);
    QUARN_METHOD(FindExportPath);
    QUARN_METHOD(IsFolderWritable);
}

namespace
{
// --- Reading stored files -------------------------------------------------

Ref<quarn::String> DecodeUtf8(const std::string& bytes)
{
    return quarn::File::DecodeText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The JSON object of a file's text, or null (no object, or no JSON).
Ref<JsonDict> ParseObject(const std::string& bytes)
{
    // A managed exception from decoding or parsing becomes null, so that a check refuses the text
    // instead of throwing through the reader that called it.
    try
    {
        return JsonAccess::AsDict(JsonAccess::TryParse(DecodeUtf8(bytes)));
    }
    catch (const quarn::ManagedException&)
    {
        return nullptr;
    }
}

// Context of CheckObject: the root it parsed last, null when it refused the text.
struct ObjectRead
{
    Ref<JsonDict> root;
};

// Called back by the file reader; the context must point to an ObjectRead. The parsed root is kept
// there, so an accepted file need not be parsed again.
bool CheckObject(const std::string& bytes, void* context)
{
    auto& read = *static_cast<ObjectRead*>(context);
    read.root = ParseObject(bytes);
    return static_cast<bool>(read.root);
}

// Context of CheckProfile: the profile it built, null after a refusal, and the names FromJson
// listed as skipped.
struct ProfileRead
{
    Ref<PlayerProfile> profile;
    Ref<PlayerProfile::NameList> skipped;
};

// Accepts a text only when it is a JSON object and PlayerProfile::FromJson can build a profile
// from it, so sound JSON with an unusable profile is refused too. The context must point to a
// ProfileRead.
bool CheckProfile(const std::string& bytes, void* context)
{
    auto& read = *static_cast<ProfileRead*>(context);
    // Cleared first because the check can run again for the backup, and a refusal there must not
    // leave an earlier result behind.
    read.profile = nullptr;
    Ref<JsonDict> root = ParseObject(bytes);
    if (!root)
        return false;
    try
    {
        // A new list for each text, so that names from a refused main file are not reported
        // against its backup.
        read.skipped = quarn::New<PlayerProfile::NameList>();
        read.profile = PlayerProfile::FromJson(root, read.skipped);
    }
    catch (const quarn::ManagedException&)
    {
        read.profile = nullptr;
    }
    return static_cast<bool>(read.profile);
}

// Context of CheckSavedGame: the decoded record, and the reason that ReadSavedGame hands to
// ReadStored for its warning.
struct SavedGameRead
{
    Ref<SavedGame> record;
    std::string reason;
};

// The context must point to a SavedGameRead. Passing a reason makes DecodeSavedGame take the quiet
// read, which leaves the wording to the caller.
bool CheckSavedGame(const std::string& bytes, void* context)
{
    auto& read = *static_cast<SavedGameRead*>(context);
    std::string reason;
    read.record = ProfileStore::DecodeSavedGame(bytes, &reason);
    // The first refusal (the file's own, before its backup's) joins the
    // store's one report of the file.
    if (!read.record && read.reason.empty())
        read.reason = reason;
    return static_cast<bool>(read.record);
}

// Reads a stored file through the checked reader; reports a damaged file
// once, with what `detail` holds after the check (why it refused) when it
// is given and not empty. True when `check` accepted the main file or its
// backup.
bool ReadStored(const Text& path, std::size_t maxBytes, StoredFileCheck check, void* context,
                const std::string* detail = nullptr)
{
    // PathOf gives null when there is no data folder; that counts as having no stored file.
    if (!path)
        return false;
    std::string data;
    std::string report;
    const StoredFileSource source = ReadFileChecked(path->ToUtf8(), maxBytes, check, context, data, report);
    if (!report.empty() && detail && !detail->empty())
        report += " (" + *detail + ")";
    if (!report.empty())
        OmbraEngine::Debug::LogWarning(quarn::Str(report));
    // A warning and success can go together: a damaged main file is reported while its backup
    // supplies the data.
    return source != StoredFileSource::None;
}

// Joins the names into a single warning. The path must not be null, which holds for callers that
// get here after a successful ReadStored.
void ReportSkipped(const Text& path, const std::vector<std::string>& skipped)
{
    if (skipped.empty())
        return;
    std::string list;
    for (const std::string& name : skipped)
        list += (list.empty() ? "" : ", ") + name;
    OmbraEngine::Debug::LogWarning(quarn::Str(path->ToUtf8() + ": skipped what it does not know: " + list));
}

// --- The preferences ------------------------------------------------------

std::int32_t ParseEffectState(const Text& text)
{
    // The result is an index into kEffectStateNames, or -1 for null and for text that names no
    // state.
    if (!text)
        return -1;
    const std::string name = text->ToUtf8();
    const int index = IndexOfName(kEffectStateNames, name);
    if (index >= 0)
        return index;
    // A single digit is also taken, as an index. If there were three names, "2" would give 2,
    // while "3" and "02" would end at -1.
    if (name.size() == 1 && name[0] >= '0' && name[0] < char('0' + kEffectStateNames.size()))
        return name[0] - '0';
    return -1;
}

Text StoreKey(std::string_view key)
{
    return quarn::Str(key);
}

// zlib's CRC-32 over one range. The inner call with a null buffer returns the start value; the
// size is narrowed to uInt, so the range has to fit that type.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
}

// --- Export folders -------------------------------------------------------

bool IsFolder(const std::string& path)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Answers whether a name must be avoided. lstat does not follow links, so a link to nothing is
// still taken, and an error other than ENOENT counts as taken as well, because the name is then
// not known to be free.
bool PathTaken(const std::string& path)
{
    struct stat info
    {
    };
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

// The user's desktop folder (XDG), or empty when there is none.
std::string DesktopFolder()
{
    // An absolute XDG_DESKTOP_DIR decides alone: if it is no folder, the answer is empty and the
    // home folder is not tried.
    if (const char* desktop = std::getenv("XDG_DESKTOP_DIR"); desktop != nullptr && *desktop == '/')
        return IsFolder(desktop) ? desktop : std::string();
    const char* home = std::getenv("HOME");
    // HOME has to be absolute because the paths below are built on it.
    if (home == nullptr || *home != '/')
        return std::string();
    // A relative XDG_CONFIG_HOME is ignored in favour of .config in the home folder.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string dirs =
        (config != nullptr && *config == '/' ? std::string(config) : std::string(home) + "/.config") +
        "/user-dirs.dirs";
    std::string text;
    std::string error;
    // Stays the answer when the settings file cannot be read, lacks the key or gives a value that
    // is not an absolute path.
    std::string desktop = std::string(home) + "/Desktop";
    if (ReadFileBounded(dirs, kMaxPreferencesBytes, text, error) == StoredFileRead::Read)
    {
        const std::string key = "XDG_DESKTOP_DIR=\"";
        const std::size_t at = text.find(key);
        // A missing key passes npos on to `end`, so the one test below covers both a missing key
        // and a missing closing quote.
        const std::size_t end = at == std::string::npos ? at : text.find('"', at + key.size());
        if (end != std::string::npos)
        {
            std::string value = text.substr(at + key.size(), end - at - key.size());
            // Only a leading $HOME is expanded, by dropping its five characters: with the home
            // /home/user, "$HOME/Desk" becomes "/home/user/Desk".
            if (value.rfind("$HOME", 0) == 0)
                value = home + value.substr(5);
            if (!value.empty() && value[0] == '/')
                desktop = value;
        }
    }
    return IsFolder(desktop) ? desktop : std::string();
}

// The export folder's own name: the game's text 4191 (with the game's name),
// made safe as a file name.
std::string ExportFolderName()
{
    Ref<LocaleInfo> table = LocalisationManager::GetInstance()->GetCurrentTable();
    if (!table)
        return std::string(ProfileStore::kExportFolderName);
    auto parameters = StringKey::NewParameters();
    // The title is formatted first because the folder's text takes it as a parameter.
    const LocalizedString title = table->Format(StringKey::FromTextId(TextId::GameTitle));
    parameters->Set(TextParam::Game, title.text ? title.text : quarn::Str(""));
    const LocalizedString name = table->Format(StringKey(TextId::ExportFolder, parameters));
    const std::string text = name.text ? ProfileStore::CleanExportName(name.text->ToUtf8()) : std::string();
    // CleanExportName returns its file name default when nothing usable is left; that would be a
    // poor folder name, so the fixed folder name takes its place.
    return text == ProfileStore::kDefaultExportName ? std::string(ProfileStore::kExportFolderName) : text;
}

std::string ExportBaseFolder()
{
    // The environment variable goes before the desktop and the data path and is used as it stands,
    // with no folder name added to it.
    if (const char* chosen = std::getenv("OMBRA_EXPORT_DIR"); chosen != nullptr && *chosen != '\0')
        return chosen;
    const std::string desktop = DesktopFolder();
    if (!desktop.empty())
        return desktop + "/" + ExportFolderName();
    Text persistent = OmbraEngine::Application::get_persistentDataPath();
    if (quarn::String::IsNullOrEmpty(persistent))
        return std::string();
    // Below the data path the folder has its fixed name, whatever the language.
    return persistent->ToUtf8() + "/" + std::string(ProfileStore::kExportFolderName);
}

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    // UTF-8 continuation bytes have 10 as their top bits, so the end steps back to the start of a
    // character. For "aé", bytes 61 C3 A9, cut to 2: byte 2 is A9, the end moves to 1, where C3
    // starts a character, and "a" is left.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The HUD's backdrop and display bootstrap keep their preferences here;
// installed while the library is loaded (PreferenceHooks.h).
[[maybe_unused]] const bool s_PreferenceHooksInstalled = [] {
    // The lambdas fetch the store when they are called, so installing them during static
    // initialisation creates no store.
    g_PreferenceHooks = {
        // Asking makes no store: one not made yet has loaded nothing, and its
        // state would be the initial one.
        [] {
            if (!ProfileStore::HasInstance())
                return static_cast<std::int32_t>(ImageEffectState::Untested);
            Ref<ProfileStore> store = ProfileStore::GetInstance();
            store->LoadPreferences();
            return static_cast<std::int32_t>(store->GetEffectState());
        },
        // Every write reads the stored preferences first (once per run), so
        // that it never writes the initial values over them.
        [](std::int32_t state) {
            Ref<ProfileStore> store = ProfileStore::GetInstance();
            store->LoadPreferences();
            // No separate save is needed here, as SetEffectState writes the preferences itself.
            store->SetEffectState(static_cast<ImageEffectState>(state));
        },
        [] { return ProfileStore::GetInstance()->LoadPreferences(); },
        [] { return ProfileStore::GetInstance()->IsWindowed(); },
        [](std::int32_t width, std::int32_t height, bool windowed) {
            Ref<ProfileStore> store = ProfileStore::GetInstance();
            store->LoadPreferences();
            store->SetWindowWidth(width);
            store->SetWindowHeight(height);
            store->SetWindowed(windowed);
            // One save covers the three values set above.
            store->SavePreferences();
        },
    };
    return true;
}();

// The share sheets' outbox: "Shared" in the export folder (empty when there
// is none). The sheets ask on the main thread each time they share.
std::string ShareOutboxFolder()
{
    // A managed exception ends here as a warning and an empty folder, rather than passing into the
    // host code that asks.
    try
    {
        const std::string base = ExportBaseFolder();
        return base.empty() ? base : base + "/" + std::string(ProfileStore::kShareOutboxName);
    }
    catch (const quarn::ManagedException& failure)
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string("No share outbox: ") + failure.what()));
        return std::string();
    }
}

const bool kShareOutboxInstalled = [] {
    // A function is handed over and not a path, so the environment and the language in force at
    // the time of sharing decide the folder.
    host::SetOutboxFolderQuery(&ShareOutboxFolder);
    return true;
}();
}  // namespace

// --- Life cycle -----------------------------------------------------------

ProfileStore::ProfileStore()
{
    // These queries capture nothing and look at s_Instance on each call, so they can be asked
    // before a store exists. Sound then counts as on, while the other three answer false.
    g_AlternatePaletteQuery = [] { return s_Instance && s_Instance->profile->AlternatePalette; };
    g_SoundSwitchQuery = [] { return s_Instance && s_Instance->GetSoundSwitch(); };
    g_SoundOnQuery = [] { return !s_Instance || s_Instance->GetSoundOn(); };
    g_AchievementHeldQuery = [](Ref<quarn::String> id) {
        return s_Instance && s_Instance->IsAchievementComplete(id, true);
    };
    InstallMenuHooks();
}

// Connects the menus to whichever store s_Instance holds at the time of the call. Without a store
// the queries answer 0, null or false and the other hooks do nothing; the hooks that take a map id
// treat a null id the same way.
void ProfileStore::InstallMenuHooks()
{
    g_MenuHooks.GetMode = [] { return s_Instance ? s_Instance->GetMode() : 0; };
    g_MenuHooks.GetProgress = [](Ref<quarn::String> mapId) -> Ref<quarn::Object> {
        return s_Instance && mapId ? Ref<quarn::Object>(s_Instance->GetOrCreateEntry(mapId)) : nullptr;
    };
    g_MenuHooks.IsModeNew = [](Ref<quarn::String> mapId, std::int32_t mode) {
        return s_Instance && mapId && s_Instance->GetOrCreateEntry(mapId)->IsModeNew(mode);
    };
    g_MenuHooks.SetModeNew = [](Ref<quarn::String> mapId, std::int32_t mode, bool flag) {
        if (s_Instance && mapId)
            s_Instance->GetOrCreateEntry(mapId)->SetModeNew(mode, flag);
    };
    g_MenuHooks.AddModeListener = [](Ref<quarn::Object> listener) {
        if (s_Instance)
            s_Instance->AddListener(listener);
    };
    g_MenuHooks.RemoveModeListener = [](Ref<quarn::Object> listener) {
        if (s_Instance)
            s_Instance->RemoveListener(listener);
    };
}

// Creates the store on first use. The constructor reads no file, so a new store has its initial
// values until LoadPreferences and LoadProfile run.
Ref<ProfileStore> ProfileStore::GetInstance()
{
    if (!s_Instance)
    {
        s_Instance = quarn::New<ProfileStore>();
        // The runtime domain's: a player booted again in the same process
        // reads its profile afresh instead of going on with the last run's
        // (its hints seen, its saved game, its listeners).
        quarn::ScriptingRuntimeAddDomainReset(&ProfileStore::ResetInstance);
    }
    return s_Instance;
}

// Joins a file name to the persistent data path. Null means that the platform gave no folder;
// ReadStored and WriteStoredFile accept that and return false.
Text ProfileStore::PathOf(std::string_view fileName)
{
    Text folder = OmbraEngine::Application::get_persistentDataPath();
    if (quarn::String::IsNullOrEmpty(folder))
        return nullptr;
    return quarn::Str(folder->ToUtf8() + "/" + std::string(fileName));
}

Text ProfileStore::GetPreferencesPath()
{
    return PathOf(kPreferencesFile);
}

Text ProfileStore::GetProfilePath()
{
    return PathOf(kProfileFile);
}

Text ProfileStore::GetSavedGamePath()
{
    return PathOf(kSavedGameFile);
}

// The name a saved game has while it is being resumed. It lies in the same folder as the saved
// game, so MarkResuming can get there with a plain rename.
Text ProfileStore::GetResumingPath()
{
    return PathOf(std::string(kSavedGameFile) + std::string(kResumingSuffix));
}

// Turns a managed exception from the write into a warning and false, so callers need no handler of
// their own. A null path fails without a warning.
bool ProfileStore::WriteStoredFile(const Text& path, const std::string& bytes)
{
    if (!path)
        return false;
    try
    {
        GameFiles::WriteText(path->ToUtf8(), bytes, true);
        return true;
    }
    catch (const quarn::ManagedException& failure)
    {
        OmbraEngine::Debug::LogWarning(quarn::Str(failure.what()));
        return false;
    }
}

// --- Preferences ----------------------------------------------------------

bool ProfileStore::LoadPreferences()
{
    if (preferencesLoaded)
        return true;
    // Set before the read, so the file is tried once per store. Only that first call can return
    // false; later ones return true even if nothing could be read.
    preferencesLoaded = true;
    Text path = GetPreferencesPath();
    ObjectRead read;
    if (!ReadStored(path, kMaxPreferencesBytes, &CheckObject, &read))
        return false;
    Ref<JsonDict> root = read.root;
    std::vector<std::string> skipped;
    try
    {
        // The size is taken only as a list of exactly two numbers, width first, as SavePreferences
        // writes it; otherwise the fields keep their values.
        if (Ref<JsonList> size = root->GetList(StoreKey(kWindowSize)); size && size->Count() == 2)
        {
            windowWidth = size->GetInt(0);
            windowHeight = size->GetInt(1);
        }
        if (root->ContainsKey(StoreKey(kWindowed)))
            windowed = root->GetInt(StoreKey(kWindowed), 0);
    }
    catch (const quarn::ManagedException&)
    {
        // A number out of range costs only this part: it is listed as skipped and the settings
        // below are still read.
        skipped.push_back("a window size or mode beyond int32");
    }
    if (root->ContainsKey(StoreKey(kEffectState)))
    {
        const std::int32_t state = ParseEffectState(root->GetString(StoreKey(kEffectState)));
        // An unknown state is reported and effectState stays as it was.
        if (state < 0)
            skipped.push_back(std::string(kEffectState));
        else
            effectState = state == std::int32_t(ImageEffectState::Testing) ? ImageEffectState::Failed
                                                                           : static_cast<ImageEffectState>(state);
    }
    // Here and below, a missing key leaves the field at the value it already has.
    if (root->ContainsKey(StoreKey(kStoredText)))
        storedText = root->GetString(StoreKey(kStoredText));
    if (root->ContainsKey(StoreKey(kCloudEnabled)))
        cloudEnabled = root->GetBool(StoreKey(kCloudEnabled));
    ReportSkipped(path, skipped);
    return true;
}

// Builds the whole file from the fields and does not merge with the one on disk. LoadPreferences
// therefore has to run first, or initial values replace the stored ones.
bool ProfileStore::SavePreferences()
{
    auto table = quarn::New<RawTable>();
    auto size = quarn::New<RawList>();
    size->Add(JsonValue::Integer(windowWidth));
    size->Add(JsonValue::Integer(windowHeight));
    table->Set(StoreKey(kWindowSize), size);
    // Stored as an integer, since LoadPreferences reads it with GetInt.
    table->Set(StoreKey(kWindowed), JsonValue::Integer(windowed));
    const std::size_t effect = static_cast<std::size_t>(effectState);
    // A state without a name is written as the first name, which keeps the index inside the table.
    // A negative state turns into a very large size_t and takes the same way.
    table->Set(StoreKey(kEffectState), effect < kEffectStateNames.size() ? StoreKey(kEffectStateNames[effect])
                                                                         : StoreKey(kEffectStateNames[0]));
    table->Set(StoreKey(kCloudEnabled), JsonValue::Boolean(cloudEnabled));
    // A null text leaves its key out, and LoadPreferences then leaves the field alone.
    if (storedText)
        table->Set(StoreKey(kStoredText), storedText);
    Text text = JsonAccess::Serialize(table);
    return text && WriteStoredFile(GetPreferencesPath(), text->ToUtf8());
}

// Saves at once, even for an unchanged state. A run that ends during the test thus leaves Testing
// in the file for the next load to find.
void ProfileStore::SetEffectState(ImageEffectState state)
{
    effectState = state;
    SavePreferences();
}

// Turning the cloud on saves the profile and the held game again, because SaveProfile and SaveGame
// write to the cloud only while the flag is set; the flag therefore changes first. Turning it off
// saves the preferences and makes no cloud call.
void ProfileStore::SetCloudEnabled(bool value)
{
    if (value == cloudEnabled)
        return;
    cloudEnabled = value;
    SavePreferences();
    if (!value)
        return;
    SaveProfile();
    if (savedGame)
        SaveGame(savedGame);
}

// --- Profile --------------------------------------------------------------

Ref<JsonDict> ProfileStore::ReadJsonFile(Text path)
{
    ObjectRead read;
    // Null covers a null path as well as a file whose text, and its backup's, holds no JSON
    // object. The size limit is the profile's.
    return ReadStored(path, kMaxProfileBytes, &CheckObject, &read) ? read.root : nullptr;
}

// Loads the saved game first and then the profile. The result speaks for the profile alone:
// savedGame can be set although this returns false.
bool ProfileStore::LoadProfile()
{
    // MarkResuming moves the file to this name and EndResume clears it away, so a file found here
    // belongs to a resume that did not finish or could not be set aside. Not loading any game then
    // keeps a save that brings the program down from doing so at every start.
    if (GameFiles::Exists(GetResumingPath()))
    {
        OmbraEngine::Debug::LogWarning(
            quarn::Str("The last run ended while its saved game was being resumed; it is not resumed again"));
        savedGame = nullptr;
    }
    else
    {
        savedGame = ReadSavedGame();
    }
    Text path = GetProfilePath();
    ProfileRead read;
    if (!ReadStored(path, kMaxProfileBytes, &CheckProfile, &read))
        return false;
    std::vector<std::string> skipped;
    for (const Text& name : *read.skipped)
        skipped.push_back(name ? name->ToUtf8() : std::string("null"));
    ReportSkipped(path, skipped);
    // Merged into the profile object already held, so references to it stay good. Unlike
    // MergeProfile, this does not tell the mode listeners.
    profile->MergeFrom(read.profile);
    return true;
}

// Writes the cloud copy first, when enabled, and the local file after it. The result is that of
// the local write; what the cloud call returns is not looked at.
bool ProfileStore::SaveProfile()
{
    Text text = JsonAccess::Serialize(profile->ToJson());
    if (!text)
        return false;
    Ref<Platform> platform = Platform::GetCurrent();
    if (cloudEnabled && platform)
        platform->WriteCloudProfile(quarn::Encoding::get_UTF8()->GetBytes(text));
    return WriteStoredFile(GetProfilePath(), text->ToUtf8());
}

// Saves at once, as RecordMapResult does. SetAlternatePalette, SetThemeOverride and SetMode change
// memory only, and their values reach the disk with a later SaveProfile.
void ProfileStore::SetHintShown(Text hintKey, bool show)
{
    profile->SetHintShown(hintKey, show);
    SaveProfile();
}

void ProfileStore::RecordMapResult(Text mapId, std::int32_t gameMode, std::int32_t score, std::int32_t second,
                                   std::int32_t third, std::int32_t fourth)
{
    profile->RecordMapResult(mapId, gameMode, score, second, third, fourth);
    SaveProfile();
}

// An equal value returns early, so the screens refresh only on a real change. The field is set
// before the hook runs, because g_AlternatePaletteQuery reads it and a refresh has to see the new
// palette.
void ProfileStore::SetAlternatePalette(bool value)
{
    if (value == profile->AlternatePalette)
        return;
    profile->AlternatePalette = value;
    if (g_ScreenRefreshHook != nullptr)
        g_ScreenRefreshHook();
}

// Sets the field before the refresh, in the same order as SetAlternatePalette and for the same
// reason.
void ProfileStore::SetThemeOverride(bool value)
{
    if (value == profile->ThemeOverride)
        return;
    profile->ThemeOverride = value;
    if (g_ScreenRefreshHook != nullptr)
        g_ScreenRefreshHook();
}

// Stores the mode before notifying, since listeners are passed GetMode(). Setting the current mode
// again tells nobody.
void ProfileStore::SetMode(std::int32_t mode)
{
    if (mode == profile->mode)
        return;
    profile->mode = mode;
    NotifyModeListeners();
}

// The listener is held through an entry whose target can later be null. Nothing checks for
// duplicates, so a listener added twice is called twice per change; an object that is no
// ProfileModeListener is accepted and passed over when notifying.
void ProfileStore::AddListener(Ref<quarn::Object> listener)
{
    listeners->Add(quarn::New<ProfileListenerEntry>(listener));
}

void ProfileStore::RemoveListener(Ref<quarn::Object> listener)
{
    // Runs from the end because RemoveAt moves later entries down. It does not stop at the first
    // match, so every entry of a listener added twice goes.
    for (std::int32_t i = listeners->Count() - 1; i >= 0; --i)
        if ((*listeners)[i]->GetTarget() == listener)
            listeners->RemoveAt(i);
}

// Calls the listeners in the order they were added and drops entries whose target is gone. The
// index moves on only past a live entry: with a gone entry at 0 and B at 1, removing 0 brings B
// down to 0, where the next pass calls it.
void ProfileStore::NotifyModeListeners()
{
    for (std::int32_t i = 0; i < listeners->Count();)
    {
        Ref<quarn::Object> target = (*listeners)[i]->GetTarget();
        if (!target)
        {
            listeners->RemoveAt(i);
            continue;
        }
        if (ProfileModeListener* listener = quarn::AsInterface<ProfileModeListener>(target))
            listener->OnModeChanged(GetMode());
        ++i;
    }
}

void ProfileStore::MergeProfile(Ref<PlayerProfile> other)
{
    // MergeFrom can change the mode without going through SetMode, so the mode is compared before
    // and after to decide whether listeners must hear of it.
    const std::int32_t before = GetMode();
    profile->MergeFrom(other);
    if (GetMode() != before)
        NotifyModeListeners();
}

// --- Saved game -----------------------------------------------------------

Ref<quarn::Array<std::uint8_t>> ProfileStore::EncodeSavedGame(Ref<SavedGame> record)
{
    // The layout is the record, then kChecksumMark, then the CRC-32 in four bytes; DecodeSavedGame
    // checks the same order.
    auto stream = quarn::New<quarn::MemoryStream>();
    auto writer = quarn::New<quarn::BinaryWriter>(stream);
    try
    {
        record->Write(writer);
        // Flushed so that the stream holds the whole record before its checksum is taken.
        writer->Flush();
    }
    catch (const quarn::ManagedException&)
    {
        // The writer is closed before the exception goes on to the caller; SaveGame turns it into
        // a warning and false.
        writer->Close();
        throw;
    }
    const std::span<const std::uint8_t> bytes = stream->Bytes();
    // Computed before the mark is written: the checksum covers the record alone, and further
    // writing could move the buffer that the span points to.
    const std::uint32_t crc = Crc32(bytes.data(), bytes.size());
    for (char mark : kChecksumMark)
        writer->Write(static_cast<std::uint8_t>(mark));
    writer->Write(crc);
    writer->Flush();
    Ref<quarn::Array<std::uint8_t>> result = stream->ToArray();
    writer->Close();
    return result;
}

// Reads a record from a file's bytes and checks what follows it. Null means refused, whether the
// record could not be read, its length does not fit or the checksum differs. With a reason the
// quiet read is used and can fill it in; without one, SavedGame::Read.
Ref<SavedGame> ProfileStore::DecodeSavedGame(const std::string& bytes, std::string* reason)
{
    auto array = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    auto stream = quarn::New<quarn::MemoryStream>(array, false);
    auto reader = quarn::New<quarn::BinaryReader>(stream);
    Ref<SavedGame> record = reason ? SavedGame::ReadQuietly(reader, *reason) : SavedGame::Read(reader);
    if (!record)
        return nullptr;
    // The place where the record ended by its own content; the checks below hold it against the
    // file's size.
    const std::size_t end = static_cast<std::size_t>(stream->get_Position());
    const std::size_t markSize = kChecksumMark.size();
    const std::size_t trailerSize = markSize + 4;
    // The checksum, when the file ends with it, covers exactly the record:
    // a record whose length was damaged ends elsewhere and fails.
    if (bytes.size() >= trailerSize && bytes.compare(bytes.size() - trailerSize, markSize, kChecksumMark) == 0)
    {
        // If the mark were 4 bytes long, a 100-byte record would make a file of 108 bytes. The
        // read must then have stopped at 100; a damaged length that ends it at 96 is refused
        // before the checksum is compared.
        if (end != bytes.size() - trailerSize)
            return nullptr;
        std::uint32_t stored = 0;
        // The checksum is stored low byte first: 78 56 34 12 gives 0x12345678.
        for (std::size_t i = 0; i < 4; ++i)
            stored |= std::uint32_t(static_cast<unsigned char>(bytes[end + markSize + i])) << (8 * i);
        return stored == Crc32(reinterpret_cast<const std::uint8_t*>(bytes.data()), end) ? record : nullptr;
    }
    // A mark right after the record without its whole checksum: cut short.
    const std::size_t left = bytes.size() - end;
    // Compares as much of the mark as is left. With a record ending at 100 in a file of 102 bytes,
    // left is 2, and those two bytes are held against the first two of the mark.
    if (left > 0 &&
        bytes.compare(end, std::min(left, markSize), kChecksumMark.substr(0, std::min(left, markSize))) == 0)
        return nullptr;
    // A file of the older form: no checksum after its record.
    return record;
}

Ref<SavedGame> ProfileStore::ReadSavedGame()
{
    SavedGameRead read;
    // The reason goes in by address because CheckSavedGame fills it during the read, after the
    // arguments are formed.
    return ReadStored(GetSavedGamePath(), kMaxSavedGameBytes, &CheckSavedGame, &read, &read.reason) ? read.record
                                                                                                    : nullptr;
}

// Encodes the whole record before the cloud or the disk is touched, so a failure there changes
// neither. The result is that of the local write; a cloud write only adds a log line.
bool ProfileStore::SaveGame(Ref<SavedGame> record)
{
    Ref<quarn::Array<std::uint8_t>> bytes;
    try
    {
        bytes = EncodeSavedGame(record);
    }
    catch (const quarn::ManagedException& e)
    {
        // A record that cannot be encoded is not saved; the file on disk
        // keeps the last whole save.
        OmbraEngine::Debug::LogWarning(quarn::Str(std::string("The saved game could not be written: ") + e.what()));
        return false;
    }
    Ref<Platform> platform = Platform::GetCurrent();
    if (cloudEnabled && platform && platform->WriteCloudSavedGame(bytes))
        DebugLog::Log(quarn::Str("The saved game was written to the cloud"));
    return WriteStoredFile(GetSavedGamePath(),
                           std::string(reinterpret_cast<const char*>(bytes->Data()), std::size_t(bytes->Length())));
}

// The record in memory is replaced even when saving fails, so savedGame can then be newer than the
// file.
bool ProfileStore::SetSavedGameAndSave(Ref<SavedGame> record)
{
    savedGame = record;
    return SaveGame(record);
}

// Removes the saved game from the cloud, the disk and memory. The cloud copy is deleted whether or
// not cloudEnabled is set.
void ProfileStore::DeleteSavedGame()
{
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->DeleteCloudSavedGame();
    Text path = GetSavedGamePath();
    if (path)
    {
        // All three names have to go. A remaining backup would let ReadSavedGame bring the deleted
        // game back, and a remaining resuming file would make the next LoadProfile report an
        // unfinished resume. Names that do not exist are passed over, as the result of remove is
        // not used.
        for (const std::string& file : {path->ToUtf8(), BackupPathOf(path->ToUtf8()), GetResumingPath()->ToUtf8()})
            std::remove(file.c_str());
    }
    savedGame = nullptr;
}

// To be called before the game is resumed, with EndResume after it. False means that there is no
// data folder or that the rename failed, for instance because neither the file nor its backup
// exists.
bool ProfileStore::MarkResuming()
{
    Text path = GetSavedGamePath();
    if (!path)
        return false;
    // The record read came from the backup when the file itself is gone.
    const std::string file = GameFiles::Exists(path) ? path->ToUtf8() : BackupPathOf(path->ToUtf8());
    // On POSIX systems rename replaces a file already at the target. A backup can stay where it
    // is, since LoadProfile tests the resuming name before it reads any saved game.
    return std::rename(file.c_str(), GetResumingPath()->ToUtf8().c_str()) == 0;
}

// Finishes what MarkResuming began. After success the save is used up and deleted; after a failure
// its file is kept under another name, so that it is not lost and no longer holds back later saves
// from loading. Either way savedGame ends up null.
void ProfileStore::EndResume(bool resumed)
{
    if (resumed)
    {
        DeleteSavedGame();
        return;
    }
    savedGame = nullptr;
    Text resuming = GetResumingPath();
    if (!resuming || !GameFiles::Exists(resuming))
        return;
    // An empty name means that the move failed. The file then keeps the resuming name, and the
    // next LoadProfile again loads no saved game.
    const std::string aside = SetFileAside(resuming->ToUtf8());
    if (aside.empty())
        OmbraEngine::Debug::LogWarning(quarn::Str("The saved game that failed to resume stays at " +
                                                  resuming->ToUtf8() + ": it could not be set aside"));
}

// --- Export paths ---------------------------------------------------------

std::string ProfileStore::GetDesktopFolder()
{
    return DesktopFolder();
}

// Reduces a text to one plain file name, without separators, control bytes or leading dots, so it
// cannot lead into another folder: "../a b.png" becomes "a b.png". Bytes of non-ASCII UTF-8
// characters are 0x80 or above and pass unchanged. If nothing is left, the default name is
// returned.
std::string ProfileStore::CleanExportName(const std::string& name)
{
    std::string clean;
    for (char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            continue;
        // Dots are dropped only while nothing has been kept, so the one before an extension stays.
        if (c == '.' && clean.empty())
            continue;
        clean += c;
    }
    if (clean.size() > kMaxExportNameBytes)
    {
        const std::size_t dot = clean.rfind('.');
        const std::string extension = dot == std::string::npos ? std::string() : clean.substr(dot);
        // Shortens the stem and keeps the extension. If the limit were 20, a 30-byte stem with
        // ".png" would be cut to 16 bytes, making 20 in all. An extension of half the limit or
        // more gets no such care, and the whole name is cut at the end.
        clean = extension.size() < kMaxExportNameBytes / 2
                    ? CutUtf8(clean.substr(0, dot), kMaxExportNameBytes - extension.size()) + extension
                    : CutUtf8(clean, kMaxExportNameBytes);
    }
    return clean.empty() ? std::string(kDefaultExportName) : clean;
}

// Finds out by creating a temporary file and deleting it again, which also notices a read-only
// file system that permission bits would not show. A failure of either step counts as not
// writable.
bool ProfileStore::IsFolderWritable(Text folder)
{
    try
    {
        GameFiles::Delete(GameFiles::CreateUniqueTemporary(folder));
        return true;
    }
    catch (const quarn::ManagedException&)
    {
        return false;
    }
}

// Settles on a folder first and then on a free name inside it. The folder is created when it does
// not exist yet, but the file is not; the caller gets only its path. Null means that no base,
// folder or name could be found, while a null file name throws.
Text ProfileStore::FindExportPath(Text fileName)
{
    if (!fileName)
        quarn::Throw<quarn::ArgumentNullException>("fileName");
    const std::string base = ExportBaseFolder();
    if (base.empty())
        return nullptr;
    std::string folder;
    // Tries the base itself, then base-1, base-2 and so on, and stops at the first folder that can
    // be used.
    for (std::int32_t counter = 0; counter < kMaxExportFolders && folder.empty(); ++counter)
    {
        const std::string candidate = counter == 0 ? base : base + "-" + std::to_string(counter);
        // A free name is made into a new folder; a taken one will do only if it is a writable
        // folder. When a plain file already has the base's name, the search therefore goes on to
        // base-1, as it does when creating a folder fails.
        if (!PathTaken(candidate))
        {
            try
            {
                GameFiles::CreateFolder(quarn::Str(candidate));
                folder = candidate;
            }
            catch (const quarn::ManagedException&)
            {
            }
        }
        else if (IsFolder(candidate) && IsFolderWritable(quarn::Str(candidate)))
        {
            folder = candidate;
        }
    }
    if (folder.empty())
        return nullptr;
    const std::string name = CleanExportName(fileName->ToUtf8());
    const std::size_t dot = name.rfind('.');
    const bool split = dot != std::string::npos && dot > 0;
    const std::string stem = split ? name.substr(0, dot) : name;
    const std::string extension = split ? name.substr(dot) : std::string();
    for (std::int32_t counter = 0; counter < kMaxExportNames; ++counter)
    {
        // The counter goes before the last dot, so a taken "map.png" is followed by "map-1.png",
        // and "map" without an extension by "map-1".
        const std::string candidate =
            folder + "/" + (counter == 0 ? name : stem + "-" + std::to_string(counter) + extension);
        if (!PathTaken(candidate))
            return quarn::Str(candidate);
    }
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::ProfileStore);
QUARN_DEFINE(Game::ProfileListenerEntry);
QUARN_DEFINE(Game::ProfileModeListener);
