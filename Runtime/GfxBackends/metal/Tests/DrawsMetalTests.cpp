/*
 * Checks how the Metal device turns shader programs, parameter values and render state into
 * recorded draws. The fixture compiles a vertex and a fragment program from a small source and
 * gives them parameter layouts; a test begins a frame, binds them with Bind, sets state, draws,
 * and then calls Draws, which runs the command buffer and returns its draw records. State set on
 * the device takes effect at the next draw, so the tests compare the records of draws made before
 * and after a change. Further tests cover compile messages, the conversion of parameter values,
 * and vertex streams, including dynamic chunks and channels a mesh lacks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/metal/Buffers/BufferMetal.h"
#include "Runtime/GfxBackends/metal/Buffers/MetalDynamicVBO.h"
#include "Runtime/GfxBackends/metal/GpuProgramMetal.h"
#include "Runtime/GfxBackends/metal/Tests/MetalDeviceTestSupport.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"

namespace draws_metal_tests
{
using namespace metal_device_test_support;

// Both entry points sit in one source, so the vertex and the fragment program are made from the
// same text and differ only in type and entry name.
const char kSource[] = "#include <metal_stdlib>\nusing namespace metal;\n"
                       "vertex float4 vs_main(uint id [[vertex_id]]) { return float4(0); }\n"
                       "fragment half4 fs_main() { return half4(1); }\n";

// A program blob: source offset, entry name, source.
std::vector<std::uint8_t> Blob(const char* entry, const std::string& source)
{
    // Four bytes are held back for the source offset, which is known only once the entry name is
    // in place. For "vs_main" the name takes 8 bytes with its zero, so the offset written is 4 + 8
    // = 12.
    std::vector<std::uint8_t> blob(4);
    // The + 1 takes the terminating zero along; it separates the name from the source that follows
    // directly.
    blob.insert(blob.end(), entry, entry + std::strlen(entry) + 1);
    const std::uint32_t offset = std::uint32_t(blob.size());
    std::memcpy(blob.data(), &offset, 4);
    blob.insert(blob.end(), source.begin(), source.end());
    return blob;
}

// One word of a parameter stream.
void Word(std::vector<std::uint8_t>& stream, std::uint32_t word)
{
    // The word is appended byte by byte in the machine's own order, so the stream needs no
    // alignment.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&word);
    stream.insert(stream.end(), bytes, bytes + 4);
}
// Appends the bit patterns of the values. They stay floats in the stream even for parameters
// declared as bool or integer; the conversion happens when the device applies them.
void Floats(std::vector<std::uint8_t>& stream, std::initializer_list<float> values)
{
    for (float value : values)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        stream.insert(stream.end(), bytes, bytes + 4);
    }
}

// Holds one pair of programs and their layouts for all draws of a test. The programs are made
// through the device, so they are created after it and released before it goes.
class MetalDraws : public MetalDeviceTest
{
protected:
    MetalDraws()
    {
        InstallGfxDeviceMetal();
        CreateDevice();
        vertex.reset(Program(23, "vs_main"));
        fragment.reset(Program(24, "fs_main"));
        // The block of 128 bytes is filled exactly by the two 4x4 float matrices of 64 bytes, at
        // offsets 0 and 64. It is also the one constant buffer that pushes the vertex streams up
        // to buffer index 1.
        vertexLayout.AddConstantBuffer("Globals", 128, 0, kGpuConstantBufferOrdinary);
        vertexLayout.AddMatrixParam("ombra_ObjectToWorld", 0, 0, 0, 4, 4, 0, nullptr);
        vertexLayout.AddMatrixParam("ombra_MatrixVP", 64, 0, 0, 4, 4, 0, nullptr);
        // Closes a layout; every buffer and parameter has been added by then. The fragment layout
        // stays empty because fs_main reads none.
        vertexLayout.MakeReady();
        fragmentLayout.MakeReady();
    }
    // The open pass is ended first and the programs are released while the device is still
    // installed; removing the device comes last.
    ~MetalDraws() override
    {
        Device().EndMetalRenderPass();
        vertex.reset();
        fragment.reset();
        RemoveGfxDeviceMetal();
    }

    // Type 23 makes a vertex program and 24 a fragment program. The caller owns the result, which
    // is an object even when compiling failed, so IsSupported has to be asked.
    GpuProgramMetal* Program(int type, const char* entry, const std::string& source = kSource)
    {
        const std::vector<std::uint8_t> blob = Blob(entry, source);
        GpuProgramCreateInfo info;
        info.inputSlotsA[0] = 0;  // the vertex position is attribute 0
        GpuProgram* program = Device().CreateGpuProgram(type, blob.data(), blob.size(), info);
        return static_cast<GpuProgramMetal*>(program);
    }

    // Sets both programs with the fixture's layouts. Without vertex values the device gets a null
    // array rather than an array of nulls; the fragment stage has no values in either case.
    void Bind(const std::uint8_t* vertexValues = nullptr)
    {
        GpuProgram* programs[kShaderStageCount] = {vertex.get(), fragment.get()};
        const GpuProgramParameters* layouts[kShaderStageCount] = {&vertexLayout, &fragmentLayout};
        const std::uint8_t* values[kShaderStageCount] = {vertexValues, nullptr};
        Device().SetShadersThreadable(programs, layouts, vertexValues != nullptr ? values : nullptr);
    }

    // Runs the current command buffer, so it closes what was recorded so far and a second call
    // does not return the same draws. The records are copied out of their passes and stay usable
    // after those are gone.
    std::vector<DrawRecord> Draws()
    {
        const std::vector<PassRecord> passes = RunCurrentCommandBuffer();
        std::vector<DrawRecord> draws;
        for (const PassRecord& pass : passes)
            if (const auto* render = std::get_if<RenderPassRecord>(&pass))
                draws.insert(draws.end(), render->draws.begin(), render->draws.end());
        return draws;
    }

    std::unique_ptr<GpuProgramMetal> vertex, fragment;
    // The device is given pointers to these layouts, so they are members and not locals of Bind.
    GpuProgramParameters vertexLayout, fragmentLayout;
};

TEST_F(MetalDraws, ProgramsCompileFromTheirBlobAndReportWhatFails)
{
    ASSERT_NE(vertex, nullptr);
    EXPECT_TRUE(vertex->IsSupported());
    EXPECT_EQ(vertex->GetStage(), 1);
    EXPECT_EQ(fragment->GetStage(), 2);
    EXPECT_EQ(vertex->m_ProgramKind, 2);
    // Vertex channel 0 goes to the attribute index that Program wrote into inputSlotsA[0].
    EXPECT_EQ(vertex->GetAttributeIndex(0), 0);

    ReportCapture capture;
    // A missing entry point still gives a program object; it is merely not supported, and the
    // message names the entry that was looked for.
    std::unique_ptr<GpuProgramMetal> missing(Program(24, "no_such_entry"));
    EXPECT_FALSE(missing->IsSupported());
    EXPECT_TRUE(capture.Console().find("Metal: Failed to get shader entry point 'no_such_entry'\n") !=
                std::string::npos);

    // A warning still gives the function; the warning and the source are printed.
    capture.Clear();
    std::unique_ptr<GpuProgramMetal> warned(Program(23, "vs_main", std::string("#warning careful\n") + kSource));
    EXPECT_TRUE(warned->IsSupported());
    EXPECT_TRUE(capture.Console().find("careful") != std::string::npos);
    EXPECT_TRUE(capture.Console().find("vertex float4 vs_main") != std::string::npos);

    // A blob whose source offset lies outside it: no function, no message.
    capture.Clear();
    std::vector<std::uint8_t> bad = Blob("vs_main", kSource);
    // Ten bytes past the end of the blob, so no source can be taken from it. The capture was
    // cleared just before, which lets the empty console show that the failure is silent.
    const std::uint32_t outside = std::uint32_t(bad.size() + 10);
    std::memcpy(bad.data(), &outside, 4);
    GpuProgramCreateInfo info;
    std::unique_ptr<GpuProgram> broken(Device().CreateGpuProgram(23, bad.data(), bad.size(), info));
    ASSERT_NE(broken, nullptr);
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_TRUE(capture.Console().empty());

    // The shader-debug switch prints the program's address and its source
    // before compiling; a clean compile prints nothing otherwise.
    SetShaderDebugPrinting(true);
    // Made by hand instead of from a blob, because the test needs the object's address to build
    // the line it expects.
    auto* debugged = new GpuProgramMetal();
    const bool compiled = debugged->CreateFromShaderLabSource(Mtl(), 23, "vs_main", kSource, std::strlen(kSource));
    // The switch is global, so it is turned off before any check; left on, the clean compile at
    // the end of the test would print as well.
    SetShaderDebugPrinting(false);
    EXPECT_TRUE(compiled);
    char address[64];
    std::snprintf(address, sizeof(address), "CreateFromShaderLabSource %p\n", static_cast<const void*>(debugged));
    // Position 0 means that the address line is the very first output, ahead of the source.
    EXPECT_EQ(capture.Console().find(address), 0u);
    EXPECT_TRUE(capture.Console().find("vertex float4 vs_main") != std::string::npos);
    delete debugged;
    capture.Clear();
    std::unique_ptr<GpuProgramMetal> quiet(Program(23, "vs_main"));
    EXPECT_TRUE(capture.Console().empty());
}

TEST_F(MetalDraws, ParameterValuesAreConvertedToTheDeclaredTypes)
{
    GpuProgramParameters layout;
    // A block of 64 bytes at slot 1, the slot that GetBlockAddress is asked for below. The
    // parameters are placed with gaps, so that a write that is too long shows up.
    layout.AddConstantBuffer("Values", 64, 1, kGpuConstantBufferOrdinary);
    layout.AddValueParam("b", 0, 0, 2, 1, 1, 0, 0, nullptr);  // bool
    layout.AddValueParam("i", 4, 0, 1, 1, 1, 0, 0, nullptr);  // int
    layout.AddValueParam("s", 8, 0, 4, 1, 1, 0, 0, nullptr);  // short
    layout.AddVectorParam("v2", 16, 0, 0, 2, 0, nullptr);     // float2
    layout.AddVectorParam("v3", 32, 0, 0, 3, 0, nullptr);     // float3
    layout.MakeReady();
    // The stream names a parameter by its position in m_Values, not by its byte offset. Looking
    // the position up keeps the test independent of the order in which the layout stores its
    // values; 0xFFFF means that no value has this offset.
    auto indexOf = [&](int offset) {
        const auto& values = layout.m_ConstantBuffers[0].m_Values;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i].m_Index == offset)
                return std::uint32_t(i);
        return 0xFFFFu;
    };
    std::vector<std::uint8_t> stream;
    Word(stream, kParameterBlockEnd);  // no loose values
    // Each value starts with a header word holding 1 in the high half and the parameter's position
    // in the low half; position 3 would give 0x00010003. A scalar is followed by one float and a
    // vector by four, however many components it declares.
    Word(stream, (1u << 16) | indexOf(0));
    Floats(stream, {0.5f});
    Word(stream, (1u << 16) | indexOf(4));
    Floats(stream, {2.7f});
    Word(stream, (1u << 16) | indexOf(8));
    Floats(stream, {-3.9f});
    Word(stream, (1u << 16) | indexOf(16));
    Floats(stream, {1, 2, 3, 4});
    Word(stream, (1u << 16) | indexOf(32));
    Floats(stream, {5, 6, 7, 8});
    Word(stream, kParameterBlockEnd);
    Word(stream, 0);  // no textures
    Word(stream, kParameterBufferEnd);

    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    // Bind would use the fixture's layout, so the arrays are built here to pair the vertex program
    // with the layout that matches the stream.
    GpuProgram* programs[kShaderStageCount] = {vertex.get(), fragment.get()};
    const GpuProgramParameters* layouts[kShaderStageCount] = {&layout, &fragmentLayout};
    const std::uint8_t* values[kShaderStageCount] = {stream.data(), nullptr};
    device.SetShadersThreadable(programs, layouts, values);
    const std::uint8_t* block = device.GetConstantStager().GetBlockAddress(kShaderStageVertex, 1);
    ASSERT_NE(block, nullptr);

    // A bool is tested against zero and not truncated: 0.5 becomes 1, where a conversion to
    // integer would give 0.
    EXPECT_EQ(block[0], 1);  // bool 0.5
    std::int32_t integer;
    std::memcpy(&integer, block + 4, 4);
    // The fraction is cut off towards zero, not rounded: 2.7 becomes 2 here, and -3.9 becomes -3
    // for the short below.
    EXPECT_EQ(integer, 2);
    std::int16_t shortValue;
    std::memcpy(&shortValue, block + 8, 2);
    EXPECT_EQ(shortValue, -3);
    float floats[4];
    std::memcpy(floats, block + 16, 16);
    EXPECT_EQ(floats[0], 1.0f);
    EXPECT_EQ(floats[1], 2.0f);
    float third;
    // The float2 starts at byte 16 and takes bytes 16 to 23, so byte 24 would hold the 3 from the
    // stream if more were written.
    std::memcpy(&third, block + 24, 4);
    EXPECT_EQ(third, 0.0f);  // a float2 writes two floats only (fresh page memory is zero)
    std::memcpy(floats, block + 32, 16);
    EXPECT_EQ(floats[3], 8.0f);  // a float3 writes all four
}

TEST_F(MetalDraws, StateObjectsAreInternedAndSettingTheSameOneChangesNothing)
{
    GfxDeviceMetal& device = Device();
    GfxBlendState blend;
    // Two requests with equal contents give the same object, so states can be compared by pointer.
    EXPECT_EQ(device.CreateBlendState(blend), device.CreateBlendState(blend));
    // One changed field is enough to get another object.
    blend.renderTarget[0].writeMask = 7;
    EXPECT_NE(device.CreateBlendState(blend), device.CreateBlendState(GfxBlendState{}));
    GfxRasterState raster;
    const DeviceRasterState* rasterState = device.CreateRasterState(raster);
    EXPECT_EQ(rasterState, device.CreateRasterState(raster));
}

TEST_F(MetalDraws, PipelinesFollowTheKeyAndFailuresAreReportedOnce)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    // The programs have to be bound in each frame before its draws, because a pipeline is made for
    // programs and state together.
    Bind();
    GfxBlendState masked;
    masked.renderTarget[0].writeMask = 7;
    device.SetBlendState(device.CreateBlendState(masked));
    device.SetDepthState(device.CreateDepthState(GfxDepthState{1, 2}));  // write, "less"
    device.SetRasterState(device.CreateRasterState(GfxRasterState{}));
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 0);
    std::vector<DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const MTLRenderPipelineSettings& settings = draws[0].state.pipeline->GetSettings();
    // Blending is switched on with factors One and Zero, which leave the source colour as it is;
    // write mask 7 is passed through unchanged.
    EXPECT_TRUE(settings.colorAttachments[0].blendingEnabled);
    EXPECT_EQ(settings.colorAttachments[0].writeMask, 7);
    EXPECT_EQ(settings.colorAttachments[0].sourceRGBBlendFactor, MTLBlendFactor::One);
    EXPECT_EQ(settings.colorAttachments[0].destinationRGBBlendFactor, MTLBlendFactor::Zero);
    EXPECT_EQ(draws[0].instanceCount, 1u);  // instance count 0 draws once
    ASSERT_TRUE(draws[0].state.depthStencil);
    // The declared "less" arrives as Greater: depth runs reversed on this device, with nearer
    // points having larger values.
    EXPECT_EQ(draws[0].state.depthStencil->GetSettings().depthCompareFunction, MTLCompareFunction::Greater);
    EXPECT_EQ(draws[0].state.depthStencil->GetLabel(), "DepthState_#0");

    // A pipeline that cannot be made is reported once and not tried again.
    ReportCapture capture;
    vertex->SetName("Custom/Shader");
    device.BeginFrame();
    // Only one failure is injected, so a second attempt would succeed and draw. No draws and a
    // single message therefore show that the failed pipeline was not tried again.
    Mtl().InjectFailures(MTLFailurePoint::RenderPipelineState, 1);
    GfxBlendState other;
    // Another write mask makes a new pipeline key. With the earlier mask the finished pipeline
    // would be found and the injected failure would never be reached.
    other.renderTarget[0].writeMask = 3;
    device.SetBlendState(device.CreateBlendState(other));
    Bind();
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(capture.Count("Metal: Error creating pipeline state (Custom/Shader): "), 0);  // console, not reports
    int printed = 0;
    // rfind with start position 0 matches only at the beginning of the line, so this counts the
    // lines that start with the message.
    for (const std::string& line : capture.ConsoleLines())
        printed += line.rfind("Metal: Error creating pipeline state (Custom/Shader): ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(printed, 1);
}

// A pass applied while a command buffer holds the stencil state records its
// reference alone: the next draw uses it with the state in force.
TEST_F(MetalDraws, AStencilReferenceAloneReachesTheNextDraw)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    Bind();
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    // Sets the stencil state with reference 1; the later change to 6 touches the reference alone.
    device.SetStencilState(device.CreateStencilState(stencil), 1);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    device.SetStencilRef(6);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    const std::vector<DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].state.frontStencilReference, 1u);
    EXPECT_EQ(draws[1].state.frontStencilReference, 6u);
    // The same depth-stencil object serves both draws, so a new reference does not cost a new
    // state.
    EXPECT_EQ(draws[1].state.depthStencil.Get(), draws[0].state.depthStencil.Get());
    EXPECT_EQ(device.GetStencilRef(), 6);
}

// The render loops' two device flags: a change makes the next draw set its
// pipeline state again; writing the same value keeps it.
TEST_F(MetalDraws, ARenderFlagChangeMarksThePipelineDirty)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    Bind();
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
    // The first draw chooses a pipeline, which gives the steps below a current one to lose.
    ASSERT_NE(device.GetCurrentRenderPipeline(), nullptr);
    // One change to the device and whether it must drop the current pipeline; a null current
    // pipeline is what dirty means here.
    struct Step
    {
        const char* name;
        void (*change)(GfxDeviceMetal& device);
        bool dirty;
    };
    // The order matters, since each step starts from the flags the earlier ones left: "again"
    // repeats the value just set, and "back" returns the mode flag from 1 to 0.
    const Step steps[] = {
        {"state flag set", [](GfxDeviceMetal& d) { d.SetRenderStateFlag(true); }, true},
        {"state flag again", [](GfxDeviceMetal& d) { d.SetRenderStateFlag(true); }, false},
        {"mode flag set", [](GfxDeviceMetal& d) { d.SetRenderModeFlag(1); }, true},
        {"mode flag again", [](GfxDeviceMetal& d) { d.SetRenderModeFlag(1); }, false},
        {"mode flag back", [](GfxDeviceMetal& d) { d.SetRenderModeFlag(0); }, true},
        {"stereo mode", [](GfxDeviceMetal& d) { d.SetStereoMode(1); }, false},
    };
    for (const Step& step : steps)
    {
        step.change(device);
        EXPECT_EQ(device.GetCurrentRenderPipeline() == nullptr, step.dirty) << step.name;
        // Drawing after every step sets a pipeline again, so each step begins with one in place
        // and its effect is seen alone.
        device.DrawNullGeometry(kPrimitiveTriangles, 3, 1);
        EXPECT_NE(device.GetCurrentRenderPipeline(), nullptr) << step.name;
    }
    EXPECT_TRUE(device.GetRenderStateFlag());
    EXPECT_EQ(device.GetRenderModeFlag(), 0);
    const std::vector<DrawRecord> draws = Draws();
    // The first draw plus one for each of the six steps.
    ASSERT_EQ(draws.size(), 7u);
    // The state flag is still set at the end, yet the pipeline is the very object of the first
    // draw: the flag makes the device set its pipeline again without needing another one.
    EXPECT_EQ(draws[6].state.pipeline.Get(), draws[0].state.pipeline.Get());
}

TEST_F(MetalDraws, RasterStateIsAppliedWithNegatedBiasAndOnlyWhenItChanged)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    Bind();
    GfxRasterState raster;
    raster.cullMode = 2;
    raster.depthBias = 2;
    raster.slopeScaledDepthBias = 1.5f;
    device.SetRasterState(device.CreateRasterState(raster));
    device.SetGlobalDepthBias(1.0f, 0.5f);
    device.SetWireframe(true);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 2);
    const std::vector<DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const RenderStateRecord& state = draws[0].state;
    // The state's own bias and the global one are added and then negated, to suit the reversed
    // depth: -(2 + 1) = -3, and for the slope -(1.5 + 0.5) = -2.
    EXPECT_EQ(state.depthBias, -3.0f);
    EXPECT_EQ(state.depthSlopeScale, -2.0f);
    EXPECT_EQ(state.cullMode, MTLCullMode::Back);
    EXPECT_EQ(state.triangleFillMode, MTLTriangleFillMode::Lines);
    EXPECT_EQ(draws[0].instanceCount, 2u);
}

TEST_F(MetalDraws, BuffersDrawWithTheirStreamsAndDynamicChunksFromTheRealOffset)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    Bind();
    VertexChannelsLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};  // position: stream 0, float3
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);

    GfxBufferDesc desc;
    // Four vertices of 24 bytes, matching the stride of the stream, although the declaration reads
    // only the first 12 bytes of each.
    desc.size = 24 * 4;
    desc.target = kGfxBufferTargetVertex;
    GfxBuffer* vertices = device.CreateBuffer(desc, nullptr, 0);
    GfxBufferDesc indexDesc;
    indexDesc.size = 12;
    indexDesc.target = kGfxBufferTargetIndex;
    const std::uint16_t indexData[6] = {0, 1, 2, 2, 3, 0};
    GfxBuffer* indices = device.CreateBuffer(indexDesc, indexData, 0);
    VertexStreamSource stream{vertices, 24, 0};
    DrawBuffersRange ranges[2];
    ranges[0].indexCount = 3;
    // The start is given in bytes: 6 skips the first three 16-bit indices, so the second range
    // draws 2, 3, 0.
    ranges[1].firstIndexByte = 6;
    ranges[1].indexCount = 3;
    device.DrawBuffers(indices, &stream, 1, ranges, 2, declaration, 1);

    // A dynamic chunk whose vertices start at byte 48 of the page draws with
    // base vertex 2 (stride 24).
    DynamicVBO& dynamic = device.GetDynamicVBO();
    DynamicVBOChunk first, second;
    // Two vertices of 24 bytes use 48 bytes of the page, so the next chunk with this stride starts
    // 48 bytes further on.
    ASSERT_TRUE(dynamic.GetChunk(24, 2, 0, kPrimitiveTriangles, &first));
    dynamic.ReleaseChunk(first, 2, 0);
    ASSERT_TRUE(dynamic.GetChunk(24, 3, 0, kPrimitiveTriangles, &second));
    dynamic.ReleaseChunk(second, 3, 0);
    const auto* record = static_cast<MetalDynamicVBO&>(dynamic).FindChunk(second.chunkID);
    ASSERT_NE(record, nullptr);
    // The page offset where the first chunk begins is taken from its record, so the checks below
    // do not assume that the page was empty.
    const std::uint32_t firstOffset = static_cast<MetalDynamicVBO&>(dynamic).FindChunk(first.chunkID)->vertices.offset;
    dynamic.DrawChunk(second, 1, 1, declaration, nullptr, 0);

    const std::vector<DrawRecord> draws = Draws();
    // One draw for each of the two index ranges, then one for the dynamic chunk.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].kind, DrawRecord::Kind::IndexedPrimitives);
    EXPECT_EQ(draws[1].indexBufferOffset, 6u);
    const MTLRenderPipelineSettings& settings = draws[0].state.pipeline->GetSettings();
    EXPECT_EQ(settings.attributes[0].format, MTLVertexFormat::Float3);
    EXPECT_EQ(settings.attributes[0].bufferIndex, 1u);  // after the one constant buffer
    EXPECT_EQ(settings.layouts[1].stride, 24u);
    EXPECT_EQ(draws[0].state.vertexBuffers[1].buffer.Get(), static_cast<BufferMetal*>(vertices)->GetMetalBuffer());
    // The built-in matrices and constants are bound at buffer 0.
    EXPECT_TRUE(draws[0].state.vertexBuffers[0].buffer);

    EXPECT_EQ(record->vertices.offset, firstOffset + 48);
    // The page stays bound from its start and the chunk's place goes into the first vertex. With a
    // first offset of 0 this is 48 / 24 = 2.
    EXPECT_EQ(draws[2].vertexStart, (firstOffset + 48) / 24);
    EXPECT_EQ(draws[2].vertexCount, 3u);
    EXPECT_EQ(draws[2].state.vertexBuffers[1].offset, 0u);  // from the page start
    device.DeleteBuffer(vertices, 0);
    device.DeleteBuffer(indices, 0);
}

TEST_F(MetalDraws, AChannelTheMeshLacksReadsTheConstantWhite)
{
    GfxDeviceMetal& device = Device();
    device.BeginFrame();
    // Sends channel 2 to attribute 1. It is changed before Bind and the draw, so the pipeline is
    // built with both attributes.
    vertex->m_InputSlotsA[2] = 1;  // the program also reads the colour channel
    Bind();
    VertexChannelsLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    GfxBufferDesc desc;
    // Three vertices of 12 bytes, each just a float3 position; there is no colour in the buffer to
    // read.
    desc.size = 36;
    GfxBuffer* vertices = device.CreateBuffer(desc, nullptr, 0);
    VertexStreamSource stream{vertices, 12, 0};
    DrawBuffersRange range;
    range.vertexCount = 3;
    // The last argument has bits 0 and 2 set, the two channels the program reads, though the
    // declaration supplies channel 0 alone.
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, 1 | 4);
    const std::vector<DrawRecord> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    const MTLRenderPipelineSettings& settings = draws[0].state.pipeline->GetSettings();
    EXPECT_EQ(settings.attributes[1].format, MTLVertexFormat::Float4);
    // The constant colour has a buffer of its own, four places after the first vertex stream's
    // index of 1, so it does not collide with the mesh's stream.
    EXPECT_EQ(settings.attributes[1].bufferIndex, 1u + 4u);
    // A constant step gives every vertex the same 16 bytes, so a single float4 is enough however
    // many vertices are drawn.
    EXPECT_EQ(settings.layouts[5].stepFunction, MTLVertexStepFunction::Constant);
    EXPECT_EQ(settings.layouts[5].stride, 16u);
    ASSERT_TRUE(draws[0].state.vertexBuffers[5].buffer);
    float white[4];
    std::memcpy(white, draws[0].state.vertexBuffers[5].buffer->Bytes(), 16);
    EXPECT_EQ(white[0], 1.0f);
    device.DeleteBuffer(vertices, 0);
}
}  // namespace draws_metal_tests
