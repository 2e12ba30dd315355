#pragma once
// The game's achievements: their definitions (AchievementDef, each with its
// AchievementConditions), listed by the process-wide AchievementCatalogue,
// and the player's progress on each (AchievementState), which the player
// profile keeps and stores.
//
//   quarn::Ref<AchievementCatalogue> catalogue = AchievementCatalogue::GetInstance();
//   catalogue->Load();                        // once, at start-up
//   quarn::Ref<AchievementDef> def = catalogue->FindById(quarn::Str("vessmouth-score-500"));
//
// Contract:
// - One catalogue per process, created empty by the first GetInstance;
//   definitions stay in the order they were added. GetAt raises
//   ArgumentOutOfRangeException outside 0 .. count - 1; FindById gives the
//   first definition whose id equals the text (ordinal), null when none.
// - Load reads every resource of AchievementDataKeys::kResourceNames through
//   JsonAccess::LoadResource and appends the definitions of its list, in
//   file order; it never clears, so it is called once. It returns true. A
//   missing resource is warned about by name; one that does not parse or is
//   no JSON object is skipped with one error report; a root without the list
//   adds nothing. A definition that does not read (ReadDefinition) is
//   skipped with one error report naming the resource, its index and why;
//   the others still load.
// - ReadDefinition: a definition needs a "type" (a kind name or a decimal
//   number; a kind other than Score and Day loads but never unlocks) and the
//   target of its kind ("score" or "day"): a missing target would be reached
//   by every game at once. A condition needs a "type" naming a subject of the
//   network record; one without is left out with a warning. Subject, variant
//   and option are member names or decimal numbers inside their
//   enumeration; anything else is a fault of the definition. platformId is 0,
//   option -1, min and max -1 (no limit) when absent.
// - FromJson (definition or condition): the same reading for a caller that
//   takes faults as errors: null for a null table or one without "type", a
//   missing target gives null, and a bad enumeration text raises
//   ArgumentException.
// - GetMapsUsing (rule list index) asks the map catalogue through
//   g_MapsUsingAchievementQuery (installed by the map catalogue; empty
//   without it): the maps, in catalogue order, whose unlock list of that
//   index names the definition's id.
// - AchievementState: IsUnlocked (true) is the unlocked flag; (false) is
//   unlocked and not carrying the reset mark (earned since the player last
//   reset progress). SetUnlocked (true, keepResetMark false) clears the mark.
//   MergeFrom ors the unlocked flag only; the reset mark and the reported
//   flag stay this state's. ToJson writes id, unlocked, resetMark and
//   reported (ProfileDataKeys) in that order; FromJson reads a missing id as
//   null and a missing or non-Boolean flag as false, and a null object gives
//   null.
// Main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

enum class AchievementKind : std::int32_t
{
    Score = 1,
    Day = 2,
    // Unlocked by the reference network on its map; the score and day checks
    // pass it by.
    Network = 3,
};
QUARN_ENUM("Game", AchievementKind);

// The rows of a game's network record: what a condition counts.
enum class NetworkSubject : std::int32_t
{
    TrainStats = 0,
    LineStats1 = 1,
    SharedStations = 2,
    LinkKinds = 3,
    LineStats4 = 4,
    Loops = 5,
    LineStats6 = 6,
};
QUARN_ENUM("Game", NetworkSubject);
inline constexpr std::int32_t kNetworkSubjectCount = 7;

// The columns of a game's network record: over what a subject is counted.
enum class NetworkVariant : std::int32_t
{
    All = 0,
    Line = 1,
    Train = 2,
    Shape4 = 3,
    Flagged = 4,
};
QUARN_ENUM("Game", NetworkVariant);
inline constexpr std::int32_t kNetworkVariantCount = 5;

// The maps whose unlock list `ruleIndex` names an achievement id, in map
// catalogue order; installed by the map catalogue, which stands above.
using MapsUsingAchievementQuery = quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> (*)(
    quarn::Ref<quarn::String> achievementId, std::int32_t ruleIndex);
inline MapsUsingAchievementQuery g_MapsUsingAchievementQuery = nullptr;

class AchievementCondition final : public quarn::Object
{
public:
    static constexpr std::int32_t kNoLimit = -1;

    explicit AchievementCondition(NetworkSubject subject) : subject(subject) {}

    NetworkSubject subject;
    NetworkVariant variant = NetworkVariant::All;
    std::int32_t min = kNoLimit;
    std::int32_t max = kNoLimit;

    NetworkSubject GetSubject() { return subject; }
    void SetSubject(NetworkSubject value) { subject = value; }
    NetworkVariant GetVariant() { return variant; }
    void SetVariant(NetworkVariant value) { variant = value; }
    std::int32_t GetMin() { return min; }
    void SetMin(std::int32_t value) { min = value; }
    std::int32_t GetMax() { return max; }
    void SetMax(std::int32_t value) { max = value; }

    static quarn::Ref<AchievementCondition> FromJson(quarn::Ref<JsonDict> data);

    // Described in AchievementCatalogue.cpp.
    QUARN_CLASS("Game", AchievementCondition, quarn::Object);
};

