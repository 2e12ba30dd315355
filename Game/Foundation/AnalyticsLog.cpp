#include "Game/Foundation/AnalyticsLog.h"

#include <string>

#include "Game/Foundation/BuildSwitches.h"
#include "ScriptingApi/Core/WWW.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The fixed parts of the reports: a screen view, and an event's category,
// action, label and value.
constexpr std::string_view kScreenPrefix = "t=screenview&cd=";
constexpr std::string_view kEventCategory = "t=event&ec=";
constexpr std::string_view kEventAction = "&ea=";
constexpr std::string_view kEventLabel = "&el=";
constexpr std::string_view kEventValue = "&ev=";

void Append(quarn::StringBuilder& text, std::string_view fixed)
{
    text.Append(quarn::Str(fixed));
}

void AppendEscaped(quarn::StringBuilder& text, const Ref<quarn::String>& value)
{
    text.Append(OmbraEngine::WWW::EscapeURL(value));
}

// Build switch A would select sending the report; it is off in this build,
// so every report is dropped.
bool ConsultBuildSwitch()
{
    return BuildSwitches::kA;
}

}  // namespace

void AnalyticsLog::Awake()
{
    if (instance && OmbraEngine::Object::op_Implicit(instance))
    {
        OmbraEngine::Object::DestroyImmediate(get_gameObject());
        return;
    }
    OmbraEngine::Object::DontDestroyOnLoad(get_gameObject());
    instance = this;
}

Ref<quarn::String> AnalyticsLog::BuildScreenReport(Ref<quarn::String> screenName)
{
    auto text = quarn::New<quarn::StringBuilder>();
    Append(*text, kScreenPrefix);
    AppendEscaped(*text, screenName);
    return text->ToString();
}

Ref<quarn::String> AnalyticsLog::BuildEventReport(Ref<quarn::String> category, Ref<quarn::String> action,
                                                  Ref<quarn::String> label, std::int32_t value)
{
    auto text = quarn::New<quarn::StringBuilder>();
    Append(*text, kEventCategory);
    AppendEscaped(*text, category);
    Append(*text, kEventAction);
    AppendEscaped(*text, action);
    if (!quarn::String::IsNullOrEmpty(label))
    {
        Append(*text, kEventLabel);
        AppendEscaped(*text, label);
    }
    if (value >= 0)
    {
        Append(*text, kEventValue);
        Append(*text, std::to_string(value));
    }
    return text->ToString();
}

void AnalyticsLog::LogScreen(Ref<quarn::String> screenName)
{
    BuildScreenReport(screenName);  // built and dropped: nothing is sent
    ConsultBuildSwitch();
}

bool AnalyticsLog::LogEvent(Ref<quarn::String> category, Ref<quarn::String> action, Ref<quarn::String> label,
                            std::int32_t value)
{
    BuildEventReport(category, action, label, value);  // built and dropped: nothing is sent
    ConsultBuildSwitch();
    return true;
}

bool AnalyticsLog::ConsultSwitch()
{
    ConsultBuildSwitch();
    return true;
}

}  // namespace Game

QUARN_DEFINE(Game::AnalyticsLog);
