// The game's test binary: the managed runtime starts before the first test
// and collects every 16 managed allocations; the engine's internal calls the
// game reaches through the managed API are answered by small stand-ins.

#include <algorithm>
#include <cstdint>

#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Player/Screen.h"

// Stands in for the engine behind the managed API: a test writes values into EngineDouble, the
// game calls the API, and the function registered under that call's name answers from those values
// or records what the game asked for. One initializer registers the functions during static
// initialization. Log messages go another way, into one list shared by the LogCapture objects and
// filled only while one of them is alive. All this state is static, so what one test leaves behind
// is still there for the next unless something resets it.
QUARN_TEST_ENVIRONMENT(16);
QUARN_IMAGE("GameTests.dll", "GameTests");

namespace GameTests
{
namespace engine_doubles
{

// The list is built on first use, so a caller never depends on the order in which globals are
// initialized.
std::vector<LogCapture::Line>& CapturedLines()
{
    static std::vector<LogCapture::Line> lines;
    return lines;
}
// Counts the LogCapture objects alive now; two nested captures make it 2, and recording stops when
// it is back at 0.
int s_CaptureDepth = 0;

void InternalLog(OmbraEngine::LogType type, quarn::String* message, quarn::Object*)
{
    // A null message is kept as an empty text, so each call during a capture still adds one line.
    // Outside a capture the message is dropped.
    if (s_CaptureDepth > 0)
        CapturedLines().push_back({type, message ? message->ToUtf8() : std::string()});
}

// Any object that is no null pointer: what a created object's native side is here.
char s_NativeObject;

quarn::Object* CreateScriptableObject(quarn::Object* type)
{
    quarn::Class* klass = quarn::ScriptingClassFromSystemType(type);
    quarn::Object* object = klass ? quarn::ScriptingObjectNew(klass) : nullptr;
    // The cast gives null both for a failed creation and for a class not derived from
    // OmbraEngine::Object, and such a result is returned as it is. With s_CreateDestroyed set, the
    // managed object exists but has no native side. Created objects otherwise share one address,
    // so it cannot tell them apart.
    if (auto* engineObject = dynamic_cast<OmbraEngine::Object*>(object))
        engineObject->m_NativeObjectAddress = EngineDouble::s_CreateDestroyed ? nullptr : &s_NativeObject;
    return object;
}

// The bounds are ignored: the test has to choose a value that the calling code can take for its
// range.
float RandomRange(float, float)
{
    return EngineDouble::s_RandomRange;
}

// The first touch moves the mouse, as the engine's simulated mouse does.
void MousePosition(OmbraEngine::Vector3* position)
{
    *position = EngineDouble::s_MousePosition;
    if (!EngineDouble::s_Touches.empty())
    {
        OmbraEngine::Vector2 first = EngineDouble::s_Touches.front().get_position();
        *position = OmbraEngine::Vector3(first.x, first.y, 0.0f);
    }
}

quarn::String* DataPath()
{
    return quarn::Str(EngineDouble::s_DataPath).Get();
}

quarn::String* PersistentDataPath()
{
    return quarn::Str(EngineDouble::s_PersistentDataPath).Get();
}

quarn::String* StreamingAssetsPath()
{
    return quarn::Str(EngineDouble::s_StreamingAssetsPath).Get();
}

// A text asset's native side is its entry of EngineDouble::s_TextResources.
quarn::Object* LoadResource(quarn::String* path, quarn::Object* type)
{
    // A null path is looked up as the empty name. The requested type must be TextAsset itself; any
    // other type yields null even when the name is found.
    auto found = EngineDouble::s_TextResources.find(path ? path->ToUtf8() : std::string());
    if (found == EngineDouble::s_TextResources.end() ||
        quarn::ScriptingClassFromSystemType(type) != quarn::ClassOf<OmbraEngine::TextAsset>())
        return nullptr;
    quarn::Ref<OmbraEngine::TextAsset> asset = quarn::New<OmbraEngine::TextAsset>();
    // The asset points at the entry's own string and holds no copy, so the entry must not be
    // erased while the asset is still read.
    asset->m_NativeObjectAddress = &found->second;
    return asset.Get();
}

quarn::String* TextAssetText(quarn::Object* asset)
{
    // The cast holds only for an address set by LoadResource. After UnloadAsset the address is
    // null, and the text comes back null, not empty.
    auto* text = static_cast<const std::string*>(static_cast<OmbraEngine::Object*>(asset)->m_NativeObjectAddress);
    return text ? quarn::Str(*text).Get() : nullptr;
}

quarn::ArrayBase* TextAssetBytes(quarn::Object* asset)
{
    auto* text = static_cast<const std::string*>(static_cast<OmbraEngine::Object*>(asset)->m_NativeObjectAddress);
    if (!text)
        return nullptr;
    // Each call fills a new array of exactly the text's size, with no terminator: "abc" gives 3
    // bytes. Writing to it leaves the resource unchanged, and an empty text gives an empty array.
    auto bytes = quarn::Array<std::uint8_t>::New(static_cast<std::int32_t>(text->size()));
    std::copy(text->begin(), text->end(), bytes->Data());
    return bytes.Get();
}

void UnloadAsset(quarn::Object* asset)
{
    // Only this asset loses its text; the entry stays, so loading the same name again works. The
    // counter also rises when one asset is unloaded twice.
    static_cast<OmbraEngine::Object*>(asset)->m_NativeObjectAddress = nullptr;
    ++EngineDouble::s_UnloadedAssets;
}

std::int32_t TouchCount()
{
    return static_cast<std::int32_t>(EngineDouble::s_Touches.size());
}

// The index must be below TouchCount; at() throws for any other, a negative one included, since it
// converts to a huge size.
void GetTouch(std::int32_t index, OmbraEngine::Touch* touch)
{
    *touch = EngineDouble::s_Touches.at(static_cast<std::size_t>(index));
}

void SetMultiTouchEnabled(std::int32_t) {}

// A key counts as down for as long as the test leaves it in the set; asking does not remove it.
std::int32_t KeyDown(std::int32_t code)
{
    return EngineDouble::s_KeysDown.contains(code) ? 1 : 0;
}

// Frame time, real time and frame count are separate values: changing one does not move the
// others, so a test that steps frames sets each one it needs.
float DeltaTime()
{
    return EngineDouble::s_DeltaTime;
}

float RealTime()
{
    return EngineDouble::s_RealTime;
}

// The device's language: English.
std::int32_t SystemLanguage()
{
    return 10;
}

std::int32_t FrameCount()
{
    return EngineDouble::s_FrameCount;
}

std::int32_t BehaviourEnabled(quarn::Object* behaviour)
{
    auto found = EngineDouble::s_Enabled.find(behaviour);
    // A behaviour without an entry counts as enabled; only a stored false gives 0.
    return found == EngineDouble::s_Enabled.end() || found->second ? 1 : 0;
}

void SetBehaviourEnabled(quarn::Object* behaviour, std::int32_t enabled)
{
    EngineDouble::s_Enabled[behaviour] = enabled != 0;
}

// The routine is kept for the test to step; no coroutine object comes back.
quarn::Object* StartCoroutine(quarn::Object*, quarn::Object* routine)
{
    // Created at the first start, so the list can be null until a coroutine has been started.
    // Nothing of the routine runs here, not even its first step.
    if (!EngineDouble::s_Coroutines)
        EngineDouble::s_Coroutines = quarn::New<quarn::List<quarn::Ref<quarn::Object>>>();
    EngineDouble::s_Coroutines->Add(routine);
    return nullptr;
}

void GetLocalScale(quarn::Object* transform, OmbraEngine::Vector3* scale)
{
    // A transform never scaled reads as (1, 1, 1), and reading adds no entry.
    auto found = EngineDouble::s_LocalScales.find(transform);
    *scale = found == EngineDouble::s_LocalScales.end() ? OmbraEngine::Vector3(1.0f, 1.0f, 1.0f) : found->second;
}

void SetLocalScale(quarn::Object* transform, OmbraEngine::Vector3* scale)
{
    EngineDouble::s_LocalScales[transform] = *scale;
}

// There are no game objects here: a component lookup finds nothing.
quarn::Object* NoComponent(quarn::Object*, quarn::Object*, std::intptr_t)
{
    return nullptr;
}

// Held, down and up are independent flags for button 0; other buttons read 0. To play a press, a
// test sets both down and held, then clears down for the next frame.
std::int32_t MouseHeld(std::int32_t button)
{
    return button == 0 && EngineDouble::s_MouseHeld ? 1 : 0;
}

std::int32_t MouseDown(std::int32_t button)
{
    return button == 0 && EngineDouble::s_MouseDown ? 1 : 0;
}

std::int32_t MouseUp(std::int32_t button)
{
    return button == 0 && EngineDouble::s_MouseUp ? 1 : 0;
}

std::int32_t NoTouchPressure()
{
    return 0;
}

std::int32_t DeviceOrientation()
{
    return EngineDouble::s_DeviceOrientation;
}

std::int32_t ScreenWidth()
{
    return EngineDouble::s_ScreenWidth;
}

std::int32_t ScreenHeight()
{
    return EngineDouble::s_ScreenHeight;
}

OmbraEngine::ScreenOrientation ScreenOrientation()
{
    return static_cast<OmbraEngine::ScreenOrientation>(EngineDouble::s_ScreenOrientation);
}

void SetScreenOrientation(OmbraEngine::ScreenOrientation orientation)
{
    // The request is only recorded, repeats included; the orientation read back stays
    // s_ScreenOrientation until the test changes it.
    EngineDouble::s_RequestedOrientations.push_back(static_cast<std::int32_t>(orientation));
}

// The flags, in the order landscape left, landscape right, portrait,
// portrait upside down.
template <int Flag>
void SetAutorotate(std::int32_t allowed)
{
    // The index is a template argument because the setters receive just the value:
    // SetAutorotate<2> writes entry 2, portrait.
    EngineDouble::s_Autorotate[Flag] = allowed != 0;
}

// The constant exists so that its initializer runs the registrations. Each name is a plain string,
// so a misspelt one still compiles.
const bool kEngineDoublesInstalled = [] {
    quarn::ScriptingAddInternalCall("OmbraEngine.DebugLogHandler::Internal_Log", &InternalLog);
    quarn::ScriptingAddInternalCall("OmbraEngine.ScriptableObject::CreateInstanceFromType", &CreateScriptableObject);
    quarn::ScriptingAddInternalCall("OmbraEngine.Random::Range", &RandomRange);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::INTERNAL_get_mousePosition", &MousePosition);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::get_touchCount", &TouchCount);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::INTERNAL_CALL_GetTouch", &GetTouch);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::set_multiTouchEnabled", &SetMultiTouchEnabled);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::GetKeyDownInt", &KeyDown);
    quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_dataPath", &DataPath);
    quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_systemLanguage", &SystemLanguage);
    quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_persistentDataPath", &PersistentDataPath);
    quarn::ScriptingAddInternalCall("OmbraEngine.Application::get_streamingAssetsPath", &StreamingAssetsPath);
    quarn::ScriptingAddInternalCall("OmbraEngine.Resources::Load", &LoadResource);
    quarn::ScriptingAddInternalCall("OmbraEngine.TextAsset::get_text", &TextAssetText);
    quarn::ScriptingAddInternalCall("OmbraEngine.TextAsset::get_bytes", &TextAssetBytes);
    quarn::ScriptingAddInternalCall("OmbraEngine.Resources::UnloadAsset", &UnloadAsset);
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::get_deltaTime", &DeltaTime);
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::get_realtimeSinceStartup", &RealTime);
    quarn::ScriptingAddInternalCall("OmbraEngine.Time::get_frameCount", &FrameCount);
    quarn::ScriptingAddInternalCall("OmbraEngine.Behaviour::get_enabled", &BehaviourEnabled);
    quarn::ScriptingAddInternalCall("OmbraEngine.Behaviour::set_enabled", &SetBehaviourEnabled);
    quarn::ScriptingAddInternalCall("OmbraEngine.QuarnBehaviour::StartCoroutine_Auto_Internal", &StartCoroutine);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_get_localScale", &GetLocalScale);
    quarn::ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_localScale", &SetLocalScale);
    quarn::ScriptingAddInternalCall("OmbraEngine.Component::GetComponentFastPath", &NoComponent);
    quarn::ScriptingAddInternalCall("OmbraEngine.GameObject::GetComponentFastPath", &NoComponent);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::GetMouseButton", &MouseHeld);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::GetMouseButtonDown", &MouseDown);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::GetMouseButtonUp", &MouseUp);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::get_touchPressureSupported", &NoTouchPressure);
    quarn::ScriptingAddInternalCall("OmbraEngine.Input::get_deviceOrientation", &DeviceOrientation);
    quarn::ScriptingAddInternalCall("OmbraEngine.Screen::get_width", &ScreenWidth);
    quarn::ScriptingAddInternalCall("OmbraEngine.Screen::get_height", &ScreenHeight);
    quarn::ScriptingAddInternalCall("OmbraEngine.Screen::get_orientation", &ScreenOrientation);
    quarn::ScriptingAddInternalCall("OmbraEngine.Screen::set_orientation", &SetScreenOrientation);
    quarn::ScriptingAddInternalCall("OmbraEngine.Screen::set_autorotateToLandscapeLeft", &SetAutorotate<0>);
    quarn::ScriptingAddInternalCall("OmbraEngine.Screen::set_autorotateToLandscapeRight", &SetAutorotate<1>);
    quarn::ScriptingAddInternalCall("OmbraEngine.Screen::set_autorotateToPortrait", &SetAutorotate<2>);
    quarn::ScriptingAddInternalCall("OmbraEngine.Screen::set_autorotateToPortraitUpsideDown", &SetAutorotate<3>);
    return true;
}();

}  // namespace engine_doubles

using engine_doubles::CapturedLines;
using engine_doubles::s_CaptureDepth;

LogCapture::LogCapture()
{
    // Only the outermost capture clears the list; a nested one finds the depth at 1 and keeps the
    // outer capture's lines.
    if (s_CaptureDepth++ == 0)
        CapturedLines().clear();
}

LogCapture::~LogCapture()
{
    // The lines stay in the list after the last capture ends, until the next outermost one begins.
    --s_CaptureDepth;
}

const std::vector<LogCapture::Line>& LogCapture::Lines() const
{
    // This is the shared list itself: if the outer capture saw "a" and a nested one "b", both
    // return the two lines. The reference also shows later messages.
    return CapturedLines();
}

std::vector<std::string> LogCapture::Texts() const
{
    // Copies the texts without their types, so later logging does not change the result.
    std::vector<std::string> texts;
    for (const Line& line : CapturedLines())
        texts.push_back(line.text);
    return texts;
}

}  // namespace GameTests
