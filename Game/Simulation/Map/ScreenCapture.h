#pragma once
// ScreenCapture: reads a rectangle of the rendered picture into a texture
// and registers it with the scene framework's atlas registry under a name,
// so the capture is drawn like any atlas image (a snapshot of the map for
// sharing, for one).
//
// CaptureToAtlas (name, x, y, width, height, targetWidth, targetHeight):
// 1. the rectangle (pixels of the current render target, origin bottom
//    left; its position and size truncated to whole pixels) is read into a
//    texture of the next powers of two of its size, w x h, at (0, 0);
// 2. that texture is copied into a temporary render texture of w x h (the
//    visible frame is never drawn over) and the intermediate texture is
//    destroyed;
// 3. the lower left targetWidth x targetHeight pixels of the copy are read
//    into the texture that is registered under `name`, unless an atlas of
//    that name exists already: then the registry is left as it was and the
//    new texture is destroyed as well.
// It returns true when the pixels were read, whether or not they were
// registered; false, with an error report and nothing registered or left
// behind, when a read cannot succeed: a rectangle that is not finite, holds
// no pixels or is not inside the current target; a target size of no
// pixels or larger than w x h; a name an atlas region of another atlas
// already has. The render target active before the call is active again
// after it.
//
// TexturePair: a plain record of two objects, with a getter for each.
// Main thread, with the scene framework started (SceneFramework::Atlases).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TexturePair final : public quarn::Object
{
public:
    quarn::Ref<quarn::Object> first;
    quarn::Ref<quarn::Object> second;

    TexturePair(quarn::Ref<quarn::Object> a, quarn::Ref<quarn::Object> b) : first(a), second(b) {}

    quarn::Ref<quarn::Object> get_First() { return first; }
    quarn::Ref<quarn::Object> get_Second() { return second; }

    QUARN_CLASS("Game", TexturePair, quarn::Object)
    {
        QUARN_FIELD(first);
        QUARN_FIELD(second);
        QUARN_METHOD(get_First);
        QUARN_METHOD(get_Second);
    }
};

class ScreenCapture final : public quarn::Object
{
public:
    static bool CaptureToAtlas(quarn::Ref<quarn::String> name, float x, float y, float width, float height,
                               std::int32_t targetWidth, std::int32_t targetHeight);
    // The one instance, made on first use; it holds no state.
    static quarn::Ref<ScreenCapture> GetInstance();

    QUARN_CLASS("Game", ScreenCapture, quarn::Object)
    {
        QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
        QUARN_METHOD(CaptureToAtlas);
        QUARN_METHOD(GetInstance);
    }

private:
    static inline quarn::Ref<ScreenCapture> s_Instance;
};

}  // namespace Game
