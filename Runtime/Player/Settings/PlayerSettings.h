#pragma once
// PlayerSettings: the build-time settings of the player, entry 0 of the
// manager table. Read from "globalgamemanagers" with the first group of
// managers at start-up and never written by the player.
//
// Contract:
// - Stored form version 11: every field in its stored order (Transfer below);
//   most of them serve other platforms and are only carried. The
//   splash-screen fields are kept in a member record (SplashScreenSettings)
//   and stored inline. Fields of older data stored under earlier names are
//   read through the persistence layer's field renames.
// - When loaded it applies the default cursor and the log's stack-trace modes
//   and repairs two fields (macFullscreenMode 0 reads as 1; CheckConsistency
//   clamps the colour space and gives the stack-trace list six entries).
//   Stack-trace modes from data are clamped to 0-2 when applied.
// - Passive otherwise: other parts read its accessors. Main thread.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Serialize/MathTransfer.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/StoredGUID.h"

class PlayerSettings;

struct SplashScreenLogo
{
    DECLARE_SERIALIZE(SplashScreenLogo)
    PPtr<Object> logo;  // a Sprite
    float duration = 0.0f;
};

template <class TransferFunction>
void SplashScreenLogo::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(logo, "logo", "PPtr<Sprite>", kNoTransferFlags);
    TRANSFER(duration);
    transfer.Align();
}

// The five supported aspect ratios; in memory "Others" comes first.
struct AspectRatios
{
    DECLARE_SERIALIZE(AspectRatios)
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
};

template <class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.Align();
}

// The settings of the virtual-reality devices, carried only.
struct VRDeviceNone
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("DeviceNone")
};
template <class TransferFunction>
void VRDeviceNone::Transfer(TransferFunction&)
{
}

struct VRCardboard
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Google")
    int32_t depthFormat = 0;
    bool enableTransitionView = false;
};
template <class TransferFunction>
void VRCardboard::Transfer(TransferFunction& transfer)
{
    TRANSFER(depthFormat);
    transfer.Align();
    TRANSFER(enableTransitionView);
}

struct VRDaydream
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("Google")
    int32_t depthFormat = 0;
    bool useSustainedPerformanceMode = false;
};
template <class TransferFunction>
void VRDaydream::Transfer(TransferFunction& transfer)
{
    TRANSFER(depthFormat);
    TRANSFER(useSustainedPerformanceMode);
    transfer.Align();
}

struct VRHoloLens
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("HoloLens")
    int32_t depthFormat = 1;
};
template <class TransferFunction>
void VRHoloLens::Transfer(TransferFunction& transfer)
{
    TRANSFER(depthFormat);
}

struct VRSettings
{
    DECLARE_SERIALIZE(VRSettings)
    VRDeviceNone none;
    VRCardboard cardboard;
    VRDaydream daydream;
    VRHoloLens hololens;
};
template <class TransferFunction>
void VRSettings::Transfer(TransferFunction& transfer)
{
    TRANSFER(none);
    transfer.Align();
    TRANSFER(cardboard);
    transfer.Align();
    TRANSFER(daydream);
    transfer.Align();
    TRANSFER(hololens);
    transfer.Align();
}

// The splash-screen fields (stored inline in the player settings).
class SplashScreenSettings
{
public:
    explicit SplashScreenSettings(PlayerSettings& owner) : m_Owner(owner) {}
    void Reset();

