#pragma once
// TouchTarget: what the game's touch handling asks of an element of the map
// that the world's hit test (WorldController::HitTest) can return: stations,
// lines, line end handles and vehicles. The game controller presses,
// drags, enters, leaves, taps and double-taps elements through it; each
// element turns these into its own edit (the line editor's start at a
// station, an end handle or a link, a vehicle's drag).
//
// Operations in slot order: OnPress, OnDrag, OnSelect (a debug selection:
// the game's press calls it first, only while its station debug view is
// shown), OnEnter, OnExit, OnTap, OnDoubleTap, NeedsDragThreshold (true: a
// press waits for 5 units of travel before its drag starts). Points are
// screen points; `controller` is the game in progress. Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TouchTarget
{
public:
    // Every element takes a press; the rest do nothing unless an element
    // says otherwise, and a press never waits for travel.
    virtual void OnPress(quarn::Ref<quarn::Object> controller, float x, float y) = 0;
    virtual void OnDrag(quarn::Ref<quarn::Object> /*controller*/, float /*x*/, float /*y*/) {}
    virtual void OnSelect(quarn::Ref<quarn::Object> /*controller*/) {}
    virtual void OnEnter(quarn::Ref<quarn::Object> /*controller*/, float /*x*/, float /*y*/) {}
    virtual void OnExit(quarn::Ref<quarn::Object> /*controller*/, float /*x*/, float /*y*/) {}
    virtual void OnTap(quarn::Ref<quarn::Object> /*controller*/) {}
    virtual void OnDoubleTap(quarn::Ref<quarn::Object> /*controller*/) {}
    virtual bool NeedsDragThreshold() { return false; }

    QUARN_INTERFACE("Game", TouchTarget)
    {
        QUARN_METHOD(OnPress);
        QUARN_METHOD(OnDrag);
        QUARN_METHOD(OnSelect);
        QUARN_METHOD(OnEnter);
        QUARN_METHOD(OnExit);
        QUARN_METHOD(OnTap);
        QUARN_METHOD(OnDoubleTap);
        QUARN_METHOD(NeedsDragThreshold);
    }

protected:
    ~TouchTarget() = default;
};

}  // namespace Game
