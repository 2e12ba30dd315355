// Tween properties and configs: equality by class and by name, clones, the
// vector base's change values and target check, the ease a property takes
// from its tween, and what a config gives the tweens built from it.

#include <string>
#include <vector>

#include "Game/Foundation/EaseType.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/ShakeProperty.h"
#include "Game/UI/Tween/TransformTweenProperties.h"
#include "Game/UI/Tween/TweenPath.h"

namespace GameTests::tween
{
namespace
{
using Game::TweenManager;
using Game::TweenPass;
using OmbraEngine::Quaternion;
using OmbraEngine::Vector3;

// Rows with names compare by name whatever their class, and a named probe never equals an unnamed
// one. Equals is called on the left side only, so the parent and derived classes appear in both
// orders.
TEST(TweenProperty, EqualityByClassOrByName)
{
    // One shared object serves the last two rows: compared with itself, and as a live left side
    // for a null argument.
    auto probe = New<TweenProbe>();
    struct Row
    {
        const char* name;
        Ref<Game::TweenProperty> a;
        Ref<Game::TweenProperty> b;
        bool equal;
    };
    const Row rows[] = {
        {"same class", New<TweenProbe>(), New<TweenProbe>(), true},
        {"other class", New<TweenProbe>(), New<OtherTweenProbe>(), false},
        {"derived class", New<OtherTweenProbe>(), New<TweenProbe>(), false},
        {"same name, other classes", New<NamedTweenProbe>("alpha"), New<NamedTweenProbeB>("alpha"), true},
        {"other names, same class", New<NamedTweenProbe>("alpha"), New<NamedTweenProbe>("x"), false},
        {"named and unnamed", New<NamedTweenProbe>("alpha"), New<TweenProbe>(), false},
        {"itself", probe, probe, true},
        {"nothing", probe, nullptr, false},
    };
    // For the "nothing" row the argument is a null pointer, so Equals must answer false there and
    // not raise.
    for (const Row& row : rows)
        EXPECT_EQ(row.a->Equals(row.b.Get()), row.equal) << row.name;
    // The hash stays the identity hash.
    EXPECT_NE(New<TweenProbe>()->GetHashCode(), New<TweenProbe>()->GetHashCode());
}

TEST(TweenProperty, ACloneIsUninitialisedAndTakesItsNextTweensEase)
{
    // The scope has to stand before the first tween: its constructor resets the manager's statics
    // and installs a live manager, and its destructor resets them again for the next test.
    TweenScope scope;
    auto named = New<NamedTweenProbe>("alpha");
    // Both values differ from what a new probe holds (its start is 10), so finding them in the
    // clone shows that they were copied and not set afresh.
    named->start = 3.0f;
    named->isRelative = true;
    // Starting a tween is what initialises the property and gives it an owner and an ease. Without
    // this step the checks for cleared state in the clone would pass trivially.
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(named)->SetEaseType(Game::EaseType::CubicOut));
    ASSERT_TRUE(named->IsInitialized());

    Ref<NamedTweenProbe> clone = quarn::Cast<NamedTweenProbe>(named->Clone());
    EXPECT_NE(clone.Get(), named.Get());
    // A copy that kept the owner or the ease function would still be tied to the first tween, so
    // these runtime fields must be empty while the settings below survive.
    EXPECT_FALSE(clone->IsInitialized());
    EXPECT_FALSE(clone->owner);
    EXPECT_FALSE(clone->easeFunction);
    EXPECT_TRUE(clone->isRelative);
    EXPECT_EQ(clone->start, 3.0f);
    // Compared by text, because the clone may or may not share the string object.
    EXPECT_TRUE(quarn::String::Equals(clone->name.Get(), named->name.Get()));

    // QuadInOut differs from the CubicOut of the original's tween, so an ease carried over by the
    // clone would show up here.
    Ref<Game::Tween> next =
        TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(clone)->SetEaseType(Game::EaseType::QuadInOut));
    EXPECT_EQ(clone->owner.Get(), next.Get());
    // The check is on identity, so it relies on EaseFunctions::Get handing out the same object for
    // the same ease type.
    EXPECT_EQ(clone->easeFunction.Get(), Game::EaseFunctions::Get(Game::EaseType::QuadInOut).Get());
    // An ease given before Init is kept; SetEaseType on the tween replaces it.
    auto preset = New<TweenProbe>();
    // The config below names no ease, so its tween runs with the default while the property keeps
    // BounceOut.
    preset->SetEaseType(Game::EaseType::BounceOut);
    Ref<Game::Tween> third = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(preset));
    EXPECT_EQ(preset->easeFunction.Get(), Game::EaseFunctions::Get(Game::EaseType::BounceOut).Get());
    // The tween's setter reaches down into properties that are already initialised; both the
    // tween's own field and the property's function have to change.
    third->SetEaseType(Game::EaseType::SineIn);
    EXPECT_EQ(third->easeType, Game::EaseType::SineIn);
    EXPECT_EQ(preset->easeFunction.Get(), Game::EaseFunctions::Get(Game::EaseType::SineIn).Get());
}

