#pragma once
// ProfileStore: the owner of everything the game keeps between runs: the
// preferences (window size and mode, the trial of the full-screen image
// effect, the cloud switch), the player profile (PlayerProfile) and the
// saved game in progress (SavedGame). It loads them at start-up, writes
// each on demand, hands cloud copies of the profile and the saved game to
// the current Platform, and tells its listeners when the game mode changes.
// One lazily created instance (GetInstance), forgotten when the runtime
// domain goes (a player booted again in the process makes a new one); main
// thread only.
//
// Files (ProfileDataKeys), directly in the persistent data folder:
// "preferences.json" and "profile.json" (JSON, UTF-8 without a byte-order
// mark) and "savedgame.dat" (the saved-game record, then "OMCK" and the
// CRC-32 of the record, little-endian).
//
// Contract:
// - Every write is atomic (the old file or the new one, never a mix, even
//   when the process is killed), flushed to disk before it returns, keeps
//   the file it replaces as "<file>.bak", makes files 0600 and folders 0700,
//   and answers its real result: false when the file was not written.
// - Every read takes the file, else its backup, of at most 64 KiB
//   (preferences), 4 MiB (profile) or 16 MiB (saved game), and only when it
//   is whole: JSON whose root is an object and that the profile reader
//   accepts; a saved-game record that reads to its length and, when the
//   checksum follows it, matches it. A file that is there and fails is set
//   aside as "<file>.damaged-<seconds>" (never overwritten by the defaults
//   a later save writes) and reported once, without its contents; unknown
//   effect or mode names and weekly members that are no objects are skipped
//   with one report. Nothing read ever throws.
// - LoadPreferences reads once per run (false when no preferences were
//   read: everything keeps its initial value); a window size must be a list
//   of exactly two numbers; a stored Testing effect state loads as Failed
//   (the last run stopped while the effect was on trial).
// - LoadProfile reads the saved game, unless a resume of it was under way
//   when the last run ended (MarkResuming's file is there), then merges the
//   profile file into the held (default) profile; true when it did.
// - SetMode with a new value tells each live listener once
//   (ProfileModeListener), in registration order, dropping collected ones
//   without skipping the next; an equal value tells nobody.
// - SetCloudEnabled with a new value writes the preferences; switched on it
//   also writes the profile and a held saved game, sending both cloud
//   copies. Cloud copies go out only while the switch is on and a platform
//   object exists.
// - SetEffectState writes the preferences at once (so Testing is on disk
//   before the trial starts).
// - FindExportPath (name): a new file's path in the export folder: the
//   folder of $OMBRA_EXPORT_DIR, else a folder named for the game (text
//   4191) on the XDG desktop, else "<persistent>/Exports"; a folder that
//   cannot be made or written is followed by "<folder>-1" ... (128 tries).
//   The name loses "/", "\", NUL, control characters and leading dots and
//   is cut to 100 bytes ("Snapshot" when nothing is left); then "<stem>-1
//   <ext>" ... when taken; null after 128 names.
// - The share sheets' outbox (Platform/Host/ActivityViewController.h) is
//   "<export base folder>/Shared", the same base as FindExportPath's first
//   folder; installed when the library loads.
// - The store installs what the lower floors ask of it: the alternate
//   palette (g_AlternatePaletteQuery), the sound switch (g_SoundSwitchQuery),
//   the profile's sound option for the sample player (g_SoundOnQuery) and
//   held achievements (g_AchievementHeldQuery), when it is created.

#include <cstdint>
#include <string>

#include "Game/App/Json/JsonDict.h"
#include "Game/Foundation/ProfileModeListener.h"
#include "Game/Hud/MapProgress.h"
#include "Game/Hud/ScoreRecord.h"
#include "Game/Services/PlayerProfile.h"
#include "Game/Services/SavedGame.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

enum class ImageEffectState : std::int32_t
{
    Untested = 0,
    Testing = 1,
    Failed = 2,
    Passed = 3,
};
QUARN_ENUM("Game", ImageEffectState);

// One registration of a mode listener: a weak reference to it.
class ProfileListenerEntry final : public quarn::Object
{
public:
    explicit ProfileListenerEntry(const quarn::Ref<quarn::Object>& listener) : target(listener) {}
    quarn::Ref<quarn::Object> GetTarget() const { return target.Get(); }

    QUARN_CLASS("Game", ProfileListenerEntry, quarn::Object) { QUARN_METHOD(GetTarget); }

private:
    quarn::WeakHandle<quarn::Object> target;
};

// Asks the application controller to rebuild what shows the profile's
// display options; the controller installs it, null does nothing.
using ScreenRefreshHook = void (*)();
inline ScreenRefreshHook g_ScreenRefreshHook = nullptr;
// Tells the application controller the profile took in cloud copies (the
// current screen's notice after a merge); the controller installs it, null
// does nothing.
inline ScreenRefreshHook g_CloudMergedHook = nullptr;

