#pragma once
// OmbraEngine.Screen: the screen's size, density, orientation and
// resolution requests as scripts see them.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

enum class ScreenOrientation : std::int32_t
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    AutoRotation = 5,
};
QUARN_ENUM("OmbraEngine", ScreenOrientation);

struct Resolution
{
    std::int32_t m_Width = 0;
    std::int32_t m_Height = 0;
    std::int32_t m_RefreshRate = 0;

    std::int32_t get_width() const { return m_Width; }
    std::int32_t get_height() const { return m_Height; }
    // "<width> x <height> @ <refresh rate>Hz".
    quarn::Ref<quarn::String> ToString() const;

    QUARN_STRUCT("OmbraEngine", Resolution)
    {
        QUARN_FIELD(m_Width, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Height, quarn::FieldFlags::Private);
        QUARN_FIELD(m_RefreshRate, quarn::FieldFlags::Private);
        QUARN_METHOD(get_width);
        QUARN_METHOD(get_height);
        QUARN_METHOD(ToString);
    }
};

class Screen final : public quarn::Object
{
public:
    static std::int32_t get_width();
    static std::int32_t get_height();
    static float get_dpi();
    static bool get_fullScreen();
    // Requests full screen only when the value differs from the pending
    // request (or, without one, from the current state).
    static void set_fullScreen(bool value);
    static void set_autorotateToPortrait(bool value);
    static void set_autorotateToPortraitUpsideDown(bool value);
    static void set_autorotateToLandscapeLeft(bool value);
    static void set_autorotateToLandscapeRight(bool value);
    static ScreenOrientation get_orientation();
    static void set_orientation(ScreenOrientation value);
    static quarn::Ref<quarn::Array<Resolution>> get_resolutions();
    static Resolution get_currentResolution();
    static void SetResolution(std::int32_t width, std::int32_t height, bool fullscreen,
                              std::int32_t preferredRefreshRate);
    static void SetResolution(std::int32_t width, std::int32_t height, bool fullscreen);

    QUARN_CLASS("OmbraEngine", Screen, quarn::Object)
    {
        QUARN_METHOD(get_width);
        QUARN_METHOD(get_height);
        QUARN_METHOD(get_dpi);
        QUARN_METHOD(get_fullScreen);
        QUARN_METHOD(set_fullScreen);
        QUARN_METHOD(set_autorotateToPortrait);
        QUARN_METHOD(set_autorotateToPortraitUpsideDown);
        QUARN_METHOD(set_autorotateToLandscapeLeft);
        QUARN_METHOD(set_autorotateToLandscapeRight);
        QUARN_METHOD(get_orientation);
        QUARN_METHOD(set_orientation);
        QUARN_METHOD(get_resolutions);
        QUARN_METHOD(get_currentResolution);
        QUARN_METHOD_AS("SetResolution",
                        static_cast<void (*)(std::int32_t, std::int32_t, bool, std::int32_t)>(&Screen::SetResolution));
        QUARN_METHOD_AS("SetResolution",
                        static_cast<void (*)(std::int32_t, std::int32_t, bool)>(&Screen::SetResolution));
    }
};

}  // namespace OmbraEngine