// A tween holds one property of each kind; a second equal one is refused with
// an information message naming it.
TEST(TweenProperty, ATweenRefusesASecondEqualProperty)
{
    TweenScope scope;
    // The capture must be in place before the tween is made, since the refusal is logged when the
    // tween takes the properties, not when the config collects them.
    LogCapture log;
    // The config accepts all three probes. The tween keeps the first "x", refuses the
    // NamedTweenProbeB with the same name and goes on to take "y", which leaves two.
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 1.0f,
                                              ConfigWith(New<NamedTweenProbe>("x"))
                                                  ->AddTweenProperty(New<NamedTweenProbeB>("x"))
                                                  ->AddTweenProperty(New<NamedTweenProbe>("y")));
    EXPECT_EQ(tween->properties->Count(), 2);
    // Lookup goes by equality, not identity: this new NamedTweenProbeB finds the stored
    // NamedTweenProbe because both are called "y".
    EXPECT_TRUE(tween->ContainsProperty(New<NamedTweenProbeB>("y")));
    EXPECT_TRUE(tween->RemoveProperty(New<NamedTweenProbeB>("y")));
    // The one property named "y" is gone by now, so a second removal reports false.
    EXPECT_FALSE(tween->RemoveProperty(New<NamedTweenProbeB>("y")));
    // The whole log is compared, so this also shows that the lookup and the failed removal above
    // write nothing.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"The tween of a GameTests.TweenTarget already drives a property "
                                                    "equal to this GameTests.NamedTweenProbeB: not added"});
    // An assertion, because the next check indexes the first line and must not run on an empty
    // list.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Log);
}

// The vector base: the change of a relative property is its value, of an
// absolute one the way from the start; a to-tween's relative property adds,
// a from-tween's does not.
TEST(Vector3TweenProperty, ChangeValues)
{
    TweenScope scope;
    // A start away from zero on every axis keeps the two kinds of change apart: relative gives (0,
    // 10, 0) as it stands, absolute gives (0-5, 10-5, 0-5) = (-5, 5, -5).
    const Vector3 at(5.0f, 5.0f, 5.0f);
    const Vector3 value(0.0f, 10.0f, 0.0f);
    struct Row
    {
        const char* name;
        bool relative;
        bool from;
        Vector3 change;
    };
    const Row rows[] = {
        {"relative", true, false, Vector3(0.0f, 10.0f, 0.0f)},
        {"absolute", false, false, Vector3(-5.0f, 5.0f, -5.0f)},
        {"relative from", true, true, Vector3(-5.0f, 5.0f, -5.0f)},
    };
    for (const Row& row : rows)
    {
        // A new property for each row, since a tween takes ownership of the one it is given.
        auto property = New<OffsetProbe>(row.relative, value, at);
        Ref<Game::TweenConfig> config = ConfigWith(property);
        // The direction is part of the config, so it has to be set before the tween is built from
        // it.
        if (row.from)
            config->SetIsFrom();
        // The target must be a transform, or the tween would refuse the property and changeValue
        // would never be computed.
        TweenManager::To(LiveTransform(), 1.0f, config);
        // A pass with a zero delta lets the manager handle the new tween without moving it on in
        // time.
        TweenManager::RunPass(TweenPass::Frame, 0.0f);
        // Exact comparison is fine here: the small whole numbers involved have exact float values.
        EXPECT_EQ(property->changeValue.x, row.change.x) << row.name;
        EXPECT_EQ(property->changeValue.y, row.change.y) << row.name;
        EXPECT_EQ(property->changeValue.z, row.change.z) << row.name;
    }
    // SetTargetValue reads the start again and computes the new change.
    auto property = New<OffsetProbe>(false, value, at);
    TweenManager::To(LiveTransform(), 1.0f, ConfigWith(property));
    // With the start at 5 the new change is 6 - 5 = 1, where the old target gave -5. No pass runs
    // in between, so the recomputation has to happen inside the setter.
    property->SetTargetValue(Vector3(6.0f, 6.0f, 6.0f));
    EXPECT_EQ(property->changeValue.x, 1.0f);
    // A relative property needs its tween.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { New<OffsetProbe>(true, value, at)->Prepare(); }));
    // An absolute property can prepare without a tween. There is no expectation to write: an
    // exception escaping here would fail the test.
    New<OffsetProbe>(false, value, at)->Prepare();
}

