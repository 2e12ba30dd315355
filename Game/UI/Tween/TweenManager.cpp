/*
 * Keeps one class-wide list of tweens and timelines and advances it in numbered passes. To and
 * From build a tween and hand it to AddTween, which checks it, lists it and wakes the component.
 * The component's engine callbacks and the real-time coroutine then call RunPass, which updates
 * the items and takes finished ones out. The pass number is shared by AddTween and RunPass, so
 * that changes made to the list by callbacks do not step an item twice.
 */
#include "Game/UI/Tween/TweenManager.h"

#include <string>

#include "Game/UI/Tween/TweenCollection.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineObjectsGeneric.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using quarn::Ref;

namespace
{

// The class-wide registry, instance, quit state and settings are the runtime
// domain's: a runtime started again in this process (a player booted a
// second time) starts with no manager, an empty registry and tweens allowed,
// instead of refusing every tween because the last run quit.
const bool kTweenStaticsForgottenWithTheDomain = [] {
    quarn::ScriptingRuntimeAddDomainReset(&TweenManager::ResetStatics);
    return true;
}();

}  // namespace

// These values repeat the initialisers in the class, so a changed default must be changed in both
// places. The pass number is left to go on counting: it is only compared for equality with an
// item's lastPass.
void TweenManager::ResetStatics()
{
    tweens = nullptr;
    instance = nullptr;
    applicationIsQuitting = false;
    quitRefusalReported = false;
    defaultEaseType = 0;
    defaultLoopMode = 0;
    defaultUpdatePass = 0;
    duplicatePropertyRule = DuplicatePropertyRule::Allow;
    logLevel = 2;
    validateTargets = true;
}

void TweenManager::QuarnDescribe(quarn::ClassBuilder<TweenManager>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_STATIC_FIELD(defaultEaseType);
    QUARN_STATIC_FIELD(defaultLoopMode);
    QUARN_STATIC_FIELD(defaultUpdatePass);
    QUARN_STATIC_FIELD(duplicatePropertyRule);
    QUARN_STATIC_FIELD(logLevel);
    QUARN_STATIC_FIELD(validateTargets);
    QUARN_STATIC_FIELD(applicationIsQuitting);
    QUARN_STATIC_FIELD(tweens, FieldFlags::Private);
    QUARN_STATIC_FIELD(instance, FieldFlags::Private);
    QUARN_STATIC_FIELD(quitRefusalReported, FieldFlags::Private);
    // Not serialized, because a flag restored as true with no coroutine behind it would keep
    // AddTween from starting the loop.
    QUARN_FIELD(realTimeLoopRunning, FieldFlags::Private | FieldFlags::NotSerialized);
    QUARN_METHOD(To);
    QUARN_METHOD(From);
    QUARN_METHOD(AddTween);
    QUARN_METHOD(RemoveTween);
    QUARN_METHOD(KillTweensOf);
    QUARN_METHOD(TweensWithTarget);
    QUARN_METHOD(TweensWithId);
    QUARN_METHOD(IsTweening);
    QUARN_METHOD(RunPass);
    QUARN_METHOD(Instance);
    QUARN_METHOD(Update);
    QUARN_METHOD(LateUpdate);
    QUARN_METHOD(FixedUpdate);
    QUARN_METHOD(OnApplicationQuit);
    QUARN_METHOD(RealTimeLoop);
    QUARN_METHOD(LogInfo);
    QUARN_METHOD(LogWarning);
    QUARN_METHOD(LogError);
}

// ---- Creating tweens ----------------------------------------------------------------

Ref<Tween> TweenManager::To(Ref<quarn::Object> target, float duration, Ref<TweenConfig> config)
{
    Ref<Tween> tween = quarn::New<Tween>(target, duration, config);
    // AddTween may leave the tween out of the registry, yet it is still returned, so a result from
    // To does not prove that the tween will run.
    AddTween(tween);
    return tween;
}