class AchievementDef final : public quarn::Object
{
public:
    using ConditionList = quarn::List<quarn::Ref<AchievementCondition>>;
    using MapList = quarn::List<quarn::Ref<quarn::Object>>;
    static constexpr std::int32_t kNoOption = -1;

    AchievementDef(AchievementKind kind, quarn::Ref<quarn::String> achievementId) : kind(kind), id(achievementId) {}

    AchievementKind kind;
    quarn::Ref<quarn::String> id;
    std::int32_t platformId = 0;
    quarn::Ref<quarn::String> mapId;
    std::int32_t scoreTarget = 0;
    std::int32_t dayTarget = 0;
    std::int32_t option = kNoOption;
    bool failed = false;
    quarn::Ref<ConditionList> conditions = quarn::New<ConditionList>();

    AchievementKind GetKind() { return kind; }
    void SetKind(AchievementKind value) { kind = value; }
    quarn::Ref<quarn::String> GetId() { return id; }
    void SetId(quarn::Ref<quarn::String> value) { id = value; }
    std::int32_t GetPlatformId() { return platformId; }
    void SetPlatformId(std::int32_t value) { platformId = value; }
    quarn::Ref<quarn::String> GetMapId() { return mapId; }
    void SetMapId(quarn::Ref<quarn::String> value) { mapId = value; }
    std::int32_t GetScoreTarget() { return scoreTarget; }
    void SetScoreTarget(std::int32_t value) { scoreTarget = value; }
    std::int32_t GetDayTarget() { return dayTarget; }
    void SetDayTarget(std::int32_t value) { dayTarget = value; }
    std::int32_t GetOption() { return option; }
    void SetOption(std::int32_t value) { option = value; }
    bool IsFailed() { return failed; }
    void SetFailed(bool value) { failed = value; }
    std::int32_t GetConditionCount() { return conditions->Count(); }
    quarn::Ref<AchievementCondition> GetCondition(std::int32_t index) { return (*conditions)[index]; }

    quarn::Ref<MapList> GetMapsUsing(std::int32_t ruleIndex);

    static quarn::Ref<AchievementDef> FromJson(quarn::Ref<JsonDict> data);
    // The definition of a table, or null with the reason in `problem`;
    // conditions left out are noted in `warnings`, one line each. Raises
    // nothing for a table's content.
    static quarn::Ref<AchievementDef> ReadDefinition(const quarn::Ref<JsonDict>& data, std::string& problem,
                                                     std::vector<std::string>& warnings);

    QUARN_CLASS("Game", AchievementDef, quarn::Object);
};

class AchievementCatalogue final : public quarn::Object
{
public:
    using DefinitionList = quarn::List<quarn::Ref<AchievementDef>>;

    quarn::Ref<DefinitionList> definitions = quarn::New<DefinitionList>();

    static quarn::Ref<AchievementCatalogue> GetInstance();
    // Forgets the shared catalogue (tests fill a fresh one).
    static void ResetInstance() { s_Instance = nullptr; }

    bool Load();
    // Load over the given resources instead of the game's.
    bool Load(std::span<const std::string_view> resourceNames);

    std::int32_t GetCount() { return definitions->Count(); }
    quarn::Ref<AchievementDef> GetAt(std::int32_t index) { return (*definitions)[index]; }
    quarn::Ref<AchievementDef> FindById(quarn::Ref<quarn::String> id);

    // Appends the definitions of one catalogue document to `into`, and
    // gives one line for each definition skipped (`skipped`) and each
    // condition left out (`warnings`). False, with nothing added, when the
    // document is no JSON object.
    static bool ReadDocument(const quarn::Ref<quarn::Object>& document, const quarn::Ref<DefinitionList>& into,
                             std::vector<std::string>& skipped, std::vector<std::string>& warnings);

    QUARN_CLASS("Game", AchievementCatalogue, quarn::Object);

private:
    static inline quarn::Ref<AchievementCatalogue> s_Instance;
};

class AchievementState final : public quarn::Object
{
public:
    explicit AchievementState(quarn::Ref<quarn::String> achievementId) : id(achievementId) {}

    quarn::Ref<quarn::String> id;
    bool unlocked = false;
    bool resetMark = false;
    bool reported = false;

    quarn::Ref<quarn::String> GetId() { return id; }
    bool IsUnlocked(bool anyTime) { return anyTime ? unlocked : unlocked && !resetMark; }
    void SetUnlocked(bool value, bool keepResetMark);
    bool GetResetMark() { return resetMark; }
    void SetResetMark(bool value) { resetMark = value; }
    bool IsReported() { return reported; }
    void SetReported(bool value) { reported = value; }
    void MergeFrom(quarn::Ref<AchievementState> other) { unlocked = unlocked || other->unlocked; }
    quarn::Ref<AchievementDef> GetDefinition() { return AchievementCatalogue::GetInstance()->FindById(id); }
    quarn::Ref<RawTable> ToJson();
    static quarn::Ref<AchievementState> FromJson(quarn::Ref<JsonDict> data);

    QUARN_CLASS("Game", AchievementState, quarn::Object);
};

}  // namespace Game