// Only an engine transform is a target for a vector property; the tween says
// so in the log and leaves the property out.
TEST(Vector3TweenProperty, TargetsOtherThanTransformsAreRefused)
{
    auto property = New<OffsetProbe>(false, Vector3(), Vector3());
    // These two transforms have no native object set, unlike LiveTransform's, and still pass: the
    // check looks at the type of the target, not at whether it is alive.
    EXPECT_TRUE(property->ValidateTarget(New<OmbraEngine::Transform>()));
    EXPECT_TRUE(property->ValidateTarget(New<OmbraEngine::RectTransform>()));
    EXPECT_FALSE(property->ValidateTarget(New<TweenTarget>()));
    // Being an engine object is not enough; this one is a live TextAsset. Null, next, is answered
    // with false and not with an exception.
    EXPECT_FALSE(property->ValidateTarget(LiveEngineObject()));
    EXPECT_FALSE(property->ValidateTarget(nullptr));

    TweenScope scope;
    LogCapture log;
    // Refusing the property does not refuse the tween: To still returns one, with an empty
    // property list.
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(property));
    EXPECT_EQ(tween->properties->Count(), 0);
    // A refused property must stay untouched, so it is not left half bound to a tween that does
    // not drive it.
    EXPECT_FALSE(property->IsInitialized());
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"The tween property GameTests.OffsetProbe cannot drive a target of "
                                                    "type GameTests.TweenTarget: not added"});
}

TEST(TweenConfig, AFreshConfigGivesTheDefaults)
{
    TweenScope scope;
    // Made after the scope, because a config copies the manager's defaults at construction and
    // would otherwise pick up whatever an earlier test left there.
    auto config = New<Game::TweenConfig>();
    EXPECT_EQ(config->iterations, 1);
    EXPECT_EQ(config->timeScale, 1);
    EXPECT_EQ(config->delay, 0.0f);
    EXPECT_EQ(config->GetProperties()->Count(), 0);
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 1.0f, config->AddTweenProperty(New<TweenProbe>()));
    EXPECT_EQ(tween->iterations, 1);
    EXPECT_EQ(tween->timeScale, 1.0f);
    EXPECT_EQ(tween->easeType, Game::EaseType::Linear);
    EXPECT_EQ(tween->updatePass, TweenPass::Frame);
    EXPECT_EQ(tween->loopMode, Game::LoopMode::Restart);
    EXPECT_EQ(tween->delay, 0.0f);
    EXPECT_EQ(tween->state, Game::TweenState::Running);
    // Callbacks that were never set are null, so code that calls them must test them first.
    EXPECT_FALSE(tween->onComplete);
    EXPECT_FALSE(tween->onBegin);
    EXPECT_FALSE(tween->isFrom);
    // The manager's defaults are read when a config is made.
    TweenManager::defaultEaseType = Game::EaseType::QuadOut;
    // These are statics shared by all tests; the scope's destructor puts the defaults back. The
    // earlier config was made before the change and is not touched by it.
    TweenManager::defaultLoopMode = 1;
    TweenManager::defaultUpdatePass = 2;
    auto later = New<Game::TweenConfig>();
    EXPECT_EQ(later->easeType, Game::EaseType::QuadOut);
    EXPECT_EQ(later->loopMode, 1);
    EXPECT_EQ(later->updatePass, 2);
    // The property added above is still in the config after its tween started, so clearing takes
    // the count from one to zero.
    EXPECT_EQ(config->ClearProperties()->GetProperties()->Count(), 0);
}

