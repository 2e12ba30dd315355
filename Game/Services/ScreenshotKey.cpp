/*
 * Takes a screenshot in two steps spread over two frames. When the key goes down, Update asks the
 * engine for a capture and keeps its file name in pendingCapture; the next Update begins by moving
 * that file into the folder chosen by Start.
 */
#include "Game/Services/ScreenshotKey.h"

#if OMBRA_DEVELOPMENT_BUILD

#include <filesystem>
#include <string>
#include <system_error>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Services/ProfileStore.h"
#include "ScriptingApi/Core/EngineCallbacks.h"
#include "ScriptingApi/Player/Input.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

namespace screenshot_key
{
std::filesystem::path PersistentFolder()
{
    quarn::Ref<quarn::String> path = OmbraEngine::Application::get_persistentDataPath();
    return path ? std::filesystem::path(path->ToUtf8()) : std::filesystem::path();
}
}  // namespace screenshot_key

quarn::Ref<quarn::String> ScreenshotKey::CaptureName(std::int32_t frame, quarn::Ref<quarn::String> locale)
{
    std::string name;
    // ASCII only: "pt-BR" stays as it is, "a/b" becomes "ab", and a null locale at frame 120 gives
    // "Screenshot-120-.png".
    for (char c : locale ? locale->ToUtf8() : std::string())
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            name += c;
    return quarn::Str("Screenshot-" + std::to_string(frame) + "-" + name + ".png");
}

void ScreenshotKey::Start()
{
    const std::string desktop = ProfileStore::GetDesktopFolder();
    folder = quarn::Str(desktop.empty() ? screenshot_key::PersistentFolder().string() : desktop);
}

void ScreenshotKey::MovePendingCapture()
{
    if (!pendingCapture)
        return;
    const std::filesystem::path written = screenshot_key::PersistentFolder() / pendingCapture->ToUtf8();
    const std::filesystem::path wanted =
        std::filesystem::path(folder ? folder->ToUtf8() : std::string()) / pendingCapture->ToUtf8();
    // Cleared before the outcome is known, so each capture gets one attempt to move and a missing
    // file is not looked for again.
    pendingCapture = nullptr;
    std::error_code error;
    // The paths are equal when the folder is the persistent one. The error_code overloads report
    // failures without throwing.
    if (written == wanted || !std::filesystem::is_regular_file(written, error))
        return;
    std::filesystem::rename(written, wanted, error);
    if (error)
    {
        // Another file system: copied, then the capture removed.
        std::filesystem::copy_file(written, wanted, error);
        // Removed only after a complete copy. A failed copy, for example onto an existing name,
        // leaves the capture in the persistent folder.
        if (!error)
            std::filesystem::remove(written, error);
    }
}

void ScreenshotKey::Update()
{
    // Comes before the key test, which may return early and whose branch overwrites
    // pendingCapture.
    MovePendingCapture();
    if (!OmbraEngine::Input::GetKeyDown(kKey))
        return;
    quarn::Ref<LocaleInfo> locale = LocalisationManager::GetInstance()->GetCurrentTable();
    pendingCapture = CaptureName(OmbraEngine::Time::get_frameCount(), locale ? locale->GetName() : nullptr);
    OmbraEngine::Application::CaptureScreenshot(pendingCapture, superSize);
}

}  // namespace Game

QUARN_DEFINE(Game::ScreenshotKey);

#endif  // OMBRA_DEVELOPMENT_BUILD
