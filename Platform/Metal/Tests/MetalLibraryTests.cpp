/*
 * Checks how shader source becomes a library, how functions from it become pipeline states, and
 * what the device reports about its features. Source goes through one helper that hands back the
 * library and the message text together, since a message can accompany success as well as failure.
 * The pipeline tests then fetch functions by name, fill in descriptors and look at either the
 * error or the settings held by the state. The remaining tests change device options and the
 * availability of the system device.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Metal/Tests/MetalTestSupport.h"

namespace metal_library_tests
{

using namespace metal;
using metal_test_support::MetalDeviceTest;

class MetalLibrary : public MetalDeviceTest
{
protected:
    // Returns the library, or an empty Ref on failure, and copies the error text into message when
    // one is given. A non-null error does not mean failure here: a source with #warning yields
    // both a library and an error object carrying the warning. Callers therefore test the Ref for
    // success and the string for the text. The string is emptied when there is no error, so a
    // message from an earlier call cannot linger.
    Ref<MTLLibrary> Compile(const std::string& source, std::string* message = nullptr)
    {
        MTLError* error = nullptr;
        auto library = Ref<MTLLibrary>::Adopt(Device().NewLibraryWithSource(source, nullptr, &error));
        if (message)
            *message = error ? error->GetLocalizedDescription() : std::string();
        // The error arrives as a raw pointer that this function has to release, and its text has
        // been copied out by now.
        if (error)
            error->Release();
        return library;
    }

    // Holds one function of each kind, plus one inside a line comment and one inside a block
    // comment, so that a search which ignores comments properly finds three names and not five.
    // The struct VOut gives a declared name that is not a function.
    const char* kSource = "#include <metal_stdlib>\n"
                          "using namespace metal;\n"
                          "struct VOut { float4 pos [[position]]; };\n"
                          "// fragment half4 commented_out() {}\n"
                          "/* kernel void also_commented(uint i) {} */\n"
                          "vertex VOut vs_main(uint id [[vertex_id]], constant float4* v [[buffer(0)]])\n"
                          "{ VOut o; o.pos = v[id]; return o; }\n"
                          "fragment half4 fs_main(VOut in [[stage_in]]) { return half4(1); }\n"
                          "kernel void cs_main(uint2 gid [[thread_position_in_grid]]) {}\n";
};

TEST_F(MetalLibrary, EntryPointsAreTheDeclaredQualifiedFunctions)
{
    Ref<MTLLibrary> library = Compile(kSource);
    ASSERT_TRUE(library);
    struct Case
    {
        const char* name;
        bool found;
        // Compared only when found is true; the rows that expect no function carry a filler value.
        MTLFunctionType type;
    } cases[] = {
        {"vs_main", true, MTLFunctionType::Vertex},         {"fs_main", true, MTLFunctionType::Fragment},
        {"cs_main", true, MTLFunctionType::Kernel},         {"commented_out", false, MTLFunctionType::Fragment},
        {"also_commented", false, MTLFunctionType::Kernel}, {"VOut", false, MTLFunctionType::Vertex}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto function = Ref<MTLFunction>::Adopt(library->NewFunctionWithName(c.name));
        ASSERT_EQ(static_cast<bool>(function), c.found);
        if (function)
        {
            EXPECT_EQ(function->GetFunctionType(), c.type);
        }
    }
}

TEST_F(MetalLibrary, ErrorDirectivesFailAndWarningsComeBackWithTheLibrary)
{
    std::string message;
    EXPECT_FALSE(Compile("vertex float4 a() { return 0; }\n  #error unsupported platform\n", &message));
    EXPECT_EQ(message, "Compilation failed: \n\nprogram_source:2: error: unsupported platform");

    Ref<MTLLibrary> library = Compile("#warning slow path\nkernel void k(uint i) {}\n", &message);
    ASSERT_TRUE(library);
    EXPECT_EQ(message, "Compilation succeeded with: \n\nprogram_source:1: warning: slow path");
    EXPECT_EQ(library->GetEntryPoints().size(), 1u);

    // The count of 1 covers the next library creation, so valid source is used to show that the
    // failure comes from the injection.
    Device().InjectFailures(MTLFailurePoint::Library, 1);
    EXPECT_FALSE(Compile(kSource, &message));
    EXPECT_EQ(message, "Compilation failed: internal error (injected)");
}

