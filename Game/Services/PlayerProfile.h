#pragma once
// PlayerProfile: everything the game remembers of the player apart from the
// preferences and the game in progress: the game mode, four options, the
// rating-prompt figures, the hints and upgrade kinds already seen, each
// map's progress (MapProgress), the achievements (AchievementState), the
// last weekly results (ScoreRecord) and a list of numbers. The profile
// store holds one, loads it by merging the profile file into a default
// profile and writes it with ToJson; cloud copies are the same JSON text.
//
// Contract:
// - ToJson writes its members in one fixed order (ProfileDataKeys, from the
//   profile text, only when set, to the numbers); the maps member only when
//   a map has progress, the weekly member only when a weekly result exists,
//   the friends-only flag only when set.
// - FromJson starts from the defaults and takes the keys present. Only the
//   hint keys of kHintKeys and the upgrade kinds 2, 3, 1, 6, 7 and 8 are
//   read, map progress only under ids of the map catalogue. A rated build
//   that is no decimal text reads 0. A weekly member that is no object, or
//   a new-mode name that names no mode, is skipped and its key added to
//   `skipped` (when given). A list longer than its read bound (numbers,
//   achievements, weekly results, a map's new modes) is cut there, and `skipped` names the
//   cut list once; an achievement without an id is skipped. A number beyond
//   int32 raises OverflowException. HasPlayed is set whenever map progress
//   exists.
// - FromCloudBytes: null for bytes that are no JSON object or hold a number
//   beyond int32; whatever a read skipped or cut is one warning line.
// - MergeFrom takes mode, the four options, PanelToggle and FriendsOnly from the other
//   profile (also its defaults); maxima of the rating figures and map
//   records; unions of seen marks, new modes, unlocked achievements and
//   numbers; each weekly result the better of the two (then trimmed). The
//   reported and reset marks of achievements, the profile text and the
//   language stay this profile's.
// - At most 7 weekly results stay after any store: the 7 greatest keys
//   (ordinal order).
// - CompleteAchievement (id, apply rewards, quiet): an achievement not yet
//   unlocked since the last reset becomes unlocked (quiet keeps its reset
//   mark, so nothing is announced); with apply rewards, every catalogue map
//   that the achievement opens in a mode and that is now open there marks
//   the mode new. Then, when the platform has not confirmed it, it is
//   reported (Platform::ReportAchievement) and the answer kept; with no
//   platform object yet it stays unreported.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Data/TallyKind.h"
#include "Game/App/Json/JsonValue.h"
#include "Game/Hud/MapProgress.h"
#include "Game/Hud/ScoreRecord.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

class PlayerProfile final : public quarn::Object
{
public:
    using Text = quarn::Ref<quarn::String>;
    using NameList = quarn::List<Text>;
    using HintTable = quarn::OrderedDictionary<Text, bool>;
    using KindTable = quarn::OrderedDictionary<std::int32_t, bool>;
    using MapTable = quarn::OrderedDictionary<Text, quarn::Ref<MapProgress>>;
    using WeeklyTable = quarn::OrderedDictionary<Text, quarn::Ref<ScoreRecord>>;
    using AchievementList = quarn::List<quarn::Ref<AchievementState>>;
    using NumberList = quarn::List<std::int32_t>;

    static constexpr std::int32_t kMaxWeeklyResults = 7;
    // What one read takes of each list, far above real use (a few dozen
    // notices and achievements, seven weekly results): a hostile file of
    // the allowed size neither floods the memory nor makes the merge's
    // unions slow. The rest is skipped and named once in `skipped`.
    static constexpr std::int32_t kMaxReadNumbers = 4096;
    static constexpr std::int32_t kMaxReadAchievements = 1024;
    static constexpr std::int32_t kMaxReadWeeklyResults = 256;