Ref<Tween> TweenManager::From(Ref<quarn::Object> target, float duration, Ref<TweenConfig> config)
{
    // The flag is set on the caller's own config and is not cleared here, so a config passed to To
    // afterwards still makes from-tweens.
    config->SetIsFrom();
    return To(target, duration, config);
}

// ---- Registry -------------------------------------------------------------------------

Ref<TweenManager::TweenList> TweenManager::Registry()
{
    // ResetStatics leaves the list null, so code here reaches it through this method and not
    // through the field. Callers get the live list, not a copy.
    if (!tweens)
        tweens = quarn::New<TweenList>();
    return tweens;
}

void TweenManager::AddTween(Ref<TweenBase> item)
{
    if (!item->IsValid())
        return;
    if (applicationIsQuitting)
    {
        if (!quitRefusalReported)
            LogWarning(quarn::Str("The application is quitting: tweens started now are not run"));
        quitRefusalReported = true;
        return;
    }
    Ref<TweenList> registry = Registry();
    if (registry->Contains(item))
        return;
    // Null for a timeline, which therefore skips both the duplicate rule and the from-tween step
    // below.
    Ref<Tween> tween = quarn::As<Tween>(item);
    if (duplicatePropertyRule != DuplicatePropertyRule::Allow && tween)
    {
        // True means that RejectNew found a clash. ReplaceExisting returns false after changing
        // the older tweens, so the new one goes on to be registered.
        if (ApplyDuplicatePropertyRule(tween) || !item->IsValid())
            return;
    }
    // Registered during a pass: it waits for the next one.
    item->lastPass = s_PassNumber;
    registry->Add(item);

    Ref<TweenManager> manager = Instance();
    if (manager && !manager->get_enabled())
        manager->set_enabled(true);
    // A from-tween shows its start values before the next frame.
    if (tween && tween->isFrom && tween->state != TweenState::Paused)
        tween->Update(0.0f);
    // The flag is raised before StartCoroutine, not after: a loop that ended within its first step
    // would clear it, and raising it later would leave it stuck at true with no loop running.
    if (manager && !manager->realTimeLoopRunning && item->updatePass == TweenPass::RealTime)
    {
        manager->realTimeLoopRunning = true;
        manager->StartCoroutine(manager->RealTimeLoop());
    }
}

// An unlisted item only gives false, so RunPass can call this even when a callback has already
// removed the item. The item itself is not destroyed here.
bool TweenManager::RemoveTween(Ref<TweenBase> item)
{
    Ref<TweenList> registry = Registry();
    const std::int32_t index = registry->IndexOf(item);
    if (index < 0)
        return false;
    registry->RemoveAt(index);
    // Tests the field instead of calling Instance(), which could create a manager just to disable
    // it.
    if (registry->Count() == 0 && OmbraEngine::Object::op_Implicit(instance))
        instance->set_enabled(false);
    return true;
}

// Has to run before the tween is listed; otherwise the search would return the tween itself and it
// would clash with its own properties.
bool TweenManager::ApplyDuplicatePropertyRule(Ref<Tween> tween)
{
    // A separate list, so the registry may change while the loop runs. Passing false leaves
    // timeline members out of the comparison.
    Ref<TargetTweenList> existing = TweensWithTarget(tween->target, false);
    Ref<TweenPropertyList> properties = tween->AllProperties();
    for (std::int32_t i = 0; i < existing->Count(); ++i)
    {
        Ref<Tween> other = (*existing)[i];
        for (std::int32_t j = 0; j < properties->Count(); ++j)
        {
            Ref<TweenProperty> property = (*properties)[j];
            if (!other->ContainsProperty(property))
                continue;
            if (duplicatePropertyRule == DuplicatePropertyRule::RejectNew)
                return true;
            if (duplicatePropertyRule == DuplicatePropertyRule::ReplaceExisting)
                other->RemoveProperty(property);
        }
    }
    return false;
}

// ---- Searches -------------------------------------------------------------------------

