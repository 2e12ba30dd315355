// The tween property classes: the by-name family (int, vectors, a vector's
// components, a path, colours, floats) on a registered test class, the
// scale properties on transforms, what a tween refuses, and a frame-by-frame
// trace of one config driving an int, a 32-bit colour and a scale path.

#include <string>
#include <vector>

#include "Game/Foundation/EaseType.h"
#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/FloatPropertyTween.h"
#include "Game/UI/Tween/NamedColourTweenProperties.h"
#include "Game/UI/Tween/NamedTweenProperties.h"
#include "Game/UI/Tween/ScaleTweenProperties.h"
#include "Game/UI/Tween/TweenPath.h"
#include "ScriptingApi/Math/Mathf.h"
#include "ScriptingApi/Rendering/Materials.h"

namespace GameTests::tween
{

using OmbraEngine::Color;
using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using OmbraEngine::Vector3;
using OmbraEngine::Vector4;

// A target with a public property of every type the by-name family drives.
class Gauge final : public quarn::Object
{
public:
    std::int32_t count = 0;
    float level = 0.0f;
    Vector2 offset;
    Vector3 position;
    Vector4 bounds;
    Color shade;
    Color32 tint;

    std::int32_t get_Count() { return count; }
    void set_Count(std::int32_t value) { count = value; }
    float get_Level() { return level; }
    void set_Level(float value) { level = value; }
    Vector2 get_Offset() { return offset; }
    void set_Offset(Vector2 value) { offset = value; }
    Vector3 get_Position() { return position; }
    void set_Position(Vector3 value) { position = value; }
    Vector4 get_Bounds() { return bounds; }
    void set_Bounds(Vector4 value) { bounds = value; }
    Color get_Shade() { return shade; }
    void set_Shade(Color value) { shade = value; }
    Color32 get_Tint() { return tint; }
    void set_Tint(Color32 value) { tint = value; }

    QUARN_CLASS("GameTests", Gauge, quarn::Object)
    {
        QUARN_METHOD(get_Count);
        QUARN_METHOD(set_Count);
        QUARN_METHOD(get_Level);
        QUARN_METHOD(set_Level);
        QUARN_METHOD(get_Offset);
        QUARN_METHOD(set_Offset);
        QUARN_METHOD(get_Position);
        QUARN_METHOD(set_Position);
        QUARN_METHOD(get_Bounds);
        QUARN_METHOD(set_Bounds);
        QUARN_METHOD(get_Shade);
        QUARN_METHOD(set_Shade);
        QUARN_METHOD(get_Tint);
        QUARN_METHOD(set_Tint);
    }
};

// A transform with an int and a 32-bit colour property: one target for the
// scale properties and the by-name ones.
class GaugeTransform final : public OmbraEngine::Transform
{
public:
    std::int32_t count = 0;
    Color32 tint;

    std::int32_t get_Count() { return count; }
    void set_Count(std::int32_t value) { count = value; }
    Color32 get_Tint() { return tint; }
    void set_Tint(Color32 value) { tint = value; }

