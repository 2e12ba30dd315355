#pragma once
// What the tween tests share: probe properties that record what their tween
// asks of them, a plain target, an engine-object target whose native object
// can be made to vanish, and a scope that gives each test a fresh registry,
// default settings and a live manager component (its engine side answered by
// the game tests' stand-ins).

#include <cmath>
#include <cstdint>
#include <limits>

#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Tween/Tween.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "Game/UI/Tween/TweenProperty.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace GameTests::tween
{

using quarn::New;
using quarn::Ref;

// Shows start + change eased at the ticked time; counts its calls.
class TweenProbe : public Game::TweenProperty
{
public:
    float start = 10.0f;
    float change = 20.0f;
    float lastTime = std::numeric_limits<float>::quiet_NaN();
    float value = std::numeric_limits<float>::quiet_NaN();
    std::int32_t ticks = 0;
    std::int32_t prepares = 0;

    void Tick(float time) override
    {
        lastTime = time;
        value = Ease(time, start, change);
        ++ticks;
    }
    void Prepare() override { ++prepares; }

    QUARN_CLASS("GameTests", TweenProbe, Game::TweenProperty) {}

protected:
    Ref<Game::TweenProperty> MemberwiseCopy() override { return New<TweenProbe>(*this); }
};

// A probe of another class: not equal to a TweenProbe.
class OtherTweenProbe final : public TweenProbe
{
public:
    QUARN_CLASS("GameTests", OtherTweenProbe, TweenProbe) {}

protected:
    Ref<Game::TweenProperty> MemberwiseCopy() override { return New<OtherTweenProbe>(*this); }
};

// A by-name probe; NamedTweenProbeB is another class with the same interface.
class NamedTweenProbe : public TweenProbe, public Game::INamedTweenProperty
{
public:
    Ref<quarn::String> name;
    explicit NamedTweenProbe(const char* text) : name(quarn::Str(text)) {}
    Ref<quarn::String> GetPropertyName() override { return name; }

    QUARN_CLASS("GameTests", NamedTweenProbe, TweenProbe) { QUARN_IMPLEMENTS(Game::INamedTweenProperty); }

protected:
    Ref<Game::TweenProperty> MemberwiseCopy() override { return New<NamedTweenProbe>(*this); }
};

class NamedTweenProbeB final : public NamedTweenProbe
{
public:
    using NamedTweenProbe::NamedTweenProbe;
    QUARN_CLASS("GameTests", NamedTweenProbeB, NamedTweenProbe) {}

protected:
    Ref<Game::TweenProperty> MemberwiseCopy() override { return New<NamedTweenProbeB>(*this); }
};

// A vector property whose target stands at `position` (what a transform
// property reads from its transform before the motion).
class OffsetProbe final : public Game::Vector3TweenProperty
{
public:
    OmbraEngine::Vector3 position;

    OffsetProbe(bool relative, OmbraEngine::Vector3 value, OmbraEngine::Vector3 at)
        : Vector3TweenProperty(relative, value), position(at)
    {
    }
    void Prepare() override
    {
        startValue = position;
        endValue = targetValue;
        Vector3TweenProperty::Prepare();
    }
    void Tick(float) override {}

    QUARN_CLASS("GameTests", OffsetProbe, Game::Vector3TweenProperty) {}

protected:
    Ref<Game::TweenProperty> MemberwiseCopy() override { return New<OffsetProbe>(*this); }
};

class TweenTarget final : public quarn::Object
{
public:
    QUARN_CLASS("GameTests", TweenTarget, quarn::Object) {}
};

// Counts a callback's calls.
class CallCount final : public quarn::Object
{
public:
    std::int32_t value = 0;
    Ref<Game::TweenCallback> Callback()
    {
        Ref<CallCount> self = this;
        return Game::TweenCallback::FromCallable([self](Ref<Game::TweenBase>) { ++self->value; });
    }
    QUARN_CLASS("GameTests", CallCount, quarn::Object) {}
};

inline char s_LiveNativeObject;

// An engine object that is alive until Vanish().
inline Ref<OmbraEngine::TextAsset> LiveEngineObject()
{
    Ref<OmbraEngine::TextAsset> object = New<OmbraEngine::TextAsset>();
    object->m_NativeObjectAddress = &s_LiveNativeObject;
    return object;
}

inline Ref<OmbraEngine::Transform> LiveTransform()
{
    Ref<OmbraEngine::Transform> transform = New<OmbraEngine::Transform>();
    transform->m_NativeObjectAddress = &s_LiveNativeObject;
    return transform;
}

// A fresh registry, the default settings, and a manager component that
// counts as alive; everything is put back at the end. In the running player
// (`standInManager` false) no stand-in is installed: its native object is
// no component, and the player's engine would read it as one the first time
// a tween asks the manager whether it is enabled. The manager the first
// tween makes there is the engine's own.
class TweenScope
{
public:
    explicit TweenScope(bool standInManager = true)
    {
        Reset();
        if (!standInManager)
            return;
        manager = New<Game::TweenManager>();
        manager->m_NativeObjectAddress = &s_LiveNativeObject;
        Game::TweenManager::instance = manager;
    }
    ~TweenScope()
    {
        Reset();
        EngineDouble::Reset();
    }
    TweenScope(const TweenScope&) = delete;
    TweenScope& operator=(const TweenScope&) = delete;

    bool ManagerEnabled() const
    {
        auto found = EngineDouble::s_Enabled.find(manager.Get());
        return found == EngineDouble::s_Enabled.end() || found->second;
    }

    std::int32_t Registered() const { return Game::TweenManager::Registry()->Count(); }
    bool IsRegistered(const Ref<Game::TweenBase>& item) const
    {
        return Game::TweenManager::Registry()->IndexOf(item) >= 0;
    }

    Ref<Game::TweenManager> manager;

private:
    static void Reset() { Game::TweenManager::ResetStatics(); }
};

// A config driving one probe.
inline Ref<Game::TweenConfig> ConfigWith(const Ref<Game::TweenProperty>& property)
{
    return New<Game::TweenConfig>()->AddTweenProperty(property);
}

}  // namespace GameTests::tween

QUARN_DEFINE_INLINE(GameTests::tween::TweenProbe);
QUARN_DEFINE_INLINE(GameTests::tween::OtherTweenProbe);
QUARN_DEFINE_INLINE(GameTests::tween::NamedTweenProbe);
QUARN_DEFINE_INLINE(GameTests::tween::NamedTweenProbeB);
QUARN_DEFINE_INLINE(GameTests::tween::OffsetProbe);
QUARN_DEFINE_INLINE(GameTests::tween::TweenTarget);
QUARN_DEFINE_INLINE(GameTests::tween::CallCount);
