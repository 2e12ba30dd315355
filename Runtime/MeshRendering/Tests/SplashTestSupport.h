#pragma once
// What the splash tests share: the player settings as the splash reads them,
// the engine logo as the built-in sprite "OmbraSplash-cube.png" (its row of
// the built-in resource table, over a texture the test gives or makes),
// project logos as sprites of their own, and the splash on a virtual clock
// that the test sets. Needs the persistent manager's start-up row (the
// built-in table maps its rows through it).

#include <gtest/gtest.h>

#include "Runtime/MeshRendering/Drawing/SplashScreen.h"
#include "Runtime/MeshRendering/Sprites/Sprite.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"

namespace splash_test_support
{
inline double g_SplashNow = 0.0;
inline double ReadSplashNow()
{
    return g_SplashNow;
}

// The built-in table's file id of the engine logo's sprite.
inline constexpr int64_t kEngineLogoSpriteFileID = 10404;

class SplashWorld
{
public:
    // Player settings at their defaults with the splash shown, and the
    // engine logo over `logoTexture` (null: a texture of the given size).
    void Create(Texture2D* logoTexture = nullptr, int logoWidth = 64, int logoHeight = 32)
    {
        settings = static_cast<PlayerSettings*>(
            Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        settings->Reset();
        SetGameManager(ManagerIndex::PlayerSettings, settings);
        Splash().m_ShowOmbraSplashScreen = true;
        Splash().m_ShowOmbraSplashLogo = true;

        // The built-in table maps its rows through the object loader.
        m_OwnsLoader = GetPersistentObjectStore() == nullptr;
        if (m_OwnsLoader)
            InitPersistentObjectLoader();
        engineLogoTexture = logoTexture != nullptr ? logoTexture : MakeTexture(logoWidth, logoHeight);
        const int32_t spriteID = GetPersistentManager()->GetInstanceIDFromPathAndFileID(
            core::string(kBuiltinResourcesPath), kEngineLogoSpriteFileID);
        engineLogo = static_cast<Sprite*>(
            Object::Produce(TypeOf<Sprite>(), spriteID, kMemBaseObject, ObjectCreationMode::Register));
        engineLogo->m_Rect =
            Rectf(0.0f, 0.0f, float(engineLogoTexture->GetDataWidth()), float(engineLogoTexture->GetDataHeight()));
        engineLogo->GetRenderData().texture = PPtr<Texture2D>(engineLogoTexture);
        GetBuiltinResourceManager().InitializeBuiltinResources();

        g_SplashNow = 0.0;
        m_PreviousClock = Ombra::SplashScreen::SetClock(&ReadSplashNow);
        Ombra::SplashScreen::Reset();
    }
    void Destroy()
    {
        Ombra::SplashScreen::Reset();
        Ombra::SplashScreen::SetClock(m_PreviousClock);
        GetBuiltinResourceManager().Clear();
        SetGameManager(ManagerIndex::PlayerSettings, nullptr);
        if (m_OwnsLoader)
            CleanupPersistentObjectLoader();
        m_OwnsLoader = false;
    }

    SplashScreenSettings& Splash() { return settings->GetSplashScreen(); }

    static Texture2D* MakeTexture(int width, int height)
    {
        Texture2D* texture = CreateTexture2D();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1));
        return texture;
    }
    // A project logo: a sprite over all of a texture of that size.
    static Sprite* MakeLogo(int width, int height)
    {
        Texture2D* texture = MakeTexture(width, height);
        auto* sprite =
            static_cast<Sprite*>(Object::Produce(TypeOf<Sprite>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        sprite->m_Rect = Rectf(0.0f, 0.0f, float(width), float(height));
        sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
        return sprite;
    }
    void AddLogo(const Sprite* sprite, float duration)
    {
        SplashScreenLogo logo;
        logo.logo = PPtr<Object>(sprite != nullptr ? sprite->GetInstanceID() : 0);
        logo.duration = duration;
        Splash().m_SplashScreenLogos.push_back(logo);
    }

    PlayerSettings* settings = nullptr;
    Sprite* engineLogo = nullptr;
    Texture2D* engineLogoTexture = nullptr;

private:
    Ombra::SplashScreen::Clock m_PreviousClock = nullptr;
    bool m_OwnsLoader = false;
};
}  // namespace splash_test_support
