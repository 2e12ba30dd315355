// The material's behaviour: creation, shader change, setters and getters,
// snapshots and hashes, per-renderer copies, copies between materials, the
// content hash, the default materials and the reset when shaders go.

#include <gtest/gtest.h>

#include "Runtime/Player/Unloading/UnusedAssetCollector.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace material_tests
{
using namespace material_test;

// Drives one material at a time through its public calls and checks what it saves, what it holds
// in its sheet and what it shares with others. Setters write the sheet and, for declared
// properties, the saved values; a rebuild starts from the shader and the saved values alone.
// AcquireSharedMaterialData hands out the current data as a counted snapshot, and a later change
// makes the material move on to a copy. A snapshot taken in a test therefore has to be released
// exactly once, also after the material or its shader is gone.
class MaterialBehaviour : public MaterialTest
{
};

TEST_F(MaterialBehaviour, ANewMaterialIsNamedAfterItsShaderAndUsesTheShadersQueue)
{
    Shader* transparent = MakeShader(ColorShader("Unlit/Transparent", true));
    Material* material = Material::CreateMaterial(transparent, 0);
    EXPECT_STREQ(material->GetName(), "Unlit/Transparent");
    EXPECT_EQ(material->GetShader(), transparent);
    // -1 means that the material sets no queue of its own, and the actual queue then comes from
    // the shader.
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    // The shader's "Queue" tag is "Transparent", which stands for 3000. The colour shader made
    // without that tag gives 2000 below.
    EXPECT_EQ(material->GetActualRenderQueue(), 3000);
    material->SetCustomRenderQueue(2500);
    // A queue set on the material wins over the shader's.
    EXPECT_EQ(material->GetActualRenderQueue(), 2500);
    EXPECT_EQ(Material::CreateMaterial(color, 0)->GetActualRenderQueue(), 2000);
}

// With no shader given, name, shader and pass count come from the error shader that the fixture
// installed in SetUp.
TEST_F(MaterialBehaviour, AMaterialMadeWithoutAShaderUsesTheErrorShader)
{
    Material* material = Material::CreateMaterial(nullptr, 4);
    EXPECT_STREQ(material->GetName(), "Hidden/InternalErrorShader");
    EXPECT_EQ(material->GetShader(), error);
    EXPECT_EQ(material->GetHideFlags(), 4);
    EXPECT_EQ(material->GetPassCount(), 1);
}

TEST_F(MaterialBehaviour, ChangingTheShaderResetsQueueAndRenderTypeButKeepsSavedValues)
{
    Material* material = Material::CreateMaterial(color, 0);
    // Saved under an id that the second shader declares too, so the value has a place to go after
    // the change.
    material->SetColor(Id("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    material->SetCustomRenderQueue(3100);
    const std::int32_t renderType = ShaderTag::GetID("RenderType");
    const std::int32_t other = ShaderTag::GetID("Keep");
    // Two tags are set because the shader change treats them differently: RenderType is dropped,
    // and a tag of another name stays.
    material->SetStringTag(renderType, ShaderTag::GetID("Opaque"));
    material->SetStringTag(other, ShaderTag::GetID("Yes"));

    Shader* second = MakeShader(ColorShader("Unlit/Second"));
    material->SetShader(second);
    // The reference itself must name the new shader, not just the shader it resolves to.
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), second->GetInstanceID());
    EXPECT_EQ(material->GetCustomRenderQueue(), -1);
    // 0 is the answer for a tag that is not set.
    EXPECT_EQ(material->GetStringTag(renderType), 0);
    EXPECT_EQ(material->GetStringTag(other), ShaderTag::GetID("Yes"));
    const ColorRGBAf kept = material->GetColor(Id("_Color"));
    EXPECT_EQ(kept.g, 0.5f);
    // Checks the saved map besides the getter, since the getter alone would not show whether the
    // value is still saved.
    EXPECT_EQ(material->GetSavedProperties().m_Colors.at(Id("_Color")).b, 0.75f);
}

TEST_F(MaterialBehaviour, SettersWriteSavedValuesOnlyForDeclaredProperties)
{
    struct Case
    {
        const char* name;
        const char* property;
        // Whether the colour shader declares the property, which decides if the value is saved and
        // outlives a rebuild.
        bool declared;
    };
    const Case cases[] = {
        {"declared colour", "_Color", true},
        {"undeclared colour", "_Tint", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Material* material = Material::CreateMaterial(color, 0);
        material->SetColor(Id(c.property), ColorRGBAf(0.0f, 0.25f, 0.5f, 1.0f));
        // Reads back in both cases: the sheet takes an undeclared value as well, only the saved
        // map does not.
        EXPECT_EQ(material->GetColor(Id(c.property)).b, 0.5f);
        EXPECT_EQ(material->GetSavedProperties().m_Colors.count(Id(c.property)), c.declared ? 1u : 0u);
        // A rebuild (shader change) keeps only what was saved.
        material->SetShader(color);
        // Setting the same shader again still rebuilds the sheet. "_Tint" was in the old sheet
        // only, so it now reads as zero.
        EXPECT_EQ(material->GetColor(Id(c.property)).b, c.declared ? 0.5f : 0.0f);
        EXPECT_EQ(material->HasProperty(Id(c.property)), c.declared);
    }
}

TEST_F(MaterialBehaviour, GettersOfAbsentIdsGiveZeroesWithoutReports)
{
    // Starts capturing before the first getter, so a report from any of the calls below would be
    // seen.
    ReportCapture reports;
    Material* material = Material::CreateMaterial(color, 0);
    EXPECT_EQ(material->GetFloat(Id("_Nothing")), 0.0f);
    const ColorRGBAf none = material->GetColor(Id("_Nothing"));
    EXPECT_EQ(none.r + none.g + none.b + none.a, 0.0f);
    EXPECT_EQ(material->GetTexture(Id("_Nothing")), nullptr);
    // A declared but never set property gives the shader's default, which shows that the zeroes
    // above come from absence.
    EXPECT_EQ(material->GetFloat(Id("_Glossiness")), 0.5f);
    EXPECT_TRUE(reports.Reports().empty());
}

TEST_F(MaterialBehaviour, TexturesAreSavedWithTheirScaleAndOffset)
{
    Material* material = Material::CreateMaterial(color, 0);
    auto* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // Begins after the texture is set up, so only reports from the material's calls are counted.
    ReportCapture reports;
    material->SetTexture(Id("_MainTex"), texture);
    // Follows SetTexture on the same id: the scale and offset must join the saved environment
    // without disturbing the texture, which is read back next.
    material->SetTextureScaleAndOffset(Id("_MainTex"), Vector2f(2.0f, 3.0f), Vector2f(0.5f, 0.25f));
    EXPECT_EQ(material->GetTexture(Id("_MainTex")), texture);
    const OmbraTexEnv& saved = material->GetSavedProperties().m_TexEnvs.at(Id("_MainTex"));
    EXPECT_EQ(saved.m_Scale.x, 2.0f);
    EXPECT_EQ(saved.m_Offset.y, 0.25f);
    // Null is a valid value that removes the texture, and it must not cause a report.
    material->SetTexture(Id("_MainTex"), nullptr);
    EXPECT_EQ(material->GetTexture(Id("_MainTex")), nullptr);
    EXPECT_TRUE(reports.Reports().empty());
}

// --- snapshots and hashes -----------------------------------------------------------------

TEST_F(MaterialBehaviour, ASnapshotKeepsItsValuesWhileTheMaterialChanges)
{
    Material* material = Material::CreateMaterial(color, 0);
    const std::int32_t gloss = Id("_Glossiness");
    // This reference makes the data shared, so the next setter has to work on a copy.
    SharedMaterialData* before = material->AcquireSharedMaterialData();
    material->SetFloat(gloss, 0.75f);
    SharedMaterialData* after = material->AcquireSharedMaterialData();
    EXPECT_NE(before, after);
    // The index is looked up in the snapshot's own sheet and not reused for the other one, since
    // the two sheets are separate objects.
    const int entry = before->m_Properties.FindPropertyIndex(gloss, kShaderPropertyFloat);
    EXPECT_EQ(before->m_Properties.GetFloatAtIndex(entry), 0.5f);
    EXPECT_EQ(after->m_Properties.GetFloatAtIndex(after->m_Properties.FindPropertyIndex(gloss, kShaderPropertyFloat)),
              0.75f);
    // The one remaining reference is the test's own.
    EXPECT_EQ(before->GetRefCount(), 1);  // the material moved on to a copy
    // Both acquires need their release: before is the last reference to the old data, while after
    // is still shared with the material.
    ReleaseSharedMaterialData(before);
    ReleaseSharedMaterialData(after);
}

TEST_F(MaterialBehaviour, OnlyPropertiesTheRenderStateReadsMakeTheHashesStale)
{
    struct Case
    {
        const char* name;
        const char* property;
        float value;
        // Whether the change makes the hashes out of date. Only "_Cull" does, because the shader's
        // culling reads it.
        bool stale;
    };
    const Case cases[] = {
        {"culling property", "_Cull", 1.0f, true},
        {"plain float", "_Glossiness", 0.1f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Material* material = Material::CreateMaterial(color, 0);
        // Taken through the plain getter, which adds no reference, so there is nothing to release.
        const std::uint32_t keyBefore = material->GetSharedMaterialData()->m_StateKey;
        // The try variant gives null when the hashes are out of date. A newly created material has
        // them ready, which this checks before the change.
        SharedMaterialData* held = material->TryAcquireSharedMaterialData();
        ASSERT_NE(held, nullptr);
        ReleaseSharedMaterialData(held);

        // The new values differ from the declared defaults, 2 for "_Cull" and 0.5 for
        // "_Glossiness", so both cases are real changes.
        material->SetFloat(Id(c.property), c.value);
        SharedMaterialData* tried = material->TryAcquireSharedMaterialData();
        EXPECT_EQ(tried == nullptr, c.stale);
        // Released only when the try succeeded; a null result holds no reference.
        if (tried != nullptr)
            ReleaseSharedMaterialData(tried);

        // Unlike the try variant, this call brings the hashes up to date. The key must change for
        // culling and stay the same for the plain float.
        SharedMaterialData* acquired = material->AcquireSharedMaterialData();
        EXPECT_EQ(acquired->m_StateKey != keyBefore, c.stale);
        ReleaseSharedMaterialData(acquired);
        // After the refresh the try variant works again in both cases, so the new hashes were kept
        // on the material.
        SharedMaterialData* again = material->TryAcquireSharedMaterialData();
        EXPECT_NE(again, nullptr);
        ReleaseSharedMaterialData(again);
    }
}

TEST_F(MaterialBehaviour, EqualValuesGiveEqualStateKeys)
{
    Material* a = Material::CreateMaterial(color, 0);
    Material* b = Material::CreateMaterial(color, 0);
    a->SetFloat(Id("_Cull"), 0.0f);
    b->SetFloat(Id("_Cull"), 0.0f);
    SharedMaterialData* first = a->AcquireSharedMaterialData();
    SharedMaterialData* second = b->AcquireSharedMaterialData();
    // The key follows from the values and not from the material, so two separate materials with
    // the same culling share it.
    EXPECT_EQ(first->m_StateKey, second->m_StateKey);
    // The owners differ, which shows that these are two data objects and that the owner has no
    // part in the key.
    EXPECT_NE(first->m_OwnerInstanceID, second->m_OwnerInstanceID);
    ReleaseSharedMaterialData(first);
    ReleaseSharedMaterialData(second);
}

TEST_F(MaterialBehaviour, ClearedPropertiesAreBuiltAgainOnTheNextAcquire)
{
    Material* material = Material::CreateMaterial(color, 0);
    material->ClearProperties();
    // Asked before the getter below, while the sheet is still cleared; the try variant does not
    // build it.
    EXPECT_EQ(material->TryAcquireSharedMaterialData(), nullptr);
    // No value was set on this material, so 0.5 is the shader's default showing through after the
    // clear.
    EXPECT_EQ(material->GetFloat(Id("_Glossiness")), 0.5f);
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    EXPECT_TRUE(data->HasFlag(kSharedMaterialPropertiesValid));
    ReleaseSharedMaterialData(data);
}

TEST_F(MaterialBehaviour, ADestroyedMaterialLeavesHeldSnapshotsUnbuilt)
{
    Material* material = Material::CreateMaterial(color, 0);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    DestroySingleObject(material);
    // The holder can tell from this flag that the material is gone; the data itself remains
    // readable memory until released.
    EXPECT_FALSE(held->HasFlag(kSharedMaterialPropertiesValid));
    // The material gave up its own reference on destruction, so the release below is the last one.
    EXPECT_EQ(held->GetRefCount(), 1);
    ReleaseSharedMaterialData(held);
}

// --- content hash ---------------------------------------------------------------------------

TEST_F(MaterialBehaviour, TheContentHashFollowsSavedValuesOnly)
{
    Material* material = Material::CreateMaterial(color, 0);
    const std::uint32_t start = material->ComputeContentHash();
    // Written to the sheet only, so it is not among the saved values and leaves the hash
    // unchanged.
    material->SetSheetVector(Id("_SheetOnly"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(material->ComputeContentHash(), start);
    // A scale of 2 replaces the default of 1 in the saved environment, and that changes the hash.
    material->SetTextureScaleAndOffset(Id("_MainTex"), Vector2f(2.0f, 2.0f), Vector2f(0.0f, 0.0f));
    EXPECT_NE(material->ComputeContentHash(), start);
}

TEST_F(MaterialBehaviour, TheContentHashIsTheStandardCrcOverTheFieldsInOrder)
{
    // A material read from nothing: no shader, no keywords, one saved float
    // (id 7, 1.0f). The bytes: shader id 0 (4), keyword set (32 zero bytes),
    // then 07 00 00 00 and 00 00 80 3F. CRC-32 of those 44 bytes, as zlib and
    // every IEEE 802.3 implementation give it.
    auto* material = Make<Material>();
    // A fixed id goes in directly, because an id from the name registry could differ with the
    // order of registration and would change the hashed bytes.
    material->GetSavedProperties().m_Floats[7] = 1.0f;
    // Pins the exact result: 4 + 32 + 4 + 4 = 44 bytes. Reordering the fields, or widening the
    // keyword set, changes this number.
    EXPECT_EQ(material->ComputeContentHash(), 0x0404DA73u);
}

// --- per-renderer copies ----------------------------------------------------------------------

TEST_F(MaterialBehaviour, ARendererGetsOneCopyOfItsMaterial)
{
    Material* shared = Material::CreateMaterial(color, 0);
    shared->SetColor(Id("_Color"), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    shared->SetCustomRenderQueue(2100);
    // Queue, keywords and colour are set to values other than the defaults, so a copy that skipped
    // one of them would show.
    shared->SetShaderKeywords("FIRST SECOND");
    Material* renderer = Material::CreateEmpty();  // any object stands for the renderer

    // The last argument asks for no report, which keeps this test about the copy itself.
    Material* copy = Material::GetInstantiatedMaterial(shared, *renderer, true);
    ASSERT_NE(copy, shared);
    EXPECT_STREQ(copy->GetName(), "Unlit/Color (Instance)");
    // The copy remembers which renderer it belongs to. The call that passes the copy in again
    // relies on this.
    EXPECT_EQ(copy->GetOwnerRendererID(), renderer->GetInstanceID());
    EXPECT_EQ(copy->GetShader(), color);
    EXPECT_EQ(copy->GetCustomRenderQueue(), 2100);
    EXPECT_EQ(copy->GetShaderKeywords(), "FIRST SECOND");
    EXPECT_EQ(copy->GetSharedMaterialData()->m_KeywordSet, shared->GetSharedMaterialData()->m_KeywordSet);
    // The data is copied from the shared material, but its owner must become the copy and not stay
    // the source.
    EXPECT_EQ(copy->GetSharedMaterialData()->m_OwnerInstanceID, copy->GetInstanceID());
    EXPECT_EQ(copy->GetColor(Id("_Color")).r, 0.5f);
    EXPECT_EQ(copy->GetSavedProperties(), shared->GetSavedProperties());
    // A material that this renderer already owns is returned as it is, so repeated calls do not
    // pile up copies.
    EXPECT_EQ(Material::GetInstantiatedMaterial(copy, *renderer, true), copy);

    // Changing the copy leaves the shared material alone.
    copy->SetColor(Id("_Color"), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // Green is 0.5 on the shared material and was set to 0 on the copy, so data still shared
    // between them would read 0 here.
    EXPECT_EQ(shared->GetColor(Id("_Color")).g, 0.5f);
}

TEST_F(MaterialBehaviour, CopyingOutsidePlayModeReportsTheLeakUnlessQuiet)
{
    constexpr const char* kLeak = "Instantiating material due to calling renderer.material during edit mode.";
    Material* shared = Material::CreateMaterial(color, 0);
    Material* renderer = Material::CreateEmpty();
    struct Case
    {
        const char* name;
        bool playing;
        bool quiet;
        // Only one combination reports: not playing and not quiet.
        bool reported;
    };
    const Case cases[] = {
        {"edit mode", false, false, true},
        {"edit mode, quiet", false, true, false},
        {"play mode", true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a report from an earlier case cannot be found in a later
        // one.
        ReportCapture reports;
        SetWorldPlayingForTests(c.playing);
        // The shared material is not owned by the renderer, so each case makes another copy. The
        // result is not needed, only the report.
        Material::GetInstantiatedMaterial(shared, *renderer, c.quiet);
        // Set back before the assertions, because a failed ASSERT leaves the test at once and the
        // edit mode would stay on for the tests that follow.
        SetWorldPlayingForTests(true);
        const ReportCapture::Report* report = reports.Find(kLeak);
        ASSERT_EQ(report != nullptr, c.reported);
        if (report != nullptr)
        {
            // The report points at the renderer, whose access caused the copy, and not at the
            // material.
            EXPECT_EQ(report->instanceID, renderer->GetInstanceID());
            EXPECT_EQ(report->type, kLogTypeError);
            EXPECT_NE(report->message.find("You most likely want to use renderer.sharedMaterial instead."),
                      std::string::npos);
        }
    }
}

TEST_F(MaterialBehaviour, ARendererWithoutAMaterialCopiesTheStandardDefault)
{
    // The default material is looked for by this shader name, so the shader has to exist before
    // the call below.
    Shader* standard = MakeShader(ColorShader("Standard"));
    Material* renderer = Material::CreateEmpty();
    Material* copy = Material::GetInstantiatedMaterial(nullptr, *renderer, true);
    ASSERT_NE(copy, nullptr);
    // The name shows that the renderer received a copy and not the default material itself.
    EXPECT_STREQ(copy->GetName(), "Standard (Instance)");
    EXPECT_EQ(copy->GetShader(), standard);
    EXPECT_EQ(GetStandardDefaultMaterial()->GetHideFlags(), 61);
    // Two calls give the same object, so the default is made once and then kept.
    EXPECT_EQ(GetStandardDefaultMaterial(), GetStandardDefaultMaterial());
}

// --- copies between materials -----------------------------------------------------------------

TEST_F(MaterialBehaviour, CopyingPropertiesTakesValuesSettingsAndTheSheet)
{
    Material* source = Material::CreateMaterial(color, 0);
    source->SetFloat(Id("_Glossiness"), 0.9f);
    source->SetSheetVector(Id("_SheetOnly"), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    source->SetCustomRenderQueue(2222);
    // Starts with another shader, so the values found below must have come from the source.
    Material* target = Material::CreateMaterial(error, 0);
    target->CopyPropertiesFromMaterial(*source);
    EXPECT_EQ(target->GetSavedProperties(), source->GetSavedProperties());
    EXPECT_EQ(target->GetFloat(Id("_Glossiness")), 0.9f);
    // This value is not saved, so it can arrive only if the sheet is copied too. The fourth vector
    // component, 4, reads back as alpha.
    EXPECT_EQ(target->GetColor(Id("_SheetOnly")).a, 4.0f);
    EXPECT_EQ(target->GetCustomRenderQueue(), 2222);
    // Copying leaves the hashes out of date, so the next full acquire has to compute them.
    EXPECT_EQ(target->TryAcquireSharedMaterialData(), nullptr);  // hashes to compute
}

// --- shaders that go --------------------------------------------------------------------------

TEST_F(MaterialBehaviour, AMaterialWhoseShaderIsDestroyedDrawsWithTheErrorShader)
{
    Shader* doomed = MakeShader(ColorShader("Doomed"));
    Material* material = Material::CreateMaterial(doomed, 0);
    // Read while the shader still exists, since the pointer must not be used after the destruction
    // below.
    const std::int32_t doomedID = doomed->GetInstanceID();
    // Keeps the data shared, so the reset that follows has to leave this snapshot and work on a
    // copy.
    SharedMaterialData* held = material->AcquireSharedMaterialData();

    DestroySingleObject(doomed);
    // The reference keeps the id of the lost shader. Only what it resolves to changes, to the
    // error shader.
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), doomedID);
    EXPECT_EQ(material->GetShader(), error);
    EXPECT_NE(material->GetSharedMaterialData(), held);  // unshared before the reset
    // The reset clears the resolved shader in the material's own data; the next acquire fills it
    // in again.
    EXPECT_EQ(material->GetSharedMaterialData()->m_ResolvedShader, nullptr);

    SharedMaterialData* rebuilt = material->AcquireSharedMaterialData();
    // The rebuild resolves the reference anew and ends at the error shader, as GetShader did.
    EXPECT_EQ(rebuilt->m_ResolvedShader, error);
    ReleaseSharedMaterialData(rebuilt);
    ReleaseSharedMaterialData(held);
}

TEST_F(MaterialBehaviour, AShaderReloadUnsharesEveryMaterialsData)
{
    Shader* reloaded = MakeShader(ColorShader("Reloaded"));
    Material* material = Material::CreateMaterial(reloaded, 0);
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    // Queuing alone only notes the request; the unload is carried out by the call after it.
    Shader::QueueUnload(reloaded);
    ProcessPendingShaderReloads();
    // The job keeps its snapshot; the material goes on with a copy that still
    // names its shader (now running the error shader's form).
    EXPECT_NE(material->GetSharedMaterialData(), held);
    EXPECT_EQ(material->GetSharedMaterialData()->m_ResolvedShader, reloaded);
    // The material's reference moved to the copy, so only the one taken by this test is left.
    EXPECT_EQ(held->GetRefCount(), 1);
    ReleaseSharedMaterialData(held);
}

// --- default materials ------------------------------------------------------------------------

TEST_F(MaterialBehaviour, DefaultMaterialsAreHiddenAndForgottenWhenDestroyed)
{
    // The default material needs a shader of exactly this name, so it is made before the first
    // request.
    MakeShader(ColorShader("Hidden/Internal-StencilWrite"));
    Material* stencil = GetStencilWriteMaterial();
    ASSERT_NE(stencil, nullptr);
    EXPECT_STREQ(stencil->GetName(), "Hidden/Internal-StencilWrite");
    EXPECT_EQ(stencil->GetHideFlags(), 61);
    // Destroying it must also clear the remembered pointer, or the next request would return a
    // dead object.
    DestroySingleObject(stencil);
    Material* again = GetStencilWriteMaterial();
    ASSERT_NE(again, nullptr);
    // Checks the flags and not that the address differs, because a new object may be placed where
    // the old one was.
    EXPECT_EQ(again->GetHideFlags(), 61);
}
}  // namespace material_tests

namespace material_collection_tests
{
using namespace material_test;

// The engine up to the deletion thread, which the unused-asset collection
// hands its deletions to.
class MaterialCollection : public MaterialTest
{
protected:
    // Runs once for the whole suite, before any fixture SetUp, and takes the startup further than
    // the tests above need.
    static void SetUpTestSuite()
    {
        s_Startup = new StartupScope(StartupStep::ObjectDeletion);
        // Follows the startup and comes before the fixture makes its first shaders.
        InitKeywordRegistry();
    }
};

// One material is kept as a root. What it refers to must survive the collection, and an
// unreferenced texture must not.
TEST_F(MaterialCollection, TheCollectorKeepsTheShaderAndTexturesOfAKeptMaterial)
{
    Shader* used = MakeShader(ColorShader("Used"), false);
    auto* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    auto* orphan = Make<Texture2D>();
    Material* material = Material::CreateMaterial(used, 32);  // never unloaded: a root
    // This is the only link from the root to the texture, and it is what separates that texture
    // from the orphan.
    material->SetTexture(Id("_MainTex"), texture);
    // The ids are taken before the collection, since the orphan's pointer must not be used once
    // the object is deleted.
    const std::int32_t usedID = used->GetInstanceID(), textureID = texture->GetInstanceID(),
                       orphanID = orphan->GetInstanceID();

    UnloadUnusedAssetsImmediate(true);
    // Looks objects up by id, which is valid for a deleted object too and then gives null.
    EXPECT_EQ(InstanceIDToObject(usedID), used);
    EXPECT_EQ(InstanceIDToObject(textureID), texture);
    // The orphan is gone, so the collection really deleted something and the two survivors were
    // kept on purpose.
    EXPECT_EQ(InstanceIDToObject(orphanID), nullptr);
}
}  // namespace material_collection_tests
