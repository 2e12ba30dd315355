#pragma once
// AnalyticsLog: the game's entry for usage analytics. Screens report that
// they were shown (LogScreen), game code reports events as category,
// action, optional label (empty: none) and optional value (negative: none).
// Each report is built as percent-escaped UTF-8 text (WWW::EscapeURL) and
// dropped: this build sends and stores nothing, and callers rely on reports
// having no effect on the game.
//
// One instance survives scene loads: a component that wakes while a live
// instance exists destroys its own game object at once. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class AnalyticsLog final : public OmbraEngine::QuarnBehaviour
{
public:
    static inline quarn::Ref<AnalyticsLog> instance;

    void Awake();
    static void LogScreen(quarn::Ref<quarn::String> screenName);
    static bool LogEvent(quarn::Ref<quarn::String> category, quarn::Ref<quarn::String> action,
                         quarn::Ref<quarn::String> label, std::int32_t value);
    static bool ConsultSwitch();

    // The report texts LogScreen and LogEvent build.
    static quarn::Ref<quarn::String> BuildScreenReport(quarn::Ref<quarn::String> screenName);
    static quarn::Ref<quarn::String> BuildEventReport(quarn::Ref<quarn::String> category,
                                                      quarn::Ref<quarn::String> action, quarn::Ref<quarn::String> label,
                                                      std::int32_t value);

    QUARN_CLASS("Game", AnalyticsLog, OmbraEngine::QuarnBehaviour)
    {
        QUARN_METHOD(Awake);
        QUARN_METHOD(LogScreen);
        QUARN_METHOD(LogEvent);
        QUARN_METHOD(ConsultSwitch);
        QUARN_METHOD(BuildScreenReport);
        QUARN_METHOD(BuildEventReport);
    }
};

}  // namespace Game
