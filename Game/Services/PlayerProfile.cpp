/*
 * Holds the player's settings, seen marks, map progress, weekly results and achievements, and
 * moves them between memory, JSON and cloud bytes. ToJson writes the whole profile; FromJson
 * starts from a fresh one and takes over only what it finds and recognises; FromCloudBytes wraps
 * that for bytes that may be unreadable, and MergeFrom folds a second profile into this one. Map
 * progress and achievement states are created on first use and then changed in place. Completing
 * an achievement also consults the map catalogue and reports to the current Platform, so both
 * singletons affect the result.
 */
#include "Game/Services/PlayerProfile.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Json/ProfileDataKeys.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Services/Platform.h"
#include "Platform/Quarn/Text/Encoding.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;
using Text = PlayerProfile::Text;

void PlayerProfile::QuarnDescribe(quarn::ClassBuilder<PlayerProfile>& quarnBuilder)
{
    QUARN_FIELD(mode);
    QUARN_FIELD(AlternatePalette);
    QUARN_FIELD(ThemeOverride);
    QUARN_FIELD(SkipTransitions);
    QUARN_FIELD(SoundOn);
    QUARN_FIELD(PanelToggle);
    QUARN_FIELD(FriendsOnly);
    QUARN_FIELD(HasPlayed);
    QUARN_FIELD(RatedBuild);
    QUARN_FIELD(RatingCounterA);
    QUARN_FIELD(RatingCounterB);
    QUARN_FIELD(numbers);
    QUARN_FIELD(hints);
    QUARN_FIELD(upgradeKinds);
    QUARN_FIELD(maps);
    QUARN_FIELD(weekly);
    QUARN_FIELD(achievements);
    QUARN_FIELD(profileText);
    QUARN_METHOD(ToJson);
    // FromJson is overloaded, so the cast is needed to name one of the two. The form registered is
    // the one without the list of skipped names.
    QUARN_METHOD_AS("FromJson", static_cast<Ref<PlayerProfile> (*)(Ref<JsonDict>)>(&PlayerProfile::FromJson));
    QUARN_METHOD(FromCloudBytes);
    QUARN_METHOD(MergeFrom);
    QUARN_METHOD(get_Mode);
    QUARN_METHOD(set_Mode);
    QUARN_METHOD(get_AlternatePalette);
    QUARN_METHOD(set_AlternatePalette);
    QUARN_METHOD(get_ThemeOverride);
    QUARN_METHOD(set_ThemeOverride);
    QUARN_METHOD(get_SkipTransitions);
    QUARN_METHOD(set_SkipTransitions);
    QUARN_METHOD(get_SoundOn);
    QUARN_METHOD(set_SoundOn);
    QUARN_METHOD(get_PanelToggle);
    QUARN_METHOD(set_PanelToggle);
    QUARN_METHOD(get_FriendsOnly);
    QUARN_METHOD(set_FriendsOnly);
    QUARN_METHOD(get_HasPlayed);
    QUARN_METHOD(set_HasPlayed);
    QUARN_METHOD(get_RatedBuild);
    QUARN_METHOD(set_RatedBuild);
    QUARN_METHOD(get_RatingCounterA);
    QUARN_METHOD(set_RatingCounterA);
    QUARN_METHOD(get_RatingCounterB);
    QUARN_METHOD(set_RatingCounterB);
    QUARN_METHOD(get_ProfileText);
    QUARN_METHOD(set_ProfileText);
    QUARN_METHOD(get_Language);
    QUARN_METHOD(set_Language);
    QUARN_METHOD(ContainsNumber);
    QUARN_METHOD(AddNumber);
    QUARN_METHOD(ShouldShowHint);
    QUARN_METHOD(SetHintShown);
    QUARN_METHOD(ClearHints);
    QUARN_METHOD(HasSeenUpgradeKind);
    QUARN_METHOD(MarkUpgradeKindSeen);
    QUARN_METHOD(ClearSeenUpgradeKinds);
    QUARN_METHOD(GetOrCreateMapProgress);
    QUARN_METHOD(RecordMapResult);
    QUARN_METHOD(SetWeeklyResult);
    QUARN_METHOD(GetWeeklyResult);
    QUARN_METHOD(TrimWeeklyResults);
    QUARN_METHOD(FindAchievement);
    QUARN_METHOD(GetOrCreateAchievement);
    QUARN_METHOD(IsAchievementComplete);
    QUARN_METHOD(CompleteAchievement);
    QUARN_METHOD(ResetProgress);
    QUARN_METHOD(ResetAchievements);
}

