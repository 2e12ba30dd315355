// The transform tween properties without an engine: which of them drive the
// same value (both ways), the shake on the stand-ins' local scale (start
// values, the frame interval, the fading amplitude), the targets they take,
// and a config's ease function reaching the tween's properties. Their
// motion on real transforms is in Tests/Player/TransformTweenPlayerTests.cpp.

#include <string>
#include <vector>

#include "Game/Foundation/EaseType.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/ScaleTweenProperties.h"
#include "Game/UI/Tween/ShakeProperty.h"
#include "Game/UI/Tween/TransformTweenProperties.h"
#include "Game/UI/Tween/TweenPath.h"

namespace GameTests::tween
{
namespace
{
using Game::EulerAnglesTweenProperty;
using Game::EulerRotationTweenProperty;
using Game::PathTweenProperty;
using Game::PositionTweenProperty;
using Game::RotationTweenProperty;
using Game::ShakeProperty;
using Game::TweenConfig;
using Game::TweenManager;
using Game::TweenPass;
using OmbraEngine::Quaternion;
using OmbraEngine::Vector3;

Ref<Game::TweenPath> StraightPath()
{
    auto nodes = quarn::Array<Vector3>::New(2);
    (*nodes)[1] = Vector3(4, 0, 0);
    return New<Game::TweenPath>(nodes);
}

// Every property class in both spaces; `pairs` lists the indices of the
// properties that drive the same value, each pair once. Every other pair is
// unequal, and every answer is the same from both sides.
TEST(TransformTweenProperties, EqualityTable)
{
    // A quarter turn about z (the unit tests' stand-ins have no Euler conversion).
    const Quaternion turn(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    struct Entry
    {
        const char* name;
        Ref<Game::TweenProperty> property;
    };
    const Entry entries[] = {
        /* 0 */ {"world position", New<PositionTweenProperty>(false, false, Vector3(1, 0, 0))},
        /* 1 */ {"local position", New<PositionTweenProperty>(true, true, Vector3(1, 0, 0))},
        /* 2 */ {"world path", New<PathTweenProperty>(StraightPath(), false, false, 0, nullptr)},
        /* 3 */ {"local path", New<PathTweenProperty>(StraightPath(), false, true, 1, nullptr)},
        /* 4 */ {"world rotation", New<RotationTweenProperty>(false, false, turn)},
        /* 5 */ {"local rotation", New<RotationTweenProperty>(true, true, turn)},
        /* 6 */ {"world Euler rotation", New<EulerRotationTweenProperty>(false, false, Vector3(0, 0, 90))},
        /* 7 */ {"local Euler rotation", New<EulerRotationTweenProperty>(false, true, Vector3(0, 0, 90))},
        /* 8 */ {"world Euler angles", New<EulerAnglesTweenProperty>(false, false, 0.0f, 0.0f, 90.0f)},
        /* 9 */ {"local Euler angles", New<EulerAnglesTweenProperty>(true, true, 0.0f, 0.0f, 90.0f)},
        /* 10 */ {"scale", New<Game::ScaleTweenProperty>(false, Vector3(2, 2, 2))},
        /* 11 */ {"position shake", New<ShakeProperty>(ShakeProperty::kPosition, 1, false, 1.0f, 1.0f, 1.0f)},
    };
    struct Pair
    {
        int a;
        int b;
    };
    const Pair pairs[] = {
        {0, 2},  // position and path, world
        {1, 3},  // position and path, local
        {6, 8},  // Euler rotation and Euler angles, world
        {7, 9},  // the same, local
        {4, 8},  // rotation and Euler angles, world
        {5, 9},  // the same, local
    };
    constexpr int kCount = sizeof(entries) / sizeof(entries[0]);
    auto paired = [&](int i, int j) {
        for (const Pair& pair : pairs)
            if ((pair.a == i && pair.b == j) || (pair.a == j && pair.b == i))
                return true;
        return false;
    };
    for (int i = 0; i < kCount; ++i)
    {
        EXPECT_FALSE(entries[i].property->Equals(nullptr)) << entries[i].name;
        for (int j = 0; j < kCount; ++j)
        {
            // A copy of the same class and space is equal; so are the pairs.
            const bool expected = i == j || paired(i, j);
            Ref<Game::TweenProperty> other = i == j ? entries[j].property->Clone() : entries[j].property;
            EXPECT_EQ(entries[i].property->Equals(other.Get()), expected)
                << entries[i].name << " against " << entries[j].name;
        }
    }
    // The hash stays the identity hash.
    EXPECT_NE(entries[0].property->GetHashCode(), entries[0].property->Clone()->GetHashCode());
}

// A tween holds one of two equal properties, whichever comes first, and
// both kinds of a pair in different spaces.
TEST(TransformTweenProperties, ATweenDrivesEachValueOnce)
{
    TweenScope scope;
    LogCapture log;
    Ref<Game::Tween> tween =
        TweenManager::To(LiveTransform(), 1.0f,
                         New<TweenConfig>()
                             ->AddPositionPath(StraightPath(), false, 0, nullptr)
                             ->AddPosition(false, Vector3(1, 1, 1))
                             ->AddLocalPosition(false, Vector3(1, 1, 1))
                             ->AddRotationQuaternion(false, Quaternion(0.0f, 0.0f, 0.70710677f, 0.70710677f))
                             ->AddEulerAngles(false, Vector3(0, 0, 45))
                             ->AddRotationEuler(false, Vector3(0, 0, 45))
                             ->AddLocalRotationEuler(false, Vector3(0, 0, 45)));
    std::vector<std::string> kept;
    for (std::int32_t i = 0; i < tween->properties->Count(); ++i)
        kept.push_back((*tween->properties)[i]->GetType()->ToString()->ToUtf8());
    EXPECT_EQ(kept, (std::vector<std::string>{"Game.PathTweenProperty", "Game.PositionTweenProperty",
                                              "Game.RotationTweenProperty", "Game.EulerRotationTweenProperty",
                                              "Game.EulerRotationTweenProperty"}));
    EXPECT_EQ(log.Lines().size(), 2u);
}

// Transforms only; a shake tells with its static check.
TEST(TransformTweenProperties, TheyTakeEngineTransformsOnly)
{
    struct Row
    {
        const char* name;
        Ref<quarn::Object> target;
        bool taken;
    };
    const Row rows[] = {
        {"a transform", New<OmbraEngine::Transform>(), true},
        {"a game object", New<OmbraEngine::GameObject>(), false},
        {"a scene node", New<Game::SceneNode>(), false},
        {"a plain object", New<TweenTarget>(), false},
        {"nothing", nullptr, false},
    };
    const Ref<Game::TweenProperty> properties[] = {
        New<PositionTweenProperty>(false, false, Vector3()),
        New<PathTweenProperty>(StraightPath(), false, false, 0, nullptr),
        New<RotationTweenProperty>(false, false, Quaternion::get_identity()),
        New<EulerRotationTweenProperty>(false, false, Vector3()),
        New<EulerAnglesTweenProperty>(false, false, 0.0f, 0.0f, 0.0f),
        New<ShakeProperty>(ShakeProperty::kScale, 1, false, 1.0f, 1.0f, 1.0f),
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(ShakeProperty::IsValidTarget(row.target), row.taken) << row.name;
        for (const Ref<Game::TweenProperty>& property : properties)
            EXPECT_EQ(property->ValidateTarget(row.target), row.taken)
                << property->GetType()->ToString()->ToUtf8() << " on " << row.name;
    }
}

// The stand-ins' random range gives 0.5 on every axis; the scale starts at
// (1, 2, 3); four frames of 0.25 s of a one-second linear shake.
TEST(ShakeProperty, ScaleOffsetsFadeWithTheProgressOnEveryNthFrame)
{
    struct Row
    {
        const char* name;
        std::int32_t frameInterval;
        float offsets[4];  // the offset written at each frame (-1: untouched)
    };
    const Row rows[] = {
        {"every frame", 1, {0.375f, 0.25f, 0.125f, 0.0f}},
        {"an interval of 1 is every frame too", 0, {0.375f, 0.25f, 0.125f, 0.0f}},
        {"every third frame, and the last", 3, {-1.0f, -1.0f, 0.125f, 0.0f}},
        {"every second frame", 2, {-1.0f, 0.25f, -1.0f, 0.0f}},
    };
    const Vector3 start(1, 2, 3);
    for (const Row& row : rows)
    {
        TweenScope scope;
        EngineDouble::s_RandomRange = 0.5f;
        Ref<OmbraEngine::Transform> transform = LiveTransform();
        transform->set_localScale(start);
        TweenManager::To(
            transform, 1.0f,
            New<TweenConfig>()->AddShake(ShakeProperty::kScale, row.frameInterval, false, Vector3(1.0f, 1.0f, 1.0f)));
        for (int frame = 0; frame < 4; ++frame)
        {
            TweenManager::RunPass(TweenPass::Frame, 0.25f);
            const Vector3 scale = transform->get_localScale();
            const float offset = row.offsets[frame];
            if (offset < 0.0f)
            {
                EXPECT_EQ(scale, frame == 0 ? start : Vector3(-9, -9, -9)) << row.name << ", frame " << frame;
            }
            else
            {
                EXPECT_NEAR(scale.x, start.x + offset, 1e-6f) << row.name << ", frame " << frame;
                EXPECT_NEAR(scale.y, start.y + offset, 1e-6f) << row.name << ", frame " << frame;
                EXPECT_NEAR(scale.z, start.z + offset, 1e-6f) << row.name << ", frame " << frame;
            }
            // A marker between frames shows which frames write (the start
            // values were read at the first).
            transform->set_localScale(Vector3(-9, -9, -9));
        }
        EXPECT_EQ(scope.Registered(), 0) << row.name;
    }
    EngineDouble::Reset();
}

TEST(ShakeProperty, EqualWhenShakingTheSameChannels)
{
    auto position = New<ShakeProperty>(ShakeProperty::kPosition, 1, false, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(position->Equals(New<ShakeProperty>(ShakeProperty::kPosition, 3, true, 2.0f, 0.0f, 0.0f).Get()));
    EXPECT_FALSE(position->Equals(
        New<ShakeProperty>(ShakeProperty::kPosition | ShakeProperty::kScale, 1, false, 1.0f, 1.0f, 1.0f).Get()));
    EXPECT_FALSE(position->Equals(New<PositionTweenProperty>(false, false, Vector3()).Get()));
    EXPECT_FALSE(position->Equals(nullptr));
    EXPECT_TRUE(position->isRelative);
    EXPECT_TRUE(New<ShakeProperty>(ShakeProperty::kRotation, 1, true, 1.0f, 1.0f, 1.0f)->IsLocal());
}

// A shake whose tween has no transform (a property added past the target
// check) raises the null-reference error when it begins, without touching
// anything.
TEST(ShakeProperty, AChannelWithoutATransformRaises)
{
    TweenScope scope;
    auto shake = New<ShakeProperty>(ShakeProperty::kScale, 1, false, 1.0f, 1.0f, 1.0f);
    auto tween = New<Game::Tween>(New<TweenTarget>(), 1.0f, New<TweenConfig>());
    tween->properties->Add(shake);
    shake->Init(tween);
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { shake->Prepare(); }));
    EXPECT_FALSE(shake->target);
}

// The config's ease function reaches the tween and takes the ease type's
// place; a property with an ease of its own keeps it; the tween's
// SetEaseType puts the type back for everything.
TEST(TweenConfig, AConfigsEaseFunctionTakesTheEaseTypesPlace)
{
    TweenScope scope;
    Ref<Game::EaseFunction> custom =
        Game::EaseFunction::FromCallable([](float t, float b, float c, float d) { return b + c * (t / d) * 0.5f; });
    auto probe = New<TweenProbe>();
    auto ownEase = New<OtherTweenProbe>();
    ownEase->SetEaseType(Game::EaseType::QuadIn);
    Ref<TweenConfig> config = ConfigWith(probe)->AddTweenProperty(ownEase)->SetEaseType(Game::EaseType::BounceOut);
    config->easeFunction = custom;
    Ref<Game::Tween> tween = TweenManager::To(New<TweenTarget>(), 1.0f, config);
    EXPECT_EQ(tween->easeFunction.Get(), custom.Get());
    EXPECT_EQ(tween->easeType, Game::EaseType::BounceOut);
    EXPECT_EQ(probe->easeFunction.Get(), custom.Get());
    EXPECT_EQ(ownEase->easeFunction.Get(), Game::EaseFunctions::Get(Game::EaseType::QuadIn).Get());
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_FLOAT_EQ(probe->value, 10.0f + 20.0f * 0.25f);

    tween->SetEaseType(Game::EaseType::Linear);
    EXPECT_FALSE(tween->easeFunction);
    EXPECT_EQ(probe->easeFunction.Get(), Game::EaseFunctions::Get(Game::EaseType::Linear).Get());
    auto later = New<NamedTweenProbe>("later");
    tween->AddProperty(later);
    EXPECT_EQ(later->easeFunction.Get(), Game::EaseFunctions::Get(Game::EaseType::Linear).Get());

    // Without one, the ease type's function as before.
    auto plain = New<TweenProbe>();
    TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(plain)->SetEaseType(Game::EaseType::CubicIn));
    EXPECT_EQ(plain->easeFunction.Get(), Game::EaseFunctions::Get(Game::EaseType::CubicIn).Get());
}

}  // namespace
}  // namespace GameTests::tween