Ref<TweenManager::TargetTweenList> TweenManager::TweensWithTarget(Ref<quarn::Object> target, bool searchTimelines)
{
    auto found = quarn::New<TargetTweenList>();
    Ref<TweenList> registry = Registry();
    for (std::int32_t i = 0; i < registry->Count(); ++i)
    {
        Ref<TweenBase> item = (*registry)[i];
        if (Ref<Tween> tween = quarn::As<Tween>(item))
        {
            // Compares object identity, not contents.
            if (tween->target.Get() == target.Get())
                found->Add(tween);
        }
        else if (Ref<TweenCollection> timeline = quarn::As<TweenCollection>(item); timeline && searchTimelines)
        {
            Ref<TargetTweenList> members = timeline->TweensWithTarget(target);
            for (std::int32_t j = 0; j < members->Count(); ++j)
                found->Add((*members)[j]);
        }
    }
    return found;
}

void TweenManager::KillTweensOf(Ref<quarn::Object> target)
{
    // The search result is a list of its own, so Destroy may alter the registry during the loop.
    // Items left listed as Destroyed are dropped by the next RunPass.
    Ref<TargetTweenList> found = TweensWithTarget(target, true);
    for (std::int32_t i = 0; i < found->Count(); ++i)
        (*found)[i]->Destroy();
}

// Compares the ids of registered items only; the members of a timeline are not looked at.
Ref<TweenManager::TweenList> TweenManager::TweensWithId(std::int32_t id)
{
    Ref<TweenList> found;
    Ref<TweenList> registry = Registry();
    for (std::int32_t i = 0; i < registry->Count(); ++i)
    {
        if ((*registry)[i]->id != id)
            continue;
        if (!found)
            found = quarn::New<TweenList>();
        found->Add((*registry)[i]);
    }
    return found;
}

// Matches as TweensWithTarget does but stops at the first hit and builds no list. State is not
// checked, so a paused tween that is still registered counts.
bool TweenManager::IsTweening(Ref<quarn::Object> target, bool searchTimelines)
{
    Ref<TweenList> registry = Registry();
    for (std::int32_t i = 0; i < registry->Count(); ++i)
    {
        Ref<TweenBase> item = (*registry)[i];
        if (Ref<Tween> tween = quarn::As<Tween>(item))
        {
            if (tween->target.Get() == target.Get())
                return true;
        }
        else if (Ref<TweenCollection> timeline = quarn::As<TweenCollection>(item); timeline && searchTimelines)
        {
            if (timeline->ContainsTweenWithTarget(target))
                return true;
        }
    }
    return false;
}

// ---- Passes ---------------------------------------------------------------------------

void TweenManager::RunPass(TweenPass pass, float delta)
{
    Ref<TweenList> registry = Registry();
    // Each call takes a new number, even for several passes in one frame. An item registered by a
    // callback during pass 7 gets lastPass 7 and is skipped; pass 8 updates it.
    const std::int64_t number = ++s_PassNumber;
    // Walking backwards means that removing the current item does not shift those still to be
    // visited.
    for (std::int32_t i = registry->Count() - 1; i >= 0; --i)
    {
        // A callback of the step before may have shrunk the list.
        if (i >= registry->Count())
            i = registry->Count() - 1;
        // If a callback cuts five items to two while i is 4, the next i of 3 is clamped to 1. If
        // it empties the list, i becomes -1 and the walk ends.
        if (i < 0)
            break;
        Ref<TweenBase> item = (*registry)[i];
        // After a removal lower in the list, the item just updated slides down into the next
        // index; this test keeps it from a second step.
        if (item->lastPass == number)
            continue;
        item->lastPass = number;
        // Tested before the update pass, so whichever pass runs first clears a destroyed item.
        if (item->state == TweenState::Destroyed)
        {
            RemoveTween(item);
            continue;
        }
        if (item->updatePass != pass || item->state != TweenState::Running)
            continue;
        const bool finished = item->Update(item->timeScale * delta);
        // An item with autoRemoveOnComplete off stays registered after finishing, which also keeps
        // the registry from emptying.
        if (finished && (item->state == TweenState::Destroyed || item->autoRemoveOnComplete))
        {
            RemoveTween(item);
            item->Destroy();
        }
    }
}

