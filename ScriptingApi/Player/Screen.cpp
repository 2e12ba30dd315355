#include "ScriptingApi/Player/Screen.h"

#include "ScriptingApi/Core/EngineString.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace OmbraEngine
{

quarn::Ref<quarn::String> Resolution::ToString() const
{
    return EngineString::FormatValues("{0} x {1} @ {2}Hz", m_Width, m_Height, m_RefreshRate);
}

std::int32_t Screen::get_width()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Screen::get_width()");
    return call();
}

std::int32_t Screen::get_height()
{
    OMBRA_INTERNAL_CALL(std::int32_t(), "OmbraEngine.Screen::get_height()");
    return call();
}

float Screen::get_dpi()
{
    OMBRA_INTERNAL_CALL(float(), "OmbraEngine.Screen::get_dpi()");
    return call();
}

bool Screen::get_fullScreen()
{
    OMBRA_INTERNAL_CALL(ScriptingBool(), "OmbraEngine.Screen::get_fullScreen()");
    return call() != 0;
}

void Screen::set_fullScreen(bool value)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool), "OmbraEngine.Screen::set_fullScreen(System.Boolean)");
    call(value ? 1 : 0);
}

void Screen::set_autorotateToPortrait(bool value)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool), "OmbraEngine.Screen::set_autorotateToPortrait(System.Boolean)");
    call(value ? 1 : 0);
}

void Screen::set_autorotateToPortraitUpsideDown(bool value)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool), "OmbraEngine.Screen::set_autorotateToPortraitUpsideDown(System.Boolean)");
    call(value ? 1 : 0);
}

void Screen::set_autorotateToLandscapeLeft(bool value)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool), "OmbraEngine.Screen::set_autorotateToLandscapeLeft(System.Boolean)");
    call(value ? 1 : 0);
}

void Screen::set_autorotateToLandscapeRight(bool value)
{
    OMBRA_INTERNAL_CALL(void(ScriptingBool), "OmbraEngine.Screen::set_autorotateToLandscapeRight(System.Boolean)");
    call(value ? 1 : 0);
}

ScreenOrientation Screen::get_orientation()
{
    OMBRA_INTERNAL_CALL(ScreenOrientation(), "OmbraEngine.Screen::get_orientation()");
    return call();
}

void Screen::set_orientation(ScreenOrientation value)
{
    OMBRA_INTERNAL_CALL(void(ScreenOrientation), "OmbraEngine.Screen::set_orientation(OmbraEngine.ScreenOrientation)");
    call(value);
}

quarn::Ref<quarn::Array<Resolution>> Screen::get_resolutions()
{
    OMBRA_INTERNAL_CALL(quarn::ArrayBase * (), "OmbraEngine.Screen::get_resolutions()");
    return static_cast<quarn::Array<Resolution>*>(call());
}

Resolution Screen::get_currentResolution()
{
    OMBRA_INTERNAL_CALL(Resolution(), "OmbraEngine.Screen::get_currentResolution()");
    return call();
}

void Screen::SetResolution(std::int32_t width, std::int32_t height, bool fullscreen, std::int32_t preferredRefreshRate)
{
    OMBRA_INTERNAL_CALL(void(std::int32_t, std::int32_t, ScriptingBool, std::int32_t),
                        "OmbraEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)");
    call(width, height, fullscreen ? 1 : 0, preferredRefreshRate);
}

void Screen::SetResolution(std::int32_t width, std::int32_t height, bool fullscreen)
{
    SetResolution(width, height, fullscreen, 0);
}

}  // namespace OmbraEngine

QUARN_DEFINE(OmbraEngine::Resolution);
QUARN_DEFINE(OmbraEngine::Screen);
