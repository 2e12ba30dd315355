#pragma once
// Capability detection of the OpenGL ES back end: fills GraphicsCaps and its
// GLES part from the GL version, renderer and vendor strings, the extension
// list and the GL limits, then decides which render-texture formats work by
// building a small framebuffer for each.
//
// Contract:
// - Runs on the thread that owns the current context, inside
//   GraphicsApiGLES::Init (entry points loaded first; the format tests after
//   the translation tables exist).
// - level is in/out: it enters as the requested GLContextLevel and leaves as
//   the level used, the smaller of the requested and the supported one.
// - Every field the detection owns is overwritten, so a second device starts
//   from scratch. Nothing fails: a missing extension leaves its capability
//   off; no capability is ever taken from whether an entry point resolved.
// - "force-clamped" grants only what the level guarantees; "no-extensions"
//   makes every extension absent.

#include <cstdint>

class GraphicsApiGLES;
struct GraphicsCaps;

void DetectGLCaps(GraphicsApiGLES& api, GraphicsCaps& caps, int& level);
void DetectRenderTextureFormats(GraphicsApiGLES& api, GraphicsCaps& caps);
bool TestRenderTextureFormat(GraphicsApiGLES& api, const GraphicsCaps& caps, int renderTextureFormat);

// The version string split as the detection reads it: the ES major version
// (0 unless the string starts "OpenGL ES <n>"), the driver text ("n/a" when
// absent) and the full version string.
struct GLVersionInfoGLES
{
    int esVersion = 0;
    const char* driverBegin = nullptr;  // the rest after the third word, or null
    bool startsWithOpenGL = false;
};
GLVersionInfoGLES ParseGLVersionString(const char* version);
