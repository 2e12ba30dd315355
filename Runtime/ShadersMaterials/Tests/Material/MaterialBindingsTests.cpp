// The internal calls of OmbraEngine.Material reached through the wrapper
// frame, as the managed Material class reaches them: creation for a shader,
// values in and out, vector arrays cut to what the array holds, the queue,
// and copying from a null material. Then the managed Material and Shader
// themselves: properties by name, the checks of vector arrays, property ids.

#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/Scripting/Twins/ManagedTwins.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Rendering/Materials.h"

// The managed side of these tests: twins of materials and shaders, and the
// calls as the managed Material makes them.
namespace ShadersMaterialsTests
{
// An empty managed class that stands in for the material. It inherits the link to the native
// object, and the tests pass it straight to the internal calls, without the managed Material's own
// checks in between.
class MaterialTwin final : public OmbraEngine::Object
{
public:
    QUARN_CLASS("ShadersMaterialsTests", MaterialTwin, OmbraEngine::Object) {}
};

class ShaderTwin final : public OmbraEngine::Object
{
public:
    QUARN_CLASS("ShadersMaterialsTests", ShaderTwin, OmbraEngine::Object) {}
};

using Managed = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// The macro declares `call`, bound to the internal call of that exact name, so the string must
// match a registered name and the function type must match its arguments. This name lists both
// objects because the call takes the material as an ordinary argument.
void Internal_CreateWithShader(Managed material, Managed shader)
{
    OMBRA_INTERNAL_CALL(void(Managed, Managed),
                        "OmbraEngine.Material::Internal_CreateWithShader(OmbraEngine.Material,OmbraEngine.Shader)");
    call(material, shader);
}
// For an instance call the name lists only the declared parameters, while the function type starts
// with the receiver. That is why the string shows two types and the call passes three arguments.
void SetFloatImpl(Managed material, std::int32_t id, float value)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, float),
                        "OmbraEngine.Material::SetFloatImpl(System.Int32,System.Single)");
    call(material, id, value);
}
// Structs cross the boundary by address, which the name marks with "&". The by-value parameter
// serves as the storage the engine reads during the call.
void SetColorImpl(Managed material, std::int32_t id, OmbraEngine::Color value)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, OmbraEngine::Color*),
                        "OmbraEngine.Material::INTERNAL_CALL_SetColorImpl(OmbraEngine.Material,System.Int32,"
                        "OmbraEngine.Color&)");
    call(material, id, &value);
}
void SetVectorImpl(Managed material, std::int32_t id, OmbraEngine::Vector4 value)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, OmbraEngine::Vector4*),
                        "OmbraEngine.Material::INTERNAL_CALL_SetVectorImpl(OmbraEngine.Material,System.Int32,"
                        "OmbraEngine.Vector4&)");
    call(material, id, &value);
}
// The result comes back through the pointer: the engine fills the local, which is then returned by
// value.
OmbraEngine::Color GetColorImpl(Managed material, std::int32_t id)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, OmbraEngine::Color*),
                        "OmbraEngine.Material::INTERNAL_CALL_GetColorImpl(OmbraEngine.Material,System.Int32,"
                        "OmbraEngine.Color&)");
    OmbraEngine::Color value;
    call(material, id, &value);
    return value;
}
// The array is taken as its untyped base, so a test can also pass elements that are not vectors
// and see how the engine measures them.
void SetVectorArrayImpl(Managed material, std::int32_t id, ManagedArray values)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t, ManagedArray),
                        "OmbraEngine.Material::SetVectorArrayImpl(System.Int32,OmbraEngine.Vector4[])");
    call(material, id, values);
}
std::int32_t get_renderQueue(Managed material)
{
    OMBRA_INTERNAL_CALL(std::int32_t(Managed), "OmbraEngine.Material::get_renderQueue()");
    return call(material);
}
void set_renderQueue(Managed material, std::int32_t queue)
{
    OMBRA_INTERNAL_CALL(void(Managed, std::int32_t), "OmbraEngine.Material::set_renderQueue(System.Int32)");
    call(material, queue);
}
// `other` may be null or the twin of a destroyed material. Both reach the engine unchecked, which
// is what the test of bad sources relies on.
void CopyPropertiesFromMaterial(Managed material, Managed other)
{
    OMBRA_INTERNAL_CALL(void(Managed, Managed),
                        "OmbraEngine.Material::CopyPropertiesFromMaterial(OmbraEngine.Material)");
    call(material, other);
}
}  // namespace ShadersMaterialsTests

QUARN_IMAGE("ShadersMaterialsTests.dll", "ShadersMaterialsTests");
// The managed runtime runs in stress mode: a collection every 16 allocations.
QUARN_TEST_ENVIRONMENT(16);

