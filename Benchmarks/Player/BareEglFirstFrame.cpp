// The anchor of the player's start-up: the least a program does to show a
// first frame on the same driver. It opens the surfaceless EGL display, makes
// an OpenGL ES 3 context, renders into a 1024 x 768 framebuffer object (the
// player's default headless screen), compiles and links one shader program,
// clears, draws one triangle, reads one pixel back (the frame is finished)
// and exits. Exit status 0 only when every step worked.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstring>

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

const char* const kVertexShader = "#version 300 es\n"
                                  "in vec4 position;\n"
                                  "void main() { gl_Position = position; }\n";
const char* const kFragmentShader = "#version 300 es\n"
                                    "precision mediump float;\n"
                                    "out vec4 color;\n"
                                    "void main() { color = vec4(1.0, 0.5, 0.25, 1.0); }\n";

// Each way of failing ends in EGL_NO_DISPLAY, so main needs a single test. A display returned from
// here is already initialized.
EGLDisplay OpenDisplay()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return EGL_NO_DISPLAY;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return EGL_NO_DISPLAY;
    return display;
}

// Returns 0 when compilation fails. A shader that could not be created is 0 as well, so the caller
// checks one value for both.
GLuint Compile(GLenum stage, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    // Starts as false so that a query that writes nothing counts as a failure.
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled == GL_TRUE ? shader : 0;
}

// Needs a current context. The GL objects made here are not deleted one by one; they go with the
// context, which main destroys whether or not the frame was drawn.
bool DrawFrame()
{
    GLuint color = 0;
    GLuint framebuffer = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    // The context has no surface and so no usable default framebuffer; both the draw and the read
    // depend on this one being complete.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;

    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vertex == 0 || fragment == 0)
        return false;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Takes effect only at the next link, so it must come before glLinkProgram. Index 0 is the one
    // the vertex array setup below uses.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
        return false;

    // Three x, y, z, w vertices. With w at 1 they map to pixels (256, 192), (768, 192) and (512,
    // 576), which puts the centre pixel (512, 384) inside.
    const float triangle[] = {-0.5f, -0.5f, 0.0f, 1.0f, 0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.5f, 0.0f, 1.0f};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);

    // There is no window surface for the viewport to take its size from.
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    unsigned char pixel[4] = {};
    glReadPixels(kWidth / 2, kHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The triangle's red of 1.0 reads back as 255 and the clear's 0.1 as about 26, so this tells a
    // drawn triangle from a bare clear. A failed read leaves the 0 set above.
    return glGetError() == GL_NO_ERROR && pixel[0] == 255;
}
}  // namespace

int main()
{
    EGLDisplay display = OpenDisplay();
    if (display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_ES_API))
    {
        std::fputs("no surfaceless EGL display\n", stderr);
        return 1;
    }
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // If nothing matches, configs stays 0 and the context is created without a config.
    eglChooseConfig(display, configAttributes, &config, 1, &configs);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context =
        eglCreateContext(display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    {
        std::fputs("no OpenGL ES 3 context\n", stderr);
        return 1;
    }
    const bool drawn = DrawFrame();
    // A context that is still current is only marked for destruction, so it is released first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    if (!drawn)
        std::fputs("the frame was not drawn\n", stderr);
    return drawn ? 0 : 1;
}
