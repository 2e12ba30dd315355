/*
 * Reads achievement definitions from JSON resources into one shared catalogue, and converts a
 * player's achievement states to and from JSON. Load fetches each resource, ReadDocument walks its
 * list, and ReadDefinition builds each entry with its conditions. A fault costs as little as
 * possible: a condition without a type is left out, a faulty definition is skipped, an unreadable
 * resource is passed over, and reading goes on. The readers below Load hand their complaints up as
 * texts, and Load logs them under the resource's name or as warnings. FindById searches what has
 * been loaded so far.
 */
#include "Game/App/Data/AchievementCatalogue.h"

#include <algorithm>
#include <charconv>

#include "Game/App/Data/TallyKind.h"
#include "Game/App/Json/AchievementDataKeys.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Json/ProfileDataKeys.h"
#include "ScriptingApi/Core/Logging.h"

namespace Game
{

using quarn::Ref;

void AchievementCondition::QuarnDescribe(quarn::ClassBuilder<AchievementCondition>& quarnBuilder)
{
    QUARN_FIELD(subject);
    QUARN_FIELD(variant);
    QUARN_FIELD(min);
    QUARN_FIELD(max);
    QUARN_METHOD(GetSubject);
    QUARN_METHOD(SetSubject);
    QUARN_METHOD(GetVariant);
    QUARN_METHOD(SetVariant);
    QUARN_METHOD(GetMin);
    QUARN_METHOD(SetMin);
    QUARN_METHOD(GetMax);
    QUARN_METHOD(SetMax);
    QUARN_METHOD(FromJson);
}

void AchievementDef::QuarnDescribe(quarn::ClassBuilder<AchievementDef>& quarnBuilder)
{
    QUARN_FIELD(kind);
    QUARN_FIELD(id);
    QUARN_FIELD(platformId);
    QUARN_FIELD(mapId);
    QUARN_FIELD(scoreTarget);
    QUARN_FIELD(dayTarget);
    QUARN_FIELD(option);
    QUARN_FIELD(failed);
    QUARN_FIELD(conditions);
    QUARN_METHOD(GetKind);
    QUARN_METHOD(SetKind);
    QUARN_METHOD(GetId);
    QUARN_METHOD(SetId);
    QUARN_METHOD(GetPlatformId);
    QUARN_METHOD(SetPlatformId);
    QUARN_METHOD(GetMapId);
    QUARN_METHOD(SetMapId);
    QUARN_METHOD(GetScoreTarget);
    QUARN_METHOD(SetScoreTarget);
    QUARN_METHOD(GetDayTarget);
    QUARN_METHOD(SetDayTarget);
    QUARN_METHOD(GetOption);
    QUARN_METHOD(SetOption);
    QUARN_METHOD(IsFailed);
    QUARN_METHOD(SetFailed);
    QUARN_METHOD(GetConditionCount);
    QUARN_METHOD(GetCondition);
    QUARN_METHOD(GetMapsUsing);
    QUARN_METHOD(FromJson);
}

void AchievementCatalogue::QuarnDescribe(quarn::ClassBuilder<AchievementCatalogue>& quarnBuilder)
{
    QUARN_FIELD(definitions);
    QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
    QUARN_METHOD(GetInstance);
    // The cast picks the overload without arguments; the name alone would be ambiguous, as a
    // second Load takes a span.
    QUARN_METHOD_AS("Load", static_cast<bool (AchievementCatalogue::*)()>(&AchievementCatalogue::Load));
    QUARN_METHOD(GetCount);
    QUARN_METHOD(GetAt);
    QUARN_METHOD(FindById);
}

void AchievementState::QuarnDescribe(quarn::ClassBuilder<AchievementState>& quarnBuilder)
{
    QUARN_FIELD(id);
    QUARN_FIELD(unlocked);
    QUARN_FIELD(resetMark);
    QUARN_FIELD(reported);
    QUARN_METHOD(GetId);
    QUARN_METHOD(IsUnlocked);
    QUARN_METHOD(SetUnlocked);
    QUARN_METHOD(GetResetMark);
    QUARN_METHOD(SetResetMark);
    QUARN_METHOD(IsReported);
    QUARN_METHOD(SetReported);
    QUARN_METHOD(MergeFrom);
    QUARN_METHOD(GetDefinition);
    QUARN_METHOD(ToJson);
    QUARN_METHOD(FromJson);
}

namespace
{

namespace Keys = AchievementDataKeys;

Ref<quarn::String> Key(std::string_view key)
{
    return quarn::Str(key);
}

// The value a text names: one of `names` (matched exactly; an empty entry
// names nothing) or a decimal number. With a positive `count` the value must
// lie in 0 .. count - 1, so that a stored value always indexes its table.
// Raises ArgumentException for anything else.
template <std::size_t N>
std::int32_t ParseMember(const Ref<quarn::String>& text, const std::array<std::string_view, N>& names,
                         std::int32_t count, std::string_view what)
{
    const std::string utf8 = text ? text->ToUtf8() : std::string();
    const auto found = std::find(names.begin(), names.end(), utf8);
    if (!utf8.empty() && found != names.end())
        return static_cast<std::int32_t>(found - names.begin());
    std::int32_t value = 0;
    const char* end = utf8.data() + utf8.size();
    // The whole text has to be a number: from_chars alone would take 3 from 3x. A null text was
    // turned into an empty one above and fails here as well.
    const auto [stop, error] = std::from_chars(utf8.data(), end, value);
    const bool number = !utf8.empty() && error == std::errc() && stop == end;
    // With a count of 4, the numbers 0 to 3 pass while -1 and 4 raise; a count of 0 leaves out the
    // range test.
    if (!number || (count > 0 && (value < 0 || value >= count)))
        quarn::Throw<quarn::ArgumentException>("'" + utf8 + "' is not " + std::string(what));
    return value;
}

// The int under a key, or `absent` when the table has no such key.
std::int32_t IntOr(const Ref<JsonDict>& data, std::string_view key, std::int32_t absent)
{
    return data->ContainsKey(Key(key)) ? data->GetInt(Key(key), absent) : absent;
}

std::string IdText(const Ref<quarn::String>& id)
{
    return id ? "\"" + id->ToUtf8() + "\"" : std::string("without an id");
}

// ReadDefinition's reading: faults of the table give null with the reason,
// a bad enumeration text raises ArgumentException.
Ref<AchievementDef> ReadDefinitionOrRaise(const Ref<JsonDict>& data, std::string& problem,
                                          std::vector<std::string>& warnings)
{
    if (!data)
    {
        problem = "it is not a JSON object";
        return nullptr;
    }
    Ref<quarn::String> kindText = data->GetString(Key(Keys::kType));
    if (!kindText)
    {
        problem = "it has no type";
        return nullptr;
    }
    // The count of 0 means that a kind given as a number is taken whatever its value; a text that
    // is neither a name nor a number raises.
    const auto kind = static_cast<AchievementKind>(ParseMember(kindText, Keys::kKindNames, 0, "an achievement kind"));
    auto definition = quarn::New<AchievementDef>(kind, data->GetString(Key(Keys::kId)));
    definition->platformId = IntOr(data, Keys::kPlatformId, 0);
    definition->mapId = data->GetString(Key(Keys::kMap));
    // Without its target a goal would be reached by every game at once.
    if (kind == AchievementKind::Score || kind == AchievementKind::Day)
    {
        // Only the target that belongs to the kind is read: a score goal that also carries a day
        // leaves dayTarget untouched.
        const bool score = kind == AchievementKind::Score;
        const std::string_view key = score ? Keys::kScore : Keys::kDay;
        if (!data->ContainsKey(Key(key)))
        {
            problem = std::string("it has no ") + (score ? "score" : "day") + " target";
            return nullptr;
        }
        (score ? definition->scoreTarget : definition->dayTarget) = data->GetInt(Key(key), 0);
    }
    if (Ref<JsonList> conditions = data->GetList(Key(Keys::kConditions)))
    {
        for (std::int32_t i = 0; i < conditions->Count(); ++i)
        {
            // A condition without a type is dropped with a warning, but one with an unknown
            // subject or variant raises and costs the whole definition. Dropping closes the gap:
            // with entry 1 of three left out, entry 2 is stored at index 1, while the warning
            // names the index in the JSON.
            if (Ref<AchievementCondition> condition = AchievementCondition::FromJson(conditions->GetDict(i)))
                definition->conditions->Add(condition);
            else
                warnings.push_back("The achievement " + IdText(definition->id) + " leaves out its condition " +
                                   std::to_string(i) + ": it has no type");
        }
    }
    if (data->ContainsKey(Key(Keys::kOption)))
        definition->option = ParseMember(data->GetString(Key(Keys::kOption)), MapDataKeys::kTallyKindNames,
                                         kTallyKindCount, "an item kind");
    return definition;
}

}  // namespace

// Gives null when there is no table or no type, which the caller takes as a condition to leave
// out; an unknown subject or variant text raises instead.
Ref<AchievementCondition> AchievementCondition::FromJson(Ref<JsonDict> data)
{
    Ref<quarn::String> subjectText = data ? data->GetString(Key(Keys::kType)) : nullptr;
    if (!subjectText)
        return nullptr;
    auto condition = quarn::New<AchievementCondition>(static_cast<NetworkSubject>(
        ParseMember(subjectText, Keys::kSubjectNames, kNetworkSubjectCount, "a network record subject")));
    if (data->ContainsKey(Key(Keys::kVariant)))
        condition->variant =
            static_cast<NetworkVariant>(ParseMember(data->GetString(Key(Keys::kVariant)), Keys::kVariantNames,
                                                    kNetworkVariantCount, "a network record variant"));
    // An absent bound is stored as kNoLimit, so a table with only a minimum of 3 reads as 3 with
    // no upper limit.
    condition->min = IntOr(data, Keys::kMin, kNoLimit);
    condition->max = IntOr(data, Keys::kMax, kNoLimit);
    return condition;
}

// Unlike ReadDefinition, this drops the reason for a faulty table and returns just null, logs the
// warnings itself, and lets the exception for a bad enumeration text through to the caller, in
// which case no warning is logged.
Ref<AchievementDef> AchievementDef::FromJson(Ref<JsonDict> data)
{
    std::string problem;
    std::vector<std::string> warnings;
    Ref<AchievementDef> definition = ReadDefinitionOrRaise(data, problem, warnings);
    for (const std::string& warning : warnings)
        OmbraEngine::Debug::LogWarning(quarn::Str(warning));
    return definition;
}

// Turns a quarn exception into the reason text, so that one bad enumeration text cannot stop the
// loop in ReadDocument. Warnings collected before the exception stay in the caller's list.
Ref<AchievementDef> AchievementDef::ReadDefinition(const Ref<JsonDict>& data, std::string& problem,
                                                   std::vector<std::string>& warnings)
{
    try
    {
        return ReadDefinitionOrRaise(data, problem, warnings);
    }
    catch (const quarn::ManagedException& e)
    {
        problem = e.what();
    }
    return nullptr;
}

// The answer comes from a global query function; while that is null the result is an empty list,
// not null.
Ref<AchievementDef::MapList> AchievementDef::GetMapsUsing(std::int32_t ruleIndex)
{
    if (g_MapsUsingAchievementQuery == nullptr)
        return quarn::New<MapList>();
    return g_MapsUsingAchievementQuery(id, ruleIndex);
}

// Made on first use and shared from then on; filling it takes a separate call of Load.
Ref<AchievementCatalogue> AchievementCatalogue::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<AchievementCatalogue>();
    return s_Instance;
}