TEST(TweenConfig, TheSettersReachTheTween)
{
    TweenScope scope;
    auto done = New<CallCount>();
    auto begun = New<CallCount>();
    // All settings are chained before To, which builds the tween from the finished config.
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 2.0f,
                                              ConfigWith(New<TweenProbe>())
                                                  ->SetId(9)
                                                  ->SetDelay(0.5f)
                                                  ->SetIterations(3)
                                                  ->SetTimeScale(4)
                                                  ->SetEaseType(Game::EaseType::ExpoOut)
                                                  ->SetUpdatePass(1)
                                                  ->StartPaused()
                                                  ->SetOnComplete(done->Callback())
                                                  ->SetOnBegin(begun->Callback()));
    EXPECT_EQ(tween->id, 9);
    EXPECT_EQ(tween->delay, 0.5f);
    EXPECT_EQ(tween->iterations, 3);
    // The total is duration times iterations, 2 * 3 = 6; the delay of 0.5 and the time scale of 4
    // are not worked in.
    EXPECT_EQ(tween->totalDuration, 6.0f);
    EXPECT_EQ(tween->timeScale, 4.0f);
    EXPECT_EQ(tween->easeType, Game::EaseType::ExpoOut);
    EXPECT_EQ(tween->updatePass, TweenPass::Late);
    EXPECT_EQ(tween->state, Game::TweenState::Paused);
    // The tween is paused and no pass runs, so the callbacks are invoked by hand and the counts
    // below come from these two calls alone.
    tween->onComplete->Invoke(tween);
    tween->onBegin->Invoke(tween);
    EXPECT_EQ(done->value, 1);
    EXPECT_EQ(begun->value, 1);
}

// A ping-pong of two iterations comes back to its start values.
TEST(TweenConfig, TwoPingPongIterationsReturnToTheStart)
{
    TweenScope scope;
    auto probe = New<TweenProbe>();
    TweenManager::To(New<TweenTarget>(), 1.0f,
                     ConfigWith(probe)->SetIterations(2, static_cast<std::int32_t>(Game::LoopMode::PingPong)));
    // The first second plays the forward iteration to its end, 10 + 20 = 30. The next runs back to
    // 10, so completing must leave the probe at the end of the last iteration, not at the forward
    // end.
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_EQ(probe->value, 30.0f);
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_EQ(probe->value, 10.0f);
}

// One config for two tweens: the first takes its property objects, the
// second copies of them, each driven by its own tween.
TEST(TweenConfig, OneConfigStartsSeveralTweens)
{
    TweenScope scope;
    auto probe = New<TweenProbe>();
    Ref<Game::TweenConfig> config = ConfigWith(probe);
    Ref<Game::Tween> first = TweenManager::To(New<TweenTarget>(), 1.0f, config);
    // The second duration is twice the first, so after the same pass the two probes must show
    // different values.
    Ref<Game::Tween> second = TweenManager::To(New<TweenTarget>(), 2.0f, config);
    // Asserted because the cast below reads the first element.
    ASSERT_EQ(second->properties->Count(), 1);
    Ref<TweenProbe> copy = quarn::Cast<TweenProbe>((*second->properties)[0]);
    EXPECT_EQ((*first->properties)[0].Get(), probe.Get());
    EXPECT_NE(copy.Get(), probe.Get());
    EXPECT_EQ(copy->owner.Get(), second.Get());
    EXPECT_EQ(probe->owner.Get(), first.Get());
    // The config keeps the original object even after handing a copy to the second tween.
    EXPECT_EQ((*config->GetProperties())[0].Get(), probe.Get());
    // One second is the whole of the first tween, 10 + 20 = 30, and half of the second, 10 + 20 *
    // 0.5 = 20. A shared property would show a single value for both.
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_EQ(probe->value, 30.0f);
    EXPECT_EQ(copy->value, 20.0f);
}

