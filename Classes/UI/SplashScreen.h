#pragma once
// The splash screen shown from launch until the first frame, with its
// controller and the loading activity indicator.
//
// The splash shows the launch storyboard or launch image named by the
// bundle's information ("UISupportedInterfaceOrientations",
// "UILaunchStoryboardName", launch images in the bundle); the host keeps it
// in the window's view hierarchy above the game (it draws no views itself,
// so what a window shows is its OpenGL ES content).
//
// Main thread only; one splash and one indicator at most.

#include <memory>
#include <string>

#include "Classes/UI/OmbraViewControllers.h"
#include "Platform/Host/View.h"

namespace host
{
class Window;
}

// What the splash decided from the bundle and the screen.
struct SplashSettings
{
    bool supportsPortrait = false;
    bool supportsPortraitUpsideDown = false;
    bool supportsLandscapeRight = false;
    bool supportsLandscapeLeft = false;
    bool isIPadOrPlus = false;
    bool useLaunchStoryboard = false;
    int splashDefaultOrientation = 1;
    int idiom = 0;
};

// The launch image's file name for a screen of `bounds` points at `scale`,
// orientation o, on an interface level of at least 7.0 or not, without the
// ".png" extension.
std::string LaunchImageFileName(const SplashSettings& settings, host::Size bounds, double scale, int orientation,
                                bool atLeast7_0);
// "-Portrait" or "-Landscape" for large screens, else empty.
std::string OrientationSuffix(const SplashSettings& settings, int orientation);

class SplashScreen final : public host::View
{
public:
    explicit SplashScreen(host::Rect frame) : host::View(frame) {}
    static SplashScreen* Instance();

    void UpdateOrientation(int orientation);
    void LayoutSubviews() override;
    void FreeSubviews();
    // The launch image it shows (empty when none was found).
    const std::string& GetImagePath() const { return m_ImagePath; }

private:
    std::shared_ptr<host::View> m_ImageView;
    std::string m_ImagePath;
};

class SplashScreenController final : public RotationHandlingViewController
{
public:
    SplashScreenController();
    static SplashScreenController* Instance();
    void Create(host::Window& window);
    bool ShouldAutorotate() override { return true; }
    uint32_t SupportedInterfaceOrientations() override;
    const SplashSettings& GetSettings() const { return m_Settings; }

private:
    SplashSettings m_Settings;
};

void ShowSplashScreen(host::Window& window);
void HideSplashScreen();

class ActivityIndicator final : public host::View
{
public:
    ActivityIndicator(int style, host::Rect frame) : host::View(frame), m_Style(style) {}
    void Show(host::View& parent);
    void LayoutSubviews() override;
    int GetStyle() const { return m_Style; }

private:
    host::View* m_Parent = nullptr;
    int m_Style;
};

void ShowActivityIndicator(host::View& parent, int style);
void HideActivityIndicator();
ActivityIndicator* GetActivityIndicator();
