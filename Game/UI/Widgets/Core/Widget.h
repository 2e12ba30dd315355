#pragma once
// Widget: the base of every interactive element of the interface, a scene
// container with an input lock and an audio tag.
//
// - InputLocked: while set the widget ignores every touch, hover and key.
//   set_InputLocked calls OnInputLockChanged after every store, changed or
//   not, so containers that hand one lock down can rely on the call.
// - SetTheme: the widget's theme operation, which containers (the scroll
//   panel, the item list layers) call on every widget they hold when the
//   map theme changes; empty here, widgets with themed colours override it.
// - AudioTag: the bit mask that names the widget's family to the sound
//   modules (default 1). A pattern with a widget mask matches an event only
//   when the mask shares a bit with the source widget's tag; tag 0 never
//   matches such a pattern.
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class Widget : public SceneContainer
{
public:
    bool InputLocked = false;
    std::int32_t AudioTag = 1;

    Widget() = default;

    // ---- Virtual operations added after SceneContainer's, in slot order ----
    // Called after every set_InputLocked; empty here.
    virtual void OnInputLockChanged() {}
    // What a widget gives up when its owner is torn down (the focus group's
    // ReleaseMembers calls it); empty here.
    virtual void Release() {}
    // The map theme the widget's colours resolve against changed; empty here.
    virtual void SetTheme(quarn::Ref<MapTheme>) {}

    void set_InputLocked(bool locked);
    bool get_InputLocked() { return InputLocked; }
    void set_AudioTag(std::int32_t tag) { AudioTag = tag; }
    std::int32_t get_AudioTag() { return AudioTag; }

    // "Widget " and the object's own text form, for diagnostics.
    quarn::Ref<quarn::String> ToString() override;

    QUARN_CLASS("Game", Widget, SceneContainer)
    {
        QUARN_FIELD(InputLocked);
        QUARN_FIELD(AudioTag);
        QUARN_METHOD(OnInputLockChanged, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Release, quarn::MethodFlags::Virtual);
        QUARN_METHOD(SetTheme, quarn::MethodFlags::Virtual);
        QUARN_METHOD(set_InputLocked);
        QUARN_METHOD(get_InputLocked);
        QUARN_METHOD(set_AudioTag);
        QUARN_METHOD(get_AudioTag);
    }
};

}  // namespace Game