// False means only that the root is not a JSON object; an object without a definitions list gives
// true and adds nothing. Of three entries with a faulty second, two are added and a text for
// definition 1 goes to `skipped`, as indices count from 0.
bool AchievementCatalogue::ReadDocument(const Ref<quarn::Object>& document, const Ref<DefinitionList>& into,
                                        std::vector<std::string>& skipped, std::vector<std::string>& warnings)
{
    Ref<JsonDict> root = quarn::As<JsonDict>(document);
    if (!root)
        return false;
    Ref<JsonList> list = root->GetList(Key(Keys::kDefinitions));
    for (std::int32_t i = 0; list && i < list->Count(); ++i)
    {
        std::string problem;
        if (Ref<AchievementDef> definition = AchievementDef::ReadDefinition(list->GetDict(i), problem, warnings))
            into->Add(definition);
        else
            skipped.push_back("definition " + std::to_string(i) + " is skipped: " + problem);
    }
    return true;
}

bool AchievementCatalogue::Load()
{
    return Load(Keys::kResourceNames);
}

// Appends to the definitions in the order of the resource names and does not clear them first, so
// this order also decides which entry FindById meets first.
bool AchievementCatalogue::Load(std::span<const std::string_view> resourceNames)
{
    for (std::string_view resource : resourceNames)
    {
        const std::string name = "The achievements \"" + std::string(resource) + "\"";
        Ref<quarn::Object> document;
        try
        {
            document = JsonAccess::LoadResource(quarn::Str(resource));
        }
        catch (const quarn::ManagedException& e)
        {
            OmbraEngine::Debug::LogError(quarn::Str(name + " are skipped: " + e.what()));
            continue;
        }
        if (!document)
        {
            OmbraEngine::Debug::LogWarning(quarn::Str(name + " are missing"));
            continue;
        }
        std::vector<std::string> skipped;
        std::vector<std::string> warnings;
        if (!ReadDocument(document, definitions, skipped, warnings))
            OmbraEngine::Debug::LogError(quarn::Str(name + " are skipped: it is not a JSON object"));
        for (const std::string& line : skipped)
            OmbraEngine::Debug::LogError(quarn::Str(name + ": " + line));
        for (const std::string& line : warnings)
            OmbraEngine::Debug::LogWarning(quarn::Str(line));
    }
    // True whatever happened above; missing or faulty resources show only in the log.
    return true;
}

