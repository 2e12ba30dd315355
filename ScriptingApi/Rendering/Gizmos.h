#pragma once
// OmbraEngine.Gizmos and OmbraEngine.GUILayer: debug lines (which the player
// does not draw; the colour reads white) and the hit test of the screen-space
// GUI elements under a camera's GUI layer.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

class Gizmos final : public quarn::Object
{
public:
    static void DrawLine(Vector3 from, Vector3 to);
    static Color get_color();
    static void set_color(Color value);

    QUARN_CLASS("OmbraEngine", Gizmos, quarn::Object)
    {
        QUARN_METHOD(DrawLine);
        QUARN_METHOD(get_color);
        QUARN_METHOD(set_color);
    }
};

// A screen-space element a GUI layer draws and hit-tests.
class GUIElement : public Behaviour
{
public:
    QUARN_CLASS("OmbraEngine", GUIElement, Behaviour) {}
};

class GUILayer final : public Behaviour
{
public:
    // The element at the screen position, or null.
    quarn::Ref<GUIElement> HitTest(Vector3 screenPosition);

    QUARN_CLASS("OmbraEngine", GUILayer, Behaviour) { QUARN_METHOD(HitTest); }
};

}  // namespace OmbraEngine
