// Custom render texture updates on the recording device: the once-per-frame
// run, periodic updates, cube faces and volume slices, the three ways of
// initialising, double buffering, zone batches, the lists a texture joins
// and leaves, and the render target every pass puts back.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/MeshRendering/Drawing/CustomRenderTextureManager.h"
#include "Runtime/MeshRendering/Tests/CommandBufferTestSupport.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace custom_render_texture_tests
{
using namespace command_buffer_test;

// Runs CustomRenderTextureManager frame by frame against a recording device and judges it by the
// calls left in the device's log. A test makes textures with Make, queues work with
// RequestInitialization or RequestUpdate, calls Update with an explicit frame number and time
// step, then reads the log through Summary or CountDraws, or a material's values through
// SheetVector and SheetTexture. Reading the log through these helpers empties it, so each
// expectation covers only what happened since the last read. Textures enter the manager's list on
// construction and leave it on destruction.
class CustomRenderTextureTest : public CommandBufferTest
{
protected:
    void SetUp() override
    {
        CommandBufferTest::SetUp();
        // The volume tests make textures of dimension kTexDim3D, so the recorded device has to
        // report both 3-D textures and 3-D render textures.
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().has3DRenderTextures = true;
        // The blit material's shader, found by its name in the fixture's name map.
        blitShader = MakePassesMaterial("Hidden/BlitCopy", 1)->GetShader();
        manager = std::make_unique<CustomRenderTextureManager>();
    }
    void TearDown() override
    {
        // The textures go first because destroying one takes it out of the manager's lists, so the
        // manager has to be there still. Both go before the base fixture takes down what they were
        // built on.
        textures.clear();
        manager.reset();
        CommandBufferTest::TearDown();
    }

    // A custom render texture over a new render texture (2-D unless said).
    CustomRenderTexture& Make(int width = 32, int height = 32, int dimension = kTexDim2D, int depth = 1)
    {
        // Dimension and depth are set before the CustomRenderTexture is built over the render
        // texture, so its constructor already sees the final shape. The returned reference stays
        // valid when more textures are made, because the vector holds pointers; it ends when the
        // entry is erased or the vector cleared.
        RenderTexture* texture = MakeRenderTexture(width, height);
        texture->SetDimension(dimension);
        texture->SetVolumeDepth(depth);
        textures.push_back(std::make_unique<CustomRenderTexture>(*texture));
        return *textures.back();
    }
    // Made and initialised (its first frame), the log emptied.
    CustomRenderTexture& MakeInitialised(Material* update, int dimension = kTexDim2D, int depth = 1)
    {
        CustomRenderTexture& texture = Make(32, 32, dimension, depth);
        // The texture stores the material by instance ID rather than by pointer, and a null
        // material becomes ID 0.
        texture.m_UpdateMaterial = update != nullptr ? update->GetInstanceID() : 0;
        texture.m_UpdateMode = kCustomRenderTextureUpdateOnDemand;
        return texture;
    }

    // What the device did, in short: "target <face>/<slice> <buffer>" (the
    // buffer "texture", "second" or "back"), "clear", "copy", "draw
    // <vertices>".
    std::vector<std::string> Summary(const CustomRenderTexture* named = nullptr)
    {
        // Surfaces are compared as text, so this has to print a pointer exactly as the device's
        // log does: "0x" followed by hexadecimal digits.
        const auto address = [](const void* pointer) {
            char text[32];
            std::snprintf(text, sizeof(text), "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(pointer));
            return std::string(text);
        };
        std::string textureSurface, secondSurface;
        if (named != nullptr)
        {
            // The surfaces are looked up when the log is read, not when it was written. A second
            // buffer created during the update is therefore recognised, but one released before
            // the call no longer is.
            textureSurface = address(named->GetTexture().GetColorSurface());
            if (named->GetSecondBuffer() != nullptr)
                secondSurface = address(named->GetSecondBuffer()->GetColorSurface());
        }
        std::vector<std::string> out;
        // Lines that match none of the four prefixes are dropped. For a draw, the vertex count is
        // the text between the first ", " and the last comma: arguments "(4, 6, 1)" would give
        // "draw 6".
        for (const std::string& line : device.GetLog())
        {
            // Takes the text after the name up to the next space or closing brace, so "face=-1 "
            // yields "-1". The name must include its equals sign and must occur in the line.
            const auto field = [&](const char* name) {
                const size_t at = line.find(name) + std::strlen(name);
                return line.substr(at, line.find_first_of(" }", at) - at);
            };
            // rfind with position 0 can match only at the start of the line, which makes it a
            // prefix test.
            if (line.rfind("SetRenderTargetsImpl", 0) == 0)
            {
                const std::string color = field("color=");
                // "back" covers every surface that is neither of the named texture's two buffers,
                // so it doesn't by itself tell which other target was set.
                const char* buffer = color == textureSurface ? "texture" : (color == secondSurface ? "second" : "back");
                out.push_back("target " + field("face=") + "/" + field("slice=") + " " + buffer);
            }
            else if (line.rfind("Clear(", 0) == 0)
                out.push_back("clear");
            else if (line.rfind("CopyTexture(", 0) == 0)
                out.push_back("copy");
            else if (line.rfind("DrawNullGeometry(", 0) == 0)
                out.push_back("draw " + line.substr(line.find(", ") + 2, line.rfind(',') - line.find(", ") - 2));
        }
        // Emptying the log here lets consecutive calls describe consecutive updates without
        // overlap.
        device.ClearLog();
        return out;
    }
    // Counts draw calls, not vertices or zones: a batch of two zones is one "draw 12" and counts
    // once. It goes through Summary, so it empties the log too.
    int CountDraws()
    {
        int draws = 0;
        for (const std::string& line : Summary())
            draws += line.rfind("draw", 0) == 0 ? 1 : 0;
        return draws;
    }
    static Vector4f SheetVector(Material& material, const char* name)
    {
        const ShaderPropertySheet& sheet = material.GetSharedMaterialData()->m_Properties;
        const int entry = sheet.FindPropertyIndex(ShaderPropertyId(name), kShaderPropertyVector);
        // A missing property gives four times -1, which no test expects, so the comparison fails
        // instead of reading at a negative index.
        return entry >= 0 ? sheet.GetVectorAtIndex(entry) : Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    }

    // The texture a material's built sheet binds (0 for none).
    static int32_t SheetTexture(Material& material, const char* name)
    {
        const ShaderPropertySheet& sheet = material.GetSharedMaterialData()->m_Properties;
        const int offset = sheet.FindPropertyOffset(ShaderPropertyId(name), kShaderPropertyTexture);
        // -1 means that the sheet has no such property, which keeps it apart from 0, a property
        // that is there with no texture bound.
        if (offset < 0)
            return -1;
        // The sheet's values lie in one raw buffer, so the texture entry is read in place at the
        // property's byte offset.
        return static_cast<const TexturePropertyValue*>(static_cast<const void*>(sheet.GetValueBuffer() + offset))
            ->textureID;
    }

    Shader* blitShader = nullptr;
    std::unique_ptr<CustomRenderTextureManager> manager;
    // Declared after the manager, so even plain member destruction removes the textures before the
    // manager.
    std::vector<std::unique_ptr<CustomRenderTexture>> textures;
};

TEST_F(CustomRenderTextureTest, AnUpdateRunsOncePerFrameUnlessForced)
{
    CustomRenderTexture& texture = MakeInitialised(MakePassesMaterial("Update", 1));
    // This first run sets the manager up and creates its blit material. TakeTrace then discards
    // its calls so that the rows count only their own draws.
    manager->Update(false, 1, 0.0f);
    ASSERT_TRUE(manager->IsSetUp());
    EXPECT_EQ(manager->GetBlitMaterial()->GetShader(), blitShader);
    TakeTrace();
    struct Row
    {
        int32_t frame;
        bool force;
        int draws;
    };
    // The rows share one manager and depend on their order. Frame 2 draws once; the second run of
    // frame 2 is skipped; forcing it draws once, although two requests were made since the last
    // draw; frame 3 is new and draws again.
    const Row rows[] = {{2, false, 1}, {2, false, 0}, {2, true, 1}, {3, false, 1}};
    for (const Row& row : rows)
    {
        manager->RequestUpdate(texture);
        manager->Update(row.force, row.frame, 0.25f);
        EXPECT_EQ(CountDraws(), row.draws) << "frame " << row.frame << " forced " << row.force;
        EXPECT_EQ(manager->GetLastFrame(), row.frame);
    }
    // The skipped run did not advance the texture's time either.
    EXPECT_FLOAT_EQ(texture.GetAccumulatedTime(), 0.0f);
}

TEST_F(CustomRenderTextureTest, APeriodicTextureUpdatesWhenItsTimeReachesThePeriod)
{
    // Periodic textures are kept for updates from their registration on.
    RenderTexture* renderTexture = MakeRenderTexture(32, 32);
    CustomRenderTexture unregistered(*renderTexture);
    // Construction has already registered the texture under its default mode. It is taken out and
    // registered again once the mode is periodic, because registration is where the manager
    // decides to keep it for updates.
    manager->Unregister(unregistered);
    unregistered.m_UpdateMode = kCustomRenderTextureUpdatePeriodic;
    unregistered.m_UpdateMaterial = MakePassesMaterial("Update", 1)->GetInstanceID();
    unregistered.m_UpdatePeriod = 0.5f;
    manager->Register(unregistered);
    ASSERT_EQ(manager->GetKeptUpdates().size(), 1u);
    CustomRenderTexture& periodic = unregistered;

    struct Row
    {
        int32_t frame;
        bool updated;
        float timeAfter;
    };
    // With steps of 0.25 and a period of 0.5, the time is 0.25 after frame 1 and reaches 0.5 in
    // frame 2, which draws and leaves 0. Reaching the period is enough, it need not be passed, and
    // both numbers are exact in binary, so the comparison doesn't hang on rounding.
    const Row rows[] = {{1, false, 0.25f}, {2, true, 0.0f}, {3, false, 0.25f}, {4, true, 0.0f}, {5, false, 0.25f}};
    TakeTrace();
    for (const Row& row : rows)
    {
        manager->Update(false, row.frame, 0.25f);
        EXPECT_EQ(CountDraws(), row.updated ? 1 : 0) << "frame " << row.frame;
        EXPECT_FLOAT_EQ(periodic.GetAccumulatedTime(), row.timeAfter) << "frame " << row.frame;
    }
}

TEST_F(CustomRenderTextureTest, ACubeTouchesOnlyTheFacesOfItsMask)
{
    CustomRenderTexture& texture = MakeInitialised(MakePassesMaterial("Update", 1), kTexDimCUBE);
    // Bit n stands for face n, so the two low bits select faces 0 and 1, and faces 2 to 5 must not
    // show up in the log.
    texture.m_CubemapFaceMask = 0b000011;
    manager->RequestInitialization(texture);
    manager->RequestUpdate(texture);
    TakeTrace();
    manager->Update(false, 1, 0.0f);
    // All initialisation comes before all updating: both faces are cleared and the previous target
    // is put back, then both are drawn and it is put back again. Each draw has 6 vertices, the two
    // triangles of a single zone.
    EXPECT_EQ(Summary(&texture), (std::vector<std::string>{"target 0/0 texture", "clear", "target 1/0 texture", "clear",
                                                           "target -1/0 back", "target 0/0 texture", "draw 6",
                                                           "target 1/0 texture", "draw 6", "target -1/0 back"}));
}

TEST_F(CustomRenderTextureTest, VolumeZonesUpdateTheSlicesTheyCover)
{
    struct Row
    {
        const char* name;
        int32_t space;
        std::vector<CustomRenderTextureZoneBox> zones;
        int first;
        // One past the last slice, so a range of 6 to 10 covers slices 6, 7, 8 and 9.
        int end;
    };
    // Each zone is a centre and a size. At depth 16, centre 0.5 and size 0.25 become slice 8 and 4
    // slices, so 8 - 2 = 6 to 8 + 2 = 10. Two zones give one range that includes the gap between
    // them: 3 to 5 and 11 to 13 become 3 to 13. Centre 0.95 with size 0.5 spans 11.2 to 19.2,
    // which is rounded down to 11 and clamped to 16.
    const Row rows[] = {
        {"a zone at 0.5 of size 0.25",
         kCustomRenderTextureZoneSpaceNormalized,
         {{{0.5f, 0.5f, 0.5f}, {1, 1, 0.25f}}},
         6,
         10},
        {"the same in slices", kCustomRenderTextureZoneSpacePixel, {{{8, 8, 8}, {16, 16, 4}}}, 6, 10},
        {"two zones: from the lowest start to the highest end",
         kCustomRenderTextureZoneSpaceNormalized,
         {{{0, 0, 0.25f}, {1, 1, 0.125f}}, {{0, 0, 0.75f}, {1, 1, 0.125f}}},
         3,
         13},
        {"past the top: clamped to the depth",
         kCustomRenderTextureZoneSpaceNormalized,
         {{{0, 0, 0.95f}, {1, 1, 0.5f}}},
         11,
         16},
        {"below the bottom: clamped to 0",
         kCustomRenderTextureZoneSpaceNormalized,
         {{{0, 0, 0.0f}, {1, 1, 0.5f}}},
         0,
         4},
        {"no zones: every slice", kCustomRenderTextureZoneSpaceNormalized, {}, 0, 16},
    };
    CustomRenderTexture& texture = Make(16, 16, kTexDim3D, 16);
    for (const Row& row : rows)
    {
        texture.m_UpdateZoneSpace = row.space;
        // The one texture serves all rows, so its boxes are replaced each time. For the row
        // without zones the two pointers are equal and the assignment leaves the list empty.
        texture.m_ZoneBoxes.assign(row.zones.data(), row.zones.data() + row.zones.size());
        const CustomRenderTextureSliceRange slices = GetCustomRenderTextureUpdateSlices(texture);
        EXPECT_EQ(slices.first, row.first) << row.name;
        EXPECT_EQ(slices.end, row.end) << row.name;
    }

    // The first row drawn: slices 6 to 9, each told its slice.
    Material* update = MakePassesMaterial("Update", 1);
    texture.m_UpdateMaterial = update->GetInstanceID();
    texture.m_UpdateMode = kCustomRenderTextureUpdateOnDemand;
    texture.m_ZoneBoxes.assign(rows[0].zones.data(), rows[0].zones.data() + 1);
    texture.m_UpdateZoneSpace = kCustomRenderTextureZoneSpaceNormalized;
    // A run ahead of the measured one takes the manager's setup and any first-frame work, and
    // TakeTrace discards it. The request in frame 2 is then all that is left to see.
    manager->Update(false, 1, 0.0f);
    TakeTrace();
    manager->RequestUpdate(texture);
    manager->Update(false, 2, 0.0f);
    EXPECT_EQ(Summary(&texture), (std::vector<std::string>{"target -1/6 texture", "draw 6", "target -1/7 texture",
                                                           "draw 6", "target -1/8 texture", "draw 6",
                                                           "target -1/9 texture", "draw 6", "target -1/0 back"}));
    // The sheet keeps only the values of the last draw, hence slice 9 after width, height and
    // depth. In the parameters the slice appears as a fraction of the depth, 9 / 16, with no
    // half-slice offset.
    EXPECT_EQ(SheetVector(*update, "_CustomRenderTextureInfo"), Vector4f(16, 16, 16, 9));
    EXPECT_EQ(SheetVector(*update, "CustomRenderTextureParameters"), Vector4f(0, 9.0f / 16.0f, 1, 0));
}

TEST_F(CustomRenderTextureTest, InitialisationTakesTheColourTheTextureOrTheMaterial)
{
    Texture* source = MakeRenderTexture(8, 8);
    Material* initMaterial = MakePassesMaterial("Init", 1);
    struct Row
    {
        const char* name;
        int32_t mode;
        bool withTexture;
        bool withMaterial;
        Shader* blitShader;  // null: a clear
    };
    // The mode decides, not what happens to be assigned. The second row has a material too, but
    // settings mode uses the texture; the third has a texture too, but material mode uses the
    // material's shader. Material mode with no material falls back to clearing with the colour.
    const Row rows[] = {
        {"the colour", kCustomRenderTextureInitializeFromSettings, false, false, nullptr},
        {"the texture, through the blit material", kCustomRenderTextureInitializeFromSettings, true, true, blitShader},
        {"the material", kCustomRenderTextureInitializeWithMaterial, true, true, initMaterial->GetShader()},
        {"the material's mode without one: the colour", kCustomRenderTextureInitializeWithMaterial, false, false,
         nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        CustomRenderTexture& texture = Make();
        texture.m_InitializationMode = row.mode;
        texture.m_InitializationColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
        texture.m_InitializationTexture = row.withTexture ? source->GetInstanceID() : 0;
        texture.m_InitializationMaterial = row.withMaterial ? initMaterial->GetInstanceID() : 0;
        // The scene collects blits across rows, so the list is emptied for the count of one below
        // to belong to this row.
        scene.blits.clear();
        manager->RequestInitialization(texture);
        TakeTrace();
        // The run is forced because every row uses frame 1 again; unforced, the rows after the
        // first would be skipped as a repeat of that frame.
        manager->Update(true, 1, 0.0f);
        const std::vector<std::string> clears = TakeTrace({"Clear"});
        if (row.blitShader == nullptr)
        {
            ASSERT_EQ(clears.size(), 1u);
            EXPECT_EQ(clears[0], "Clear(1, (0.25 0.5 0.75 1), 1, 0)");
            EXPECT_TRUE(scene.blits.empty());
        }
        else
        {
            EXPECT_TRUE(clears.empty());
            ASSERT_EQ(scene.blits.size(), 1u);
            EXPECT_EQ(scene.blits[0].shader, row.blitShader);
            EXPECT_EQ(scene.blits[0].pass, 0);
            EXPECT_EQ(scene.blits[0].destination, &texture.GetTexture());
        }
        // Destroying this row's texture removes it from the manager, so the next row's run handles
        // only its own. The reference above must not be used after this.
        textures.clear();
    }
    // The material was told the slice it initialises.
    EXPECT_EQ(SheetVector(*initMaterial, "_CustomRenderTextureInfo"), Vector4f(32, 32, 1, 0));
    EXPECT_EQ(SheetVector(*initMaterial, "CustomRenderTextureParameters"), Vector4f(0, 0, 0, 0));
}

TEST_F(CustomRenderTextureTest, ADoubleBufferedTextureReadsItsPreviousContent)
{
    Material* update = MakePassesMaterial("Update", 1);
    CustomRenderTexture& texture = MakeInitialised(update);
    // Set before the first run, so that run has to create the second buffer as well as fill it.
    texture.m_DoubleBuffered = true;
    TakeTrace();
    // The first frame: both buffers initialised, the second one first; then
    // the update copies the content aside and draws into the texture itself,
    // the copy bound as the texture's own.
    manager->Update(false, 1, 0.0f);
    ASSERT_NE(texture.GetSecondBuffer(), nullptr);
    EXPECT_EQ(Summary(&texture), (std::vector<std::string>{"target -1/0 second", "clear", "target -1/0 texture",
                                                           "clear", "target -1/0 back", "copy", "target -1/0 texture",
                                                           "draw 6", "target -1/0 back"}));
    EXPECT_EQ(SheetTexture(*update, "_SelfTexture2D"), int32_t(texture.GetSecondBuffer()->GetTextureID()));
    // 0 rather than -1 shows that the 3-D property is in the sheet but left unbound, since this
    // texture is 2-D.
    EXPECT_EQ(SheetTexture(*update, "_SelfTexture3D"), 0);

    // A release request takes the second buffer at the next run.
    manager->RequestDoubleBufferRelease(texture);
    manager->Update(false, 2, 0.0f);
    EXPECT_EQ(texture.GetSecondBuffer(), nullptr);
}

TEST_F(CustomRenderTextureTest, ZoneBatchesDrawTheirZonesAsFarAsTheArraysReach)
{
    Material* update = MakePassesMaterial("Update", 2);
    CustomRenderTexture& texture = MakeInitialised(update);
    texture.m_DoubleBuffered = true;
    // Centres, sizes and primitive IDs are parallel arrays with one entry for each zone, so they
    // are filled together and have the same length.
    for (int i = 0; i < 4; ++i)
    {
        texture.m_ZoneCenters.push_back(Vector4f(float(i), 0, 0, 0));
        texture.m_ZoneSizesAndRotations.push_back(Vector4f(1, 1, 1, 0));
        texture.m_ZonePrimitiveIDs.push_back(float(i));
    }
    // The second batch asks for three zones where two remain.
    texture.m_ZoneBatches.push_back({0, 2, false});
    // Only zones 2 and 3 are left, so the three asked for are cut to two and the draw is again 12.
    // Its true flag brings a second copy before the draw, so this batch reads what the first one
    // drew.
    texture.m_ZoneBatches.push_back({1, 3, true});
    // All four zones are used up by now, so this batch adds neither a copy nor a draw.
    texture.m_ZoneBatches.push_back({-1, 1, false});
    manager->RequestInitialization(texture);
    // Frame 1 carries the initialisation and the creation of the second buffer, so the log of
    // frame 2 holds the update alone.
    manager->Update(false, 1, 0.0f);
    TakeTrace();
    manager->RequestUpdate(texture);
    manager->Update(false, 2, 0.0f);
    EXPECT_EQ(Summary(&texture), (std::vector<std::string>{"copy", "target -1/0 texture", "draw 12", "copy", "draw 12",
                                                           "target -1/0 back"}));

    // Without batches the texture is one zone: all of it.
    texture.m_ZoneBatches.clear();
    manager->RequestUpdate(texture);
    manager->Update(false, 3, 0.0f);
    EXPECT_EQ(CountDraws(), 1);
    const ShaderPropertySheet& sheet = update->GetSharedMaterialData()->m_Properties;
    const int centers = sheet.FindPropertyIndex(ShaderPropertyId("CustomRenderTextureCenters"), kShaderPropertyVector);
    ASSERT_GE(centers, 0);
    // The four centres are still in m_ZoneCenters, but without batches they aren't used: the first
    // array entry becomes the middle of the whole texture, 0.5 on each axis.
    EXPECT_EQ(sheet.GetVectorAtIndex(centers), Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
}

TEST_F(CustomRenderTextureTest, TexturesJoinAndLeaveTheManagersLists)
{
    Material* update = MakePassesMaterial("Update", 1);
    CustomRenderTexture& onDemand = Make();
    onDemand.m_UpdateMaterial = update->GetInstanceID();
    onDemand.m_UpdateMode = kCustomRenderTextureUpdateOnDemand;
    CustomRenderTexture& periodic = Make();
    periodic.m_UpdateMode = kCustomRenderTextureUpdatePeriodic;
    EXPECT_EQ(manager->GetTextures().size(), 2u);

    // After loading: the zone arrays at sixteen entries, an initialisation
    // for each, an update for the one that is not periodic.
    manager->PrepareAll();
    EXPECT_EQ(manager->GetInitializationRequests().size(), 2u);
    ASSERT_EQ(manager->GetUpdateRequests().size(), 1u);
    // Requests hold the texture itself, not a copy, which is why a texture has to leave these
    // lists when it is destroyed.
    EXPECT_EQ(manager->GetUpdateRequests()[0], &onDemand);
    const ShaderPropertySheet& sheet = update->GetSharedMaterialData()->m_Properties;
    const int centers = sheet.FindPropertyIndex(ShaderPropertyId("CustomRenderTextureCenters"), kShaderPropertyVector);
    ASSERT_GE(centers, 0);
    EXPECT_EQ(ShaderPropertySheet::GetArraySize(sheet.GetDescriptor(centers)), kMaxCustomRenderTextureZones);
    manager->Update(false, 1, 0.0f);
    EXPECT_TRUE(manager->GetInitializationRequests().empty());
    EXPECT_TRUE(manager->GetUpdateRequests().empty());

    // A changed update material asks for an initialisation and an update.
    update->SetShader(blitShader);
    // AdvanceFrame is given the material's content hash and compares it with the one it saw
    // before. It also remembers the new one, so the second call below, with the same hash, asks
    // for no initialisation.
    const CustomRenderTextureRequests requests = onDemand.AdvanceFrame(0.0f, update->ComputeContentHash());
    EXPECT_TRUE(requests.initialize);
    EXPECT_TRUE(requests.update);
    EXPECT_FALSE(onDemand.AdvanceFrame(0.0f, update->ComputeContentHash()).initialize);

    // A texture that goes leaves every list.
    manager->RequestInitialization(onDemand);
    manager->RequestUpdate(onDemand);
    // The first entry is onDemand, so that reference is dead from here on. The manager drops it
    // from its list of textures and from both request lists, without a run in between.
    textures.erase(textures.begin());
    EXPECT_EQ(manager->GetTextures().size(), 1u);
    EXPECT_TRUE(manager->GetInitializationRequests().empty());
    EXPECT_TRUE(manager->GetUpdateRequests().empty());
    textures.clear();
    EXPECT_TRUE(manager->GetKeptUpdates().empty());
}

TEST_F(CustomRenderTextureTest, EveryPassPutsTheActiveTargetBack)
{
    RenderTexture* active = MakeRenderTexture(16, 16);
    CustomRenderTexture& texture = MakeInitialised(MakePassesMaterial("Update", 1));
    manager->RequestInitialization(texture);
    manager->RequestUpdate(texture);
    // Made active before the run, so it is this texture, not the back buffer, that the
    // initialisation and the update both have to restore.
    RenderTexture::SetActive(active);
    manager->Update(false, 1, 0.0f);
    EXPECT_EQ(RenderTexture::GetActive(), active);
    // The active target is cleared so that it doesn't outlast this test's texture.
    RenderTexture::SetActive(nullptr);
}

TEST_F(CustomRenderTextureTest, ATextureIsUpdatedAfterTheTexturesItReads)
{
    CustomRenderTexture* a = &Make();
    CustomRenderTexture* b = &Make();
    CustomRenderTexture* c = &Make();
    CustomRenderTexture* d = &Make();
    struct Row
    {
        const char* name;
        std::vector<std::pair<CustomRenderTexture*, CustomRenderTexture*>> reads;  // (reader, source)
        std::vector<CustomRenderTexture*> order;
    };
    // Expected is the order got by taking, again and again, the first listed texture whose sources
    // are done. With a reading c: a waits, b goes, then c, and now a comes before d. In the cycle
    // a and b wait for each other, so c and d go first and the pair follows as listed.
    const Row rows[] = {
        {"no reads: as listed", {}, {a, b, c, d}},
        {"a reads c", {{a, c}}, {b, c, a, d}},
        {"a chain d -> c -> b -> a", {{a, b}, {b, c}, {c, d}}, {d, c, b, a}},
        {"a cycle goes after the others, in the list's order", {{a, b}, {b, a}}, {c, d, a, b}},
    };
    for (const Row& row : rows)
    {
        // The sort works in place, so each row starts from a fresh list in the order a, b, c, d.
        dynamic_array<CustomRenderTexture*> list(kMemTempAlloc);
        for (CustomRenderTexture* texture : {a, b, c, d})
            list.push_back(texture);
        // The sort learns about reads only through this callback, so no material or shader is
        // needed: it answers whether the row pairs this reader with this source.
        SortCustomRenderTexturesForUpdate(list,
                                          [&](const CustomRenderTexture& reader, const CustomRenderTexture& source) {
                                              for (const auto& [r, s] : row.reads)
                                                  if (r == &reader && s == &source)
                                                      return true;
                                              return false;
                                          });
        EXPECT_EQ(std::vector<CustomRenderTexture*>(list.begin(), list.end()), row.order) << row.name;
    }
}
}  // namespace custom_render_texture_tests
