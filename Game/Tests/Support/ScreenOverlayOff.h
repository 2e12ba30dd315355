#pragma once
// The screen overlay and its backdrop effect off while a panel's picture is
// drawn, and the overlay back on afterwards. The effect's fade follows what
// earlier tests left in the tween manager, and whether it blurs or only
// veils follows the trial state they stored: a picture with it would follow
// the order the tests ran in.

#include "Game/App/AppMain.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Platform/Quarn/Quarn.h"

namespace GameTests
{

class ScreenOverlayOff
{
public:
    ScreenOverlayOff() : m_Overlay(Game::AppMain::GetInstance()->GetScreenOverlay())
    {
        if (!m_Overlay)
            return;
        m_Overlay->SetShown(false);
        m_Overlay->FadeTo(1, 0.0f, 1.0f, 0.0f, 0.0f);
    }
    ~ScreenOverlayOff()
    {
        if (m_Overlay)
            m_Overlay->SetShown(true);
    }
    ScreenOverlayOff(const ScreenOverlayOff&) = delete;
    ScreenOverlayOff& operator=(const ScreenOverlayOff&) = delete;

private:
    quarn::Ref<Game::ScreenOverlay> m_Overlay;
};

}  // namespace GameTests