namespace material_bindings_tests
{
using namespace material_test;
namespace managed = ShadersMaterialsTests;

// Runs the material tests against a live scripting runtime: the runtime starts once for the suite,
// while each test gets its own manager and releases the class tables at its end.
class MaterialBindings : public MaterialTest
{
protected:
    static void SetUpTestSuite()
    {
        s_Startup = new StartupScope(StartupStep::ScriptingRuntime);
        InitKeywordRegistry();
    }
    void SetUp() override
    {
        MaterialTest::SetUp();
        auto* manager = static_cast<QuarnManager*>(
            Object::Produce(TypeOf<QuarnManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        // The assembly is on the list before the manager awakes, so it is already there when the
        // manager starts up from its stored state.
        manager->GetAssemblyNames().push_back(core::string("OmbraEngine.dll"));
        manager->AwakeFromLoad(kAwakeFromStoredFile);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the class tables still exist; only then are they
        // released.
        MaterialTest::TearDown();
        ReleaseScriptingClassTables();
    }

    // A material made by its managed constructor for the shader's twin.
    quarn::Ref<managed::MaterialTwin> NewMaterial(Shader* shader)
    {
        // The shader's twin: the first one linked stays its twin.
        quarn::Ref<quarn::Object> shaderTwin = LinkScriptingObject(quarn::New<managed::ShaderTwin>().Get(), shader);
        // Both twins are held in a `Ref` while further allocations and calls run, since a
        // collection may start at any of those allocations.
        quarn::Ref<managed::MaterialTwin> twin = quarn::New<managed::MaterialTwin>();
        managed::Internal_CreateWithShader(twin.Get(), shaderTwin.Get());
        return twin;
    }
    // Valid only between `Internal_CreateWithShader`, which fills the address, and the destruction
    // of the native material. There is no null check.
    static Material& Native(const quarn::Ref<managed::MaterialTwin>& twin)
    {
        return *static_cast<Material*>(twin->m_NativeObjectAddress);
    }
};

TEST_F(MaterialBindings, AManagedConstructorMakesAMaterialForTheShader)
{
    quarn::Ref<managed::MaterialTwin> material = NewMaterial(color);
    ASSERT_NE(material->m_NativeObjectAddress, nullptr);
    // The new material takes its name from the shader.
    EXPECT_STREQ(Native(material).GetName(), "Unlit/Color");
    EXPECT_EQ(Native(material).GetHideFlags(), 0);
    // The link has to hold both ways: the twin knows the native address, and the native object
    // leads back to the same twin.
    EXPECT_EQ(GetScriptingWrapper(&Native(material)), material.Get());
    // Nothing has set a queue yet, so 2000 is what the material reports by itself. The value set
    // next replaces it.
    EXPECT_EQ(managed::get_renderQueue(material.Get()), 2000);
    managed::set_renderQueue(material.Get(), 3001);
    EXPECT_EQ(managed::get_renderQueue(material.Get()), 3001);
}

TEST_F(MaterialBindings, ValuesGoInAndComeOut)
{
    quarn::Ref<managed::MaterialTwin> material = NewMaterial(color);
    // Values such as 0.125 and 0.75 are exact in binary, so they can be compared with `EXPECT_EQ`
    // and no tolerance.
    managed::SetFloatImpl(material.Get(), Id("_Glossiness"), 0.125f);
    managed::SetColorImpl(material.Get(), Id("_Color"), OmbraEngine::Color(0.25f, 0.5f, 0.75f, 1.0f));
    managed::SetVectorImpl(material.Get(), Id("_Offsets"), OmbraEngine::Vector4(1, 2, 3, 4));
    EXPECT_EQ(Native(material).GetFloat(Id("_Glossiness")), 0.125f);
    EXPECT_EQ(managed::GetColorImpl(material.Get(), Id("_Color")).b, 0.75f);
    // "_Offsets" was stored as the vector (1, 2, 3, 4). Read as a colour, its fourth component
    // comes out as alpha, 4.
    EXPECT_EQ(managed::GetColorImpl(material.Get(), Id("_Offsets")).a, 4.0f);
    // A property that was never set reads as zero and does not fail.
    EXPECT_EQ(managed::GetColorImpl(material.Get(), Id("_Missing")).r, 0.0f);
}

TEST_F(MaterialBindings, AVectorArrayIsReadAsSixteenByteElementsOfTheArray)
{
    quarn::Ref<managed::MaterialTwin> material = NewMaterial(color);
    quarn::Ref<quarn::Array<OmbraEngine::Vector4>> vectors = quarn::Array<OmbraEngine::Vector4>::New(3);
    // Each x holds its own index, so finding 2 at `values[2]` shows that the elements were read at
    // the right stride.
    for (std::int32_t i = 0; i < 3; ++i)
        (*vectors)[i] = OmbraEngine::Vector4(float(i), 0, 0, 1);
    managed::SetVectorArrayImpl(material.Get(), Id("_Points"), vectors.Get());
    const ShaderPropertySheet& sheet = Native(material).GetSharedMaterialData()->m_Properties;
    int count = 0;
    // `GetPropertyData` returns the stored values and writes how many there are to `count`. Asking
    // for the maximum array size keeps the request from limiting the result.
    const auto* values = static_cast<const Vector4f*>(
        sheet.GetPropertyData(Id("_Points"), kShaderPropertyVector, kShaderPropertyMaxArraySize, &count));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(values[2].x, 2.0f);

    // Six ints are one and a half vectors: one is read.
    quarn::Ref<quarn::Array<std::int32_t>> ints = quarn::Array<std::int32_t>::New(6);
    // Six ints are 6 * 4 = 24 bytes, and a vector takes 16. One whole vector fits and the
    // remaining 8 bytes are left out, so nothing past the array's end is read.
    managed::SetVectorArrayImpl(material.Get(), Id("_Short"), ints.Get());
    sheet.GetPropertyData(Id("_Short"), kShaderPropertyVector, kShaderPropertyMaxArraySize, &count);
    EXPECT_EQ(count, 1);
}

TEST_F(MaterialBindings, CopyingFromANullOrDestroyedMaterialIsReported)
{
    quarn::Ref<managed::MaterialTwin> material = NewMaterial(color);
    quarn::Ref<managed::MaterialTwin> destroyed = NewMaterial(color);
    // Destroys the native material while the managed twin lives on. The twin itself is not null,
    // yet the engine must treat it as a null source.
    DestroySingleObject(&Native(destroyed));
    for (managed::Managed source :
         {static_cast<managed::Managed>(nullptr), static_cast<managed::Managed>(destroyed.Get())})
    {
        // A new capture for each source, so the second round cannot pass on the message of the
        // first.
        ReportCapture reports;
        managed::CopyPropertiesFromMaterial(material.Get(), source);
        const ReportCapture::Report* report = reports.Find("Trying to copy properties from null material.");
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->type, kLogTypeError);
    }

    // After two refused copies the same receiver still accepts a live source, which shows that the
    // reports above came from the source and not from the receiver.
    quarn::Ref<managed::MaterialTwin> source = NewMaterial(color);
    managed::SetFloatImpl(source.Get(), Id("_Glossiness"), 0.875f);
    managed::CopyPropertiesFromMaterial(material.Get(), source.Get());
    EXPECT_EQ(Native(material).GetFloat(Id("_Glossiness")), 0.875f);
}

TEST_F(MaterialBindings, TheManagedMaterialSetsPropertiesByNameOrId)
{
    // `ScriptingReturnObject` gives the managed object for the native shader, and the cast gives
    // it its class. From here on the test uses the real managed classes and not the twins.
    auto shader = quarn::Cast<OmbraEngine::Shader>(quarn::Ref<quarn::Object>(ScriptingReturnObject(color)));
    auto material = quarn::New<OmbraEngine::Material>(shader);
    Material& native = *static_cast<Material*>(material->m_NativeObjectAddress);
    // This compares references: the getter must return the very same managed shader, not a second
    // wrapper for it.
    EXPECT_EQ(material->get_shader(), shader);

    // The same setter is used by name and by ID. Both values are read back from the native
    // material by ID, so the two ways must lead to the same property table.
    material->SetFloat(quarn::Str("_Glossiness"), 0.5f);
    material->SetFloat(Id("_Cutoff"), 0.25f);
    EXPECT_EQ(native.GetFloat(Id("_Glossiness")), 0.5f);
    EXPECT_EQ(native.GetFloat(Id("_Cutoff")), 0.25f);
    // `set_color` takes no property name; it writes "_Color", as the two reads below show.
    material->set_color(OmbraEngine::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(native.GetColor(Id("_Color")).g, 0.5f);
    EXPECT_EQ(material->GetColor(quarn::Str("_Color")).b, 0.75f);
    material->SetVector(Id("_Offsets"), OmbraEngine::Vector4(1, 2, 3, 4));
    EXPECT_EQ(material->GetColor(Id("_Offsets")).a, 4.0f) << "vectors and colours share their storage";
    material->set_renderQueue(3000);
    EXPECT_EQ(material->get_renderQueue(), 3000);

    // The copy starts from the same shader but never had its colour set, so the 0.5 read from it
    // can only have come with the copied properties.
    auto copy = quarn::New<OmbraEngine::Material>(shader);
    copy->CopyPropertiesFromMaterial(material);
    EXPECT_EQ(copy->GetColor(Id("_Color")).g, 0.5f);

    // A material needs a shader, as a receiver is needed.
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>(
        [] { quarn::New<OmbraEngine::Material>(quarn::Ref<OmbraEngine::Shader>()); }));
}

TEST_F(MaterialBindings, VectorArraysAreCheckedBeforeTheEngineIsCalled)
{
    auto shader = quarn::Cast<OmbraEngine::Shader>(quarn::Ref<quarn::Object>(ScriptingReturnObject(color)));
    auto material = quarn::New<OmbraEngine::Material>(shader);
    using Vectors = quarn::Array<OmbraEngine::Vector4>;
    // Null and empty arrays raise different exceptions: `ArgumentNullException` for null and
    // `ArgumentException` for a length of 0.
    EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentNullException>(
        [&] { material->SetVectorArray(quarn::Str("_Points"), nullptr); }));
    EXPECT_TRUE(quarn::testing::Raises<quarn::ArgumentException>(
        [&] { material->SetVectorArray(Id("_Points"), Vectors::New(0)); }));
    const ShaderPropertySheet& sheet =
        static_cast<Material*>(material->m_NativeObjectAddress)->GetSharedMaterialData()->m_Properties;
    int count = 0;
    // A null result proves that neither refused call stored anything under "_Points".
    EXPECT_EQ(sheet.GetPropertyData(Id("_Points"), kShaderPropertyVector, kShaderPropertyMaxArraySize, &count),
              nullptr);