namespace
{
using namespace ProfileDataKeys;

Text ProfileKey(std::string_view key)
{
    return quarn::Str(key);
}

Ref<quarn::Object> Flag(bool value)
{
    return JsonValue::Boolean(value);
}

Ref<quarn::Object> Number(std::int64_t value)
{
    return JsonValue::Integer(value);
}

// Reads a whole decimal text or gives 0. "120" gives 120; "12a" parses 12 but stops before the
// end, so it gives 0, as do null, an empty text and a number too large for 64 bits. A leading
// minus is accepted, a leading plus is not.
std::int64_t ParseDecimal(const Text& text)
{
    if (!text)
        return 0;
    const std::string digits = text->ToUtf8();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

// Compares the raw characters, so the player's language cannot change the order. Neither text may
// be null.
bool OrdinalLess(const Text& a, const Text& b)
{
    return a->View() < b->View();
}

// A skipped name as a report shows it: a long one cut at a character's
// start, so a hostile key never makes a huge line.
std::string ReportedName(const Text& name)
{
    constexpr std::size_t kShown = 48;
    std::string text = name ? name->ToUtf8() : std::string("null");
    if (text.size() <= kShown)
        return text;
    // In UTF-8 the bytes after a character's first all have the form 10xxxxxx. If a three-byte
    // character fills bytes 47 to 49, byte 48 is such a byte, so the cut moves back to 47 and
    // drops the character whole. If byte 48 starts a character, all 48 bytes stay. Reading
    // text[48] is valid because shorter texts have already returned.
    std::size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}

// The catalogue's maps in catalogue order.
template <class Visit>
void ForEachCatalogueMap(Visit visit)
{
    Ref<MapCatalog> catalogue = MapCatalog::GetInstance();
    for (std::int32_t i = 0; i < catalogue->GetMapCount(); ++i)
        visit(catalogue->GetMap(i));
}
}  // namespace

// Optional parts are left out when they hold nothing: the profile text when null, FriendsOnly when
// false, maps and weekly results when empty. FromJson treats a missing key as "keep the default",
// so leaving them out loses nothing as long as the defaults match.
Ref<RawTable> PlayerProfile::ToJson()
{
    auto table = quarn::New<RawTable>();
    if (profileText)
        table->Set(ProfileKey(kProfileText), profileText);
    table->Set(ProfileKey(kMode), Number(mode));
    table->Set(ProfileKey(kAlternatePalette), Flag(AlternatePalette));
    table->Set(ProfileKey(kThemeOverride), Flag(ThemeOverride));
    table->Set(ProfileKey(kSkipTransitions), Flag(SkipTransitions));
    table->Set(ProfileKey(kSoundOn), Flag(SoundOn));
    // A constant, not a field: it is true in every profile written, and FromJson does not look at
    // it.
    table->Set(ProfileKey(kLegacy), Flag(true));
    table->Set(ProfileKey(kPanelToggle), Flag(PanelToggle));
    if (FriendsOnly)
        table->Set(ProfileKey(kFriendsOnly), Flag(true));
    table->Set(ProfileKey(kHasPlayed), Flag(HasPlayed));
    table->Set(ProfileKey(kVersion), ProfileKey(kProfileVersion));
    // The language lives in the LocalisationManager, not in this object, so this records the
    // locale current at the time of writing. FromJson does not apply it.
    table->Set(ProfileKey(kLanguage), get_Language());
    // Written as text because RatedBuild is read back through ParseDecimal, which covers the full
    // 64-bit range.
    table->Set(ProfileKey(kRatedBuild), quarn::Str(std::to_string(RatedBuild)));
    table->Set(ProfileKey(kRatingCounterA), Number(RatingCounterA));
    table->Set(ProfileKey(kRatingCounterB), Number(RatingCounterB));
    auto hintMarks = quarn::New<RawTable>();
    for (auto entry : *hints)
        hintMarks->Set(entry.key, Number(entry.value ? 1 : 0));
    table->Set(ProfileKey(kHints), hintMarks);
    auto kindMarks = quarn::New<RawTable>();
    for (auto entry : *upgradeKinds)
    {
        // The key indexes the name table, so a kind outside 0 to kTallyKindCount - 1 must be left
        // out or the read would run past the array. Kinds are saved by name, so their numbers do
        // not appear in the file.
        if (entry.key >= 0 && entry.key < kTallyKindCount)
            kindMarks->Set(quarn::Str(MapDataKeys::kTallyKindNames[std::size_t(entry.key)]),
                           Number(entry.value ? 1 : 0));
    }
    table->Set(ProfileKey(kUpgradeKinds), kindMarks);
    if (maps->Count() > 0)
    {
        auto progress = quarn::New<RawTable>();
        for (auto entry : *maps)
            progress->Set(entry.key, entry.value->ToJson());
        table->Set(ProfileKey(kMaps), progress);
    }
    auto states = quarn::New<RawList>();
    for (const Ref<AchievementState>& state : *achievements)
        states->Add(state->ToJson());
    table->Set(ProfileKey(kAchievements), states);
    if (weekly->Count() > 0)
    {
        auto results = quarn::New<RawTable>();
        for (auto entry : *weekly)
            results->Set(entry.key, entry.value->ToJson());
        table->Set(ProfileKey(kWeekly), results);
    }
    auto list = quarn::New<RawList>();
    for (std::int32_t number : *numbers)
        list->Add(Number(number));
    table->Set(ProfileKey(kNumbers), list);
    return table;
}

// Every part is optional: a missing key leaves the value the constructor gave. The data itself
// must not be null, as it is used at once. Names or surplus entries that are passed over go into
// the skipped list where noted.
Ref<PlayerProfile> PlayerProfile::FromJson(Ref<JsonDict> data, Ref<NameList> skipped)
{
    auto profile = quarn::New<PlayerProfile>();
    auto has = [&](std::string_view key) { return data->ContainsKey(ProfileKey(key)); };
    if (has(kMode))
        profile->mode = data->GetInt(ProfileKey(kMode), 0);
    if (has(kProfileText))
        profile->profileText = data->GetString(ProfileKey(kProfileText));
    // The two arrays are matched by position, so options[2] is SkipTransitions because
    // optionKeys[2] is its key. Adding or moving an entry in one needs the same change in the
    // other, or settings would be read into the wrong field.
    bool* const options[] = {&profile->AlternatePalette, &profile->ThemeOverride, &profile->SkipTransitions,
                             &profile->SoundOn};
    const std::string_view optionKeys[] = {kAlternatePalette, kThemeOverride, kSkipTransitions, kSoundOn};
    for (std::size_t i = 0; i < std::size(options); ++i)
    {
        if (has(optionKeys[i]))
            *options[i] = data->GetBool(ProfileKey(optionKeys[i]));
    }
    if (has(kPanelToggle))
        profile->PanelToggle = data->GetBool(ProfileKey(kPanelToggle));
    if (has(kFriendsOnly))
        profile->FriendsOnly = data->GetBool(ProfileKey(kFriendsOnly));
    if (has(kRatedBuild))
        profile->RatedBuild = ParseDecimal(data->GetString(ProfileKey(kRatedBuild)));
    if (has(kRatingCounterA))
        profile->RatingCounterA = data->GetInt(ProfileKey(kRatingCounterA), 0);
    if (has(kRatingCounterB))
        profile->RatingCounterB = data->GetInt(ProfileKey(kRatingCounterB), 0);
    // Limits how many entries of a list are read, so oversized data cannot make the profile grow
    // without end. With a bound of 100, a count of 130 notes "<key> beyond 100" and returns 100; a
    // count of 80 notes nothing and returns 80.
    auto cut = [&](std::string_view key, std::int32_t count, std::int32_t bound) {
        if (count > bound)
            MapProgress::NoteSkipped(skipped, quarn::Str(std::string(key) + " beyond " + std::to_string(bound)));
        return std::min(count, bound);
    };
    if (Ref<JsonList> list = data->GetList(ProfileKey(kNumbers)))
    {
        const std::int32_t count = cut(kNumbers, list->Count(), kMaxReadNumbers);
        for (std::int32_t i = 0; i < count; ++i)
            profile->numbers->Add(list->GetInt(i));
    }
    if (has(kHasPlayed))
        profile->HasPlayed = data->GetBool(ProfileKey(kHasPlayed));
    if (Ref<JsonDict> marks = data->GetDict(ProfileKey(kHints)))
    {
        // Walks the known hints and not the saved keys, so an unknown hint in the data is never
        // taken over. Any number above 0 counts as shown; 0 is stored as an explicit "not shown".
        for (std::string_view hint : kHintKeys)
        {
            if (marks->ContainsKey(ProfileKey(hint)))
                profile->hints->Set(ProfileKey(hint), marks->GetInt(ProfileKey(hint), 0) > 0);
        }
    }
    if (Ref<JsonDict> marks = data->GetDict(ProfileKey(kUpgradeKinds)))
    {
        for (int kind : kReadUpgradeKinds)
        {
            const Text name = quarn::Str(MapDataKeys::kTallyKindNames[std::size_t(kind)]);
            if (marks->ContainsKey(name))
                profile->upgradeKinds->Set(kind, marks->GetInt(name, 0) > 0);
        }
    }
    if (Ref<JsonDict> progress = data->GetDict(ProfileKey(kMaps)))
    {
        // Goes by the catalogue, so progress for a map id it does not contain is not read, and a
        // later ToJson of this profile no longer has it. That loss is not noted in the skipped
        // list.
        ForEachCatalogueMap([&](const Ref<MapDefinition>& map) {
            if (Ref<JsonDict> entry = progress->GetDict(map->GetId()))
                profile->maps->Set(map->GetId(), MapProgress::FromJson(entry, skipped));
        });
    }
    if (Ref<JsonList> list = data->GetList(ProfileKey(kAchievements)))
    {
        const std::int32_t count = cut(kAchievements, list->Count(), kMaxReadAchievements);
        for (std::int32_t i = 0; i < count; ++i)
        {
            // An entry without an id could never be reported or found.
            Ref<AchievementState> state = AchievementState::FromJson(list->GetDict(i));
            if (state && state->id && state->id->Length() > 0)
                profile->achievements->Add(state);
        }
    }
    if (Ref<JsonDict> results = data->GetDict(ProfileKey(kWeekly)))
    {
        const std::int32_t count = cut(kWeekly, results->table->Count(), kMaxReadWeeklyResults);
        std::int32_t index = 0;
        for (auto entry : *results->table)
        {
            // The index is compared before it is raised: with a count of 2, entries 0 and 1 are
            // read and the third ends the loop. Which results fall beyond the bound depends on the
            // table's order, not on their keys.
            if (index++ == count)
                break;
            // The table holds raw values, so each is wrapped before it can be tested. One that is
            // not a dictionary is noted by its key and the rest are still read.
            if (Ref<JsonDict> result = JsonAccess::AsDict(JsonAccess::Wrap(entry.value)))
                profile->weekly->Set(entry.key, ScoreRecord::FromJson(result));
            else
                MapProgress::NoteSkipped(skipped, entry.key);
        }
    }
    // Must come after the saved flag was read: map progress is taken as proof of play and
    // overrides a stored false.
    if (profile->maps->Count() > 0)
        profile->HasPlayed = true;
    return profile;
}

// Returns null when the bytes do not parse to a dictionary or reading throws a ManagedException,
// so callers must test the result. Skipped entries do not make it fail: the profile is returned
// and their names go into a single warning, joined as "a, b".
Ref<PlayerProfile> PlayerProfile::FromCloudBytes(Ref<quarn::Array<std::uint8_t>> bytes)
{
    try
    {
        Ref<JsonDict> data = JsonAccess::AsDict(JsonAccess::TryParse(quarn::Encoding::get_UTF8()->GetString(bytes)));
        if (!data)
            return nullptr;
        auto skipped = quarn::New<NameList>();
        Ref<PlayerProfile> profile = FromJson(data, skipped);
        if (skipped->Count() > 0)
        {
            std::string names;
            for (const Text& name : *skipped)
                names += (names.empty() ? "" : ", ") + ReportedName(name);
            OmbraEngine::Debug::LogWarning(
                quarn::Str("A cloud profile was read without what it does not know: " + names));
        }
        return profile;
    }
    catch (const quarn::ManagedException&)
    {
        return nullptr;
    }
}

// Settings are taken from the other profile, while progress only grows: flags are or-ed, counters
// take the larger value (RatedBuild 120 against 95 stays 120) and seen marks are added but never
// cleared. The direction therefore matters for settings. The profile text stays this profile's
// own, and the other profile must not be null.
void PlayerProfile::MergeFrom(Ref<PlayerProfile> other)
{
    mode = other->mode;
    AlternatePalette = other->AlternatePalette;
    ThemeOverride = other->ThemeOverride;
    SkipTransitions = other->SkipTransitions;
    SoundOn = other->SoundOn;
    PanelToggle = other->PanelToggle;
    FriendsOnly = other->FriendsOnly;
    HasPlayed = HasPlayed || other->HasPlayed;
    RatedBuild = std::max(RatedBuild, other->RatedBuild);
    RatingCounterA = std::max(RatingCounterA, other->RatingCounterA);
    RatingCounterB = std::max(RatingCounterB, other->RatingCounterB);
    for (auto entry : *other->hints)
    {
        if (entry.value)
            hints->Set(entry.key, true);
    }
    for (auto entry : *other->upgradeKinds)
    {
        if (entry.value)
            upgradeKinds->Set(entry.key, true);
    }
    for (auto entry : *other->maps)
        GetOrCreateMapProgress(entry.key)->MergeFrom(entry.value);
    for (auto entry : *other->weekly)
    {
        if (Ref<ScoreRecord>* found = weekly->Find(entry.key))
            (*found)->KeepBetter(entry.value);
        else
            weekly->Set(entry.key, quarn::New<ScoreRecord>(entry.value->Score, entry.value->TimeValue));
    }
    // Both sides may have been within the limit while their union is not, so the trim waits until
    // all weeks are in.
    TrimWeeklyResults();
    for (const Ref<AchievementState>& state : *other->achievements)
        GetOrCreateAchievement(state->id)->MergeFrom(state);
    for (std::int32_t number : *other->numbers)
        AddNumber(number);
    if (maps->Count() > 0)
        HasPlayed = true;
}

Text PlayerProfile::get_Language()
{
    return LocalisationManager::GetInstance()->GetCurrentLocaleName();
}

// Changes the locale of the whole game at once; nothing is stored in the profile.
void PlayerProfile::set_Language(Text name)
{
    LocalisationManager::GetInstance()->SetLocale(name);
}

// Keeps the list free of repeats, so merging the same profile twice adds nothing the second time.
void PlayerProfile::AddNumber(std::int32_t value)
{
    if (!numbers->Contains(value))
        numbers->Add(value);
}

// A hint without an entry has not been shown, so both a missing key and a stored false answer
// true. HasSeenUpgradeKind treats a missing entry the same way, but its answer is the opposite.
bool PlayerProfile::ShouldShowHint(Text hintKey)
{
    const bool* seen = hints->Find(hintKey);
    return seen == nullptr || !*seen;
}

bool PlayerProfile::HasSeenUpgradeKind(TallyKind kind)
{
    const bool* seen = upgradeKinds->Find(static_cast<std::int32_t>(kind));
    return seen != nullptr && *seen;
}

// Returns the stored object, so changes made through it are changes to the profile. Merely asking
// for an unknown map adds an entry, and FromJson and MergeFrom read a non-empty map table as proof
// of play; use Find on the table for a plain lookup.
Ref<MapProgress> PlayerProfile::GetOrCreateMapProgress(Text mapId)
{
    if (Ref<MapProgress>* found = maps->Find(mapId))
        return *found;
    auto progress = quarn::New<MapProgress>();
    maps->Set(mapId, progress);
    return progress;
}

void PlayerProfile::RecordMapResult(Text mapId, std::int32_t gameMode, std::int32_t score, std::int32_t second,
                                    std::int32_t third, std::int32_t fourth)
{
    GetOrCreateMapProgress(mapId)->GetRecord(gameMode)->AddResult(score, second, third, fourth);
}

// Replaces an earlier result for the key even when that one was better; only MergeFrom compares.
// The trim follows at once, so a new key that sorts below a full set of others is itself the one
// removed.
void PlayerProfile::SetWeeklyResult(Text key, std::int32_t score, std::int32_t second)
{
    weekly->Set(key, quarn::New<ScoreRecord>(score, second));
    TrimWeeklyResults();
}

Ref<ScoreRecord> PlayerProfile::GetWeeklyResult(Text key)
{
    Ref<ScoreRecord>* found = weekly->Find(key);
    return found ? *found : nullptr;
}

void PlayerProfile::TrimWeeklyResults()
{
    if (weekly->Count() <= kMaxWeeklyResults)
        return;
    // The keys are copied out first, so that the table is not changed while it is being walked.
    std::vector<Text, quarn::GcAllocator<Text>> keys;
    for (auto entry : *weekly)
        keys.push_back(entry.key);
    // The swapped arguments sort from highest to lowest, so the keys past the limit are the
    // lowest. With a limit of 2, the keys a, c, b become c, b, a and a is removed. The order is by
    // character, so "10" ranks below "9"; numbers in keys need a fixed width to sort by value.
    std::sort(keys.begin(), keys.end(), [](const Text& a, const Text& b) { return OrdinalLess(b, a); });
    for (std::size_t i = kMaxWeeklyResults; i < keys.size(); ++i)
        weekly->Remove(keys[i]);
}

// A linear search that returns the stored state, or null when the id is absent. Should the list
// hold an id twice, the first one answers.
Ref<AchievementState> PlayerProfile::FindAchievement(Text id)
{
    for (const Ref<AchievementState>& state : *achievements)
    {
        if (quarn::String::Equals(state->id.Get(), id.Get()))
            return state;
    }
    return nullptr;
}

Ref<AchievementState> PlayerProfile::GetOrCreateAchievement(Text id)
{
    if (Ref<AchievementState> found = FindAchievement(id))
        return found;
    auto state = quarn::New<AchievementState>(id);
    achievements->Add(state);
    return state;
}

// An achievement without a state counts as not complete, and asking does not create one.
bool PlayerProfile::IsAchievementComplete(Text id, bool any)
{
    Ref<AchievementState> state = FindAchievement(id);
    return state && state->IsUnlocked(any);
}

// Unlocking and reporting are decided separately. Rewards are given only on the step from locked
// to unlocked, so a repeated call marks no map again, but one that is held and still unreported is
// sent again on each call. SyncAchievements relies on this: it sets the reported flag first, so an
// achievement the service already knows is unlocked here without a second report.
void PlayerProfile::CompleteAchievement(Text id, bool applyRewards, bool quiet)
{
    Ref<AchievementState> state = GetOrCreateAchievement(id);
    if (!state->IsUnlocked(false))
    {
        state->SetUnlocked(true, quiet);
        // The maps it opens are judged once it counts as held, so a map that
        // this very achievement opens marks its mode new.
        for (std::int32_t gameMode = 0; applyRewards && gameMode < 3; ++gameMode)
        {
            ForEachCatalogueMap([&](const Ref<MapDefinition>& map) {
                if (map->HasUnlock(gameMode, id) && map->CheckEntry(gameMode))
                    GetOrCreateMapProgress(map->GetId())->SetModeNew(gameMode, true);
            });
        }
    }
    // Without a current platform the achievement stays unreported and a later call can send it.
    // The service's answer becomes the flag, so false means another attempt next time; the base
    // Platform answers true. The applyRewards value also decides whether a banner is asked for.
    Ref<Platform> platform = Platform::GetCurrent();
    if (!state->IsReported() && platform)
        state->SetReported(platform->ReportAchievement(state, applyRewards));
}

// Clears the records and "new" marks of the catalogue's maps, creating progress for those that had
// none. Achievement states stay in the list and only receive the reset mark; locking them is left
// to ResetAchievements.
void PlayerProfile::ResetProgress()
{
    ForEachCatalogueMap([&](const Ref<MapDefinition>& map) {
        Ref<MapProgress> progress = GetOrCreateMapProgress(map->GetId());
        progress->ClearRecords();
        for (std::int32_t gameMode = 0; gameMode < 3; ++gameMode)
            progress->SetModeNew(gameMode, false);
    });
    for (const Ref<AchievementState>& state : *achievements)
        state->SetResetMark(true);
}

void PlayerProfile::ResetAchievements()
{
    for (const Ref<AchievementState>& state : *achievements)
    {
        state->SetResetMark(false);
        // Locks the state with quiet set, the same argument that CompleteAchievement passes on.
        // The states remain in the list, so references to them stay valid.
        state->SetUnlocked(false, true);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::PlayerProfile);