    QUARN_CLASS("GameTests", GaugeTransform, OmbraEngine::Transform)
    {
        QUARN_METHOD(get_Count);
        QUARN_METHOD(set_Count);
        QUARN_METHOD(get_Tint);
        QUARN_METHOD(set_Tint);
    }
};

namespace
{
using Game::TweenConfig;
using Game::TweenManager;
using Game::TweenPass;
using Game::EaseType::Linear;

std::vector<float> Components(std::int32_t v)
{
    return {static_cast<float>(v)};
}
std::vector<float> Components(float v)
{
    return {v};
}
std::vector<float> Components(Vector2 v)
{
    return {v.x, v.y};
}
std::vector<float> Components(Vector3 v)
{
    return {v.x, v.y, v.z};
}
std::vector<float> Components(Vector4 v)
{
    return {v.x, v.y, v.z, v.w};
}
std::vector<float> Components(Color v)
{
    return {v.r, v.g, v.b, v.a};
}
std::vector<float> Components(Color32 v)
{
    return {float(v.r), float(v.g), float(v.b), float(v.a)};
}

// One row: the property's value before the tween, the configured value, the
// flags and ease, the time of the first frame (the tween lasts 1 s), and
// the value written then.
template <class T>
struct Case
{
    const char* name;
    T current;
    T configured;
    bool relative;
    bool from;
    std::int32_t ease;
    float time;
    T expected;
};

// Starts the config on the target for one second and runs one frame of
// `time` seconds: the tween prepares, then ticks at that time.
void RunFrameAt(const Ref<quarn::Object>& target, const Ref<TweenConfig>& config, float time)
{
    TweenManager::To(target, 1.0f, config);
    TweenManager::RunPass(TweenPass::Frame, time);
}

// add(config, configured value, relative) appends the property to test.
template <class T, class Add>
void CheckCases(std::initializer_list<Case<T>> cases, T Gauge::*field, Add add)
{
    for (const Case<T>& row : cases)
    {
        TweenScope scope;
        auto gauge = New<Gauge>();
        (*gauge).*field = row.current;
        Ref<TweenConfig> config = add(New<TweenConfig>(), row.configured, row.relative)->SetEaseType(row.ease);
        if (row.from)
            config->SetIsFrom();
        RunFrameAt(gauge, config, row.time);
        EXPECT_EQ(Components((*gauge).*field), Components(row.expected)) << row.name;
    }
}

Ref<quarn::String> Name(const char* text)
{
    return quarn::Str(text);
}

Ref<Game::TweenPath> Path(Vector3 first, Vector3 last)
{
    auto nodes = quarn::Array<Vector3>::New(2);
    (*nodes)[0] = first;
    (*nodes)[1] = last;
    return New<Game::TweenPath>(nodes);
}

float BackOutAtHalf(float start, float change)
{
    return Game::EaseFunctions::BackOut(0.5f, start, change, 1.0f);
}

TEST(NamedIntTweenProperty, WrittenValues)
{
    const std::int32_t overshoot = OmbraEngine::Mathf::RoundToInt(BackOutAtHalf(0.0f, 100.0f));
    ASSERT_GT(overshoot, 100);
    CheckCases<std::int32_t>(
        {
            {"0 to 255, middle: 127.5 goes to 128", 0, 255, false, false, Linear, 0.5f, 128},
            {"2.5 goes to 2", 0, 5, false, false, Linear, 0.5f, 2},
            {"3.5 goes to 4", 0, 7, false, false, Linear, 0.5f, 4},
            {"-2.5 goes to -2", 0, -5, false, false, Linear, 0.5f, -2},
            {"relative adds the value", 10, 5, true, false, Linear, 1.0f, 15},
            {"from: configured to current", 10, 20, false, true, Linear, 0.5f, 15},
            {"relative from runs as absolute from", 10, 2, true, true, Linear, 0.5f, 6},
            {"back out overshoots unclamped", 0, 100, false, false, Game::EaseType::BackOut, 0.5f, overshoot},
        },
        &Gauge::count,
        [](Ref<TweenConfig> c, std::int32_t v, bool r) { return c->AddIntProperty(Name("Count"), v, r); });
}

TEST(FloatPropertyTween, WrittenValues)
{
    CheckCases<float>(
        {
            {"to", 1.0f, 3.0f, false, false, Linear, 0.5f, 2.0f},
            {"relative", 1.0f, 3.0f, true, false, Linear, 0.5f, 2.5f},
            {"from", 1.0f, 3.0f, false, true, Linear, 0.25f, 2.5f},
            {"relative from uses end - start", 1.0f, 3.0f, true, true, Linear, 1.0f, 1.0f},
            {"back out overshoots", 0.0f, 1.0f, false, false, Game::EaseType::BackOut, 0.5f, BackOutAtHalf(0.0f, 1.0f)},
        },
        &Gauge::level, [](Ref<TweenConfig> c, float v, bool r) { return c->AddFloatProperty(Name("Level"), r, v); });
}

TEST(FloatPropertyTween, CarryMovesAMoveUnderWayOnToItsNewEnd)
{
    // A one-second linear tween of the level; a quarter of a second into it
    // (or before its first frame) its start is carried 10 on and its end
    // 100 on; the value half way through.
    struct Row
    {
        const char* name;
        float current;
        float configured;
        bool relative;
        bool from;
        bool begun;
        float expected;
    };
    const Row rows[] = {
        {"under way: from the carried start to the carried end", 0.0f, 10.0f, false, false, true, 60.0f},
        {"before its first frame: from where the target is then to the carried end", 0.0f, 10.0f, false, false, false,
         55.0f},
        {"relative: the start moves, the change stays", 1.0f, 3.0f, true, false, true, 12.5f},
        {"from: the configured start and the end it read both move", 1.0f, 3.0f, false, true, true, 57.0f},
    };
    for (const Row& row : rows)
    {
        TweenScope scope;
        auto gauge = New<Gauge>();
        gauge->level = row.current;
        Ref<TweenConfig> config = New<TweenConfig>()->AddFloatProperty(Name("Level"), row.relative, row.configured);
        config->SetEaseType(Linear);
        if (row.from)
            config->SetIsFrom();
        Ref<Game::Tween> tween = TweenManager::To(gauge, 1.0f, config);
        float elapsed = 0.0f;
        if (row.begun)
        {
            TweenManager::RunPass(TweenPass::Frame, 0.25f);
            elapsed = 0.25f;
        }
        Ref<Game::FloatPropertyTween> level = quarn::Cast<Game::FloatPropertyTween>((*tween->AllProperties())[0]);
        level->Carry([](float y) { return y + 10.0f; }, [](float y) { return y + 100.0f; });
        TweenManager::RunPass(TweenPass::Frame, 0.5f - elapsed);
        EXPECT_FLOAT_EQ(gauge->level, row.expected) << row.name;
    }
}

TEST(NamedVectorTweenProperties, WrittenValues)
{
    CheckCases<Vector2>(
        {
            {"to", Vector2(0, 0), Vector2(10, -20), false, false, Linear, 0.5f, Vector2(5, -10)},
            {"relative", Vector2(1, 1), Vector2(2, 4), true, false, Linear, 0.5f, Vector2(2, 3)},
            {"from", Vector2(4, 4), Vector2(0, 8), false, true, Linear, 0.25f, Vector2(1, 7)},
        },
        &Gauge::offset, [](Ref<TweenConfig> c, Vector2 v, bool r) { return c->AddNamedVector2(Name("Offset"), v, r); });
    CheckCases<Vector3>(
        {
            {"to", Vector3(0, 0, 0), Vector3(4, 8, -4), false, false, Linear, 0.25f, Vector3(1, 2, -1)},
            {"relative", Vector3(1, 1, 1), Vector3(4, 0, 0), true, false, Linear, 0.5f, Vector3(3, 1, 1)},
            {"relative from", Vector3(1, 1, 1), Vector3(5, 1, 1), true, true, Linear, 0.5f, Vector3(3, 1, 1)},
        },
        &Gauge::position,
        [](Ref<TweenConfig> c, Vector3 v, bool r) { return c->AddNamedVector3(Name("Position"), v, r); });
    CheckCases<Vector4>(
        {
            {"to", Vector4(0, 0, 0, 0), Vector4(2, 4, 6, 8), false, false, Linear, 0.5f, Vector4(1, 2, 3, 4)},
            {"relative", Vector4(1, 1, 1, 1), Vector4(2, 2, 2, 2), true, false, Linear, 1.0f, Vector4(3, 3, 3, 3)},
            {"from ends at the current value", Vector4(1, 2, 3, 4), Vector4(9, 9, 9, 9), false, true, Linear, 1.0f,
             Vector4(1, 2, 3, 4)},
        },
        &Gauge::bounds, [](Ref<TweenConfig> c, Vector4 v, bool r) { return c->AddNamedVector4(Name("Bounds"), v, r); });
}

TEST(NamedVector3AxisTweenProperties, WriteOneComponent)
{
    using Add = Ref<TweenConfig> (TweenConfig::*)(Ref<quarn::String>, float, bool);
    struct Row
    {
        const char* name;
        Add add;
        float configured;
        bool relative;
        bool from;
        Vector3 expected;
    };
    const Vector3 current(1, 2, 3);
    const Row rows[] = {
        {"x to", &TweenConfig::AddNamedVector3X, 11.0f, false, false, Vector3(6, 2, 3)},
        {"y relative", &TweenConfig::AddNamedVector3Y, 4.0f, true, false, Vector3(1, 4, 3)},
        {"z from", &TweenConfig::AddNamedVector3Z, 7.0f, false, true, Vector3(1, 2, 5)},
    };
    for (const Row& row : rows)
    {
        TweenScope scope;
        auto gauge = New<Gauge>();
        gauge->position = current;
        Ref<TweenConfig> config = (*New<TweenConfig>().*row.add)(Name("Position"), row.configured, row.relative);
        if (row.from)
            config->SetIsFrom();
        RunFrameAt(gauge, config, 0.5f);
        EXPECT_EQ(Components(gauge->position), Components(row.expected)) << row.name;
    }

    // The other components are read every frame: another writer of them keeps its value.
    TweenScope scope;
    auto gauge = New<Gauge>();
    RunFrameAt(gauge, New<TweenConfig>()->AddNamedVector3X(Name("Position"), 4.0f, false), 0.25f);
    gauge->position.y = 7.0f;
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    EXPECT_EQ(Components(gauge->position), Components(Vector3(2, 7, 0)));
}

TEST(NamedVector3PathTweenProperty, MovesAlongThePath)
{
    struct Row
    {
        const char* name;
        bool relative;
        bool from;
        float time;
        Vector3 expected;
    };
    const Row rows[] = {
        {"forward", false, false, 0.25f, Vector3(2, 0, 0)},
        {"relative adds the value at the start", true, false, 0.5f, Vector3(5, 1, 1)},
        {"from runs the path backwards", false, true, 0.25f, Vector3(6, 0, 0)},
    };
    for (const Row& row : rows)
    {
        TweenScope scope;
        auto gauge = New<Gauge>();
        gauge->position = Vector3(1, 1, 1);
        Ref<TweenConfig> config = New<TweenConfig>()->AddNamedVector3Path(
            Name("Position"), Path(Vector3(0, 0, 0), Vector3(8, 0, 0)), row.relative);
        if (row.from)
            config->SetIsFrom();
        RunFrameAt(gauge, config, row.time);
        EXPECT_NEAR(gauge->position.x, row.expected.x, 1e-4f) << row.name;
        EXPECT_NEAR(gauge->position.y, row.expected.y, 1e-4f) << row.name;
        EXPECT_NEAR(gauge->position.z, row.expected.z, 1e-4f) << row.name;
    }
}

TEST(NamedColourTweenProperties, WrittenValues)
{
    CheckCases<Color32>(
        {
            {"to, channels cut", Color32(0, 0, 0, 0), Color32(200, 100, 50, 255), false, false, Linear, 0.5f,
             Color32(100, 50, 25, 127)},
            {"falling channels", Color32(255, 255, 255, 255), Color32(0, 0, 0, 0), false, false, Linear, 0.25f,
             Color32(191, 191, 191, 191)},
            {"relative alpha 255, half way", Color32(10, 20, 30, 0), Color32(0, 0, 0, 255), true, false, Linear, 0.5f,
             Color32(10, 20, 30, 127)},
            {"relative alpha 255 wraps past 255", Color32(10, 20, 30, 100), Color32(0, 0, 0, 255), true, false, Linear,
             1.0f, Color32(10, 20, 30, 99)},
            {"from starts at the configured colour", Color32(200, 200, 200, 200), Color32(0, 0, 0, 0), false, true,
             Linear, 0.0f, Color32(0, 0, 0, 0)},
            {"from ends at the current colour", Color32(200, 200, 200, 200), Color32(0, 0, 0, 0), false, true, Linear,
             1.0f, Color32(200, 200, 200, 200)},
        },
        &Gauge::tint, [](Ref<TweenConfig> c, Color32 v, bool r) { return c->AddColor32Property(Name("Tint"), v, r); });
    CheckCases<Color>(
        {
            {"to", Color(0, 0, 0, 0), Color(1, 0.5f, 0.25f, 1), false, false, Linear, 0.5f,
             Color(0.5f, 0.25f, 0.125f, 0.5f)},
            {"relative", Color(0.5f, 0.5f, 0.5f, 1), Color(1, 0, -1, 0), true, false, Linear, 1.0f,
             Color(1.5f, 0.5f, -0.5f, 1)},
            {"from", Color(1, 1, 1, 1), Color(0, 0, 0, 0), false, true, Linear, 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f)},
        },
        &Gauge::shade, [](Ref<TweenConfig> c, Color v, bool r) { return c->AddColorProperty(Name("Shade"), r, v); });
}

// One config for two targets: the second tween's copy prepares its own
// change, so each target ends at its own way's end.
TEST(NamedColourTweenProperties, OneConfigDrivesTwoTargets)
{
    TweenScope scope;
    auto first = New<Gauge>();
    auto second = New<Gauge>();
    second->tint = Color32(100, 100, 100, 100);
    Ref<TweenConfig> config = New<TweenConfig>()->AddColor32Property(Name("Tint"), Color32(200, 200, 200, 200), false);
    TweenManager::To(first, 1.0f, config);
    TweenManager::To(second, 1.0f, config);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_EQ(first->tint, Color32(100, 100, 100, 100));
    EXPECT_EQ(second->tint, Color32(150, 150, 150, 150));
}

// The 32-bit property keeps the material its target stands for; a plain
// object has none.
TEST(NamedColourTweenProperties, InitKeepsTheTargetsMaterial)
{
    TweenScope scope;
    auto material = New<OmbraEngine::Material>();
    auto property = New<Game::NamedColor32TweenProperty>(Name("Tint"), Color32(), false);
    property->Init(New<Game::Tween>(material, 1.0f, New<TweenConfig>()));
    EXPECT_EQ(property->material.Get(), material.Get());
    EXPECT_TRUE(property->IsInitialized());
    auto plain = New<Game::NamedColor32TweenProperty>(Name("Tint"), Color32(), false);
    plain->Init(New<Game::Tween>(New<Gauge>(), 1.0f, New<TweenConfig>()));
    EXPECT_FALSE(plain->material);
}

// A name the target does not have: PropertyAccess's line, the tween's line,
// the property left out, nothing thrown.
TEST(NamedTweenProperties, AMissingPropertyIsDroppedWithALogLine)
{
    const struct
    {
        const char* className;
        Ref<Game::TweenProperty> property;
    } rows[] = {
        {"Game.NamedIntTweenProperty", New<Game::NamedIntTweenProperty>(Name("Missing"), 1, false)},
        {"Game.NamedVector3XTweenProperty", New<Game::NamedVector3XTweenProperty>(Name("Missing"), false, 1.0f)},
        {"Game.NamedColor32TweenProperty", New<Game::NamedColor32TweenProperty>(Name("Missing"), Color32(), false)},
        {"Game.FloatPropertyTween", New<Game::FloatPropertyTween>(Name("Missing"), 1.0f, false)},
    };
    for (const auto& [className, property] : rows)
    {
        TweenScope scope;
        LogCapture log;
        EXPECT_FALSE(property->ValidateTarget(New<Gauge>())) << className;
        Ref<Game::Tween> tween = TweenManager::To(New<Gauge>(), 1.0f, ConfigWith(property));
        EXPECT_EQ(tween->properties->Count(), 0) << className;
        ASSERT_EQ(log.Lines().size(), 3u) << className;
        EXPECT_NE(log.Lines()[0].text.find("'Missing'"), std::string::npos) << className;
        EXPECT_EQ(log.Lines()[2].text, std::string("The tween property ") + className +
                                           " cannot drive a target of type GameTests.Gauge: not added");
    }
}

// One property per name, whatever the value types; different names run side by side.
TEST(NamedTweenProperties, ATweenDrivesEachNameOnce)
{
    TweenScope scope;
    auto gauge = New<Gauge>();
    Ref<Game::Tween> tween = TweenManager::To(gauge, 1.0f,
                                              New<TweenConfig>()
                                                  ->AddIntProperty(Name("Count"), 10, false)
                                                  ->AddNamedVector2(Name("Offset"), Vector2(2, 2), false));
    EXPECT_TRUE(tween->ContainsProperty(New<Game::NamedVector2TweenProperty>(Name("Count"), Vector2(), false)));
    EXPECT_TRUE(tween->ContainsProperty(New<Game::FloatPropertyTween>(Name("Offset"), 0.0f, false)));
    EXPECT_FALSE(tween->ContainsProperty(New<Game::NamedIntTweenProperty>(Name("Level"), 0, false)));
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_EQ(gauge->count, 10);
    EXPECT_EQ(Components(gauge->offset), Components(Vector2(2, 2)));
}

TEST(ScaleTweenProperties, WrittenScales)
{
    struct Row
    {
        const char* name;
        Vector3 current;
        Ref<Game::TweenConfig> config;
        Vector3 expected;
    };
    const Row rows[] = {
        {"to", Vector3(1, 1, 1), New<TweenConfig>()->AddScale(false, Vector3(3, 5, 1)), Vector3(2, 3, 1)},
        {"uniform", Vector3(0, 0, 0), New<TweenConfig>()->AddScale(false, 2.0f), Vector3(1, 1, 1)},
        {"relative", Vector3(1, 1, 1), New<TweenConfig>()->AddScale(true, 2.0f), Vector3(2, 2, 2)},
        {"from", Vector3(1, 1, 1), New<TweenConfig>()->AddScale(false, 3.0f)->SetIsFrom(), Vector3(2, 2, 2)},
        {"path", Vector3(1, 1, 1), New<TweenConfig>()->AddScalePath(Path(Vector3(0, 0, 0), Vector3(4, 2, 0)), false),
         Vector3(2, 1, 0)},
        {"relative path adds the scale at the start", Vector3(1, 1, 1),
         New<TweenConfig>()->AddScalePath(Path(Vector3(0, 0, 0), Vector3(4, 2, 0)), true), Vector3(3, 2, 1)},
        {"from path runs backwards", Vector3(1, 1, 1),
         New<TweenConfig>()->AddScalePath(Path(Vector3(0, 0, 0), Vector3(4, 0, 0)), false)->SetIsFrom(),
         Vector3(2, 0, 0)},
    };
    for (const Row& row : rows)
    {
        TweenScope scope;
        Ref<OmbraEngine::Transform> transform = LiveTransform();
        transform->set_localScale(row.current);
        RunFrameAt(transform, row.config, 0.5f);
        Vector3 scale = transform->get_localScale();
        EXPECT_NEAR(scale.x, row.expected.x, 1e-4f) << row.name;
        EXPECT_NEAR(scale.y, row.expected.y, 1e-4f) << row.name;
        EXPECT_NEAR(scale.z, row.expected.z, 1e-4f) << row.name;
    }
}

// Both scale properties drive one value: the second added is refused, in
// either order; neither takes a target that is not a transform.
TEST(ScaleTweenProperties, OneScalePropertyPerTweenAndTransformsOnly)
{
    TweenScope scope;
    Ref<Game::Tween> scaleFirst = TweenManager::To(
        LiveTransform(), 1.0f,
        New<TweenConfig>()->AddScale(false, 2.0f)->AddScalePath(Path(Vector3(), Vector3(1, 1, 1)), false));
    ASSERT_EQ(scaleFirst->properties->Count(), 1);
    EXPECT_TRUE(quarn::Is<Game::ScaleTweenProperty>((*scaleFirst->properties)[0]));
    Ref<Game::Tween> pathFirst = TweenManager::To(
        LiveTransform(), 1.0f,
        New<TweenConfig>()->AddScalePath(Path(Vector3(), Vector3(1, 1, 1)), false)->AddScale(false, 2.0f));
    ASSERT_EQ(pathFirst->properties->Count(), 1);
    EXPECT_TRUE(quarn::Is<Game::ScalePathTweenProperty>((*pathFirst->properties)[0]));

    LogCapture log;
    Ref<Game::Tween> onObject = TweenManager::To(
        New<Gauge>(), 1.0f,
        New<TweenConfig>()->AddScalePath(Path(Vector3(), Vector3(1, 1, 1)), false)->AddScale(false, 2.0f));
    EXPECT_EQ(onObject->properties->Count(), 0);
    EXPECT_EQ(log.Lines().size(), 2u);
}

// One config, two transforms: the second tween drives a copy.
TEST(ScaleTweenProperties, OneConfigDrivesTwoTransforms)
{
    TweenScope scope;
    Ref<TweenConfig> config = New<TweenConfig>()->AddScale(false, 3.0f);
    Ref<OmbraEngine::Transform> first = LiveTransform();
    Ref<OmbraEngine::Transform> second = LiveTransform();
    TweenManager::To(first, 1.0f, config);
    TweenManager::To(second, 2.0f, config);
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_EQ(Components(first->get_localScale()), Components(Vector3(3, 3, 3)));
    EXPECT_EQ(Components(second->get_localScale()), Components(Vector3(2, 2, 2)));
}

// One config drives an int, a 32-bit colour and the scale along a path of
// one transform; every frame's values, linear ease, four frames of 0.25 s.
TEST(TweenPropertyClasses, FrameByFrameTrace)
{
    TweenScope scope;
    auto target = New<GaugeTransform>();
    target->m_NativeObjectAddress = &s_LiveNativeObject;
    target->set_localScale(Vector3(1, 1, 1));
    TweenManager::To(target, 1.0f,
                     New<TweenConfig>()
                         ->AddIntProperty(Name("Count"), 100, false)
                         ->AddColor32Property(Name("Tint"), Color32(100, 200, 40, 255), false)
                         ->AddScalePath(Path(Vector3(0, 0, 0), Vector3(4, 2, 0)), true));
    struct Frame
    {
        std::int32_t count;
        Color32 tint;
        Vector3 scale;
    };
    const Frame expected[] = {
        {25, Color32(25, 50, 10, 63), Vector3(2, 1.5f, 1)},
        {50, Color32(50, 100, 20, 127), Vector3(3, 2, 1)},
        {75, Color32(75, 150, 30, 191), Vector3(4, 2.5f, 1)},
        {100, Color32(100, 200, 40, 255), Vector3(5, 3, 1)},
    };
    for (const Frame& frame : expected)
    {
        TweenManager::RunPass(TweenPass::Frame, 0.25f);
        EXPECT_EQ(target->count, frame.count);
        EXPECT_EQ(target->tint, frame.tint) << frame.count;
        Vector3 scale = target->get_localScale();
        EXPECT_NEAR(scale.x, frame.scale.x, 1e-4f) << frame.count;
        EXPECT_NEAR(scale.y, frame.scale.y, 1e-4f) << frame.count;
        EXPECT_NEAR(scale.z, frame.scale.z, 1e-4f) << frame.count;
    }
    EXPECT_EQ(scope.Registered(), 0);
}

}  // namespace
}  // namespace GameTests::tween

QUARN_DEFINE(GameTests::tween::Gauge);
QUARN_DEFINE(GameTests::tween::GaugeTransform);
