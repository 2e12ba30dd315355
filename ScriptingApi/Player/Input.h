/*
 * Declares the static input queries and the touch record that one of them returns by value. The
 * record's memory layout is shared with the engine, which writes straight into it, so its fields
 * are bound by position and size as well as by name. The macro blocks list the members under their
 * managed names.
 */
#pragma once
// OmbraEngine.Input: keys, mouse buttons, the pointer, touches and the device
// orientation, read from the engine's input state through internal calls;
// and the Touch record the input layer fills.
//
// Contract:
// - Key codes 1-569 (0 is no key and reads false; others raise
//   ArgumentException "Invalid KeyCode enum."); mouse buttons 0-6; touch
//   indices 0 to touchCount - 1 ("Index out of bounds." otherwise).
// - Touch is 68 bytes in the engine's layout and crosses as one block.

#include <cstddef>
#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace OmbraEngine
{

// The fixed 32-bit base keeps the phase at four bytes inside Touch, and the numbers are what the
// engine writes, so neither may change on this side alone.
enum class TouchPhase : std::int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};
QUARN_ENUM("OmbraEngine", TouchPhase);

// Plain data with no virtual functions: a virtual one would add a hidden pointer and move the
// fields away from where the engine writes them.
struct Touch
{
    // Offsets follow declaration order: the finger id at 0, three 8-byte vectors at 4, 12 and 20,
    // the time delta at 28, the tap count at 32, then eight 4-byte fields up to the azimuth at 64.
    // 64 + 4 gives the 68 bytes.
    std::int32_t m_FingerId = 0;
    Vector2 m_Position;
    Vector2 m_RawPosition;
    Vector2 m_PositionDelta;
    float m_TimeDelta = 0.0f;
    std::int32_t m_TapCount = 0;
    TouchPhase m_Phase = TouchPhase::Began;
    std::int32_t m_Type = 0;
    // The two 1.0 defaults hold for a Touch built in C++; Input::GetTouch zeroes them before the
    // engine fills the record.
    float m_Pressure = 1.0f;
    float m_maximumPossiblePressure = 1.0f;
    float m_Radius = 0.0f;
    float m_RadiusVariance = 0.0f;
    float m_AltitudeAngle = 0.0f;
    float m_AzimuthAngle = 0.0f;

    std::int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    // The accessors say deltaPosition and deltaTime where the fields say PositionDelta and
    // TimeDelta.
    Vector2 get_deltaPosition() const { return m_PositionDelta; }
    float get_deltaTime() const { return m_TimeDelta; }
    std::int32_t get_tapCount() const { return m_TapCount; }
    TouchPhase get_phase() const { return m_Phase; }
    float get_pressure() const { return m_Pressure; }
    float get_maximumPossiblePressure() const { return m_maximumPossiblePressure; }

    QUARN_STRUCT("OmbraEngine", Touch)
    {
        // Lists every field, including those without an accessor such as m_RawPosition and m_Type,
        // as private ones. A field added to the struct needs an entry here too.
        QUARN_FIELD(m_FingerId, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Position, quarn::FieldFlags::Private);
        QUARN_FIELD(m_RawPosition, quarn::FieldFlags::Private);
        QUARN_FIELD(m_PositionDelta, quarn::FieldFlags::Private);
        QUARN_FIELD(m_TimeDelta, quarn::FieldFlags::Private);
        QUARN_FIELD(m_TapCount, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Phase, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Type, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Pressure, quarn::FieldFlags::Private);
        QUARN_FIELD(m_maximumPossiblePressure, quarn::FieldFlags::Private);
        QUARN_FIELD(m_Radius, quarn::FieldFlags::Private);
        QUARN_FIELD(m_RadiusVariance, quarn::FieldFlags::Private);
        QUARN_FIELD(m_AltitudeAngle, quarn::FieldFlags::Private);
        QUARN_FIELD(m_AzimuthAngle, quarn::FieldFlags::Private);
        QUARN_METHOD(get_fingerId);
        QUARN_METHOD(get_position);
        QUARN_METHOD(get_deltaPosition);
        QUARN_METHOD(get_deltaTime);
        QUARN_METHOD(get_tapCount);
        QUARN_METHOD(get_phase);
        QUARN_METHOD(get_pressure);
        QUARN_METHOD(get_maximumPossiblePressure);
    }
};
// Stops the build when a field is added, removed or resized. Swapping two neighbours of equal
// size, such as m_Radius and m_RadiusVariance, still passes, so their order has to be kept by
// hand.
static_assert(sizeof(Touch) == 68 && offsetof(Touch, m_TapCount) == 32 && offsetof(Touch, m_AzimuthAngle) == 64,
              "Touch crosses to the engine as one 68-byte block");

// Has only static members and holds no state of its own.
class Input final : public quarn::Object
{
public:
    static bool GetKey(std::int32_t key);
    static bool GetKeyDown(std::int32_t key);
    static bool GetMouseButton(std::int32_t button);
    static bool GetMouseButtonDown(std::int32_t button);
    static bool GetMouseButtonUp(std::int32_t button);
    static Vector3 get_mousePosition();
    // Returns a copy taken at the time of the call; it does not follow the finger afterwards, so
    // ask again for newer values.
    static Touch GetTouch(std::int32_t index);
    static std::int32_t get_touchCount();
    static bool get_touchPressureSupported();
    static void set_multiTouchEnabled(bool value);
    static std::int32_t get_deviceOrientation();

    QUARN_CLASS("OmbraEngine", Input, quarn::Object)
    {
        QUARN_METHOD(GetKey);
        QUARN_METHOD(GetKeyDown);
        QUARN_METHOD(GetMouseButton);
        QUARN_METHOD(GetMouseButtonDown);
        QUARN_METHOD(GetMouseButtonUp);
        QUARN_METHOD(get_mousePosition);
        QUARN_METHOD(GetTouch);
        QUARN_METHOD(get_touchCount);
        QUARN_METHOD(get_touchPressureSupported);
        QUARN_METHOD(set_multiTouchEnabled);
        QUARN_METHOD(get_deviceOrientation);
    }
};

}  // namespace OmbraEngine
