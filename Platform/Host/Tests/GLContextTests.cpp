// OpenGL ES contexts without a display (EGL on Mesa): both API levels,
// objects shared between contexts, the current context per thread.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include "Platform/Host/GLContext.h"

using namespace host;

TEST(HostGLContext, MakesContextsThatShareTheirObjects)
{
    std::unique_ptr<GLContext> first = GLContext::Create(3);
    if (first == nullptr)
        GTEST_SKIP() << "no OpenGL ES through EGL on this machine";
    std::unique_ptr<GLContext> second = GLContext::Create(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GLContext::GetCurrent(), nullptr) << "making a context leaves the current one alone";
    EXPECT_EQ(GLContext::Create(4), nullptr);

    ASSERT_TRUE(first->MakeCurrent());
    EXPECT_EQ(GLContext::GetCurrent(), first.get());
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version).rfind("OpenGL ES", 0), 0u) << version;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glFinish();

    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_TRUE(glIsTexture(texture)) << "objects are shared between the host's contexts";
    second.reset();
    EXPECT_EQ(GLContext::GetCurrent(), nullptr);
    GLContext::ClearCurrent();
}
