/*
 * Turns map rules into objects from a binary record or a JSON object, writes them back in binary,
 * and gives them a sort order. Both readers refuse an unknown kind before building a rule, so a
 * rule they return has a kind inside the enumeration; the other numbers are taken as they come.
 */
#include "Game/App/Data/MapRule.h"

#include <algorithm>
#include <string>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/MapDataKeys.h"

namespace Game
{

using quarn::Ref;

void MapRule::QuarnDescribe(quarn::ClassBuilder<MapRule>& quarnBuilder)
{
    QUARN_FIELD(Kind);
    QUARN_FIELD(Target);
    QUARN_FIELD(Order);
    QUARN_FIELD(Scale);
    QUARN_FIELD(Param);
    QUARN_METHOD(get_Kind);
    QUARN_METHOD(set_Kind);
    QUARN_METHOD(get_Target);
    QUARN_METHOD(set_Target);
    QUARN_METHOD(get_Order);
    QUARN_METHOD(set_Order);
    QUARN_METHOD(get_Scale);
    QUARN_METHOD(set_Scale);
    QUARN_METHOD(get_Param);
    QUARN_METHOD(set_Param);
    QUARN_METHOD(Read);
    QUARN_METHOD(Write);
    QUARN_METHOD(FromJson);
    QUARN_METHOD(Compare);
}

Ref<MapRule> MapRule::Read(Ref<quarn::BinaryReader> reader)
{
    const std::int32_t kind = reader->ReadInt32();
    if (kind < 0 || kind >= kTallyKindCount)
        quarn::Throw<quarn::IOException>("A map rule names kind " + std::to_string(kind) + "; kinds run from 0 to 9");
    // The constructor takes order before target, the record holds them the other way round.
    // Placeholders are passed and the fields then read one statement at a time, because C++ does
    // not fix the order in which call arguments are evaluated.
    auto rule = quarn::New<MapRule>(static_cast<TallyKind>(kind), 1, 0, 0, 1.0f);
    rule->Target = reader->ReadInt32();
    rule->Order = reader->ReadInt32();
    rule->Scale = reader->ReadSingle();
    rule->Param = reader->ReadInt32();
    return rule;
}

void MapRule::Write(Ref<quarn::BinaryWriter> writer)
{
    writer->Write(static_cast<std::int32_t>(Kind));
    writer->Write(Target);
    writer->Write(Order);
    writer->Write(Scale);
    writer->Write(Param);
}

Ref<MapRule> MapRule::FromJson(Ref<JsonDict> data)
{
    Ref<quarn::String> name = data->GetString(quarn::Str(MapDataKeys::kRuleKind));
    const std::string text = name ? name->ToUtf8() : std::string();
    const auto& names = MapDataKeys::kTallyKindNames;
    // The position in the name table becomes the kind's number, so the table must stay in
    // TallyKind order.
    const auto found = std::find(names.begin(), names.end(), text);
    if (!name || found == names.end())
        quarn::Throw<quarn::ArgumentException>("'" + text + "' is not a map rule kind");
    // A missing member keeps its default (the getters give it back).
    return quarn::New<MapRule>(
        static_cast<TallyKind>(found - names.begin()), data->GetInt(quarn::Str(MapDataKeys::kRuleOrder), 1),
        data->GetInt(quarn::Str(MapDataKeys::kRuleTarget), 0), data->GetInt(quarn::Str(MapDataKeys::kRuleParam), 0),
        data->GetFloat(quarn::Str(MapDataKeys::kRuleScale), 1.0f));
}

std::int32_t MapRule::Compare(Ref<MapRule> a, Ref<MapRule> b)
{
    if (a->Kind != b->Kind)
        return a->Kind < b->Kind ? -1 : 1;
    // Orders 2 and 5 give 0 - 1 = -1. Rules that differ only in Target, Scale or Param compare as
    // equal.
    return (a->Order > b->Order) - (a->Order < b->Order);
}

}  // namespace Game

QUARN_DEFINE(Game::MapRule);
