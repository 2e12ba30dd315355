// OpenGL ES contexts without a display (EGL on Mesa): both API levels,
// objects shared between contexts, the current context per thread.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include "Platform/Host/GLContext.h"

using namespace host;

TEST(HostGLContext, MakesContextsThatShareTheirObjects)
{
    std::unique_ptr<GLContext> first = GLContext::Create(3);
    // A null first context means there is no usable OpenGL ES here, which skips the test. Once one
    // has been made, a failure of the second is a real error.
    if (first == nullptr)
        GTEST_SKIP() << "no OpenGL ES through EGL on this machine";
    std::unique_ptr<GLContext> second = GLContext::Create(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GLContext::GetCurrent(), nullptr) << "making a context leaves the current one alone";
    // A level that is not supported gives null, not a context of a lower level.
    EXPECT_EQ(GLContext::Create(4), nullptr);

    ASSERT_TRUE(first->MakeCurrent());
    EXPECT_EQ(GLContext::GetCurrent(), first.get());
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // rfind with position 0 can match just at the start, which makes this a prefix test.
    EXPECT_EQ(std::string(version).rfind("OpenGL ES", 0), 0u) << version;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures merely reserves a name. The texture comes into being at its first bind, and
    // before that glIsTexture would say false in any context.
    glBindTexture(GL_TEXTURE_2D, texture);
    // Completes the creation here before another context looks at the object.
    glFinish();

    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_TRUE(glIsTexture(texture)) << "objects are shared between the host's contexts";
    // Destroys the context while it is current, after which the thread must have none rather than
    // a dangling pointer.
    second.reset();
    EXPECT_EQ(GLContext::GetCurrent(), nullptr);
    GLContext::ClearCurrent();
}

// Without a window the main window's framebuffer is an offscreen object of
// the current context: complete, with depth and stencil, made anew when the
// size changes, and cleared pixels read back.
TEST(HostGLContext, HeadlessTheWindowFramebufferIsACompleteOffscreenTarget)
{
    // Relies on no context being left current on this thread, which is why both tests finish with
    // ClearCurrent.
    EXPECT_EQ(GLContext::GetWindowFramebuffer(64, 32), 0u) << "no context is current";
    std::unique_ptr<GLContext> context = GLContext::Create(3);
    if (context == nullptr)
        GTEST_SKIP() << "no OpenGL ES through EGL on this machine";
    ASSERT_TRUE(context->MakeCurrent());
    EXPECT_EQ(GLContext::GetWindowFramebuffer(0, 32), 0u) << "an empty size has no framebuffer";

    const GLuint framebuffer = GLContext::GetWindowFramebuffer(64, 32);
    ASSERT_NE(framebuffer, 0u);
    EXPECT_EQ(GLContext::GetWindowFramebuffer(64, 32), framebuffer) << "the same size keeps the object";
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    GLint depthBits = 0, stencilBits = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                          &depthBits);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                          &stencilBits);
    EXPECT_EQ(depthBits, 24);
    EXPECT_EQ(stencilBits, 8);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    // Reads the far corner of the 64x32 target, so the clear must have reached its full width and
    // height.
    glReadPixels(63, 31, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    // Unbinds the old object before another size is asked for, since that request replaces it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    const GLuint resized = GLContext::GetWindowFramebuffer(128, 96);
    ASSERT_NE(resized, 0u);
    glBindFramebuffer(GL_FRAMEBUFFER, resized);
    GLint width = 0;
    GLint colorName = 0;
    // A framebuffer has no size of its own to ask for, so the width is read from its colour
    // attachment. The name is bound as a renderbuffer next, so the check depends on the attachment
    // being one and not a texture.
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &colorName);
    glBindRenderbuffer(GL_RENDERBUFFER, GLuint(colorName));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(width, 128);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // Done while the context is still current, because both the deletion and the glIsFramebuffer
    // check after it need one.
    GLContext::ReleaseWindowFramebuffer();
    EXPECT_FALSE(glIsFramebuffer(resized));
    GLContext::ClearCurrent();
}