TEST_F(MetalLibrary, PipelineDescriptorsTheFrameworkRefusesComeBackAsErrors)
{
    Ref<MTLLibrary> library = Compile(kSource);
    auto vs = Ref<MTLFunction>::Adopt(library->NewFunctionWithName("vs_main"));
    auto fs = Ref<MTLFunction>::Adopt(library->NewFunctionWithName("fs_main"));
    struct Case
    {
        const char* expected;
        // A plain function pointer accepts only lambdas without captures, which is why both
        // functions are passed as arguments even where a case ignores them.
        void (*change)(MTLRenderPipelineDescriptor&, MTLFunction* vs, MTLFunction* fs);
    } cases[] = {
        {"No vertex function was set",
         [](MTLRenderPipelineDescriptor& d, MTLFunction*, MTLFunction*) { d.vertexFunction = {}; }},
        {"Function fs_main is not a vertex function",
         [](MTLRenderPipelineDescriptor& d, MTLFunction*, MTLFunction* fs) { d.vertexFunction = fs; }},
        {"Function vs_main is not a fragment function",
         [](MTLRenderPipelineDescriptor& d, MTLFunction* vs, MTLFunction*) { d.fragmentFunction = vs; }},
        {"Colour attachment 1 has the non-renderable pixel format ETC2_RGB8",
         [](MTLRenderPipelineDescriptor& d, MTLFunction*, MTLFunction*) {
             d.colorAttachments[1]->pixelFormat = MTLPixelFormat::ETC2_RGB8;
         }},
        {"The depth attachment pixel format Stencil8 is not a depth format",
         [](MTLRenderPipelineDescriptor& d, MTLFunction*, MTLFunction*) {
             d.depthAttachmentPixelFormat = MTLPixelFormat::Stencil8;
         }},
        {"Sample count 8 is not supported",
         [](MTLRenderPipelineDescriptor& d, MTLFunction*, MTLFunction*) { d.sampleCount = 8; }},
        {"Vertex buffer layout 2 needs a stride that is a non-zero multiple of 4",
         [](MTLRenderPipelineDescriptor& d, MTLFunction*, MTLFunction*) {
             d.vertexDescriptor = Ref<MTLVertexDescriptor>::Adopt(new MTLVertexDescriptor());
             d.vertexDescriptor->attributes[0]->format = MTLVertexFormat::Float4;
             d.vertexDescriptor->attributes[0]->bufferIndex = 2;
             // 6 is not zero but leaves a remainder of 2 when divided by 4, so it breaks the
             // multiple rule alone. Attribute 0 reads from buffer 2, which ties this layout to the
             // vertex input.
             d.vertexDescriptor->layouts[2]->stride = 6;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        // Each case starts from a fresh descriptor with matching functions and a renderable colour
        // format, then changes one aspect, so the expected message can be traced to that change.
        auto d = Ref<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
        d->vertexFunction = vs;
        d->fragmentFunction = fs;
        d->colorAttachments[0]->pixelFormat = MTLPixelFormat::BGRA8Unorm;
        c.change(*d, vs.Get(), fs.Get());
        MTLError* error = nullptr;
        EXPECT_EQ(Device().NewRenderPipelineStateWithDescriptor(d.Get(), &error), nullptr);
        // Stops the test here if no error was set, since the next lines dereference the pointer.
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetLocalizedDescription(), c.expected);
        error->Release();
    }
}

TEST_F(MetalLibrary, StatesKeepACopyOfTheirDescriptor)
{
    Ref<MTLLibrary> library = Compile(kSource);
    auto d = Ref<MTLRenderPipelineDescriptor>::Adopt(new MTLRenderPipelineDescriptor());
    d->vertexFunction = Ref<MTLFunction>::Adopt(library->NewFunctionWithName("vs_main"));
    d->colorAttachments[0]->pixelFormat = MTLPixelFormat::RGBA8Unorm;
    d->colorAttachments[0]->blendingEnabled = true;
    d->colorAttachments[0]->writeMask = 7;
    d->depthAttachmentPixelFormat = MTLPixelFormat::Depth32Float;
    auto state = Ref<MTLRenderPipelineState>::Adopt(Device().NewRenderPipelineStateWithDescriptor(d.Get(), nullptr));
    ASSERT_TRUE(state);
    // Edits the descriptor after the state exists. The state must still report 7; a state that
    // merely pointed at the descriptor would report 15.
    d->colorAttachments[0]->writeMask = 15;
    EXPECT_EQ(state->GetSettings().colorAttachments[0].writeMask, 7);
    EXPECT_TRUE(state->GetSettings().colorAttachments[0].blendingEnabled);
    EXPECT_EQ(state->GetSettings().vertexFunction, "vs_main");
    // No fragment function was set, and creation still succeeds: unlike the vertex function, it is
    // optional, and its recorded name is empty.
    EXPECT_TRUE(state->GetSettings().fragmentFunction.empty());

    auto compute = Ref<MTLComputePipelineDescriptor>::Adopt(new MTLComputePipelineDescriptor());
    compute->computeFunction = Ref<MTLFunction>::Adopt(library->NewFunctionWithName("cs_main"));
    auto kernel =
        Ref<MTLComputePipelineState>::Adopt(Device().NewComputePipelineStateWithDescriptor(compute.Get(), nullptr));
    ASSERT_TRUE(kernel);
    EXPECT_EQ(kernel->GetFunctionName(), "cs_main");

    auto depth = Ref<MTLDepthStencilDescriptor>::Adopt(new MTLDepthStencilDescriptor());
    depth->depthCompareFunction = MTLCompareFunction::GreaterEqual;
    depth->frontFaceStencil->stencilCompareFunction = MTLCompareFunction::Equal;
    auto depthState = Ref<MTLDepthStencilState>::Adopt(Device().NewDepthStencilStateWithDescriptor(depth.Get()));
    ASSERT_TRUE(depthState);
    EXPECT_EQ(depthState->GetSettings().depthCompareFunction, MTLCompareFunction::GreaterEqual);
    EXPECT_EQ(depthState->GetSettings().front.compare, MTLCompareFunction::Equal);
    // Only the front face was changed, so the back face shows the default and proves that the two
    // are kept apart.
    EXPECT_EQ(depthState->GetSettings().back.compare, MTLCompareFunction::Always);
}

class MetalOldDevice : public MetalDeviceTest
{
protected:
    // Static because it is called to build the argument for the base constructor, before any part
    // of this object exists.
    static MTLDeviceOptions Options()
    {
        MTLDeviceOptions options;
        // Feature sets form a bit mask indexed by the enum value, so this device reports exactly
        // one of them.
        options.featureSets = 1u << static_cast<uint32_t>(MTLFeatureSet::iOS_GPUFamily1_v1);
        options.respondsToSupportsTextureSampleCount = false;
        return options;
    }
    MetalOldDevice() : MetalDeviceTest(Options()) {}
};

TEST_F(MetalOldDevice, FeatureSetsAndSampleCountAnswersFollowTheOptions)
{
    EXPECT_EQ(Device().GetName(), "Ombra CPU Metal");
    EXPECT_TRUE(Device().SupportsFeatureSet(MTLFeatureSet::iOS_GPUFamily1_v1));
    EXPECT_FALSE(Device().SupportsFeatureSet(MTLFeatureSet::iOS_GPUFamily3_v2));
    EXPECT_FALSE(Device().RespondsToSupportsTextureSampleCount());
    // Setting all bits at run time makes the feature set that was refused above available, so the
    // answer is read from the current mask and not fixed at creation.
    Device().SetFeatureSets(~0u);
    EXPECT_TRUE(Device().SupportsFeatureSet(MTLFeatureSet::iOS_GPUFamily3_v2));
}

TEST(MetalSystemDevice, TheMachineMayHaveNone)
{
    SetSystemDefaultDeviceAvailable(false);
    EXPECT_EQ(MTLCreateSystemDefaultDevice(), nullptr);
    // The switch is global to the process, so it must be turned back on, both for the check below
    // and for tests that run later.
    SetSystemDefaultDeviceAvailable(true);
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), "Ombra CPU Metal");
    device->Release();
}

}  // namespace metal_library_tests