// ---- The component --------------------------------------------------------------------

Ref<TweenManager> TweenManager::Instance()
{
    if (OmbraEngine::Object::op_Implicit(instance))
        return instance;
    if (applicationIsQuitting)
        return nullptr;
    // A manager already present in the scene is adopted before a new one is made.
    instance = OmbraEngine::Object::FindObjectOfType<TweenManager>();
    if (!OmbraEngine::Object::op_Implicit(instance))
    {
        auto holder = quarn::New<OmbraEngine::GameObject>(quarn::Str(kGameObjectName));
        instance = holder->AddComponent<TweenManager>();
        OmbraEngine::Object::DontDestroyOnLoad(holder);
    }
    return instance;
}

void TweenManager::RunComponentPass(TweenPass pass)
{
    if (Registry()->Count() == 0)
        return;
    RunPass(pass, OmbraEngine::Time::get_deltaTime());
}

void TweenManager::OnApplicationQuit()
{
    // Cleared first, because Instance returns a live instance before it looks at the quit flag.
    instance = nullptr;
    OmbraEngine::Object::Destroy(get_gameObject());
    applicationIsQuitting = true;
}

Ref<quarn::Enumerator> TweenManager::RealTimeLoop()
{
    realTimeLoopRunning = true;
    float last = OmbraEngine::Time::get_realtimeSinceStartup();
    // Runs while anything is registered, not just RealTime items. The first step has a delta near
    // zero, since both clock readings are taken together.
    while (Registry()->Count() > 0)
    {
        const float now = OmbraEngine::Time::get_realtimeSinceStartup();
        RunPass(TweenPass::RealTime, now - last);
        // Keeps the reading taken before the pass, so time spent in callbacks counts towards the
        // next step.
        last = now;
        co_yield nullptr;
    }
    realTimeLoopRunning = false;
}

// ---- Logging --------------------------------------------------------------------------

namespace
{
// A string message with "{N}" replaced by the text of argument N; any other
// message as it stands.
Ref<quarn::Object> Formatted(Ref<quarn::Object> message, const TweenManager::LogArguments& arguments)
{
    Ref<quarn::String> text = quarn::As<quarn::String>(message);
    if (!text || !arguments)
        return message;
    std::string format = text->ToUtf8();
    std::string result;
    for (std::size_t at = 0; at < format.size(); ++at)
    {
        const std::size_t close = format[at] == '{' ? format.find('}', at) : std::string::npos;
        // Only a brace pair holding one to five digits is a placeholder, which keeps the number
        // within stoi's range. For anything else, such as {} or {name}, the brace is copied and
        // the scan goes on with the next character.
        if (close == std::string::npos || close == at + 1 || format.find_first_not_of("0123456789", at + 1) != close ||
            close - at > 6)
        {
            result += format[at];
            continue;
        }
        const int index = std::stoi(format.substr(at + 1, close - at - 1));
        // An index past the end or a null argument adds nothing: "{0} of {3}" with the two
        // arguments a and b gives "a of ".
        if (index < arguments->Length() && (*arguments)[index])
            result += (*arguments)[index]->ToString()->ToUtf8();
        at = close;
    }
    return quarn::Str(result);
}
}  // namespace

void TweenManager::LogInfo(Ref<quarn::Object> message, LogArguments arguments)
{
    OmbraEngine::Debug::Log(Formatted(message, arguments));
}

void TweenManager::LogWarning(Ref<quarn::Object> message, LogArguments arguments)
{
    if (logLevel >= 2)
        OmbraEngine::Debug::LogWarning(Formatted(message, arguments));
}

void TweenManager::LogError(Ref<quarn::Object> message, LogArguments arguments)
{
    if (logLevel >= 3)
        OmbraEngine::Debug::LogError(Formatted(message, arguments));
}

}  // namespace Game

QUARN_DEFINE(Game::TweenManager);
