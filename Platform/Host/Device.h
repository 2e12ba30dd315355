#pragma once
// Device: what the host tells about the machine and how it is held.
//
// - SystemName "Linux", SystemVersion the kernel's release, Machine the
//   hardware class (uname's machine: "x86_64", "aarch64"), Name the
//   user-visible name of the computer (its host name), Model "Linux".
// - InterfaceVersion: the level of the platform interfaces the host offers
//   (size-transition rotation, native scale, OpenGL ES 3 contexts, trait
//   queries); code written against versioned platform interfaces compares
//   it as a dotted number.
// - UserInterfaceIdiom: 1 (a large touch screen: the host's window) unless
//   the environment says OMBRA_IDIOM=phone (0).
// - PreferredLanguages: the user's languages as language tags, most wanted
//   first ("pt-BR", "zh-Hant-TW", "en"), from the locale environment
//   (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG); empty for the C locale.
//   Chinese gets its script: Taiwan, Hong Kong and Macao Hant, else Hans.
// - Orientation: the device orientation (1 portrait, 3 and 4 landscape)
//   follows the main window's shape: wider than tall is landscape (3).
//   While orientation notifications are generated, a change posts
//   kDeviceOrientationDidChangeNotification.
// Main thread only.

#include <string>
#include <vector>

namespace host
{

inline constexpr const char* kDeviceOrientationDidChangeNotification = "HostDeviceOrientationDidChangeNotification";

// Whether a dotted version is at least another, comparing the numbers of
// each part ("9.10" is after "9.9"; missing parts count as 0).
bool IsVersionAtLeast(const char* version, const char* minimum);

class Device
{
public:
    static Device& Current();

    std::string GetName() const;
    std::string GetSystemName() const { return "Linux"; }
    std::string GetSystemVersion() const;
    std::string GetModel() const { return "Linux"; }
    std::string GetMachine() const;
    static constexpr const char* kInterfaceVersion = "9.3";
    const char* GetInterfaceVersion() const { return kInterfaceVersion; }
    int GetUserInterfaceIdiom() const;
    std::vector<std::string> GetPreferredLanguages() const;
    // One locale name ("pt_BR.UTF-8", "zh_TW") as a language tag; empty
    // for "C", "POSIX" and names that hold no language.
    static std::string LanguageTagFromLocale(const std::string& locale);

    int GetOrientation() const { return m_Orientation; }
    bool IsGeneratingOrientationNotifications() const { return m_GeneratingNotifications; }
    void BeginGeneratingOrientationNotifications() { m_GeneratingNotifications = true; }
    void EndGeneratingOrientationNotifications() { m_GeneratingNotifications = false; }

    // --- the application loop ----------------------------------------------------
    void SetOrientation(int orientation);

private:
    int m_Orientation = 0;
    bool m_GeneratingNotifications = false;
};

}  // namespace host
