#pragma once
// What the game's tests share: the engine stand-ins the managed API calls
// (the console behind Debug.Log, scriptable-object creation, the engine's
// random range, the mouse position and button, the touches and the keys
// down, the device orientation, the screen's size and orientation, the
// data paths and text resources, the frame clock and number, behaviours'
// enabled flags and started coroutines, transforms' local scales, component
// lookups that find nothing), a capture of the log lines, exception checks
// and text helpers. The binary runs the collector in stress mode
// (GameTestMain.cpp), so a managed reference kept where the collector cannot
// see it fails at once.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Vectors.h"
#include "ScriptingApi/Player/Input.h"

namespace GameTests
{

// The log lines the managed API wrote while it lives, with their log types.
class LogCapture
{
public:
    struct Line
    {
        OmbraEngine::LogType type;
        std::string text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& Lines() const;
    std::vector<std::string> Texts() const;
};

// The engine stand-ins' settings; Reset() restores the defaults.
struct EngineDouble
{
    // What OmbraEngine.Random::Range returns.
    static inline float s_RandomRange = 0.0f;
    // Whether scriptable objects the engine creates come out destroyed
    // (their native object gone), as after a failed creation.
    static inline bool s_CreateDestroyed = false;
    // The mouse position in pixels that OmbraEngine.Input reports.
    static inline OmbraEngine::Vector3 s_MousePosition;
    // The engine's touches of this frame (the first also moves the mouse,
    // as on a touch screen) and the key codes that went down this frame.
    static inline std::vector<OmbraEngine::Touch> s_Touches;
    static inline std::set<std::int32_t> s_KeysDown;
    // What OmbraEngine.Application::get_dataPath and get_persistentDataPath answer.
    static inline std::string s_DataPath;
    static inline std::string s_PersistentDataPath;
    // What OmbraEngine.Application::get_streamingAssetsPath answers.
    static inline std::string s_StreamingAssetsPath;
    // The engine's text resources by name (Resources.Load of a TextAsset),
    // and how many loaded assets were unloaded since the last Reset.
    static inline std::map<std::string, std::string> s_TextResources;
    static inline int s_UnloadedAssets = 0;
    // What OmbraEngine.Time reports: the frame's scaled delta and the real
    // time since start-up, in seconds, and the frame number.
    static inline float s_DeltaTime = 0.0f;
    static inline float s_RealTime = 0.0f;
    static inline std::int32_t s_FrameCount = 0;
    // Behaviours' enabled flags by managed object (enabled when absent).
    static inline std::map<const void*, bool> s_Enabled;
    // The enumerators behaviours started as coroutines, in order (stepped by
    // the test).
    static inline quarn::Ref<quarn::List<quarn::Ref<quarn::Object>>> s_Coroutines;
    // Transforms' local scales by managed object ((1, 1, 1) when absent).
    static inline std::map<const void*, OmbraEngine::Vector3> s_LocalScales;
    // The primary mouse button: held, went down this frame, went up this frame.
    static inline bool s_MouseHeld = false;
    static inline bool s_MouseDown = false;
    static inline bool s_MouseUp = false;
    // What the device reports of its orientation (0: nothing), the screen's
    // size and orientation, the orientations set on the screen in order,
    // and the automatic-rotation flags (landscape left, landscape right,
    // portrait, portrait upside down).
    static inline std::int32_t s_DeviceOrientation = 0;
    static inline std::int32_t s_ScreenWidth = 0;
    static inline std::int32_t s_ScreenHeight = 0;
    static inline std::int32_t s_ScreenOrientation = 0;
    static inline std::vector<std::int32_t> s_RequestedOrientations;
    static inline bool s_Autorotate[4] = {};
    static void Reset()
    {
        s_RandomRange = 0.0f;
        s_CreateDestroyed = false;
        s_MousePosition = OmbraEngine::Vector3();
        s_Touches.clear();
        s_KeysDown.clear();
        s_DataPath.clear();
        s_PersistentDataPath.clear();
        s_TextResources.clear();
        s_UnloadedAssets = 0;
        s_DeltaTime = 0.0f;
        s_RealTime = 0.0f;
        s_FrameCount = 0;
        s_Enabled.clear();
        s_Coroutines = nullptr;
        s_LocalScales.clear();
        s_MouseHeld = s_MouseDown = s_MouseUp = false;
        s_DeviceOrientation = 0;
        s_ScreenWidth = s_ScreenHeight = s_ScreenOrientation = 0;
        s_RequestedOrientations.clear();
        for (bool& flag : s_Autorotate)
            flag = false;
    }
};

// Whether the action raises a managed exception of class E (or derived).
using quarn::testing::Raises;

inline std::string Utf8(const quarn::Ref<quarn::String>& text)
{
    return text ? text->ToUtf8() : std::string("<null>");
}
inline std::string Utf8(const quarn::Ref<quarn::StringBuilder>& text)
{
    return quarn::Utf16ToUtf8(text->View());
}

}  // namespace GameTests
