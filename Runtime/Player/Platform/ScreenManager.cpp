/*
 * Implements the platform-independent half of the screen: pending requests are stored in fields
 * where -1 means unset, and are later completed from the current state and handed to virtual
 * setters that a platform overrides. Pointer, focus and orientation changes take the same route
 * through virtual calls, so the order of calls here is visible to derived screens. The free
 * functions at the end turn player events into sequences of those calls.
 */
#include "Runtime/Player/Platform/ScreenManager.h"

#include "Platform/Host/Application.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Types/ClassTable.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace
{
constexpr int kEngineObjectHideFlags = 61;
constexpr int kPointerLocked = 1;
// The screen's code for automatic rotation is 5 while the player settings use 4, which as a screen
// orientation means landscape right; the two must not be mixed.
constexpr int kAutomaticRotation = 5;
constexpr int kSettingsAutomaticRotation = 4;
}  // namespace

// --- resolution --------------------------------------------------------------------------------------

void ScreenManager::RequestResolution(int width, int height, int fullScreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

// Fills each unset field on its own: a request of width 800 with the rest -1 keeps the current
// height, full-screen state and refresh rate.
ScreenManager::ResolutionRequest ScreenManager::CompletedRequest() const
{
    ResolutionRequest request;
    request.width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    request.height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    // Normalises to 0 or 1: a requested 1 gives 1, a requested 0 or 2 gives 0, and only -1 asks
    // IsFullScreen.
    request.fullScreen = m_RequestedFullScreen != -1 ? int(m_RequestedFullScreen == 1) : int(IsFullScreen());
    request.refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    return request;
}

bool ScreenManager::ApplyResolutionRequest()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 &&
        m_RequestedRefreshRate == -1)
        return false;
    const ResolutionRequest request = CompletedRequest();
    SetResolutionImmediately(request.width, request.height, request.fullScreen != 0, request.refreshRate);
    // Cleared only after the setter has returned, so a request stored while it runs is discarded
    // too. The setter's result is not consulted: the request is used up either way.
    m_RequestedWidth = -1;
    m_RequestedHeight = -1;
    m_RequestedFullScreen = -1;
    m_RequestedRefreshRate = -1;
    return true;
}

void ScreenManager::RequestCurrentResolution()
{
    // With nothing pending this turns the current state into a concrete request, so the next
    // ApplyResolutionRequest calls the setter instead of returning early.
    const ResolutionRequest request = CompletedRequest();
    RequestResolution(request.width, request.height, request.fullScreen, request.refreshRate);
}

// --- pointer and focus -----------------------------------------------------------------------------------

void ScreenManager::SetPointerInWindow(bool inWindow)
{
    m_PointerInWindow = inWindow;
    // A derived SetPointerVisible may record the value it is given. Saving and restoring the
    // memory keeps this temporary re-application from replacing the remembered choice.
    const bool remembered = m_PointerVisibleMemory;
    SetPointerVisible(GetPointerVisible() && GetPointerLock() != kPointerLocked);
    m_PointerVisibleMemory = remembered;
}

// Gaining focus only sets the flag; a lock released on losing focus is not taken again.
void ScreenManager::SetFocused(bool focused)
{
    m_Focused = focused;
    if (!focused)
        SetPointerLock(0);
}

// --- orientation -------------------------------------------------------------------------------------------

void ScreenManager::SetOrientationEnabled(uint32_t orientationBit, bool enabled)
{
    // With mask 15, disabling bit 4 leaves 11; enabling it again restores 15.
    m_EnabledOrientations = enabled ? m_EnabledOrientations | orientationBit : m_EnabledOrientations & ~orientationBit;
    host::Application::Shared().AttemptRotationToDeviceOrientation();
}

bool ScreenManager::IsOrientationEnabled(int orientation) const
{
    // The range test comes first because a shift by a negative count or by 32 or more is
    // undefined. Orientation 3 tests bit 4.
    return orientation >= 1 && orientation <= 32 && (m_EnabledOrientations & (1u << (orientation - 1))) != 0;
}

void ScreenManager::ApplyPlayerSettingsOrientations()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    // Settings index: 0 portrait, 1 upside down, 2 landscape right, 3 landscape left.
    SetOrientationEnabled(1, settings->GetAutorotationAllowed(0));
    // From here the bits stop following the index: settings index 2 is landscape right,
    // orientation 4, hence bit 8, and index 3 is landscape left, orientation 3, hence bit 4.
    SetOrientationEnabled(2, settings->GetAutorotationAllowed(1));
    SetOrientationEnabled(8, settings->GetAutorotationAllowed(2));
    SetOrientationEnabled(4, settings->GetAutorotationAllowed(3));
}

void ScreenManager::RequestDefaultOrientation(int playerSettingsOrientation)
{
    // Indexed by the settings value: 2 requests 4 and 3 requests 3. The settings' automatic value
    // 4 is outside the table, so ApplyStartupScreenOrientation handles it before calling here.
    constexpr int kScreenOrientations[] = {1, 2, 4, 3};
    if (playerSettingsOrientation >= 0 && playerSettingsOrientation <= 3)
        RequestOrientation(kScreenOrientations[playerSettingsOrientation]);
}

// --- the lower-resolution blit texture -----------------------------------------------------------------------

// The texture classes lie above this library: the object is made through the
// class's factory, which the program registers when it has them.
Object* ScreenManager::GetLowerResBlitTexture()
{
    if (m_LowerResBlitTexture != nullptr)
        return m_LowerResBlitTexture;
    Object* texture = Object::Produce(GetBuiltinType(BuiltinType::LowerResBlitTexture), 0, kMemBaseObject,
                                      ObjectCreationMode::Register);
    // A failure is not remembered, so the next call tries again.
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    texture->SetHideFlags(kEngineObjectHideFlags);
    // Stored only once fully set up; the pointer is not released by this class's destructor.
    m_LowerResBlitTexture = texture;
    return texture;
}

// --- the player's start-up and life cycle ---------------------------------------------------------------------

void ApplyStartupScreenOrientation(ScreenManager& screen)
{
    // The allowed orientations are in place before the default one is requested, so a derived
    // RequestOrientation can already consult the mask.
    screen.ApplyPlayerSettingsOrientations();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    if (settings == nullptr)
        return;
    const int orientation = settings->GetDefaultScreenOrientation();
    if (orientation == kSettingsAutomaticRotation)
        screen.RequestOrientation(kAutomaticRotation);
    else
        screen.RequestDefaultOrientation(orientation);
}

void ScreenLostFocus(ScreenManager& screen)
{
    // Made visible first, because SetPointerInWindow derives the visibility it re-applies from the
    // current one.
    screen.SetPointerVisible(true);
    screen.SetPointerInWindow(false);
    screen.SetPointerLock(0);
    screen.SetFocused(false);
}

void ScreenPaused(ScreenManager& screen)
{
    screen.SetPointerInWindow(false);
    // Also releases the pointer lock; unlike a loss of focus, a pause does not force the pointer
    // visible.
    screen.SetFocused(false);
}