    std::int32_t mode = 0;
    bool AlternatePalette = false;
    bool ThemeOverride = false;
    bool SkipTransitions = false;
    bool SoundOn = true;
    bool PanelToggle = false;
    bool FriendsOnly = false;
    bool HasPlayed = false;
    std::int64_t RatedBuild = 0;
    std::int32_t RatingCounterA = 0;
    std::int32_t RatingCounterB = 0;
    quarn::Ref<NumberList> numbers = quarn::New<NumberList>();
    quarn::Ref<HintTable> hints = quarn::New<HintTable>();
    quarn::Ref<KindTable> upgradeKinds = quarn::New<KindTable>();
    quarn::Ref<MapTable> maps = quarn::New<MapTable>();
    quarn::Ref<WeeklyTable> weekly = quarn::New<WeeklyTable>();
    quarn::Ref<AchievementList> achievements = quarn::New<AchievementList>();
    Text profileText;

    quarn::Ref<RawTable> ToJson();
    static quarn::Ref<PlayerProfile> FromJson(quarn::Ref<JsonDict> data) { return FromJson(data, nullptr); }
    static quarn::Ref<PlayerProfile> FromJson(quarn::Ref<JsonDict> data, quarn::Ref<NameList> skipped);
    static quarn::Ref<PlayerProfile> FromCloudBytes(quarn::Ref<quarn::Array<std::uint8_t>> bytes);
    void MergeFrom(quarn::Ref<PlayerProfile> other);

    std::int32_t get_Mode() { return mode; }
    void set_Mode(std::int32_t value) { mode = value; }
    bool get_AlternatePalette() { return AlternatePalette; }
    void set_AlternatePalette(bool value) { AlternatePalette = value; }
    bool get_ThemeOverride() { return ThemeOverride; }
    void set_ThemeOverride(bool value) { ThemeOverride = value; }
    bool get_SkipTransitions() { return SkipTransitions; }
    void set_SkipTransitions(bool value) { SkipTransitions = value; }
    bool get_SoundOn() { return SoundOn; }
    void set_SoundOn(bool value) { SoundOn = value; }
    bool get_PanelToggle() { return PanelToggle; }
    void set_PanelToggle(bool value) { PanelToggle = value; }
    bool get_FriendsOnly() { return FriendsOnly; }
    void set_FriendsOnly(bool value) { FriendsOnly = value; }
    bool get_HasPlayed() { return HasPlayed; }
    void set_HasPlayed(bool value) { HasPlayed = value; }
    std::int64_t get_RatedBuild() { return RatedBuild; }
    void set_RatedBuild(std::int64_t value) { RatedBuild = value; }
    std::int32_t get_RatingCounterA() { return RatingCounterA; }
    void set_RatingCounterA(std::int32_t value) { RatingCounterA = value; }
    std::int32_t get_RatingCounterB() { return RatingCounterB; }
    void set_RatingCounterB(std::int32_t value) { RatingCounterB = value; }
    Text get_ProfileText() { return profileText; }
    void set_ProfileText(Text value) { profileText = value; }
    // The localisation manager's current language.
    Text get_Language();
    void set_Language(Text name);

    bool ContainsNumber(std::int32_t value) { return numbers->Contains(value); }
    void AddNumber(std::int32_t value);
    bool ShouldShowHint(Text hintKey);
    void SetHintShown(Text hintKey, bool show) { hints->Set(hintKey, !show); }
    void ClearHints() { hints->Clear(); }
    bool HasSeenUpgradeKind(TallyKind kind);
    void MarkUpgradeKindSeen(TallyKind kind) { upgradeKinds->Set(static_cast<std::int32_t>(kind), true); }
    void ClearSeenUpgradeKinds() { upgradeKinds->Clear(); }
    quarn::Ref<MapProgress> GetOrCreateMapProgress(Text mapId);
    void RecordMapResult(Text mapId, std::int32_t gameMode, std::int32_t score, std::int32_t second, std::int32_t third,
                         std::int32_t fourth);
    void SetWeeklyResult(Text key, std::int32_t score, std::int32_t second);
    quarn::Ref<ScoreRecord> GetWeeklyResult(Text key);
    void TrimWeeklyResults();
    quarn::Ref<AchievementState> FindAchievement(Text id);
    quarn::Ref<AchievementState> GetOrCreateAchievement(Text id);
    bool IsAchievementComplete(Text id, bool any);
    void CompleteAchievement(Text id, bool applyRewards, bool quiet);
    void ResetProgress();
    void ResetAchievements();

    QUARN_CLASS("Game", PlayerProfile, quarn::Object);
};

}  // namespace Game