    bool GetShowSplashScreen() const { return m_ShowOmbraSplashScreen; }
    bool GetShowSplashLogo() const { return m_ShowOmbraSplashLogo; }
    float GetBackgroundLandscapeAspect() const { return m_SplashScreenBackgroundLandscapeAspect; }
    float GetBackgroundPortraitAspect() const { return m_SplashScreenBackgroundPortraitAspect; }
    // Never below 0.
    float GetOverlayOpacity() const
    {
        return m_SplashScreenOverlayOpacity < 0.0f ? 0.0f : m_SplashScreenOverlayOpacity;
    }
    const Rectf& GetBackgroundLandscapeUvs() const { return m_SplashScreenBackgroundLandscapeUvs; }
    const Rectf& GetBackgroundPortraitUvs() const { return m_SplashScreenBackgroundPortraitUvs; }
    int32_t GetBackgroundLandscapeTexture() const { return m_SplashScreenBackgroundLandscape.GetInstanceID(); }
    int32_t GetBackgroundPortraitTexture() const { return m_SplashScreenBackgroundPortrait.GetInstanceID(); }
    const ColorRGBAf& GetBackgroundColor() const { return m_SplashScreenBackgroundColor; }
    int32_t GetAnimationMode() const { return m_SplashScreenAnimation; }
    int32_t GetLogoStyle() const { return m_SplashScreenLogoStyle; }
    float GetBackgroundAnimationZoom() const { return m_SplashScreenBackgroundAnimationZoom; }
    float GetLogoAnimationZoom() const { return m_SplashScreenLogoAnimationZoom; }
    const std::vector<SplashScreenLogo>& GetLogos() const { return m_SplashScreenLogos; }
    PlayerSettings& GetOwner() const { return m_Owner; }

    template <class TransferFunction>
    void TransferInline(TransferFunction& transfer);

    ColorRGBAf m_SplashScreenBackgroundColor;
    bool m_ShowOmbraSplashScreen = true;
    bool m_ShowOmbraSplashLogo = true;
    float m_SplashScreenOverlayOpacity = 1.0f;
    int32_t m_SplashScreenAnimation = 1;
    int32_t m_SplashScreenLogoStyle = 1;
    int32_t m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs{0.0f, 0.0f, 1.0f, 1.0f};
    Rectf m_SplashScreenBackgroundPortraitUvs{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<SplashScreenLogo> m_SplashScreenLogos;
    PPtr<Object> m_SplashScreenBackgroundLandscape;  // Texture2D
    PPtr<Object> m_SplashScreenBackgroundPortrait;   // Texture2D
    PPtr<Object> m_VirtualRealitySplashScreen;       // Texture2D

private:
    PlayerSettings& m_Owner;
};

class PlayerSettings final : public GlobalGameManager
{
public:
    OMBRA_OBJECT_CLASS(PlayerSettings, GlobalGameManager)

    static constexpr int kStoredVersion = 11;
    static constexpr int kStackTraceTypeCount = 6;

    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);

    OMBRA_DECLARE_TRANSFER_SLOTS(PlayerSettings)

    // Modes 1 and 2 with a graphics device: the default cursor; always: the
    // log's stack-trace modes.
    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    // Every default of the stored form (names, GUID and project identity stay).
    void Reset() override;

    // Orientation index 0-3 (portrait, upside down, landscape right, left);
    // another index is reported ("orientation out of range") and answers false.
    bool GetAutorotationAllowed(int orientation) const;
    int GetActiveColorSpace() const { return m_ActiveColorSpace; }
    const StoredGUID& GetProductGUID() const { return productGUID; }
    int GetDefaultScreenOrientation() const { return defaultScreenOrientation; }
    int GetTargetDevice() const { return targetDevice; }
    int GetAccelerometerFrequency() const { return accelerometerFrequency; }
    const core::string& GetCompanyName() const { return companyName; }
    const core::string& GetProductName() const { return productName; }
    const core::string& GetBundleVersion() const { return bundleVersion; }
    const core::string& GetCloudProjectId() const { return cloudProjectId; }
    int GetDefaultScreenWidth() const { return defaultScreenWidth; }
    int GetDefaultScreenHeight() const { return defaultScreenHeight; }
    int GetStereoRenderingPath() const { return m_StereoRenderingPath; }
    bool GetUseOSAutorotation() const { return useOSAutorotation; }
    bool GetDisableDepthAndStencilBuffers() const { return disableDepthAndStencilBuffers; }
    int GetIOSAppInBackgroundBehavior() const { return iosAppInBackgroundBehavior; }
    bool GetMuteOtherAudioSources() const { return muteOtherAudioSources; }
    bool GetPrepareIOSForRecording() const { return prepareIOSForRecording; }
    bool GetGraphicsJobs() const { return graphicsJobs; }
    int GetGraphicsJobMode() const { return graphicsJobMode; }
    // The "force-gfx-jobs" switch may overwrite both.
    void SetGraphicsJobs(bool jobs, int mode)
    {
        graphicsJobs = jobs;
        graphicsJobMode = mode;
    }
    bool GetMTRendering() const { return m_MTRendering; }
    bool GetMobileMTRendering() const { return m_MobileMTRendering; }
    int GetMacFullscreenMode() const { return macFullscreenMode; }
    const dynamic_array<int32_t>& GetStackTraceTypes() const { return m_StackTraceTypes; }
    const SplashScreenSettings& GetSplashScreen() const { return m_SplashScreen; }
    SplashScreenSettings& GetSplashScreen() { return m_SplashScreen; }
    int32_t GetDefaultCursor() const { return defaultCursor.GetInstanceID(); }
    const Vector2f& GetCursorHotspot() const { return cursorHotspot; }

