// Executing command streams against the recording device: the saved and
// restored state, reserved nodes, the draws, target resolution, globals,
// keywords, temporaries and the reports of malformed or unusable commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/MeshRendering/Tests/CommandBufferTestSupport.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

namespace command_buffer_execution_tests
{
using namespace command_buffer_test;

// Each test records commands into the fixture's buffer, executes it and then checks the device
// trace, the pass state, the render node queue or the captured reports. TakeTrace also empties the
// trace, so a call just before Execute throws away what the set-up itself caused. Messages that
// are reported once stay silent when repeated, so table tests call ClearReportErrorOnceMessages
// before each row.
class CommandBufferExecution : public CommandBufferTest
{
protected:
    // By default this draws sub-mesh 0 with every pass (-1) and no per-draw sheet (-1). The pass
    // is narrowed to a signed 16-bit value, so negative passes such as -2 reach the stream intact.
    static DrawMeshCommand DrawMeshOf(std::int32_t mesh, std::int32_t material, int subMesh = 0, int pass = -1,
                                      std::int32_t sheet = -1)
    {
        return {Matrix4x4f::identity, mesh, material, std::uint16_t(subMesh), std::int16_t(pass), sheet};
    }
    // The name is matched together with its opening bracket and only at the start of a line, so
    // counting SetWorldMatrix leaves out SetWorldMatrixAndType.
    static int Count(const std::vector<std::string>& trace, const char* operation)
    {
        int count = 0;
        for (const std::string& line : trace)
            count += line.rfind(std::string(operation) + "(", 0) == 0 ? 1 : 0;
        return count;
    }
    // The device operations the end of every execution issues, in order.
    static std::vector<std::string> RestoreOperations(const std::vector<std::string>& trace)
    {
        // Keeps the text before the first bracket, so operations compare by name and order
        // whatever their arguments are. Nothing is filtered here: the caller picks the operations
        // through TakeTrace.
        std::vector<std::string> names;
        for (const std::string& line : trace)
            names.push_back(line.substr(0, line.find('(')));
        return names;
    }
};

// --- start and end -------------------------------------------------------------------------

TEST_F(CommandBufferExecution, AnEmptyStreamLeavesEverythingAsItWas)
{
    // The flag is set to false, the opposite of what the test puts back at its end, so an
    // execution that switched it on and left it would show.
    GetShaderPassState().setStencilState = false;
    Execute();
    EXPECT_TRUE(TakeTrace().empty());
    EXPECT_FALSE(GetShaderPassState().setStencilState);
    EXPECT_FALSE(buffer->HasActiveTempRTs());
    // An empty stream skips the end of execution too, which would otherwise update the clip
    // planes.
    EXPECT_EQ(0, scene.clipPlaneUpdates);
    EXPECT_TRUE(queue.nodes.empty());
    GetShaderPassState().setStencilState = true;
}

TEST_F(CommandBufferExecution, AReservedCommandStillSavesAndRestoresTheDeviceState)
{
    // These commands do nothing themselves, but they make the stream non-empty, and that is enough
    // for the state to be saved and restored.
    for (RenderCommandID id : {kRenderCommandReserved31, kRenderCommandReserved32})
    {
        buffer->Clear();
        Record().Add(id, ReservedCommand{42});
        GetGfxDevice().SetGlobalDepthBias(1.0f, 2.0f);
        GetShaderPassState().setStencilState = false;
        // Drops the SetGlobalDepthBias issued two lines above, which would otherwise appear as a
        // second entry in the list compared below.
        TakeTrace();
        Execute();
        EXPECT_EQ(
            (std::vector<std::string>{"SetGlobalDepthBias", "SetProjectionMatrix", "SetViewMatrix", "SetWorldMatrix"}),
            RestoreOperations(
                TakeTrace({"SetGlobalDepthBias", "SetProjectionMatrix", "SetViewMatrix", "SetWorldMatrix"})));
        float bias = 0, slope = 0;
        GetGfxDevice().GetGlobalDepthBias(bias, slope);
        EXPECT_EQ(1.0f, bias);
        EXPECT_EQ(2.0f, slope);
        EXPECT_FALSE(GetShaderPassState().setStencilState) << "the pass state's flag is put back";
        EXPECT_TRUE(buffer->HasActiveTempRTs());
    }
    // One update for each of the two executions, made at their end since the reserved commands
    // change no camera.
    EXPECT_EQ(2, scene.clipPlaneUpdates);
    GetShaderPassState().setStencilState = true;
}

TEST_F(CommandBufferExecution, DeviceStateTheCommandsChangeIsRestored)
{
    Matrix4x4f projection = Matrix4x4f::identity;
    projection.Get(0, 0) = 3.0f;
    Matrix4x4f view = Matrix4x4f::identity;
    view.Get(1, 3) = 5.0f;
    // The two ones in the camera command say that it carries both a projection and a view matrix.
    Record()
        .Add(kRenderCommandSetDepthBias, SetDepthBiasCommand{4.0f, 8.0f})
        .Add(kRenderCommandSetCameraMatrices, SetCameraMatricesCommand{projection, view, 1, 1, {}});
    GfxDevice& gfx = GetGfxDevice();
    gfx.SetGlobalDepthBias(0.5f, 0.25f);
    // The matrices are held by value: a reference into the device would follow the change and make
    // the comparison below pass whatever happened.
    const Matrix4x4f projectionBefore = gfx.GetProjectionMatrix();
    const Matrix4x4f viewBefore = gfx.GetViewMatrix();
    Execute();
    float bias = 0, slope = 0;
    gfx.GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(0.5f, bias);
    EXPECT_EQ(0.25f, slope);
    EXPECT_EQ(projectionBefore.Get(0, 0), gfx.GetProjectionMatrix().Get(0, 0));
    EXPECT_EQ(viewBefore.Get(1, 3), gfx.GetViewMatrix().Get(1, 3));
}

// --- the stream walk ------------------------------------------------------------------------

TEST_F(CommandBufferExecution, MalformedCommandsStopTheWalkWithOneReport)
{
    // Each row records its broken stream through a plain function pointer, so the lambdas must not
    // capture anything.
    struct Row
    {
        const char* name;
        void (*record)(CommandRecorder&);
        const char* expected;
    };
    // A previous command of 33 in the message means that none was read before the bad one; after a
    // float it is 18, the float command's id. A known id is reported in the same way when its
    // payload does not fit, such as a vector command followed by a single word.
    const Row rows[] = {
        {"unknown id first", [](CommandRecorder& r) { r.Word(40); },
         "Unknown RenderingCommandBuffer command: 40 (previous command: 33) in Test Buffer"},
        {"unknown id after a float",
         [](CommandRecorder& r) {
             r.Add(kRenderCommandSetGlobalFloat, SetGlobalFloatCommand{ShaderPropertyId("_A"), 1.0f}).Word(33);
         },
         "Unknown RenderingCommandBuffer command: 33 (previous command: 18) in Test Buffer"},
        {"payload past the end", [](CommandRecorder& r) { r.Word(kRenderCommandSetGlobalVector).Word(0); },
         "Unknown RenderingCommandBuffer command: 19 (previous command: 33) in Test Buffer"},
        {"count past the end",
         [](CommandRecorder& r) {
             // The header claims 1000 elements and none follow, so the count has to be checked
             // against the bytes left before any element is read.
             r.Add(kRenderCommandSetGlobalVectorArray, SetGlobalArrayCommand{1, 1000});
         },
         "Unknown RenderingCommandBuffer command: 24 (previous command: 33) in Test Buffer"},
        {"negative count",
         [](CommandRecorder& r) {
             // A negative count must be refused by itself, since a test for too many elements
             // alone would let -1 through.
             r.Add(kRenderCommandSetGlobalFloatArray, SetGlobalArrayCommand{1, -1});
         },
         "Unknown RenderingCommandBuffer command: 23 (previous command: 33) in Test Buffer"},
        {"negative id", [](CommandRecorder& r) { r.Word(0xFFFFFFF0u); },
         "Unknown RenderingCommandBuffer command: -16 (previous command: 33) in Test Buffer"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        buffer->Clear();
        CommandRecorder recorder = Record();
        row.record(recorder);
        // Forgets earlier messages so that this row's report is not held back as a repeat.
        ClearReportErrorOnceMessages();
        TakeTrace();
        ReportCapture reports;
        Execute();
        // The second run meets the same bad command and must add no second report.
        Execute();
        ASSERT_EQ(1u, reports.Reports().size()) << "reported once";
        EXPECT_EQ(row.expected, reports.Messages()[0]);
        EXPECT_EQ(kModeScriptingError, reports.Reports()[0].mode);
        // Each of the two executions issues one SetWorldMatrix at its end, so stopping the walk
        // early does not skip the restore.
        EXPECT_EQ(2, Count(TakeTrace(), "SetWorldMatrix")) << "the end of execution still runs";
    }
}

// --- draws ----------------------------------------------------------------------------------

TEST_F(CommandBufferExecution, DrawMeshWithAMissingMeshStillConsumesItsNode)
{
    Mesh& mesh = MakeQuadsMesh(1);
    Material* material = MakePassesMaterial("Draw", 1);
    // With three nodes already queued, the buffer's own start at index 3, so a draw that counted
    // from 0 would write into the camera's.
    queue.AppendRenderNodes(3);  // the camera's own nodes
    // The first draw lacks its mesh and the second its material; only the third can be drawn.
    Record()
        .Add(kRenderCommandDrawMesh, DrawMeshOf(0, material->GetInstanceID()))
        .Add(kRenderCommandDrawMesh, DrawMeshOf(mesh.GetInstanceID(), 0))
        .Add(kRenderCommandDrawMesh, DrawMeshOf(mesh.GetInstanceID(), material->GetInstanceID()));
    Execute();
    ASSERT_EQ(6u, queue.nodes.size());
    // The skipped draws keep their places with empty nodes, so the third draw still lands on node
    // 5, the one reserved for it.
    for (int i : {3, 4})
    {
        EXPECT_EQ(nullptr, queue.nodes[i].cleanup);
        EXPECT_EQ(nullptr, queue.nodes[i].customData);
    }
    EXPECT_NE(nullptr, queue.nodes[5].cleanup);
    EXPECT_NE(nullptr, queue.nodes[5].customData);
    EXPECT_EQ(1, Count(TakeTrace(), "DrawBuffers"));
}

TEST_F(CommandBufferExecution, ANodeCountShortOfTheDrawsGetsNodesAppendedNotOverrun)
{
    Mesh& mesh = MakeQuadsMesh(1);
    Material* material = MakePassesMaterial("Draw", 1);
    Record()
        .Add(kRenderCommandDrawMesh, DrawMeshOf(mesh.GetInstanceID(), material->GetInstanceID()))
        .Add(kRenderCommandDrawMesh, DrawMeshOf(mesh.GetInstanceID(), material->GetInstanceID()));
    // Makes the buffer reserve one node for two draws. The first draw uses it and the second has
    // to append its own, which leaves two nodes in the queue.
    buffer->SetRenderNodeCount(1);
    Execute();
    ASSERT_EQ(2u, queue.nodes.size());
    EXPECT_NE(nullptr, queue.nodes[1].customData);
    EXPECT_EQ(2, Count(TakeTrace(), "DrawBuffers"));
}

TEST_F(CommandBufferExecution, PassIndicesDrawOneOrEveryPassAndOutOfRangeIsReportedOnce)
{
    Mesh& mesh = MakeQuadsMesh(1);
    Material* material = MakePassesMaterial("ThreePasses", 3);
    struct Row
    {
        int pass;
        int draws;
        bool reported;
    };
    // For a material of three passes, -1 draws all three, 0 and 2 draw one each, and 3 is the
    // first index past the end. A negative pass other than -1 is invalid too and does not count as
    // "every pass".
    const Row rows[] = {{-1, 3, false}, {0, 1, false}, {2, 1, false}, {3, 0, true}, {-2, 0, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE("pass " + std::to_string(row.pass));
        buffer->Clear();
        Record().Add(kRenderCommandDrawMesh, DrawMeshOf(mesh.GetInstanceID(), material->GetInstanceID(), 0, row.pass));
        ClearReportErrorOnceMessages();
        TakeTrace();
        ReportCapture reports;
        Execute();
        Execute();
        // The buffer ran twice, so pass -1 gives 6 draws here and an invalid pass gives 0.
        EXPECT_EQ(2 * row.draws, Count(TakeTrace(), "DrawBuffers"));
        if (row.reported)
        {
            ASSERT_EQ(1u, reports.Reports().size());
            EXPECT_EQ("RenderingCommandBuffer: invalid pass index " + std::to_string(row.pass) + " in DrawMesh",
                      reports.Messages()[0]);
            EXPECT_EQ(kModeScriptingError, reports.Reports()[0].mode);
        }
        else
            EXPECT_TRUE(reports.Reports().empty());
    }
}

TEST_F(CommandBufferExecution, DrawMeshSetsItsMatrixAndTransformType)
{
    Mesh& mesh = MakeQuadsMesh(1);
    Material* material = MakePassesMaterial("Draw", 1);
    DrawMeshCommand command = DrawMeshOf(mesh.GetInstanceID(), material->GetInstanceID());
    // Equal scale on all three axes makes the matrix a uniform scale, which the device is told
    // through the transform type.
    command.matrix.Get(0, 0) = 2.0f;
    command.matrix.Get(1, 1) = 2.0f;
    command.matrix.Get(2, 2) = 2.0f;
    Record().Add(kRenderCommandDrawMesh, command);
    Execute();
    // The draw sets its matrix before the end of execution sets the world matrix back, so the
    // first entry is the draw's.
    const std::vector<std::string> trace = TakeTrace({"SetWorldMatrixAndType", "SetWorldMatrix"});
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(std::string::npos, trace[0].find(", 1)")) << trace[0] << ": uniform scale is type 1";
}

TEST_F(CommandBufferExecution, DrawRendererClampsItsSubMeshToTheStaticBatchRange)
{
    Mesh& mesh = MakeQuadsMesh(6);
    Material* material = MakePassesMaterial("Draw", 1);
    MeshRenderer& renderer =
        renderer_test_support::RendererFixture::MakeMeshObject("Batched", &mesh);  // sub-meshes 2, 3, 4
    // The range starts at sub-mesh 2 and has 3 entries, so the last one is 2 + 3 - 1 = 4. The
    // command asks for 5 and must be held to 4, although the mesh itself has a sixth sub-mesh.
    renderer.SetStaticBatchInfo(2, 3);
    Record().Add(kRenderCommandDrawRenderer,
                 DrawRendererCommand{renderer.GetInstanceID(), material->GetInstanceID(), 5, -1});
    Execute();
    const std::vector<std::string> draws = TakeTrace({"DrawBuffers"});
    ASSERT_EQ(1u, draws.size());
    // Sub-mesh 4: six indices from index 24 (byte 48).
    EXPECT_NE(std::string::npos, draws[0].find("range(0 48 6 ")) << draws[0];
    ASSERT_EQ(1u, queue.nodes.size());
    // The node points at the renderer that was drawn, not just at its mesh and material.
    EXPECT_EQ(&renderer, static_cast<Renderer*>(queue.nodes[0].renderer));
}

TEST_F(CommandBufferExecution, DrawMeshInstancedRefusesAMaterialWithoutInstancing)
{
    Mesh& mesh = MakeQuadsMesh(1);
    Material* material = MakePassesMaterial("Plain", 1);
    // The instance matrices travel in a per-draw sheet as an array property, and the command
    // refers to that sheet by its index in the buffer.
    auto* sheet = OMBRA_NEW(ShaderPropertySheet, kMemTempAlloc)(kMemTempAlloc);
    const Matrix4x4f matrices[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    sheet->SetArrayProperty(ShaderPropertyId("ombra_ObjectToWorldArray"), kShaderPropertyMatrix, matrices, 2);
    const int sheetIndex = buffer->AddPerDrawSheet(sheet);
    // The buffer holds its own reference from AddPerDrawSheet, so the sheet outlives this release
    // and can be used by the executions below.
    ReleaseSharedObject(sheet, kMemTempAlloc);
    Record().Add(kRenderCommandDrawMeshInstanced,
                 DrawMeshInstancedCommand{mesh.GetInstanceID(), material->GetInstanceID(), 0, -1, sheetIndex});
    {
        ReportCapture reports;
        Execute();
        // Running it again shows that the refusal is reported only once.
        Execute();
        ASSERT_EQ(1u, reports.Reports().size());
        EXPECT_EQ("CommandBuffer: material 'Plain' cannot be used with DrawMeshInstanced because it doesn't enable "
                  "instancing.",
                  reports.Messages()[0]);
        // The report names the material as its object, so it can be traced to the asset at fault.
        EXPECT_EQ(material->GetInstanceID(), reports.Reports()[0].instanceID);
    }
    EXPECT_EQ(0, Count(TakeTrace(), "DrawBuffers"));
    // A refused draw still consumes its node, and the node stays empty, just as for a draw without
    // a mesh.
    ASSERT_EQ(2u, queue.nodes.size());
    EXPECT_EQ(nullptr, queue.nodes[0].cleanup);
}

// --- globals and keywords ----------------------------------------------------------------------

TEST_F(CommandBufferExecution, BuiltinVectorsAndMatricesGoToTheDeviceOthersToTheGlobalSheet)
{
    // A property id with the tag bits set carries a built-in's index instead of the id of a named
    // property; the execution tells the two apart by the tag.
    const std::int32_t builtinVector = std::int32_t(kBuiltinVectorTag | kBuiltinVectorTime);
    // The index 5000 lies outside the built-in vectors. The commands recorded after it still take
    // effect, so such an index does not end the walk.
    const std::int32_t badVector = std::int32_t(kBuiltinVectorTag | 5000);
    // The last built-in matrix: not one the restored camera matrices rewrite.
    const int matrixIndex = kBuiltinMatrixCount - 1;
    const std::int32_t builtinMatrix = std::int32_t(kBuiltinMatrixTag | matrixIndex);
    const std::int32_t plain = ShaderPropertyId("_Plain");
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.Get(0, 3) = 9.0f;
    Record()
        .Add(kRenderCommandSetGlobalVector, SetGlobalVectorCommand{builtinVector, Vector4f(1, 2, 3, 4)})
        .Add(kRenderCommandSetGlobalVector, SetGlobalVectorCommand{badVector, Vector4f(5, 5, 5, 5)})
        .Add(kRenderCommandSetGlobalVector, SetGlobalVectorCommand{plain, Vector4f(6, 7, 8, 9)})
        .Add(kRenderCommandSetGlobalMatrix, SetGlobalMatrixCommand{builtinMatrix, matrix});
    Execute();
    // Built-in values are read from the device, where they stay after the execution; the plain
    // property is looked up in the pass state's sheet instead.
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    EXPECT_EQ(2.0f, values.vectors[kBuiltinVectorTime].y);
    EXPECT_EQ(9.0f, values.matrices[matrixIndex].Get(0, 3));
    int count = 0;
    const auto* stored = static_cast<const Vector4f*>(
        GetShaderPassState().properties.GetPropertyData(plain, kShaderPropertyVector, 1, &count));
    ASSERT_NE(nullptr, stored);
    EXPECT_EQ(7.0f, stored->y);
}

TEST_F(CommandBufferExecution, SetKeywordLastsWhileMaterialKeywordsOnlyHoldForTheDraw)
{
    Mesh& mesh = MakeQuadsMesh(1);
    Material* material = MakePassesMaterial("Draw", 1);
    // The keyword is switched on by the material alone, so finding it enabled after the execution
    // would mean that the draw had leaked it.
    material->SetShaderKeywords("COMMAND_BUFFER_TEST_ON");
    const int materialKeyword = GetOrCreateKeywordIndex("COMMAND_BUFFER_TEST_ON");
    // Starts from a known off state, so that finding keyword 7 on afterwards can only come from
    // the command.
    GetShaderPassState().keywords.Disable(7);
    Record()
        .Add(kRenderCommandSetKeyword, SetKeywordCommand{7, 1, {}})
        .Add(kRenderCommandSetKeyword, SetKeywordCommand{300, 1, {}})  // out of range: ignored
        .Add(kRenderCommandDrawMesh, DrawMeshOf(mesh.GetInstanceID(), material->GetInstanceID()));
    Execute();
    EXPECT_TRUE(GetShaderPassState().keywords.IsEnabled(7));
    EXPECT_FALSE(GetShaderPassState().keywords.IsEnabled(materialKeyword));
    // The pass state is shared beyond this test, and the command's effect outlasts the execution,
    // so it has to be undone by hand.
    GetShaderPassState().keywords.Disable(7);
}

TEST_F(CommandBufferExecution, SetCameraMatricesSetsWhatItCarriesAndAlwaysTheClipPlanes)
{
    struct Row
    {
        std::uint8_t projection;
        std::uint8_t view;
        std::vector<std::string> operations;
    };
    // The operations listed are those of the command alone. With neither matrix carried the device
    // gets nothing, yet the clip planes are still updated.
    const Row rows[] = {
        {0, 0, {}},
        {1, 0, {"SetProjectionMatrix", "UpdateViewProjectionMatrix"}},
        // The device's view matrix recomputes the view-projection itself.
        {0, 1, {"SetViewMatrix", "UpdateViewProjectionMatrix"}},
        {1, 1, {"SetProjectionMatrix", "SetViewMatrix", "UpdateViewProjectionMatrix"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.projection) + std::to_string(row.view));
        buffer->Clear();
        // A reserved command after it marks where the end of execution starts.
        Record()
            .Add(kRenderCommandSetCameraMatrices,
                 SetCameraMatricesCommand{Matrix4x4f::identity, Matrix4x4f::identity, row.projection, row.view, {}})
            .Add(kRenderCommandReserved31, ReservedCommand{0});
        // The count adds up over executions, so it restarts for each row.
        scene.clipPlaneUpdates = 0;
        TakeTrace();
        Execute();
        std::vector<std::string> operations = RestoreOperations(
            TakeTrace({"SetProjectionMatrix", "SetViewMatrix", "UpdateViewProjectionMatrix", "SetWorldMatrix"}));
        // The end of execution starts with the last projection.
        const auto end = std::find(operations.rbegin(), operations.rend(), "SetProjectionMatrix");
        // The erase below steps one past this iterator, which is only valid if the search found
        // something.
        ASSERT_NE(operations.rend(), end);
        // A reverse iterator's base is one past its element, so stepping once more before taking
        // the base gives the element itself. For a row that carries only a projection, the trace
        // opens with SetProjectionMatrix and UpdateViewProjectionMatrix; the restoring
        // SetProjectionMatrix at index 2 and everything after it is erased, leaving those two.
        operations.erase(std::next(end).base(), operations.end());
        EXPECT_EQ(row.operations, operations);
        // One update comes from the command and one from the end of the execution.
        EXPECT_EQ(2, scene.clipPlaneUpdates);
    }
}

// --- targets and temporaries ----------------------------------------------------------------------

TEST_F(CommandBufferExecution, ReferencesResolveByTypeThenTemporaryThenObject)
{
    RenderTexture* object = MakeRenderTexture(16, 16);
    RenderTexture* depthNormals = MakeRenderTexture(32, 32);
    RenderTexture* active = MakeRenderTexture(8, 8);
    RenderTexture* cameraTarget = MakeRenderTexture(64, 64);
    scene.builtinTextures[kBuiltinTargetCameraTarget] = cameraTarget;
    scene.builtinTextures[4] = depthNormals;
    const std::int32_t temp = ShaderPropertyId("_Temp");
    const std::int32_t missing = ShaderPropertyId("_Missing");
    // The scene only needs a camera pointer that is not null. It points at an int, so nothing may
    // dereference it.
    int cameraTag = 0;
    scene.currentCamera = reinterpret_cast<Camera*>(&cameraTag);

    // A row with neither a texture nor a warning expects the temporary, whose pointer is not known
    // until the row has run.
    struct Row
    {
        const char* name;
        RenderTargetRef destination;
        RenderTexture* expected;  // null with a warning: not blitted
        const char* warning;
    };
    // A built-in type is settled first: an empty slot such as 19 gives a warning and no blit. Type
    // 20 is not treated as a slot, so its object id counts. With type 0 a property id goes before
    // the object id, and a temporary that cannot be found gives a warning.
    const Row rows[] = {
        {"current target", TypeRef(kBuiltinTargetCurrentActive), active, nullptr},
        {"camera target", TypeRef(kBuiltinTargetCameraTarget), cameraTarget, nullptr},
        {"depth-normals slot", TypeRef(4), depthNormals, nullptr},
        {"empty slot", TypeRef(19), nullptr,
         "CommandBuffer: built-in render texture type 19 not found while executing Test Buffer (Blit destination)"},
        {"object", ObjectRef(object->GetInstanceID()), object, nullptr},
        {"object of type 20", {object->GetInstanceID(), 20, -1}, object, nullptr},
        {"temporary over object", {object->GetInstanceID(), 0, temp}, nullptr, nullptr},  // the temporary
        {"missing temporary", TempRef(missing), nullptr,
         "CommandBuffer: temporary render texture _Missing not found while executing Test Buffer (Blit "
         "destination)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Rows that expect a warning leave the loop body early, so the temporaries of the row
        // before are handed back here, at the top; the call after the loop covers the last row.
        buffer->ReleaseFrameResources();
        buffer->Clear();
        GetTempRTCommand get{};
        get.propertyID = temp;
        const RenderTextureDesc desc;
        // The command stores the description as raw bytes in the stream, so it is copied in byte
        // by byte rather than assigned.
        std::memcpy(get.desc, &desc, sizeof(desc));
        // The order matters: the temporary must exist and the target must be active before the
        // blit refers to either.
        Record()
            .Add(kRenderCommandGetTempRT, get)
            .Add(kRenderCommandSetRenderTarget, SetRenderTargetCommand{ObjectRef(active->GetInstanceID()), 0, -1, 0})
            .Add(kRenderCommandBlit, BlitCommand{ObjectRef(object->GetInstanceID()), row.destination, 0, -1});
        scene.blits.clear();
        ClearReportErrorOnceMessages();
        ReportCapture reports;
        Execute();
        // Each row records its temporary ahead of the blit, so the list has an entry even when the
        // blit is refused.
        const RenderTexture* temporary = buffer->GetOwnTempRTs().back().texture;
        if (row.warning != nullptr)
        {
            EXPECT_TRUE(scene.blits.empty());
            ASSERT_EQ(1u, reports.Reports().size());
            EXPECT_EQ(row.warning, reports.Messages()[0]);
            EXPECT_EQ(kModeWarning, reports.Reports()[0].mode);
            continue;
        }
        ASSERT_EQ(1u, scene.blits.size());
        EXPECT_EQ(row.expected != nullptr ? row.expected : temporary, scene.blits[0].destination);
        EXPECT_EQ(object, scene.blits[0].source);
        EXPECT_TRUE(reports.Reports().empty());
    }
    buffer->ReleaseFrameResources();
}

TEST_F(CommandBufferExecution, SetGlobalTextureOfAnAbsentCameraTargetSetsNone)
{
    int cameraTag = 0;
    scene.currentCamera = reinterpret_cast<Camera*>(&cameraTag);
    const std::int32_t property = ShaderPropertyId("_CameraTarget");
    RenderTexture* texture = MakeRenderTexture(16, 16);
    // The real texture is set first, so the 0 found below shows that the second command replaced
    // it and was not simply skipped.
    Record()
        .Add(kRenderCommandSetGlobalTexture, SetGlobalTextureCommand{property, ObjectRef(texture->GetInstanceID())})
        .Add(kRenderCommandSetGlobalTexture, SetGlobalTextureCommand{property, TypeRef(kBuiltinTargetCameraTarget)});
    ReportCapture reports;
    Execute();
    // An absent camera target stands for the back buffer and is no error, unlike the empty slot of
    // type 19, which is warned about.
    EXPECT_TRUE(reports.Reports().empty());
    const ShaderPropertySheet& globals = GetShaderPassState().properties;
    const auto* value =
        static_cast<const TexturePropertyValue*>(globals.GetPropertyData(property, kShaderPropertyTexture, 1, nullptr));
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(0, value->textureID) << "the back buffer: no texture";
}

TEST_F(CommandBufferExecution, TemporariesWithOneIdAreAllKeptAndLookupsFindTheFirst)
{
    const std::int32_t id = ShaderPropertyId("_Twice");
    GetTempRTCommand get{};
    get.propertyID = id;
    RenderTextureDesc desc;
    desc.width = 32;
    desc.height = 16;
    std::memcpy(get.desc, &desc, sizeof(desc));
    // Both commands carry the same id and description; the second neither replaces the first nor
    // shares its texture.
    Record().Add(kRenderCommandGetTempRT, get).Add(kRenderCommandGetTempRT, get);
    Execute();
    ASSERT_EQ(2u, buffer->GetOwnTempRTs().size());
    RenderTexture* first = buffer->GetOwnTempRTs()[0].texture;
    RenderTexture* second = buffer->GetOwnTempRTs()[1].texture;
    EXPECT_NE(first, second);
    // The lookup works after Execute has returned, because the temporaries stay with the buffer
    // until ReleaseFrameResources.
    EXPECT_EQ(first, buffer->FindTempRT(id));
    EXPECT_EQ(2u, GetTempRenderTexturePool()->GetTakenCount());

    buffer->ReleaseFrameResources();
    // Both textures go back to the pool, including the second one, which a lookup by id does not
    // reach.
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
    EXPECT_FALSE(buffer->HasActiveTempRTs());
    ReportCapture reports;
    // After the clean-up a lookup returns null and reports an error, where a missing temporary
    // during execution gives only a warning.
    EXPECT_EQ(nullptr, buffer->FindTempRT(id));
    ASSERT_EQ(1u, reports.Reports().size());
    EXPECT_EQ("CommandBuffer Test Buffer FindTempRT _Twice called while command buffer is not setup for execution "
              "(m_ActiveTempRTs is NULL)",
              reports.Messages()[0]);
    EXPECT_EQ(kModeError, reports.Reports()[0].mode);
}

TEST_F(CommandBufferExecution, ARefusedTemporaryIsReportedOnceAndSkipped)
{
    GetTempRTCommand get{};
    get.propertyID = ShaderPropertyId("_Refused");
    RenderTextureDesc desc;
    desc.antiAliasing = 3;  // the pool takes 1, 2, 4 or 8
    std::memcpy(get.desc, &desc, sizeof(desc));
    Record().Add(kRenderCommandGetTempRT, get);
    ReportCapture reports;
    Execute();
    // The pool refuses again on this run, but the message must not be repeated.
    Execute();
    // A refused temporary leaves no entry behind, so the list holds no null texture for later code
    // to trip over.
    EXPECT_TRUE(buffer->GetOwnTempRTs().empty());
    ASSERT_EQ(1u, reports.Reports().size());
    EXPECT_NE(std::string::npos, reports.Messages()[0].find("_Refused"));
}

TEST_F(CommandBufferExecution, RenderTargetsSwitchedByTheBufferAreRestored)
{
    RenderTexture* before = MakeRenderTexture(16, 16);
    RenderTexture* target = MakeRenderTexture(32, 32);
    // A target other than the default is made active first, so going back to it shows a real
    // restore and not a reset to none.
    RenderTexture::SetActive(before);
    Record().Add(kRenderCommandSetRenderTarget, SetRenderTargetCommand{ObjectRef(target->GetInstanceID()), 0, -1, 0});
    Execute();
    EXPECT_EQ(before, RenderTexture::GetActive(0));
    // The active target is global state, so it is set back to none before the test ends.
    RenderTexture::SetActive(nullptr);
}

}  // namespace command_buffer_execution_tests
