// The command table walked row by row: every row's own record, written with
// nothing in it, is decoded and run by the interpreter, each row shows the
// effect of its own body (or none, where an empty record asks for nothing),
// and the walk goes on with the command after it. A decoder table that ran
// another row's body, or a body that read past its record, fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Tests/CommandBufferTestSupport.h"

namespace command_buffer_table_tests
{
using namespace command_buffer_test;

// Appends the row's own record, value-initialised (no trailing elements).
void AddEmptyRecord(CommandRecorder& recorder, std::uint32_t id)
{
    switch (id)
    {
#define OMBRA_EMPTY_RECORD(number, name, ...) \
    case number: recorder.Add(kRenderCommand##name, name##Command{}); break;
        OMBRA_COMMAND_BUFFER_COMMANDS(OMBRA_EMPTY_RECORD)
#undef OMBRA_EMPTY_RECORD
    default: FAIL() << "no row for id " << id;
    }
}

class CommandBufferTable : public CommandBufferTest
{
protected:
    // What one execution of the buffer showed besides what every execution
    // of a marker-only stream shows: device operations beyond those, the
    // reports, the nodes taken, the blits, the clip-plane updates beyond the
    // end's one, and the values written to property 0 of the global sheet.
    // The marker's value after the run goes to m_Marker (-1: not written).
    std::vector<std::string> Observe(std::int32_t marker)
    {
        GetShaderPassState().properties.Clear(true);
        const int clipPlanesBefore = scene.clipPlaneUpdates;
        scene.blits.clear();
        TakeTrace();
        ClearReportErrorOnceMessages();
        ReportCapture reports;
        Execute();
        std::vector<std::string> seen;
        std::vector<std::string> trace = TakeTrace();
        for (const std::string& line : m_Baseline)
        {
            const auto at = std::find(trace.begin(), trace.end(), line);
            if (at != trace.end())
                trace.erase(at);
        }
        seen.insert(seen.end(), trace.begin(), trace.end());
        for (const std::string& message : reports.Messages())
            seen.push_back("report: " + message);
        if (!queue.nodes.empty())
            seen.push_back("nodes: " + std::to_string(queue.nodes.size()));
        if (!scene.blits.empty())
            seen.push_back("blits: " + std::to_string(scene.blits.size()));
        if (scene.clipPlaneUpdates - clipPlanesBefore > 1)
            seen.push_back("clip planes: " + std::to_string(scene.clipPlaneUpdates - clipPlanesBefore));
        const char* kinds[] = {"float", "vector", "matrix", "texture", "buffer"};
        for (int kind = 0; kind < 5; ++kind)
        {
            int count = 0;
            if (GetShaderPassState().properties.GetPropertyData(0, kind, 1, &count) != nullptr)
                seen.push_back(std::string("global ") + kinds[kind] + " 0");
        }
        int count = 0;
        const auto* value = static_cast<const float*>(
            GetShaderPassState().properties.GetPropertyData(marker, kShaderPropertyFloat, 1, &count));
        m_Marker = value != nullptr ? *value : -1.0f;
        buffer->ReleaseFrameResources();
        queue.Release();
        return seen;
    }

    std::vector<std::string> m_Baseline;
    float m_Marker = -1.0f;
};

TEST_F(CommandBufferTable, EveryRowRunsItsOwnBodyAndTheWalkGoesOnAfterIt)
{
    // What an empty record of each row shows (nothing: the row's body finds
    // nothing to do in it).
    const std::vector<std::string> expected[kRenderCommandCount] = {
        /* 0 DrawRenderer */ {"nodes: 1"},
        /* 1 DrawMesh */ {"nodes: 1"},
        /* 2 DrawProcedural */ {},
        /* 3 DrawProceduralIndirect */ {},
        /* 4 DrawMeshInstanced */ {"nodes: 1"},
        /* 5 DrawMeshInstancedIndirect */ {"nodes: 1"},
        /* 6 */ {"report: CommandBuffer: no compute shader 0 in SetComputeParamBytes of Test Buffer"},
        /* 7 */ {"report: CommandBuffer: no compute shader 0 in SetComputeTextureParam of Test Buffer"},
        /* 8 */ {"report: CommandBuffer: no compute shader 0 in SetComputeBufferParam of Test Buffer"},
        /* 9 */ {"report: CommandBuffer: no compute shader 0 in DispatchCompute of Test Buffer"},
        /* 10 CopyBufferCounter */ {},
        /* 11 SetRenderTarget: the back buffer, then the end's restore */
        {"SetRenderTargetsImpl({count=1 mip=0 face=0 slice=0 flags=0 color=#1 depth=#2})", "SetViewport((0 0 640 480))",
         "SetInvertProjectionMatrix(false)",
         "SetRenderTargetsImpl({count=1 mip=0 face=-1 slice=0 flags=0 color=#1 depth=#2})",
         "SetViewport((0 0 640 480))", "SetInvertProjectionMatrix(false)"},
        /* 12 SetRenderTargetMulti: no colour targets */ {},
        /* 13 SetViewport */ {"SetViewport((0 0 0 0))"},
        /* 14 CopyTexture: no mode */ {},
        /* 15 Blit: the end's restore of the target */
        {"SetRenderTargetsImpl({count=1 mip=0 face=-1 slice=0 flags=0 color=#1 depth=#2})",
         "SetViewport((0 0 640 480))", "SetInvertProjectionMatrix(false)", "blits: 1"},
        /* 16 ClearTarget */ {"Clear(0, (0 0 0 0), 0, 0)"},
        /* 17 GetTempRT */ {"report: CommandBuffer: temporary render texture  (0x0) could not be made in Test Buffer"},
        /* 18 SetGlobalFloat */ {"global float 0"},
        /* 19 SetGlobalVector */ {"global vector 0"},
        /* 20 SetGlobalMatrix */ {"global matrix 0"},
        /* 21 SetGlobalTexture */ {"global texture 0"},
        /* 22 SetGlobalBuffer */ {"global buffer 0"},
        /* 23-25 the arrays: no elements */ {},
        {},
        {},
        /* 26 SetCameraMatrices: neither matrix, still the clip planes */ {"clip planes: 2"},
        /* 27 SetShadowmapSampling: no shadow map */ {},
        /* 28 SetDepthBias */ {"SetGlobalDepthBias(0, 0)"},
        /* 29 SetKeyword: keyword 0 off, as it was */ {},
        /* 30 DevicePluginCallback */
        {"IssuePluginEventCallback(null, 0)", "BeforePluginRender()", "InvalidateState()", "AfterPluginRender()",
         "InvalidateState()"},
        /* 31, 32 reserved */ {},
        {},
    };
    const std::int32_t marker = ShaderPropertyId("_AfterTheRow");
    Record().Add(kRenderCommandSetGlobalFloat, SetGlobalFloatCommand{marker, 1.0f});
    TakeTrace();
    Execute();
    m_Baseline = TakeTrace();
    for (std::uint32_t id = 0; id < kRenderCommandCount; ++id)
    {
        SCOPED_TRACE(std::string("command ") + std::to_string(id) + " " + kRenderCommandInfo[id].name);
        buffer->Clear();
        CommandRecorder recorder = Record();
        AddEmptyRecord(recorder, id);
        recorder.Add(kRenderCommandSetGlobalFloat, SetGlobalFloatCommand{marker, float(id + 1)});
        EXPECT_EQ(expected[id], Observe(marker));
        EXPECT_EQ(float(id + 1), m_Marker) << "the command after the row ran";
    }
}

}  // namespace command_buffer_table_tests