// Searches in load order, so of two definitions with the same id the one read first is returned.
Ref<AchievementDef> AchievementCatalogue::FindById(Ref<quarn::String> id)
{
    for (const Ref<AchievementDef>& definition : *definitions)
    {
        if (quarn::String::Equals(definition->id.Get(), id.Get()))
            return definition;
    }
    return nullptr;
}

// Unlocking clears the reset mark unless the caller asks to keep it; locking leaves the mark as it
// is.
void AchievementState::SetUnlocked(bool value, bool keepResetMark)
{
    unlocked = value;
    if (value && !keepResetMark)
        resetMark = false;
}

// Writes the same four keys that FromJson reads; a field added to only one of the two would be
// lost between saving and loading.
Ref<RawTable> AchievementState::ToJson()
{
    using namespace ProfileDataKeys;
    auto table = quarn::New<RawTable>();
    table->Set(quarn::Str(kAchievementId), id);
    table->Set(quarn::Str(kAchievementUnlocked), JsonValue::Boolean(unlocked));
    table->Set(quarn::Str(kAchievementResetMark), JsonValue::Boolean(resetMark));
    table->Set(quarn::Str(kAchievementReported), JsonValue::Boolean(reported));
    return table;
}

Ref<AchievementState> AchievementState::FromJson(Ref<JsonDict> data)
{
    using namespace ProfileDataKeys;
    if (!data)
        return nullptr;
    auto state = quarn::New<AchievementState>(data->GetString(quarn::Str(kAchievementId)));
    // Set directly and not through SetUnlocked, which can clear the reset mark: a state saved as
    // unlocked with its mark set has to come back with both.
    state->unlocked = data->GetBool(quarn::Str(kAchievementUnlocked));
    state->resetMark = data->GetBool(quarn::Str(kAchievementResetMark));
    state->reported = data->GetBool(quarn::Str(kAchievementReported));
    return state;
}

}  // namespace Game

QUARN_DEFINE(Game::AchievementCondition);
QUARN_DEFINE(Game::AchievementDef);
QUARN_DEFINE(Game::AchievementCatalogue);
QUARN_DEFINE(Game::AchievementState);
