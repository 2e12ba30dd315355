#pragma once
// PlayerViewController: the platform's full-screen player controller, whose
// view is a PlayerView showing its player's frames. The host offers it by
// default; SetAvailable(false) withdraws it (a system without the player
// framework), after which Create gives null.
//
// The platform lets code on top replace two of its answers: the interface
// orientations it supports and whether it hides the status bar. Here they
// are sources the code installs (SetOrientationsSource,
// SetStatusBarHiddenSource); without one the controller answers as any
// controller does.
//
// Contract: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "Platform/Host/PlayerView.h"
#include "Platform/Host/ViewController.h"

namespace host
{

class PlayerViewController : public ViewController
{
public:
    static bool IsAvailable();
    static void SetAvailable(bool available);
    // Null when the host does not offer it.
    static std::shared_ptr<PlayerViewController> Create();

    static void SetOrientationsSource(std::function<uint32_t()> source);
    static void SetStatusBarHiddenSource(std::function<bool()> source);

    void SetPlayer(std::shared_ptr<media::Player> player);
    std::shared_ptr<media::Player> GetPlayer();
    void SetShowsPlaybackControls(bool shows) { m_ShowsPlaybackControls = shows; }
    bool ShowsPlaybackControls() const { return m_ShowsPlaybackControls; }
    void SetVideoGravity(const std::string& gravity);
    std::string GetVideoGravity();
    void SetAllowsPictureInPicturePlayback(bool allows) { m_AllowsPictureInPicture = allows; }
    bool AllowsPictureInPicturePlayback() const { return m_AllowsPictureInPicture; }
    PlayerView* GetPlayerView();

    uint32_t SupportedInterfaceOrientations() override;
    bool PrefersStatusBarHidden() override;

protected:
    void LoadView() override;

private:
    bool m_ShowsPlaybackControls = true;
    bool m_AllowsPictureInPicture = true;
};

}  // namespace host