    // For the tools that write the global managers file.
    void SetCompanyName(const core::string& name) { companyName = name; }
    void SetProductName(const core::string& name) { productName = name; }
    void SetBundleVersion(const core::string& version) { bundleVersion = version; }

    // Applies the cursor when the settings already exist (class
    // post-initialisation). The renames of older field names are part of
    // the persistence layer's built-in rename table.
    static void PostInitializeClass();

    // The fields, in stored order (public for the tools and the tests).
    StoredGUID productGUID;
    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 4;
    int32_t targetDevice = 2;
    bool useOnDemandResources = false;
    int32_t accelerometerFrequency = 60;
    core::string companyName;
    core::string productName;
    PPtr<Object> defaultCursor;  // Texture2D
    Vector2f cursorHotspot;
    SplashScreenSettings m_SplashScreen;
    PPtr<Object> m_HolographicTrackingLossScreen;  // Texture2D
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    int32_t m_StereoRenderingPath = 0;
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    dynamic_array<int32_t> m_StackTraceTypes;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t tizenShowActivityIndicatorOnLoading = -1;
    int32_t iosAppInBackgroundBehavior = 0;
    int32_t displayResolutionDialog = 1;
    bool iosAllowHTTPDownload = true;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool disableDepthAndStencilBuffers = false;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool muteOtherAudioSources = false;
    bool prepareIOSForRecording = false;  // stored as "Prepare IOS For Recording"
    bool submitAnalytics = true;
    bool usePlayerLog = true;
    bool bakeCollisionMeshes = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool useMacAppStoreValidation = false;
    core::string macAppStoreCategory;
    bool gpuSkinning = false;
    bool graphicsJobs = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    bool allowFullscreenSwitch = true;
    int32_t graphicsJobMode = 0;
    int32_t macFullscreenMode = 2;
    int32_t d3d9FullscreenMode = 1;
    int32_t d3d11FullscreenMode = 1;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    bool xboxEnablePIXSampling = false;
    bool n3dsDisableStereoscopicView = false;
    bool n3dsEnableSharedListOpt = true;
    bool n3dsEnableVSync = false;
    bool ignoreAlphaClear = false;
    int32_t xboxOneResolution = 0;
    int32_t xboxOneQuarnLoggingLevel = 0;
    int32_t xboxOneLoggingLevel = 1;
    int32_t videoMemoryForVertexBuffers = 0;
    int32_t psp2PowerMode = 0;
    bool psp2AcquireBGM = true;
    int32_t wiiUTVResolution = 0;
    int32_t wiiUGamePadMSAA = 1;
    bool wiiUSupportsNunchuk = false;
    bool wiiUSupportsClassicController = false;
    bool wiiUSupportsBalanceBoard = false;
    bool wiiUSupportsMotionPlus = false;
    bool wiiUSupportsProController = false;
    bool wiiUAllowScreenCapture = true;
    int32_t wiiUControllerCount = 0;
    AspectRatios m_SupportedAspectRatios;
    core::string bundleVersion;
    dynamic_array<PPtr<Object>> preloadedAssets;
    int32_t metroInputSource = 0;
    bool m_HolographicPauseOnTrackingLoss = true;
    bool xboxOneDisableKinectGpuReservation = false;
    bool xboxOneEnable7thCore = false;
    VRSettings vrSettings;
    bool protectGraphicsMemory = false;
    bool useHDRDisplay = false;
    core::string cloudProjectId;
    core::string projectName;
    core::string organizationId;
    bool cloudEnabled = false;
    bool enableNewInputSystem = false;

private:
    template <class TransferFunction>
    void TransferMacFullscreenMode(TransferFunction& transfer);
    void ApplyCursor();
    void ApplyStackTraceTypes();
};