class ProfileStore final : public quarn::Object
{
public:
    using Text = quarn::Ref<quarn::String>;
    using ListenerList = quarn::List<quarn::Ref<ProfileListenerEntry>>;

    static constexpr std::string_view kChecksumMark = "OMCK";
    static constexpr std::int32_t kMaxExportFolders = 128;
    static constexpr std::int32_t kMaxExportNames = 128;
    static constexpr std::size_t kMaxExportNameBytes = 100;
    static constexpr std::string_view kDefaultExportName = "Snapshot";
    static constexpr std::string_view kExportFolderName = "Exports";
    // The folder of the export folder where the share sheets put what they share.
    static constexpr std::string_view kShareOutboxName = "Shared";

    ProfileStore();

    bool preferencesLoaded = false;
    std::int32_t windowWidth = -1;
    std::int32_t windowHeight = -1;
    std::int32_t windowed = -1;
    ImageEffectState effectState = ImageEffectState::Untested;
    Text storedText;
    bool cloudEnabled = true;
    quarn::Ref<PlayerProfile> profile = quarn::New<PlayerProfile>();
    quarn::Ref<SavedGame> savedGame;
    quarn::Ref<ListenerList> listeners = quarn::New<ListenerList>();

    static quarn::Ref<ProfileStore> GetInstance();
    // Forgets the instance (tests start a fresh run).
    static void ResetInstance() { s_Instance = nullptr; }
    // Whether the instance was made (asking does not make it).
    static bool HasInstance() { return bool(s_Instance); }

    static Text GetPreferencesPath();
    static Text GetProfilePath();
    static Text GetSavedGamePath();
    static Text GetResumingPath();

    bool LoadPreferences();
    bool LoadProfile();
    static quarn::Ref<JsonDict> ReadJsonFile(Text path);
    static quarn::Ref<SavedGame> ReadSavedGame();
    bool SavePreferences();
    bool SaveProfile();
    bool SaveGame(quarn::Ref<SavedGame> record);
    void DeleteSavedGame();
    // Just before a resume of the held saved game is tried: the file (its
    // backup when the record came from there) moves to GetResumingPath, so
    // a run that dies in the resume never tries it again. True when the
    // file was moved.
    bool MarkResuming();
    // The end of that resume: a resumed game has taken the record over (it
    // saves again when it pauses), so the save is deleted, cloud copy
    // included; a resume that failed keeps the file it tried, set aside as
    // "<file>.damaged-<seconds>" for inspection, and keeps the cloud copy.
    // Either way the store holds no saved game afterwards.
    void EndResume(bool resumed);
    // The bytes of the saved-game file for a record (record, mark,
    // checksum); the record's encoder may raise.
    static quarn::Ref<quarn::Array<std::uint8_t>> EncodeSavedGame(quarn::Ref<SavedGame> record);
    // The record of saved-game file bytes, or null when they are not whole.
    // With `reason`, the record's own refusal is put there (empty when it is
    // the checksum that fails) instead of reported.
    static quarn::Ref<SavedGame> DecodeSavedGame(const std::string& bytes, std::string* reason = nullptr);

    quarn::Ref<SavedGame> GetSavedGame() { return savedGame; }
    void SetSavedGame(quarn::Ref<SavedGame> record) { savedGame = record; }
    bool SetSavedGameAndSave(quarn::Ref<SavedGame> record);

    std::int32_t GetWindowWidth() { return windowWidth; }
    void SetWindowWidth(std::int32_t value) { windowWidth = value; }
    std::int32_t GetWindowHeight() { return windowHeight; }
    void SetWindowHeight(std::int32_t value) { windowHeight = value; }
    bool IsWindowed() { return windowed != 0; }
    void SetWindowed(bool value) { windowed = value ? 1 : 0; }
    ImageEffectState GetEffectState() { return effectState; }
    void SetEffectState(ImageEffectState state);
    bool IsCloudEnabled() { return cloudEnabled; }
    void SetCloudEnabled(bool value);

    std::int32_t GetMode() { return profile->mode; }
    void SetMode(std::int32_t mode);
    void AddListener(quarn::Ref<quarn::Object> listener);
    // The menu's cards and pages reach the profile through g_MenuHooks
    // (UI/Screens/MenuHooks.h); the constructor installs it.
    static void InstallMenuHooks();
    // Every registration of the listener goes; an unknown one changes nothing.
    void RemoveListener(quarn::Ref<quarn::Object> listener);
    void NotifyModeListeners();
    void MergeProfile(quarn::Ref<PlayerProfile> other);
    quarn::Ref<PlayerProfile> GetProfile() { return profile; }

