#pragma once
// TweenManager: the engine behaviour that advances every registered tween and
// timeline. It lives on a game object of its own, "TweenManager", made on
// first use and kept across scene loads; the registry and the settings are
// class-wide.
//
// Contract:
// - Main thread only; no locks.
// - Update, LateUpdate and FixedUpdate run the Frame, Late and Fixed passes
//   with the engine's scaled frame time (the fixed step inside FixedUpdate);
//   the RealTime pass runs in a coroutine of the component on unscaled real
//   time, started when a RealTime tween is registered and ended when the
//   registry empties.
// - A pass (RunPass) walks the registry from the end: it drops Destroyed items,
//   advances the Running items of its pass by timeScale × delta, and removes
//   and destroys those that finish. Callbacks may register, remove or destroy
//   tweens meanwhile: the walk never reads past the list, updates an item at
//   most once a pass, and leaves items registered during the pass to the next
//   one.
// - The component is disabled while nothing is registered (an idle manager
//   costs nothing per frame) and enabled again by the next registration.
// - After the application quit there is no manager: Instance returns null and
//   AddTween registers nothing (the first refused tween is reported).
// - The class-wide state lasts as long as the runtime domain: a player booted
//   again in the same process starts with the first values (no manager, an
//   empty registry, tweens allowed, the default settings).
//
// File index: settings and registry; creating tweens; registry operations and
// searches; the passes; the component and its messages; logging.

#include <cstdint>

#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenBase.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class TweenConfig;

class TweenManager final : public OmbraEngine::QuarnBehaviour
{
public:
    using TweenList = quarn::List<quarn::Ref<TweenBase>>;
    using TargetTweenList = quarn::List<quarn::Ref<Tween>>;
    using LogArguments = quarn::Ref<quarn::Array<quarn::Ref<quarn::Object>>>;

    // The name of the manager's game object.
    static constexpr const char* kGameObjectName = "TweenManager";

    static inline std::int32_t defaultEaseType = 0;
    static inline std::int32_t defaultLoopMode = 0;
    static inline std::int32_t defaultUpdatePass = 0;
    static inline DuplicatePropertyRule duplicatePropertyRule = DuplicatePropertyRule::Allow;
    static inline std::int32_t logLevel = 2;
    static inline bool validateTargets = true;
    static inline bool applicationIsQuitting = false;
    static inline quarn::Ref<TweenList> tweens;
    static inline quarn::Ref<TweenManager> instance;
    // Whether a tween refused after the quit was reported (once is enough).
    static inline bool quitRefusalReported = false;
    // The class-wide state above back at its first values: no manager, an
    // empty registry, the default settings, tweens allowed.
    static void ResetStatics();

    bool realTimeLoopRunning = false;

    static quarn::Ref<Tween> To(quarn::Ref<quarn::Object> target, float duration, quarn::Ref<TweenConfig> config);
    static quarn::Ref<Tween> From(quarn::Ref<quarn::Object> target, float duration, quarn::Ref<TweenConfig> config);

    static void AddTween(quarn::Ref<TweenBase> item);
    static bool RemoveTween(quarn::Ref<TweenBase> item);
    static void KillTweensOf(quarn::Ref<quarn::Object> target);
    // The registered tweens that animate the target and, with searchTimelines,
    // the members of registered timelines that do (nested ones included).
    static quarn::Ref<TargetTweenList> TweensWithTarget(quarn::Ref<quarn::Object> target, bool searchTimelines);
    // Null (not an empty list) when no item has the id.
    static quarn::Ref<TweenList> TweensWithId(std::int32_t id);
    static bool IsTweening(quarn::Ref<quarn::Object> target, bool searchTimelines);

    static void RunPass(TweenPass pass, float delta);
    static quarn::Ref<TweenManager> Instance();

    void Update() { RunComponentPass(TweenPass::Frame); }
    void LateUpdate() { RunComponentPass(TweenPass::Late); }
    void FixedUpdate() { RunComponentPass(TweenPass::Fixed); }
    void OnApplicationQuit();
    quarn::Ref<quarn::Enumerator> RealTimeLoop();

    // The message's text (a string message formatted with the arguments: {0}
    // is the first) in the engine log: information always, warnings when
    // logLevel is 2 or more, errors when it is 3 or more.
    static void LogInfo(quarn::Ref<quarn::Object> message, LogArguments arguments = nullptr);
    static void LogWarning(quarn::Ref<quarn::Object> message, LogArguments arguments = nullptr);
    static void LogError(quarn::Ref<quarn::Object> message, LogArguments arguments = nullptr);

    // The registry, empty (created on first use).
    static quarn::Ref<TweenList> Registry();

    QUARN_CLASS("Game", TweenManager, OmbraEngine::QuarnBehaviour);

private:
    static inline std::int64_t s_PassNumber = 0;

    void RunComponentPass(TweenPass pass);
    // True when the duplicate-property rule keeps the tween out of the registry.
    static bool ApplyDuplicatePropertyRule(quarn::Ref<Tween> tween);
};

}  // namespace Game
