/*
 * Checks the GL wrapper's state cache, deletion rules and error reports by comparing the exact
 * calls it makes with the log of a fake GL. Start gives a test a wrapper with a known baseline
 * state and an empty log; the test then sends requests and mostly compares the full list, so a
 * superfluous call fails as surely as a missing one. Where preparation makes calls of its own,
 * ClearCalls empties the log before the step under test. Errors, compile results and framebuffer
 * status are planted in the fake before the call that reads them.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLESFixture.h"

namespace graphics_api_gles_tests
{
using fake_gles::CallsStartingWith;
using fake_gles::ClearCalls;
using fake_gles::Hex;

class GraphicsApiGLESTest : public fake_gles::FakeApiFixture
{
};

TEST_F(GraphicsApiGLESTest, CachedRequestsReachGLOnlyWhenTheyChangeSomething)
{
    Start();
    // Seven requests leave three calls: each repeat is dropped, and so is the depth test, whose
    // baseline value already matches.
    api->Enable(kGLCapBlend);
    api->Enable(kGLCapBlend);
    api->Enable(kGLCapDepthTest);  // already on in the baseline
    api->Disable(kGLCapDither);
    api->Disable(kGLCapDither);
    api->UseProgram(5);
    api->UseProgram(5);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glEnable(" + Hex(GL_BLEND) + ")", "glDisable(" + Hex(GL_DITHER) + ")",
                                                 "glUseProgram(0x5)"}));

    // Until the next baseline every request reaches GL again.
    ClearCalls();
    api->Invalidate(nullptr);
    // Only the Enable that follows should be counted. Blending was already on, so one call shows
    // that the cached value is no longer used.
    ClearCalls();
    api->Enable(kGLCapBlend);
    EXPECT_EQ(CallsStartingWith("glEnable").size(), 1u);
}

TEST_F(GraphicsApiGLESTest, TextureBindingsCompareTheNameOnly)
{
    Start();
    api->BindTexture(3, 7, GL_TEXTURE_2D);
    // Unit 3 already holds name 7, so the new target goes unnoticed and nothing is sent. Callers
    // cannot count on a rebind when only the target changes.
    api->BindTexture(3, 7, GL_TEXTURE_CUBE_MAP);
    // Name 8 is new and gets bound, but unit 3 is still the active one, so glActiveTexture is not
    // repeated.
    api->BindTexture(3, 8, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glActiveTexture(" + Hex(GL_TEXTURE0 + 3) + ")",
                                                 "glBindTexture(" + Hex(GL_TEXTURE_2D) + ", 0x7)",
                                                 "glBindTexture(" + Hex(GL_TEXTURE_CUBE_MAP) + ", 0x8)"}));
}

TEST_F(GraphicsApiGLESTest, ObjectsOfAnotherContextAreNeverBoundAsThemselves)
{
    Start();
    void* other = reinterpret_cast<void*>(std::uintptr_t(0x2000));
    api->BindFramebuffer(0, ContextObjectGLES{0, other});  // name 0 while name 0 is bound: nothing
    EXPECT_TRUE(Calls().empty());
    // Framebuffer names belong to one context, so 5 could denote a different object here. The
    // wrapper binds 0xFFFFFFFF in its place, while name 6 of the current context goes through
    // unchanged. Index 0 is the draw binding.
    api->BindFramebuffer(0, ContextObjectGLES{5, other});
    api->BindFramebuffer(0, ContextObjectGLES{6, shell.context});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glBindFramebuffer(" + Hex(GL_DRAW_FRAMEBUFFER) + ", 0xFFFFFFFF)",
                                                 "glBindFramebuffer(" + Hex(GL_DRAW_FRAMEBUFFER) + ", 0x6)"}));
}

TEST_F(GraphicsApiGLESTest, ExtensionQueriesMatchWholeNamesAndObeyTheSwitch)
{
    fake_gles::Get().version = "OpenGL ES 2.0 Fake";
    // The longer name comes first, so a search that gives up after a partial hit would miss the
    // whole name behind it.
    fake_gles::Get().extensions = {"GL_OES_texture_3D_extra", "GL_OES_texture_3D", "GL_EXT_debug_label"};
    Start(kGLContextLevelES20);
    EXPECT_TRUE(api->QueryExtension("GL_OES_texture_3D"));
    EXPECT_FALSE(api->QueryExtension("GL_OES_texture"));
    EXPECT_FALSE(api->QueryExtension("GL_OES_texture_3D_"));
    EXPECT_EQ(api->GetExtensionString(), "GL_OES_texture_3D_extra GL_OES_texture_3D GL_EXT_debug_label");

    // At this level the joined string begins with a space, which the ES 2.0 string does not have.
    Start(kGLContextLevelES30);
    EXPECT_TRUE(api->QueryExtension("GL_EXT_debug_label"));
    EXPECT_EQ(api->GetExtensionString(), " GL_OES_texture_3D_extra GL_OES_texture_3D GL_EXT_debug_label");
    // Set after Start and still obeyed, so the switch is looked up at query time: the extension
    // found just above is now denied.
    fake_gles::UseFakeCommandLine({"-no-extensions"});
    EXPECT_FALSE(api->QueryExtension("GL_EXT_debug_label"));
}

TEST_F(GraphicsApiGLESTest, ClearSendsOnlyWhatIsAsked)
{
    Start();
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // With no bits set, the call returns without touching any GL state.
    api->Clear(0, color, true, 0, 1.0f);
    EXPECT_TRUE(Calls().empty());
    // The depth bit is missing, so the depth value 1.0 is never sent, while stencil value 3 is.
    api->Clear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, color, true, 3, 1.0f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glColorMask(0x0, 0x0, 0x0, 0x1)", "glClearColor(0.25, 0.5, 0.75, 1)",
                                                 "glClearStencil(3)",
                                                 "glClear(" + Hex(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) + ")",
                                                 "glColorMask(0x1, 0x1, 0x1, 0x1)"}));
}

TEST(GraphicsApiGLESClearColor, IntegerTargetsGetRoundedSaturatedValues)
{
    struct Case
    {
        float color[4];
        bool isSigned;
        // Holds signed results as their two's complement bits, so -5 is stored as 0xFFFFFFFB.
        std::uint32_t expected[4];
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Out-of-range values stop at the
    // limits of the target type, so 1e10 becomes 0x7FFFFFFF or 0xFFFFFFFF and -3 becomes 0 when
    // unsigned. NaN gives 0. The literal 4294967295.0f is really 4294967296 as a float, one above
    // the unsigned maximum, so it tests the limit too.
    const Case cases[] = {
        {{300.0f, -5.0f, 6.6f, 2.5f}, true, {300, std::uint32_t(-5), 7, 3}},
        {{-2.5f, 1e10f, -1e10f, nan}, true, {std::uint32_t(-3), 0x7FFFFFFFu, 0x80000000u, 0}},
        {{65535.0f, -3.0f, 9.4f, 1e10f}, false, {65535, 0, 9, 0xFFFFFFFFu}},
        {{nan, 0.49f, 4294967295.0f, -0.0f}, false, {0, 0, 0xFFFFFFFFu, 0}},
    };
    for (const Case& c : cases)
    {
        std::uint32_t values[4] = {};
        ClearColorToInteger(c.color, c.isSigned, values);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(values[i], c.expected[i]) << "case " << (&c - cases) << " channel " << i;
    }
}

TEST_F(GraphicsApiGLESTest, DeletedBuffersAreUnboundEverywhereFirst)
{
    Start();
    std::uint32_t none = 0;
    std::uint32_t invalid = 0xFFFFFFFFu;
    // Both 0 and 0xFFFFFFFF stand for no buffer, so neither reaches GL.
    api->DeleteBuffer(none);
    api->DeleteBuffer(invalid);
    EXPECT_TRUE(Calls().empty());

    std::uint32_t buffer = 9;
    // Slot 40 is the 0x28 in the expected call. It is unbound before the delete, so the cache
    // cannot go on holding a name that GL may hand out again.
    api->BindUniformBuffer(40, buffer);
    ClearCalls();
    api->DeleteBuffer(buffer);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glBindBufferBase(" + Hex(GL_UNIFORM_BUFFER) + ", 0x28, 0x0)",
                                                 "glDeleteBuffers(1, ptr)"}));
    // The argument is taken by reference and overwritten, which turns a second delete through the
    // same variable into a no-op.
    EXPECT_EQ(buffer, 0xFFFFFFFFu);
}

TEST_F(GraphicsApiGLESTest, CullModesOutsideTheTableAreStoredWithoutGLCalls)
{
    Start();
    // 3 has no GL equivalent in the table: it is remembered and returned by GetCullMode while GL
    // keeps its former state. The later change to 2 is then sent as usual.
    api->SetCullMode(3);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(api->GetCullMode(), 3);
    api->SetCullMode(2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glCullFace(" + Hex(GL_BACK) + ")"}));
}

TEST_F(GraphicsApiGLESTest, ClearBufferZeroesWholeWordsOnly)
{
    Start();
    // Six bytes contain one whole 4-byte word, so bytes 0 to 3 become zero and the last two keep
    // the fake's 0xAB fill. A size that is not a multiple of 4 leaves its tail as it was.
    api->ClearBuffer(4, kBindingArray, 6);
    const unsigned char* bytes = fake_gles::MappedBytes();
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
    EXPECT_EQ(bytes[4], 0xAB);
    EXPECT_EQ(bytes[5], 0xAB);
}

TEST_F(GraphicsApiGLESTest, DrawsFallBackWhenTheContextLacksInstancingOrBaseVertex)
{
    Start();
    // Changed after Start and still effective, so the capabilities are read at draw time.
    GetGraphicsCaps().hasInstancing = false;
    GetGraphicsCaps().gles.hasDrawBaseVertex = false;
    // The 4 instances do not appear in the fallback, which is one plain draw of 3 vertices. The 5
    // in the next request is likewise absent from the glDrawElements call.
    api->DrawArrays(0, 0, 3, 4);
    api->DrawElements(0, 0, 6, 5, 1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glDrawArrays(" + Hex(GL_TRIANGLES) + ", 0, 3)",
                                                 "glDrawElements(" + Hex(GL_TRIANGLES) + ", 6, " +
                                                     Hex(GL_UNSIGNED_SHORT) + ", null)"}));
}

TEST_F(GraphicsApiGLESTest, ErrorsAreReportedByNameAndCappedPerCall)
{
    Start();
    ReportCapture capture;
    fake_gles::Get().errors = {GL_INVALID_ENUM};
    EXPECT_FALSE(api->CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "plugin.cpp", 12));
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range");
    EXPECT_EQ(capture.Reports()[0].mode, kModeAssert);
    EXPECT_EQ(capture.Reports()[0].line, 12);

    capture.Clear();
    // One more than can be reported: the first 11 are taken from the queue and reported, the count
    // then exceeds 10, one notice is logged and the loop stops with a single error left. The cap
    // keeps a driver that returns errors endlessly from hanging the loop.
    fake_gles::Get().errors.assign(12, GL_OUT_OF_MEMORY);
    EXPECT_FALSE(api->CheckErrors(nullptr, "", 1));
    EXPECT_EQ(capture.Count("GL_OUT_OF_MEMORY: Not enough memory left to execute command"), 11);
    EXPECT_EQ(fake_gles::Get().errors.size(), 1u);
    int limitLines = 0;
    for (const std::string& line : capture.ConsoleLines())
        limitLines += line == "GLES: error count exceeds 10, stop reporting errors\n" ? 1 : 0;
    EXPECT_EQ(limitLines, 1);
    EXPECT_TRUE(api->CheckErrors(nullptr, "", 1) == false);  // the twelfth is still there
    // The result is true only once the queue has been found empty.
    EXPECT_TRUE(api->CheckErrors(nullptr, "", 1));
}

TEST_F(GraphicsApiGLESTest, FailedShadersAndProgramsAreReportedAndDeleted)
{
    Start();
    ReportCapture capture;
    fake_gles::Get().compileStatus = GL_FALSE;
    // With neither info log nor source available, the failure is one short message, and the name
    // is overwritten with the invalid value after deletion.
    std::uint32_t shader = 3;
    EXPECT_FALSE(api->CheckShader(shader));
    EXPECT_EQ(shader, 0xFFFFFFFFu);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"GLSL compilation failed, no infolog provided"}));
    EXPECT_TRUE(capture.ConsoleLines().size() == 1u);  // the report's own line only

    capture.Clear();
    fake_gles::Get().infoLog = "0:1: syntax error";
    fake_gles::Get().shaderSource = "void main() { oops }";
    fake_gles::Get().shaderType = GL_FRAGMENT_SHADER;
    shader = 4;
    EXPECT_FALSE(api->CheckShader(shader));
    const std::vector<std::string> lines = capture.ConsoleLines();
    const std::vector<std::string> expected = {"-------- Shader compilation failed\n", "void main() { oops }\n",
                                               "-------- failed compiling:\n", "fragment evaluation shader\n",
                                               "0:1: syntax error\n"};
    // More lines may follow, so only the first five are compared. This check also keeps begin() +
    // 5 inside the vector.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expected);

    // A failed link of the current program leaves no program in use.
    fake_gles::Get().linkStatus = GL_FALSE;
    fake_gles::Get().infoLog.clear();
    std::uint32_t program = 12;
    // Made current first, so the failed link has to reset the cached current program as well as
    // delete the object. A stale cache entry could later suppress a needed glUseProgram.
    api->UseProgram(program);
    capture.Clear();
    ClearCalls();
    EXPECT_FALSE(api->CheckProgram(program));
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"-------- GLSL link failed, no info log provided."}));
    EXPECT_EQ(api->GetCurrentProgram(), 0u);
    ClearCalls();
    api->UseProgram(13);
    EXPECT_EQ(CallsStartingWith("glUseProgram").size(), 1u);
}

TEST_F(GraphicsApiGLESTest, DeletingAFramebufferRebindsOnlyWhereItWasBound)
{
    Start();
    ContextObjectGLES framebuffer = api->CreateFramebuffer();
    // Index 1 is the read binding. The draw side never held this framebuffer, so deleting it
    // causes one rebind and not two.
    api->BindFramebuffer(1, framebuffer);
    ClearCalls();
    api->DeleteFramebuffer(framebuffer);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"glBindFramebuffer(" + Hex(GL_READ_FRAMEBUFFER) + ", 0x0)",
                                                 "glDeleteFramebuffers(1, ptr)"}));
    EXPECT_EQ(framebuffer.name, 0xFFFFFFFFu);

    // Itself as the replacement binds the default object.
    ContextObjectGLES second = api->CreateFramebuffer();
    api->BindFramebuffer(0, second);
    ClearCalls();
    api->DeleteFramebuffer(second, second);
    EXPECT_EQ(CallsStartingWith("glBindFramebuffer"),
              (std::vector<std::string>{"glBindFramebuffer(" + Hex(GL_DRAW_FRAMEBUFFER) + ", 0x0)"}));
}

TEST_F(GraphicsApiGLESTest, AnIncompleteFramebufferIsDescribedAndTheBindingRestored)
{
    Start();
    ReportCapture capture;
    fake_gles::Get().framebufferStatus = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT;
    const ContextObjectGLES framebuffer = api->CreateFramebuffer();
    // The status can only be queried for a bound framebuffer, so the check has to bind it for a
    // moment.
    EXPECT_FALSE(api->CheckFramebufferStatus(framebuffer, 1));
    EXPECT_TRUE(capture.Contains("Framebuffer fail: INCOMPLETE_ATTACHMENT\nDetailed description:\n"));
    // Start left name 0 bound here, and it is 0 again after the failed check.
    EXPECT_EQ(api->GetFramebufferBinding(0).name, 0u);
}
}  // namespace graphics_api_gles_tests
