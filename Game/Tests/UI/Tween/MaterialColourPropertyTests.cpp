// The material colour properties (the main colour and a colour by shader
// property name) against a stand-in of the engine's material storage: the
// targets they take, the material they find, the colours they write for to,
// relative and from tweens, their equality and the config and shortcut that
// make them. Beside them, the change rules of the colour and rotation bases,
// the spline solver's length table and the timelines' searches.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/MaterialColourProperties.h"
#include "Game/UI/Tween/NamedColourTweenProperties.h"
#include "Game/UI/Tween/PathSolver.h"
#include "Game/UI/Tween/TransformTweenProperties.h"
#include "Game/UI/Tween/TweenChain.h"
#include "Game/UI/Tween/TweenFlow.h"
#include "Game/UI/Tween/TweenShortcuts.h"
#include "ScriptingApi/Rendering/Renderers.h"

namespace GameTests::tween::materials
{
namespace
{

using Game::MaterialColourProperty;
using Game::MaterialNamedColourProperty;
using Game::TweenConfig;
using Game::TweenManager;
using Game::TweenPass;
using OmbraEngine::Color;
using OmbraEngine::Quaternion;
using OmbraEngine::Vector3;

// ---- The engine's material storage ----

struct MaterialStore
{
    static inline std::map<std::string, std::int32_t> s_Ids;
    static inline std::map<std::pair<const void*, std::int32_t>, Color> s_Colours;
    static inline quarn::GcMap<const void*, quarn::Object*> s_RendererMaterials;

    static std::int32_t PropertyToID(quarn::String* name)
    {
        const std::string text = name->ToUtf8();
        return s_Ids.emplace(text, std::int32_t(s_Ids.size()) + 1).first->second;
    }
    static void SetColor(quarn::Object* material, std::int32_t id, Color* colour)
    {
        s_Colours[{material, id}] = *colour;
    }
    static void GetColor(quarn::Object* material, std::int32_t id, Color* colour)
    {
        *colour = s_Colours[{material, id}];
    }
    static quarn::Object* RendererMaterial(quarn::Object* renderer) { return s_RendererMaterials[renderer]; }

    MaterialStore()
    {
        static const bool s_Registered = [] {
            quarn::ScriptingAddInternalCall("OmbraEngine.Shader::PropertyToID", &PropertyToID);
            quarn::ScriptingAddInternalCall("OmbraEngine.Material::INTERNAL_CALL_SetColorImpl", &SetColor);
            quarn::ScriptingAddInternalCall("OmbraEngine.Material::INTERNAL_CALL_GetColorImpl", &GetColor);
            quarn::ScriptingAddInternalCall("OmbraEngine.Renderer::get_material", &RendererMaterial);
            return true;
        }();
        (void)s_Registered;
        s_Colours.clear();
        s_RendererMaterials.clear();
    }
    ~MaterialStore()
    {
        s_Colours.clear();
        s_RendererMaterials.clear();
    }

