#include "Game/Services/Gameplay/ScriptStep.h"

#include <charconv>
#include <string_view>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Json/JsonValue.h"
#include "Game/App/Json/MapDataKeys.h"
#include "Game/App/Json/ScriptDataKeys.h"

namespace Game
{

using quarn::Ref;
namespace Keys = ScriptDataKeys;

void ScriptStep::QuarnDescribe(quarn::ClassBuilder<ScriptStep>& quarnBuilder)
{
    QUARN_FIELD(kind);
    QUARN_FIELD(point);
    QUARN_FIELD(amount);
    QUARN_FIELD(weekFreeze);
    QUARN_FIELD(stationId);
    QUARN_FIELD(shape);
    QUARN_FIELD(burst);
    QUARN_FIELD(highlightPassenger);
    QUARN_FIELD(enabled);
    QUARN_FIELD(switchValue);
    QUARN_FIELD(itemValue);
    QUARN_FIELD(relative);
    QUARN_FIELD(time);
    QUARN_FIELD(minWeek);
    QUARN_FIELD(minScore);
    QUARN_FIELD(minLines);
    QUARN_FIELD(minLinkedStations);
    QUARN_FIELD(minKindTwo);
    QUARN_FIELD(hudA);
    QUARN_FIELD(hudB);
    QUARN_FIELD(hudC);
    QUARN_FIELD(items);
    QUARN_FIELD(category);
    QUARN_FIELD(action);
    QUARN_FIELD(label);
    QUARN_FIELD(value);
    QUARN_FIELD(nextMapId);
    QUARN_FIELD(nextScriptId);
    QUARN_FIELD(requiredPanel);
    QUARN_METHOD(GetKind);
    QUARN_METHOD(IsWait);
}

namespace script_step
{
Ref<quarn::String> Key(std::string_view key)
{
    return quarn::Str(std::string(key));
}

bool Has(const Ref<JsonDict>& json, std::string_view key)
{
    return json->Get(Key(key)) != nullptr;
}

// A whole number member; false when it is missing or no integer.
bool ReadInt(const Ref<JsonDict>& json, std::string_view key, std::int32_t& out)
{
    std::int64_t value = 0;
    bool tooLarge = false;
    if (!JsonValue::IsInteger(json->Get(Key(key)), value, tooLarge) || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// A number member; false when it is missing or no number.
bool ReadNumber(const Ref<JsonDict>& json, std::string_view key, float& out)
{
    Ref<quarn::Object> raw = json->Get(Key(key));
    std::int64_t whole = 0;
    bool tooLarge = false;
    double real = 0.0;
    if (JsonValue::IsInteger(raw, whole, tooLarge))
        out = static_cast<float>(whole);
    else if (JsonValue::IsFloat(raw, real))
        out = static_cast<float>(real);
    else
        return false;
    return true;
}

// Kinds are names; a decimal number is taken as the kind's value (a value
// above the last kind is no step).
bool ParseKind(const std::string& text, std::int32_t& kind)
{
    const std::int32_t named = Keys::IndexOf(Keys::kKindNames, text);
    if (named >= 0)
    {
        kind = named;
        return true;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kind);
    return error == std::errc() && end == text.data() + text.size() && kind >= 0;
}

struct Reader
{
    const Ref<JsonDict>& json;
    std::string& problem;

    bool Bool(std::string_view key, bool fallback) { return Has(json, key) ? json->GetBool(Key(key)) : fallback; }
    Ref<quarn::String> Text(std::string_view key) { return json->GetString(Key(key)); }
    // A shape name member: false (no step) when it is missing; an unknown
    // name is a problem of the data.
    bool Shape(std::string_view key, std::int32_t& out)
    {
        Ref<quarn::String> name = Text(key);
        if (!name)
            return false;
        out = MapDataKeys::ShapeValueOf(name->ToUtf8());
        if (out == 0)
            problem = "unknown shape \"" + name->ToUtf8() + "\"";
        return out != 0;
    }
    bool ItemKind(const Ref<quarn::String>& name, std::int32_t& out)
    {
        if (!name)
            return false;
        out = -1;
        for (std::size_t i = 0; i < MapDataKeys::kTallyKindNames.size(); ++i)
            if (MapDataKeys::kTallyKindNames[i] == name->ToUtf8())
                out = static_cast<std::int32_t>(i);
        if (out < 0)
            problem = "unknown item kind \"" + name->ToUtf8() + "\"";
        return out >= 0;
    }
    // The item kinds list: null when missing; false when an entry is no
    // item kind.
    bool Items(std::string_view key, Ref<ScriptStep::ItemList>& out)
    {
        Ref<JsonList> list = json->GetList(Key(key));
        if (!list)
            return true;
        out = quarn::New<ScriptStep::ItemList>();
        for (std::int32_t i = 0; i < list->Count(); ++i)
        {
            std::int32_t item = 0;
            if (!ItemKind(list->GetString(i), item))
                return false;
            out->Add(item);
        }
        return true;
    }
    bool Point(std::string_view key, OmbraEngine::Vector2& out)
    {
        Ref<JsonList> list = json->GetList(Key(key));
        if (!list || list->Count() != 2)
            return false;
        float xy[2] = {0.0f, 0.0f};
        for (std::int32_t i = 0; i < 2; ++i)
        {
            Ref<quarn::Object> raw = list->Get(i);
            std::int64_t whole = 0;
            bool tooLarge = false;
            double real = 0.0;
            if (JsonValue::IsInteger(raw, whole, tooLarge))
                xy[i] = static_cast<float>(whole);
            else if (JsonValue::IsFloat(raw, real))
                xy[i] = static_cast<float>(real);
            else
                return false;
        }
        out = OmbraEngine::Vector2(xy[0], xy[1]);
        return true;
    }
};
}  // namespace script_step

using namespace script_step;

Ref<ScriptStep> ScriptStep::Parse(Ref<JsonDict> json, std::string& problem)
{
    problem.clear();
    if (!json)
        return nullptr;
    Ref<quarn::String> kindName = json->GetString(Key(Keys::kKind));
    if (!kindName)
        return nullptr;
    auto step = quarn::New<ScriptStep>();
    if (!ParseKind(kindName->ToUtf8(), step->kind))
    {
        problem = "unknown kind \"" + kindName->ToUtf8() + "\"";
        return nullptr;
    }
    if (step->kind > kMaxKind)
        return nullptr;
    return step->ReadMembers(json, problem) ? step : nullptr;
}

bool ScriptStep::ReadMembers(const Ref<JsonDict>& json, std::string& problem)
{
    Reader read{json, problem};
    switch (kind)
    {
    case 0:
        label = read.Text(Keys::kLabel);
        if (!label)
            label = quarn::Str("");
        value = json->GetInt(Key(Keys::kValue), -1);
        category = read.Text(Keys::kCategory);
        action = read.Text(Keys::kAction);
        return category && action;
    case 1:
    case 2:
    case 14: return read.Point(Keys::kPoint, point);
    case 3: amount = json->GetFloat(Key(Keys::kAmount), 0.0f); return true;
    case 4: amount = json->GetFloat(Key(Keys::kAmount), 0.0f); return ReadNumber(json, Keys::kTime, time);
    case 5:
    case 11:
    case 12:
    case 15:
    case 17:
    case 18:
    case 19:
    case 21: enabled = read.Bool(Keys::kEnabled, false); return true;
    case 8:
    case 9:
    case 10: return ReadNumber(json, Keys::kTime, time);
    case 13: weekFreeze = read.Bool(Keys::kWeekFreeze, false); return true;
    case 16:
    case 26:
    case 27:
    case 28: switchValue = read.Bool(Keys::kSwitch, false); return true;
    case 20:
        itemValue = read.Bool(Keys::kItemValue, true);
        enabled = read.Bool(Keys::kEnabled, false);
        return read.Items(Keys::kItems, items);
    case 24: return read.Items(Keys::kItems, items) && items;
    case 25:
        return read.ItemKind(read.Text(Keys::kHudC), hudC) && ReadInt(json, Keys::kHudA, hudA) &&
               ReadInt(json, Keys::kHudB, hudB);
    case 30:
        stationId = json->GetInt(Key(Keys::kStationId), 0);
        burst = read.Bool(Keys::kBurst, false);
        return read.Shape(Keys::kShape, shape) && read.Point(Keys::kPoint, point);
    case 31:
        stationId = json->GetInt(Key(Keys::kStationId), 0);
        highlightPassenger = read.Bool(Keys::kHighlight, false);
        return read.Shape(Keys::kShape, shape);
    case 32: {
        relative = read.Bool(Keys::kRelative, false);
        time = json->GetFloat(Key(Keys::kTime), -1.0f);
        minWeek = json->GetInt(Key(Keys::kWeeks), -1);
        minScore = static_cast<float>(json->GetInt(Key(Keys::kScore), -1));
        minLines = static_cast<float>(json->GetInt(Key(Keys::kLines), -1));
        amount = json->GetFloat(Key(Keys::kAmount), 0.0f);
        minLinkedStations = static_cast<float>(json->GetInt(Key(Keys::kLinkedStations), -1));
        minKindTwo = json->GetInt(Key(Keys::kKindTwo), -1);
        Ref<quarn::String> panel = read.Text(Keys::kPanel);
        if (!panel)
            return true;
        requiredPanel = Keys::IndexOf(Keys::kStateNames, panel->ToUtf8());
        if (requiredPanel < 0)
            problem = "unknown panel \"" + panel->ToUtf8() + "\"";
        return requiredPanel >= 0;
    }
    case 33:
        nextMapId = read.Text(Keys::kNextMap);
        nextScriptId = read.Text(Keys::kNextScript);
        return true;
    default: return true;
    }
}

}  // namespace Game

QUARN_DEFINE(Game::ScriptStep);