    // One element is the smallest array that is accepted. It is set by name and read back by ID.
    quarn::Ref<Vectors> one = Vectors::New(1);
    (*one)[0] = OmbraEngine::Vector4(7, 0, 0, 0);
    material->SetVectorArray(quarn::Str("_Points"), one);
    const auto* values = static_cast<const Vector4f*>(
        sheet.GetPropertyData(Id("_Points"), kShaderPropertyVector, kShaderPropertyMaxArraySize, &count));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(values[0].x, 7.0f);
}

TEST_F(MaterialBindings, PropertyIdsComeFromTheEnginesNameTable)
{
    // A null name gives -1 and raises nothing. Real IDs start at 0, so the two cannot be confused.
    EXPECT_EQ(OmbraEngine::Shader::PropertyToID(nullptr), -1);
    EXPECT_EQ(OmbraEngine::Shader::PropertyToID(quarn::Str("_Glossiness")), Id("_Glossiness"));
    // Asking for an unknown name adds it to the table. The second request must return the same ID,
    // and the engine's own table must lead from that ID back to the name.
    const std::int32_t fresh = OmbraEngine::Shader::PropertyToID(quarn::Str("_NeverSeenBefore"));
    EXPECT_GE(fresh, 0);
    EXPECT_EQ(OmbraEngine::Shader::PropertyToID(quarn::Str("_NeverSeenBefore")), fresh);
    EXPECT_STREQ(FastPropertyName::GetName(fresh), "_NeverSeenBefore");

    auto shader = quarn::Cast<OmbraEngine::Shader>(quarn::Ref<quarn::Object>(ScriptingReturnObject(color)));
    // The expected value is taken from the native shader, so the test holds whether or not the
    // device supports it.
    EXPECT_EQ(shader->get_isSupported(), color->IsSupported());
    DestroySingleObject(color);
    // The pointer is cleared so that nothing later in the fixture reaches the destroyed shader
    // through it. The managed shader still exists, but a call on it must now raise.
    color = nullptr;
    EXPECT_TRUE(quarn::testing::Raises<quarn::NullReferenceException>([&] { shader->get_isSupported(); }));
}

TEST_F(MaterialBindings, TheFamilyRegistersEveryNameOfItsClass)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    int materialNames = 0;
    // `rfind` with position 0 can only match at the start, so this is a prefix test. The "::" in
    // the prefix keeps out classes whose names merely begin with "Material".
    for (size_t i = 0; i < count; ++i)
        if (std::string(names[i]).rfind("OmbraEngine.Material::", 0) == 0)
        {
            ++materialNames;
            EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << names[i];
        }
    // The fixed count catches a name that is added to or dropped from the list, which the lookup
    // in the loop alone would not notice.
    EXPECT_EQ(materialNames, 12);
}
}  // namespace material_bindings_tests

// The definitions stand at global scope, outside both namespaces, and so name the classes in full.
QUARN_DEFINE(ShadersMaterialsTests::MaterialTwin);
QUARN_DEFINE(ShadersMaterialsTests::ShaderTwin);