    static Color Named(const Ref<OmbraEngine::Material>& material, const char* name)
    {
        return material->GetColor(quarn::Str(name));
    }
};

Ref<OmbraEngine::Material> LiveMaterial()
{
    auto material = New<OmbraEngine::Material>();
    material->m_NativeObjectAddress = &s_LiveNativeObject;
    return material;
}

Ref<quarn::String> Name(const char* text)
{
    return quarn::Str(text);
}

void ExpectColour(Color actual, Color expected, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

TEST(MaterialColourProperties, TheyTakeMaterialsGameObjectsTransformsAndRenderers)
{
    struct Row
    {
        const char* name;
        Ref<quarn::Object> target;
        bool taken;
    };
    const Row rows[] = {
        {"material", New<OmbraEngine::Material>(), true},
        {"game object", New<OmbraEngine::GameObject>(), true},
        {"transform", New<OmbraEngine::Transform>(), true},
        {"renderer", New<OmbraEngine::MeshRenderer>(), true},
        {"another engine object", New<OmbraEngine::TextAsset>(), false},
        {"a plain object", New<TweenTarget>(), false},
        {"nothing", nullptr, false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(New<MaterialColourProperty>(Color(), false)->ValidateTarget(row.target), row.taken) << row.name;
        EXPECT_EQ(New<MaterialNamedColourProperty>(Name("_Tint"), false, 0, 0, 0, 0)->ValidateTarget(row.target),
                  row.taken)
            << row.name;
    }
}

TEST(MaterialColourProperties, InitFindsTheMaterialOfTheTarget)
{
    TweenScope scope;
    MaterialStore store;
    Ref<OmbraEngine::Material> material = LiveMaterial();
    Ref<OmbraEngine::Material> rendererMaterial = LiveMaterial();
    auto renderer = New<OmbraEngine::MeshRenderer>();
    renderer->m_NativeObjectAddress = &s_LiveNativeObject;
    MaterialStore::s_RendererMaterials[renderer.Get()] = rendererMaterial.Get();

    struct Row
    {
        const char* name;
        Ref<quarn::Object> target;
        Ref<OmbraEngine::Material> found;
    };
    const Row rows[] = {
        {"a material is its own", material, material},
        {"a renderer gives its material", renderer, rendererMaterial},
    };
    for (const Row& row : rows)
    {
        auto main = New<MaterialColourProperty>(Color(), false);
        main->Init(New<Game::Tween>(row.target, 1.0f, New<TweenConfig>()->SetEaseType(3)));
        EXPECT_EQ(main->material.Get(), row.found.Get()) << row.name;
        EXPECT_TRUE(main->IsInitialized()) << row.name;
        EXPECT_EQ(main->easeFunction.Get(), Game::EaseFunctions::Get(3).Get()) << row.name;
        auto named = New<MaterialNamedColourProperty>(Name("_Tint"), false, 0, 0, 0, 0);
        named->Init(New<Game::Tween>(row.target, 1.0f, New<TweenConfig>()));
        EXPECT_EQ(named->material.Get(), row.found.Get()) << row.name;
        EXPECT_EQ(named->propertyId, MaterialStore::PropertyToID(quarn::Str("_Tint").Get())) << row.name;
    }
}

TEST(MaterialColourProperties, WrittenColours)
{
    struct Row
    {
        const char* name;
        bool namedProperty;
        Color current;
        Color given;
        bool relative;
        bool from;
        float time;
        Color written;
    };
    const Row rows[] = {
        {"main colour, to", false, Color(0, 0, 0, 1), Color(1, 0.5f, 0.25f, 1), false, false, 0.5f,
         Color(0.5f, 0.25f, 0.125f, 1)},
        {"main colour, relative", false, Color(0.5f, 0.5f, 0.5f, 1), Color(0.25f, -0.5f, 1, 0), true, false, 1.0f,
         Color(0.75f, 0, 1.5f, 1)},
        {"main colour, from starts at the given colour", false, Color(1, 1, 1, 1), Color(0, 0, 0, 0), false, true, 0.0f,
         Color(0, 0, 0, 0)},
        {"main colour, from ends at the current colour", false, Color(1, 1, 1, 1), Color(0, 0, 0, 0), false, true, 1.0f,
         Color(1, 1, 1, 1)},
        {"named, to", true, Color(0, 0, 0, 0), Color(1, 1, 0, 1), false, false, 0.25f, Color(0.25f, 0.25f, 0, 0.25f)},
        {"named, relative", true, Color(0.5f, 0, 0, 1), Color(0.5f, 0.5f, 0, 0), true, false, 0.5f,
         Color(0.75f, 0.25f, 0, 1)},
        {"named, relative from ignores the flag", true, Color(1, 1, 1, 1), Color(0, 0, 0, 0), true, true, 0.5f,
         Color(0.5f, 0.5f, 0.5f, 0.5f)},
    };
    for (const Row& row : rows)
    {
        TweenScope scope;
        MaterialStore store;
        Ref<OmbraEngine::Material> material = LiveMaterial();
        const char* name = row.namedProperty ? "_Tint" : OmbraEngine::Material::kMainColorName;
        material->SetColor(quarn::Str(name), row.current);
        // The other colour stays as it is.
        const char* other = row.namedProperty ? OmbraEngine::Material::kMainColorName : "_Tint";
        material->SetColor(quarn::Str(other), Color(0.1f, 0.2f, 0.3f, 0.4f));
        auto config = New<TweenConfig>();
        if (row.namedProperty)
            config->AddMaterialColor(Name("_Tint"), row.relative, row.given);
        else
            config->AddTweenProperty(New<MaterialColourProperty>(row.given, row.relative));
        if (row.from)
            config->SetIsFrom();
        TweenManager::To(material, 1.0f, config);
        if (row.time > 0.0f)
            TweenManager::RunPass(TweenPass::Frame, row.time);
        ExpectColour(MaterialStore::Named(material, name), row.written, row.name);
        ExpectColour(MaterialStore::Named(material, other), Color(0.1f, 0.2f, 0.3f, 0.4f), row.name);
    }
}

// A from-tween ends at the colour the material had when it started, not at
// one set meanwhile.
TEST(MaterialColourProperties, AFromTweenEndsAtTheColourOfItsStart)
{
    TweenScope scope;
    MaterialStore store;
    Ref<OmbraEngine::Material> material = LiveMaterial();
    material->SetColor(Name("_Tint"), Color(0.2f, 0.4f, 0.6f, 0.8f));
    TweenManager::From(material, 1.0f, New<TweenConfig>()->AddMaterialColor(Name("_Tint"), false, Color(1, 1, 1, 1)));
    ExpectColour(MaterialStore::Named(material, "_Tint"), Color(1, 1, 1, 1), "at the start");
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    ExpectColour(MaterialStore::Named(material, "_Tint"), Color(0.6f, 0.7f, 0.8f, 0.9f), "half way");
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    ExpectColour(MaterialStore::Named(material, "_Tint"), Color(0.2f, 0.4f, 0.6f, 0.8f), "at the end");
}

TEST(MaterialColourProperties, ShortcutsTweenANamedColour)
{
    TweenScope scope;
    MaterialStore store;
    Ref<OmbraEngine::Material> material = LiveMaterial();
    material->SetColor(Name("_Tint"), Color(0, 0, 0, 0));
    Game::TweenShortcuts::MaterialColorTo(material, Name("_Tint"), 2.0f, Color(1, 1, 1, 1));
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    ExpectColour(MaterialStore::Named(material, "_Tint"), Color(0.5f, 0.5f, 0.5f, 0.5f), "to, half way");

    Ref<OmbraEngine::Material> second = LiveMaterial();
    second->SetColor(Name("_Tint"), Color(1, 0, 0, 1));
    Ref<Game::Tween> from = Game::TweenShortcuts::MaterialColorFrom(second, Name("_Tint"), 1.0f, Color(0, 0, 1, 1));
    EXPECT_TRUE(from->isFrom);
    ExpectColour(MaterialStore::Named(second, "_Tint"), Color(0, 0, 1, 1), "from, at the start");
}

TEST(MaterialColourProperties, Equality)
{
    auto tint = [] { return New<MaterialNamedColourProperty>(Name("_Tint"), false, 1, 0, 0, 1); };
    struct Row
    {
        const char* name;
        Ref<Game::TweenProperty> a;
        Ref<Game::TweenProperty> b;
        bool equal;
    };
    const Row rows[] = {
        {"one name, other colours and flags", tint(), New<MaterialNamedColourProperty>(Name("_Tint"), true, 0, 1, 0, 0),
         true},
        {"two names", tint(), New<MaterialNamedColourProperty>(Name("_Glow"), false, 1, 0, 0, 1), false},
        {"a named colour and the main colour", tint(), New<MaterialColourProperty>(Color(), false), false},
        {"two main colours", New<MaterialColourProperty>(Color(1, 1, 1, 1), false),
         New<MaterialColourProperty>(Color(), true), true},
        {"a material's named colour and a target's colour property of that name", tint(),
         New<Game::NamedColorTweenProperty>(Name("_Tint"), false, Color()), false},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(row.a->Equals(row.b.Get()), row.equal) << row.name;
        EXPECT_EQ(row.b->Equals(row.a.Get()), row.equal) << row.name << " (the other way)";
    }
    EXPECT_FALSE(tint()->Equals(nullptr));
}

// ---- The change rules of the colour and rotation bases ----

TEST(ColourTweenProperty, TheChangeIsTheGivenColourOnlyForARelativeToTween)
{
    TweenScope scope;
    MaterialStore store;
    struct Row
    {
        const char* name;
        bool relative;
        bool from;
        Color diff;
    };
    // The material's colour is (0.5, 0.5, 0.5, 0.5), the given one (1, 0, 0.25, 1).
    const Row rows[] = {
        {"relative to-tween: the given colour", true, false, Color(1, 0, 0.25f, 1)},
        {"to-tween: end - start", false, false, Color(0.5f, -0.5f, -0.25f, 0.5f)},
        {"relative from-tween: end - start", true, true, Color(-0.5f, 0.5f, 0.25f, -0.5f)},
        {"from-tween: end - start", false, true, Color(-0.5f, 0.5f, 0.25f, -0.5f)},
    };
    for (const Row& row : rows)
    {
        Ref<OmbraEngine::Material> material = LiveMaterial();
        material->set_color(Color(0.5f, 0.5f, 0.5f, 0.5f));
        auto property = New<MaterialColourProperty>(Color(1, 0, 0.25f, 1), row.relative);
        auto config = New<TweenConfig>()->AddTweenProperty(property);
        if (row.from)
            config->SetIsFrom();
        property->Init(New<Game::Tween>(material, 1.0f, config));
        property->Prepare();
        ExpectColour(property->diff, row.diff, row.name);
    }
}

TEST(RotationTweenProperty, ARelativeTurnStartsFromTheCurrentRotation)
{
    TweenScope scope;
    const Quaternion quarter(0.0f, 0.0f, 0.70710677f, 0.70710677f);
    const Quaternion eighth(0.0f, 0.0f, 0.38268343f, 0.92387953f);
    struct Row
    {
        const char* name;
        Quaternion start;
        bool relative;
        bool from;
        Quaternion end;
    };
    const Row rows[] = {
        {"relative from the identity: the given rotation", Quaternion::get_identity(), true, false, quarter},
        {"relative from an eighth turn: start x given", eighth, true, false, eighth * quarter},
        {"not relative: the given rotation", eighth, false, false, quarter},
        {"relative from-tween: the given rotation", eighth, true, true, quarter},
    };
    for (const Row& row : rows)
    {
        auto property = New<Game::RotationTweenProperty>(row.relative, false, quarter);
        auto config = New<TweenConfig>()->AddTweenProperty(property);
        if (row.from)
            config->SetIsFrom();
        property->Init(New<Game::Tween>(LiveTransform(), 1.0f, config));
        property->startValue = row.start;
        property->endValue = property->targetValue;
        property->QuaternionTweenProperty::Prepare();
        EXPECT_NEAR(property->endValue.x, row.end.x, 1e-6f) << row.name;
        EXPECT_NEAR(property->endValue.y, row.end.y, 1e-6f) << row.name;
        EXPECT_NEAR(property->endValue.z, row.end.z, 1e-6f) << row.name;
        EXPECT_NEAR(property->endValue.w, row.end.w, 1e-6f) << row.name;
    }
}

// ---- The spline solver's length table ----

Ref<Game::PathNodeList> NodeList(std::initializer_list<Vector3> points)
{
    auto nodes = New<Game::PathNodeList>();
    for (const Vector3& point : points)
        nodes->Add(point);
    return nodes;
}

}  // namespace

// A curve through any number of nodes (at least one) that goes from the
// first node to the last, slowly at first (t squared): only the length
// table makes its points even.
class EasingLineSolver final : public Game::PathSolver
{
public:
    explicit EasingLineSolver(Ref<Game::PathNodeList> points) : PathSolver(points, 5) {}
    void Close() override {}
    Vector3 GetPoint(float t) override { return Vector3::Lerp((*nodes)[0], (*nodes)[nodes->Count() - 1], t * t); }
    QUARN_CLASS("GameTests", EasingLineSolver, Game::PathSolver) {}
};

// A straight line that stands still for the first fifth of its parameter:
// its first samples have no length.
class PausingLineSolver final : public Game::PathSolver
{
public:
    explicit PausingLineSolver(Ref<Game::PathNodeList> points) : PathSolver(points, 5) {}
    void Close() override {}
    Vector3 GetPoint(float t) override
    {
        const float moving = t > 0.2f ? (t - 0.2f) / 0.8f : 0.0f;
        return Vector3::Lerp((*nodes)[0], (*nodes)[nodes->Count() - 1], moving);
    }
    QUARN_CLASS("GameTests", PausingLineSolver, Game::PathSolver) {}
};

namespace
{

TEST(PathSolver, SamplesOfNoLengthNeverDivide)
{
    auto solver = New<PausingLineSolver>(NodeList({{0, 0, 0}, {8, 0, 0}}));
    solver->Build();
    EXPECT_EQ((*solver->sampleLengths)[0], 0.0f);
    EXPECT_EQ((*solver->sampleLengths)[1], 0.0f);
    for (const float fraction : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        const Vector3 point = solver->GetPointByLength(fraction);
        EXPECT_NEAR(point.x, 8.0f * fraction, 1e-4f) << fraction;
    }
}

TEST(PathSolver, TheLengthTableSamplesEveryNodeFiveTimes)
{
    auto solver = New<EasingLineSolver>(NodeList({{0, 0, 0}, {10, 0, 0}}));
    solver->Build();
    ASSERT_EQ(solver->sampleParameters->Count(), 10);
    ASSERT_EQ(solver->sampleLengths->Count(), 10);
    for (std::int32_t i = 0; i < 10; ++i)
    {
        const float t = float(i + 1) / 10.0f;
        EXPECT_FLOAT_EQ((*solver->sampleParameters)[i], t) << i;
        EXPECT_NEAR((*solver->sampleLengths)[i], 10.0f * t * t, 1e-4f) << i;
    }
    EXPECT_EQ((*solver->sampleParameters)[9], 1.0f);
    EXPECT_NEAR((*solver->sampleLengths)[9], 10.0f, 1e-5f);
    EXPECT_EQ(solver->pathLength, (*solver->sampleLengths)[9]);
}

TEST(PathSolver, PointsByLengthAreEvenAndStayOnTheCurve)
{
    struct Row
    {
        const char* name;
        float fraction;
        float x;
    };
    const Row rows[] = {
        {"start", 0.0f, 0.0f},
        {"a sample's end", 0.49f, 4.9f},
        {"between two samples", 0.5f, 5.0f},
        {"end", 1.0f, 10.0f},
        {"below 0: the start", -0.5f, 0.0f},
        {"above 1: the end", 1.5f, 10.0f},
        {"not a number: the start", std::nanf(""), 0.0f},
    };
    auto solver = New<EasingLineSolver>(NodeList({{0, 0, 0}, {10, 0, 0}}));
    for (const Row& row : rows)
    {
        const Vector3 point = solver->GetPointByLength(row.fraction);
        // Within a sample the curve's parameter is interpolated, so its
        // uneven speed shows a little.
        EXPECT_NEAR(point.x, row.x, 0.15f) << row.name;
        EXPECT_EQ(point.y, 0.0f) << row.name;
    }
    // Catmull-Rom below its start used to ask for segment -1.
    auto spline = New<Game::CatmullRomPathSolver>(NodeList({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}), 5);
    EXPECT_NEAR(spline->GetPointByLength(-0.25f).x, 0.0f, 1e-5f);
    EXPECT_NEAR(spline->GetPointByLength(1.25f).x, 1.0f, 1e-5f);
    // Straight lines likewise keep to their ends.
    auto lines = New<Game::StraightLinePathSolver>(NodeList({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), 5);
    EXPECT_NEAR(lines->GetPointByLength(-1.0f).x, 0.0f, 1e-5f);
    EXPECT_NEAR(lines->GetPointByLength(2.0f).y, 1.0f, 1e-5f);
}

// ---- Timelines ----

TEST(TweenTimeline, MembersThatStartLaterAreNotMoved)
{
    TweenScope scope;
    auto first = New<TweenProbe>();
    auto second = New<TweenProbe>();
    Ref<Game::Tween> a = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(first));
    Ref<Game::Tween> b = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(second));
    auto flow = New<Game::TweenFlow>();
    flow->Insert(0.5f, a)->Insert(0.75f, b);
    flow->Play();
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    EXPECT_EQ(first->ticks, 0);
    EXPECT_EQ(second->ticks, 0);
    EXPECT_EQ(a->elapsedTime, 0.0f);
    EXPECT_EQ(b->elapsedTime, 0.0f);
    TweenManager::RunPass(TweenPass::Frame, 0.5f);
    EXPECT_FLOAT_EQ(a->elapsedTime, 0.25f);
    EXPECT_EQ(second->ticks, 0) << "0.75 is not below 0.75";
}

TEST(TweenTimeline, TweensWithTargetReachesTwoTimelinesDeep)
{
    TweenScope scope;
    auto target = New<TweenTarget>();
    Ref<Game::Tween> top = TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>()));
    Ref<Game::Tween> deep = TweenManager::To(target, 1.0f, ConfigWith(New<TweenProbe>()));
    Ref<Game::Tween> other = TweenManager::To(New<TweenTarget>(), 1.0f, ConfigWith(New<TweenProbe>()));
    auto innermost = New<Game::TweenChain>();
    innermost->Append(other)->Append(deep);
    auto middle = New<Game::TweenFlow>();
    middle->Insert(0.0f, innermost);
    auto outer = New<Game::TweenFlow>();
    outer->Insert(0.0f, top)->Insert(0.5f, middle);
    Ref<Game::TweenCollection::TargetTweenList> found = outer->TweensWithTarget(target);
    ASSERT_EQ(found->Count(), 2);
    EXPECT_EQ((*found)[0].Get(), top.Get());
    EXPECT_EQ((*found)[1].Get(), deep.Get());
    EXPECT_TRUE(outer->ContainsTweenWithTarget(target));
    EXPECT_EQ(outer->TweensWithTarget(New<TweenTarget>())->Count(), 0);
}

}  // namespace
}  // namespace GameTests::tween::materials

QUARN_DEFINE_INLINE(GameTests::tween::materials::EasingLineSolver);
QUARN_DEFINE_INLINE(GameTests::tween::materials::PausingLineSolver);
