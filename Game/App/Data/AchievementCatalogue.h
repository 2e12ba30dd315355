#pragma once
// The game's achievements: their definitions (AchievementDef), listed by the
// process-wide AchievementCatalogue, and the player's progress on each
// (AchievementState), which the player profile keeps and stores.
//
// Contract:
// - One catalogue per process, created empty by the first GetInstance;
//   definitions stay in the order they were added. GetAt raises
//   ArgumentOutOfRangeException outside 0 .. count - 1; FindById gives the
//   first definition whose id equals the text (ordinal), null when none.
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

#include "Game/App/Json/JsonValue.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

enum class AchievementKind : std::int32_t
{
    Score = 1,
    Day = 2,
};
QUARN_ENUM("Game", AchievementKind);

class AchievementDef final : public quarn::Object
{
public:
    AchievementDef(AchievementKind kind, quarn::Ref<quarn::String> achievementId) : kind(kind), id(achievementId) {}

    AchievementKind kind;
    quarn::Ref<quarn::String> id;
    std::int32_t platformId = 0;
    quarn::Ref<quarn::String> mapId;

    AchievementKind GetKind() { return kind; }
    quarn::Ref<quarn::String> GetId() { return id; }
    std::int32_t GetPlatformId() { return platformId; }
    quarn::Ref<quarn::String> GetMapId() { return mapId; }

    // Described in AchievementCatalogue.cpp.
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

    std::int32_t GetCount() { return definitions->Count(); }
    quarn::Ref<AchievementDef> GetAt(std::int32_t index) { return (*definitions)[index]; }
    quarn::Ref<AchievementDef> FindById(quarn::Ref<quarn::String> id);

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