    bool GetAlternatePalette() { return profile->AlternatePalette; }
    void SetAlternatePalette(bool value);
    bool GetThemeOverride() { return profile->ThemeOverride; }
    void SetThemeOverride(bool value);
    bool GetSkipTransitions() { return profile->SkipTransitions; }
    void SetSkipTransitions(bool value) { profile->SkipTransitions = value; }
    bool GetSoundOn() { return profile->SoundOn; }
    void SetSoundOn(bool value) { profile->SoundOn = value; }
    bool GetPanelToggle() { return profile->PanelToggle; }
    void SetPanelToggle(bool value) { profile->PanelToggle = value; }
    // Leaderboards list only the player and friends.
    bool GetFriendsOnly() { return profile->FriendsOnly; }
    void SetFriendsOnly(bool value) { profile->FriendsOnly = value; }
    bool HasPlayed() { return profile->HasPlayed; }
    void SetHasPlayed(bool value) { profile->HasPlayed = value; }
    std::int64_t GetRatedBuild() { return profile->RatedBuild; }
    void SetRatedBuild(std::int64_t value) { profile->RatedBuild = value; }
    std::int32_t GetRatingCounterA() { return profile->RatingCounterA; }
    void SetRatingCounterA(std::int32_t value) { profile->RatingCounterA = value; }
    std::int32_t GetRatingCounterB() { return profile->RatingCounterB; }
    void SetRatingCounterB(std::int32_t value) { profile->RatingCounterB = value; }
    // The sound toggle's switch: always on in this build, and keeping
    // nothing; its callers rely on exactly that.
    bool GetSoundSwitch() { return true; }
    void SetSoundSwitch(std::int32_t value) {}

    bool ContainsNumber(std::int32_t value) { return profile->ContainsNumber(value); }
    void AddNumber(std::int32_t value) { profile->AddNumber(value); }
    bool ShouldShowHint(Text hintKey) { return profile->ShouldShowHint(hintKey); }
    // Stores the mark, then saves the profile.
    void SetHintShown(Text hintKey, bool show);
    void ClearHints() { profile->ClearHints(); }
    bool HasSeenUpgradeKind(TallyKind kind) { return profile->HasSeenUpgradeKind(kind); }
    void MarkUpgradeKindSeen(TallyKind kind) { profile->MarkUpgradeKindSeen(kind); }
    void ClearSeenUpgradeKinds() { profile->ClearSeenUpgradeKinds(); }
    quarn::Ref<ScoreRecord> GetWeeklyResult(Text key) { return profile->GetWeeklyResult(key); }
    void SetWeeklyResult(Text key, std::int32_t score, std::int32_t second)
    {
        profile->SetWeeklyResult(key, score, second);
    }
    quarn::Ref<AchievementState> FindAchievement(Text id) { return profile->FindAchievement(id); }
    bool IsAchievementComplete(Text id, bool any) { return profile->IsAchievementComplete(id, any); }
    quarn::Ref<AchievementState> GetOrCreateAchievement(Text id) { return profile->GetOrCreateAchievement(id); }
    void CompleteAchievement(Text id, bool applyRewards, bool quiet)
    {
        profile->CompleteAchievement(id, applyRewards, quiet);
    }
    void ResetProgress() { profile->ResetProgress(); }
    void ResetAchievements() { profile->ResetAchievements(); }
    quarn::Ref<MapProgress> GetOrCreateEntry(Text mapId) { return profile->GetOrCreateMapProgress(mapId); }
    // The map's progress entry, or null: a pure lookup that adds no entry
    // (display paths read the profile without changing it).
    quarn::Ref<MapProgress> FindEntry(Text mapId)
    {
        quarn::Ref<MapProgress> entry;
        return mapId && profile->maps->TryGetValue(mapId, entry) ? entry : nullptr;
    }
    // Folds one finished game into the map's record, then saves the profile.
    void RecordMapResult(Text mapId, std::int32_t gameMode, std::int32_t score, std::int32_t second, std::int32_t third,
                         std::int32_t fourth);

    static Text FindExportPath(Text fileName);
    static bool IsFolderWritable(Text folder);
    // The export name a file name becomes (see the contract).
    static std::string CleanExportName(const std::string& name);
    // The user's desktop folder (XDG), empty when there is none.
    static std::string GetDesktopFolder();

    QUARN_CLASS("Game", ProfileStore, quarn::Object);

private:
    static Text PathOf(std::string_view fileName);
    // Writes the bytes atomically with a backup; false, reported, on failure.
    static bool WriteStoredFile(const Text& path, const std::string& bytes);

    static inline quarn::Ref<ProfileStore> s_Instance;
};

}  // namespace Game