// Each transform adder appends one property of its class with the given
// values, in the space it names; nothing is checked until a tween takes it.
TEST(TweenConfig, TheTransformAddersAppendTheirProperty)
{
    using namespace Game;
    // The path and the look target are only compared by identity below, so neither needs real
    // positions or a native object.
    auto nodes = quarn::Array<Vector3>::New(2);
    auto path = New<TweenPath>(nodes);
    Ref<OmbraEngine::Transform> lookTarget = New<OmbraEngine::Transform>();
    // A quarter turn about z (the unit tests' stand-ins have no Euler conversion).
    const Quaternion turn(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    // The local flag is checked in whichever branch below fits the property's class, since IsLocal
    // is asked of the concrete classes.
    struct Row
    {
        const char* name;
        Ref<TweenConfig> config;
        const char* className;
        bool relative;
        bool local;
    };
    // AddShake is given no relative flag; the true in its call is the local one, and the row
    // expects the property to be relative regardless.
    const Row rows[] = {
        {"AddPosition", New<TweenConfig>()->AddPosition(true, Vector3(1, 2, 3)), "Game.PositionTweenProperty", true,
         false},
        {"AddLocalPosition", New<TweenConfig>()->AddLocalPosition(false, Vector3(1, 2, 3)),
         "Game.PositionTweenProperty", false, true},
        {"AddEulerAngles", New<TweenConfig>()->AddEulerAngles(true, Vector3(1, 2, 3)), "Game.EulerAnglesTweenProperty",
         true, false},
        {"AddRotationEuler", New<TweenConfig>()->AddRotationEuler(false, Vector3(1, 2, 3)),
         "Game.EulerRotationTweenProperty", false, false},
        {"AddLocalRotationEuler", New<TweenConfig>()->AddLocalRotationEuler(true, Vector3(1, 2, 3)),
         "Game.EulerRotationTweenProperty", true, true},
        {"AddRotationQuaternion", New<TweenConfig>()->AddRotationQuaternion(false, turn), "Game.RotationTweenProperty",
         false, false},
        {"AddLocalRotationQuaternion", New<TweenConfig>()->AddLocalRotationQuaternion(true, turn),
         "Game.RotationTweenProperty", true, true},
        {"AddPositionPath", New<TweenConfig>()->AddPositionPath(path, true, 2, lookTarget), "Game.PathTweenProperty",
         true, false},
        {"AddShake, always relative",
         New<TweenConfig>()->AddShake(ShakeProperty::kPosition | ShakeProperty::kRotation, 3, true, Vector3(1, 2, 3)),
         "Game.ShakeProperty", true, true},
    };
    for (const Row& row : rows)
    {
        // Stops the test before the element is read if an adder appended nothing.
        ASSERT_EQ(row.config->GetProperties()->Count(), 1) << row.name;
        Ref<TweenProperty> property = (*row.config->GetProperties())[0];
        // The reflected name gives the exact class, so a derived or related property type would
        // not pass.
        EXPECT_EQ(property->GetType()->ToString()->ToUtf8(), row.className) << row.name;
        EXPECT_EQ(property->isRelative, row.relative) << row.name;
        EXPECT_FALSE(property->IsInitialized()) << row.name;
        // As gives null when the class does not fit, so a row runs just the branches that apply to
        // it. The class name check above is what keeps a wrong type from skipping them unnoticed.
        if (auto vector = quarn::As<Vector3TweenProperty>(property))
        {
            EXPECT_EQ(vector->targetValue, Vector3(1, 2, 3)) << row.name;
        }
        if (auto position = quarn::As<PositionTweenProperty>(property))
        {
            EXPECT_EQ(position->IsLocal(), row.local) << row.name;
        }
        if (auto euler = quarn::As<EulerRotationTweenProperty>(property))
        {
            EXPECT_EQ(euler->IsLocal(), row.local) << row.name;
        }
        if (auto angles = quarn::As<EulerAnglesTweenProperty>(property))
        {
            EXPECT_EQ(angles->IsLocal(), row.local) << row.name;
        }
        if (auto rotation = quarn::As<RotationTweenProperty>(property))
        {
            EXPECT_EQ(rotation->IsLocal(), row.local) << row.name;
            EXPECT_TRUE(rotation->targetValue.Equals(turn)) << row.name;
        }
        if (auto onPath = quarn::As<PathTweenProperty>(property))
        {
            EXPECT_EQ(onPath->IsLocal(), row.local) << row.name;
            EXPECT_EQ(onPath->path.Get(), path.Get()) << row.name;
            // The mode must arrive as the number that was passed in.
            EXPECT_EQ(onPath->lookMode, 2) << row.name;
            EXPECT_EQ(onPath->lookTarget.Get(), lookTarget.Get()) << row.name;
        }
        if (auto shake = quarn::As<ShakeProperty>(property))
        {
            EXPECT_EQ(shake->IsLocal(), row.local) << row.name;
            // The two channel flags are combined with a bitwise or, and the property has to hold
            // exactly that pair.
            EXPECT_EQ(shake->channels, ShakeProperty::kPosition | ShakeProperty::kRotation) << row.name;
            EXPECT_EQ(shake->frameInterval, 3) << row.name;
            EXPECT_EQ(shake->amplitude, Vector3(1, 2, 3)) << row.name;
        }
    }
}

}  // namespace
}  // namespace GameTests::tween
