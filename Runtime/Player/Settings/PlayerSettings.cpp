#include "Runtime/Player/Settings/PlayerSettings.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Input/Cursor.h"

OMBRA_BIND_OBJECT_CLASS(PlayerSettings, nullptr, &PlayerSettings::PostInitializeClass, nullptr);
OMBRA_INSTANTIATE_TRANSFER(PlayerSettings);

namespace
{
constexpr int kDefaultStackTraceType = kStackTraceScriptOnly;

// Gives the list `count` entries: new ones read as ScriptOnly, extra ones go.
void ResizeStackTraceTypes(dynamic_array<int32_t>& types, size_t count)
{
    types.resize_initialized(count, kDefaultStackTraceType);
}
}  // namespace

void SplashScreenSettings::Reset()
{
    m_SplashScreenBackgroundColor = ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    m_ShowOmbraSplashScreen = true;
    m_ShowOmbraSplashLogo = true;
    m_SplashScreenOverlayOpacity = 1.0f;
    m_SplashScreenAnimation = 1;
    m_SplashScreenLogoStyle = 1;
    m_SplashScreenDrawMode = 0;
    m_SplashScreenBackgroundAnimationZoom = 1.0f;
    m_SplashScreenLogoAnimationZoom = 1.0f;
    m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    m_SplashScreenBackgroundPortraitAspect = 1.0f;
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenLogos.clear();
    m_SplashScreenBackgroundLandscape = PPtr<Object>();
    m_SplashScreenBackgroundPortrait = PPtr<Object>();
    m_VirtualRealitySplashScreen = PPtr<Object>();
}

PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), companyName(label), productName(label), m_SplashScreen(*this),
      m_StackTraceTypes(label), macAppStoreCategory(label), bundleVersion(label), preloadedAssets(label),
      cloudProjectId(label), projectName(label), organizationId(label)
{
    PlayerSettings::Reset();
}

void PlayerSettings::Reset()
{
    Super::Reset();
    AndroidProfiler = false;
    defaultScreenOrientation = 4;
    targetDevice = 2;
    useOnDemandResources = false;
    accelerometerFrequency = 60;
    defaultCursor = PPtr<Object>();
    cursorHotspot = Vector2f(0.0f, 0.0f);
    m_SplashScreen.Reset();
    m_HolographicTrackingLossScreen = PPtr<Object>();
    defaultScreenWidth = 1024;
    defaultScreenHeight = 768;
    defaultScreenWidthWeb = 960;
    defaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    ResizeStackTraceTypes(m_StackTraceTypes, kStackTraceTypeCount);
    iosShowActivityIndicatorOnLoading = -1;
    androidShowActivityIndicatorOnLoading = -1;
    tizenShowActivityIndicatorOnLoading = -1;
    iosAppInBackgroundBehavior = 0;
    displayResolutionDialog = 1;
    iosAllowHTTPDownload = true;
    allowedAutorotateToPortrait = true;
    allowedAutorotateToPortraitUpsideDown = true;
    allowedAutorotateToLandscapeRight = true;
    allowedAutorotateToLandscapeLeft = true;
    useOSAutorotation = true;
    use32BitDisplayBuffer = true;
    disableDepthAndStencilBuffers = false;
    defaultIsFullScreen = true;
    defaultIsNativeResolution = true;
    runInBackground = false;
    captureSingleScreen = false;
    muteOtherAudioSources = false;
    prepareIOSForRecording = false;
    submitAnalytics = true;
    usePlayerLog = true;
    bakeCollisionMeshes = false;
    forceSingleInstance = false;
    resizableWindow = false;
    useMacAppStoreValidation = false;
    macAppStoreCategory = "public.app-category.games";
    gpuSkinning = false;
    graphicsJobs = false;
    xboxPIXTextureCapture = false;
    xboxEnableAvatar = false;
    xboxEnableKinect = false;
    xboxEnableKinectAutoTracking = false;
    xboxEnableFitness = false;
    visibleInBackground = false;
    allowFullscreenSwitch = true;
    graphicsJobMode = 0;
    macFullscreenMode = 2;
    d3d9FullscreenMode = 1;
    d3d11FullscreenMode = 1;
    xboxSpeechDB = 0;
    xboxEnableHeadOrientation = false;
    xboxEnableGuest = false;
    xboxEnablePIXSampling = false;
    n3dsDisableStereoscopicView = false;
    n3dsEnableSharedListOpt = true;
    n3dsEnableVSync = false;
    ignoreAlphaClear = false;
    xboxOneResolution = 0;
    xboxOneQuarnLoggingLevel = 0;
    xboxOneLoggingLevel = 1;
    videoMemoryForVertexBuffers = 0;
    psp2PowerMode = 0;
    psp2AcquireBGM = true;
    wiiUTVResolution = 0;
    wiiUGamePadMSAA = 1;
    wiiUSupportsNunchuk = false;
    wiiUSupportsClassicController = false;
    wiiUSupportsBalanceBoard = false;
    wiiUSupportsMotionPlus = false;
    wiiUSupportsProController = false;
    wiiUAllowScreenCapture = true;
    wiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    bundleVersion = "1.0";
    preloadedAssets.clear();
    metroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    xboxOneDisableKinectGpuReservation = false;
    xboxOneEnable7thCore = false;
    vrSettings = VRSettings();
    protectGraphicsMemory = false;
    useHDRDisplay = false;
    cloudEnabled = false;
    enableNewInputSystem = false;
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ActiveColorSpace < 0)
        m_ActiveColorSpace = 0;
    if (m_ActiveColorSpace > 1)
        m_ActiveColorSpace = 1;
    if (m_StackTraceTypes.size() != kStackTraceTypeCount)
        ResizeStackTraceTypes(m_StackTraceTypes, kStackTraceTypeCount);
}

void PlayerSettings::ApplyCursor()
{
    Object* texture = InstanceIDToObject(defaultCursor.GetInstanceID());
    const bool isTexture = texture != nullptr && texture->IsDerivedFrom(*GetBuiltinType(BuiltinType::Texture));
    SetCursor(isTexture ? texture->GetInstanceID() : 0, cursorHotspot);
}

void PlayerSettings::ApplyStackTraceTypes()
{
    // Loading does not run CheckConsistency, so the list may be shorter than
    // the log types: missing entries keep their default. Values from data
    // are clamped to the three modes.
    for (int type = 0; type < kStackTraceTypeCount; ++type)
    {
        int32_t mode =
            size_t(type) < m_StackTraceTypes.size() ? m_StackTraceTypes[size_t(type)] : int32_t(kDefaultStackTraceType);
        if (mode < kStackTraceNone)
            mode = kStackTraceNone;
        if (mode > kStackTraceFull)
            mode = kStackTraceFull;
        SetStackTraceLogType(LogType(type), StackTraceLogType(mode));
    }
}

void PlayerSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    if ((awakeMode & kAwakeFromStoredFile) != 0 && IsGfxDevice())
        ApplyCursor();
    ApplyStackTraceTypes();
}

void PlayerSettings::PostInitializeClass()
{
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->ApplyCursor();
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
    case 0: return allowedAutorotateToPortrait;
    case 1: return allowedAutorotateToPortraitUpsideDown;
    case 2: return allowedAutorotateToLandscapeRight;
    case 3: return allowedAutorotateToLandscapeLeft;
    default: ErrorString("orientation out of range"); return false;
    }
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetGameManagerPtr(ManagerIndex::PlayerSettings));
}