template <class TransferFunction>
void SplashScreenSettings::TransferInline(TransferFunction& transfer)
{
    TRANSFER(m_SplashScreenBackgroundColor);
    TRANSFER(m_ShowOmbraSplashScreen);
    TRANSFER(m_ShowOmbraSplashLogo);
    transfer.Align();
    TRANSFER(m_SplashScreenOverlayOpacity);
    TRANSFER(m_SplashScreenAnimation);
    TRANSFER(m_SplashScreenLogoStyle);
    TRANSFER(m_SplashScreenDrawMode);
    transfer.Align();
    TRANSFER(m_SplashScreenBackgroundAnimationZoom);
    TRANSFER(m_SplashScreenLogoAnimationZoom);
    TRANSFER(m_SplashScreenBackgroundLandscapeAspect);
    TRANSFER(m_SplashScreenBackgroundPortraitAspect);
    TRANSFER(m_SplashScreenBackgroundLandscapeUvs);
    TRANSFER(m_SplashScreenBackgroundPortraitUvs);
    TRANSFER(m_SplashScreenLogos);
    transfer.TransferWithTypeString(m_SplashScreenBackgroundLandscape, "m_SplashScreenBackgroundLandscape",
                                    "PPtr<Texture2D>", kNoTransferFlags);
    transfer.TransferWithTypeString(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait",
                                    "PPtr<Texture2D>", kNoTransferFlags);
    transfer.TransferWithTypeString(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen", "PPtr<Texture2D>",
                                    kNoTransferFlags);
}

