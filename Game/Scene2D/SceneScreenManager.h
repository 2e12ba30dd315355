#pragma once
// SceneScreenManager: the device screen as the scene graph sees it. What is
// here is what scene nodes use: where the scene's origin sits on the screen
// (originX, originY as fractions of its width and height), the screen's size
// in pixels in the current orientation, and the two events nodes hook into
// (orientation changed; resized, with true when the resize came from an
// orientation change). Handlers are added and removed with compare-and-swap
// loops and run in the order they were added. Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SceneScreenManager final : public quarn::Object
{
public:
    using OrientationChangedHandler = quarn::Delegate<void()>;
    using ResizedHandler = quarn::Delegate<void(bool)>;

    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    quarn::Ref<OrientationChangedHandler> orientationChanged;
    quarn::Ref<ResizedHandler> resized;
    float originX = 0.0f;
    float originY = 0.0f;

    SceneScreenManager() = default;

    void add_orientationChanged(quarn::Ref<OrientationChangedHandler> handler)
    {
        quarn::InterlockedCombine(orientationChanged, handler);
    }
    void remove_orientationChanged(quarn::Ref<OrientationChangedHandler> handler)
    {
        quarn::InterlockedRemove(orientationChanged, handler);
    }
    void add_resized(quarn::Ref<ResizedHandler> handler) { quarn::InterlockedCombine(resized, handler); }
    void remove_resized(quarn::Ref<ResizedHandler> handler) { quarn::InterlockedRemove(resized, handler); }

    QUARN_CLASS("Game", SceneScreenManager, quarn::Object)
    {
        QUARN_FIELD(pixelWidth);
        QUARN_FIELD(pixelHeight);
        QUARN_FIELD(orientationChanged, quarn::FieldFlags::Private);
        QUARN_FIELD(resized, quarn::FieldFlags::Private);
        QUARN_FIELD(originX);
        QUARN_FIELD(originY);
        QUARN_METHOD(add_orientationChanged);
        QUARN_METHOD(remove_orientationChanged);
        QUARN_METHOD(add_resized);
        QUARN_METHOD(remove_resized);
    }
};

}  // namespace Game
