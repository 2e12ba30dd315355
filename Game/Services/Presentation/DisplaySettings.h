#pragma once
// DisplaySettings: one request to change the screen mode (size in pixels,
// full screen or windowed), spread over frames because the engine applies a
// new mode only on a later frame: made on frame N, it calls
// Screen.SetResolution during the first Update on frame N + 1 or later and
// reads back the mode obtained during the first Update on frame N + 2 or
// later (both in one Update when both frames have passed). A request for
// the mode the screen already has is complete at once and never calls
// SetResolution.
//
// Contract:
// - Width, height and full screen are the request until it completes, the
//   mode obtained afterwards (a screen that refuses the size reports its
//   own).
// - HasChanged compares them with the mode recorded when the request was
//   made; that is recorded only while the scene framework runs (else the
//   previous size stays -1 and HasChanged is true).
// - The size handed to SetResolution is bounded to kMinimumSide ..
//   kMaximumSide per side: a stored size from a damaged or foreign
//   preferences file never asks the screen for nothing or for a huge
//   surface. The request itself keeps the values it was given.
// - The display index is accepted and not used: every request is for the
//   current display. A complete request stays complete.
//
// IdleTimer::SetDisabled switches the device's idle timer (dimming and
// locking the screen) off (true) or on, through the native plug-in's entry.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class DisplaySettings final : public quarn::Object
{
public:
    static constexpr std::int32_t kMinimumSide = 320;
    static constexpr std::int32_t kMaximumSide = 16384;

    std::int32_t width = 0;
    std::int32_t height = 0;
    bool fullScreen = false;
    std::int32_t applyFrame = -1;
    std::int32_t verifyFrame = -1;
    std::int32_t previousWidth = -1;
    std::int32_t previousHeight = -1;
    bool previousFullScreen = false;

    DisplaySettings(std::int32_t requestedWidth, std::int32_t requestedHeight, bool requestedFullScreen,
                    std::int32_t displayIndex);

    void Update();
    bool IsComplete() { return verifyFrame < 0; }
    std::int32_t GetWidth() { return width; }
    std::int32_t GetHeight() { return height; }
    bool GetFullScreen() { return fullScreen; }
    bool HasChanged();

    // A side as SetResolution gets it (see the contract).
    static std::int32_t BoundSide(std::int32_t side);

    QUARN_CLASS("Game", DisplaySettings, quarn::Object)
    {
        QUARN_FIELD(width, quarn::FieldFlags::Private);
        QUARN_FIELD(height, quarn::FieldFlags::Private);
        QUARN_FIELD(fullScreen, quarn::FieldFlags::Private);
        QUARN_FIELD(applyFrame, quarn::FieldFlags::Private);
        QUARN_FIELD(verifyFrame, quarn::FieldFlags::Private);
        QUARN_FIELD(previousWidth, quarn::FieldFlags::Private);
        QUARN_FIELD(previousHeight, quarn::FieldFlags::Private);
        QUARN_FIELD(previousFullScreen, quarn::FieldFlags::Private);
        QUARN_METHOD(Update);
        QUARN_METHOD(IsComplete);
        QUARN_METHOD(GetWidth);
        QUARN_METHOD(GetHeight);
        QUARN_METHOD(GetFullScreen);
        QUARN_METHOD(HasChanged);
        QUARN_METHOD(BoundSide);
    }
};

class IdleTimer final : public quarn::Object
{
public:
    static void SetDisabled(bool disabled);

    QUARN_CLASS("Game", IdleTimer, quarn::Object) { QUARN_METHOD(SetDisabled); }
};

}  // namespace Game