template <class TransferFunction>
void PlayerSettings::TransferMacFullscreenMode(TransferFunction& transfer)
{
    TRANSFER(macFullscreenMode);
    // Mode 0 is not a mode this player knows: it reads as windowed full screen.
    if (macFullscreenMode == 0)
        macFullscreenMode = 1;
}

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The manager bases store nothing of their own.
    transfer.SetVersion(kStoredVersion);
    TRANSFER(productGUID);
    TRANSFER(AndroidProfiler);
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(useOnDemandResources);
    transfer.Align();
    TRANSFER(accelerometerFrequency);
    transfer.Align();
    TRANSFER(companyName);
    TRANSFER(productName);
    transfer.TransferWithTypeString(defaultCursor, "defaultCursor", "PPtr<Texture2D>", kNoTransferFlags);
    TRANSFER(cursorHotspot);
    m_SplashScreen.TransferInline(transfer);
    transfer.TransferWithTypeString(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen",
                                    "PPtr<Texture2D>", kNoTransferFlags);
    TRANSFER(defaultScreenWidth);
    TRANSFER(defaultScreenHeight);
    TRANSFER(defaultScreenWidthWeb);
    TRANSFER(defaultScreenHeightWeb);
    TRANSFER(m_StereoRenderingPath);
    TRANSFER(m_ActiveColorSpace);
    TRANSFER(m_MTRendering);
    TRANSFER(m_MobileMTRendering);
    transfer.Align();
    TRANSFER(m_StackTraceTypes);
    TRANSFER(iosShowActivityIndicatorOnLoading);
    TRANSFER(androidShowActivityIndicatorOnLoading);
    TRANSFER(tizenShowActivityIndicatorOnLoading);
    TRANSFER(iosAppInBackgroundBehavior);
    TRANSFER(displayResolutionDialog);
    TRANSFER(iosAllowHTTPDownload);
    TRANSFER(allowedAutorotateToPortrait);
    TRANSFER(allowedAutorotateToPortraitUpsideDown);
    TRANSFER(allowedAutorotateToLandscapeRight);
    TRANSFER(allowedAutorotateToLandscapeLeft);
    TRANSFER(useOSAutorotation);
    TRANSFER(use32BitDisplayBuffer);
    TRANSFER(disableDepthAndStencilBuffers);
    transfer.Align();
    TRANSFER(defaultIsFullScreen);
    TRANSFER(defaultIsNativeResolution);
    TRANSFER(runInBackground);
    TRANSFER(captureSingleScreen);
    TRANSFER(muteOtherAudioSources);
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    TRANSFER(submitAnalytics);
    TRANSFER(usePlayerLog);
    TRANSFER(bakeCollisionMeshes);
    TRANSFER(forceSingleInstance);
    TRANSFER(resizableWindow);
    TRANSFER(useMacAppStoreValidation);
    transfer.Align();
    TRANSFER(macAppStoreCategory);
    TRANSFER(gpuSkinning);
    TRANSFER(graphicsJobs);
    TRANSFER(xboxPIXTextureCapture);
    TRANSFER(xboxEnableAvatar);
    TRANSFER(xboxEnableKinect);
    TRANSFER(xboxEnableKinectAutoTracking);
    TRANSFER(xboxEnableFitness);
    TRANSFER(visibleInBackground);
    TRANSFER(allowFullscreenSwitch);
    transfer.Align();
    TRANSFER(graphicsJobMode);
    TransferMacFullscreenMode(transfer);
    TRANSFER(d3d9FullscreenMode);
    TRANSFER(d3d11FullscreenMode);
    transfer.Align();
    TRANSFER(xboxSpeechDB);
    TRANSFER(xboxEnableHeadOrientation);
    transfer.Align();
    TRANSFER(xboxEnableGuest);
    transfer.Align();
    TRANSFER(xboxEnablePIXSampling);
    transfer.Align();
    TRANSFER(n3dsDisableStereoscopicView);
    TRANSFER(n3dsEnableSharedListOpt);
    TRANSFER(n3dsEnableVSync);
    TRANSFER(ignoreAlphaClear);
    transfer.Align();
    TRANSFER(xboxOneResolution);
    TRANSFER(xboxOneQuarnLoggingLevel);
    TRANSFER(xboxOneLoggingLevel);
    TRANSFER(videoMemoryForVertexBuffers);
    TRANSFER(psp2PowerMode);
    TRANSFER(psp2AcquireBGM);
    transfer.Align();
    TRANSFER(wiiUTVResolution);
    TRANSFER(wiiUGamePadMSAA);
    TRANSFER(wiiUSupportsNunchuk);
    TRANSFER(wiiUSupportsClassicController);
    TRANSFER(wiiUSupportsBalanceBoard);
    TRANSFER(wiiUSupportsMotionPlus);
    TRANSFER(wiiUSupportsProController);
    TRANSFER(wiiUAllowScreenCapture);
    transfer.Align();
    TRANSFER(wiiUControllerCount);
    TRANSFER(m_SupportedAspectRatios);
    TRANSFER(bundleVersion);
    TRANSFER(preloadedAssets);
    TRANSFER(metroInputSource);
    TRANSFER(m_HolographicPauseOnTrackingLoss);
    TRANSFER(xboxOneDisableKinectGpuReservation);
    TRANSFER(xboxOneEnable7thCore);
    transfer.Align();
    TRANSFER(vrSettings);
    transfer.Align();
    TRANSFER(protectGraphicsMemory);
    transfer.Align();
    TRANSFER(useHDRDisplay);
    transfer.Align();
    TRANSFER(cloudProjectId);
    TRANSFER(projectName);
    TRANSFER(organizationId);
    TRANSFER(cloudEnabled);
    TRANSFER(enableNewInputSystem);
}

// Entry 0 of the manager table, or null while it is not loaded.
PlayerSettings* GetPlayerSettingsPtr();
