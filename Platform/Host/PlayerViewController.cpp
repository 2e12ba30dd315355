/*
 * Wraps a PlayerView as a view controller: player and gravity live in that view, and the methods
 * here pass them through. Availability and the two answer sources are shared by all controllers of
 * the process.
 */
#include "Platform/Host/PlayerViewController.h"

namespace host
{
namespace
{
bool s_Available = true;
std::function<uint32_t()> s_Orientations;
std::function<bool()> s_StatusBarHidden;
}  // namespace

bool PlayerViewController::IsAvailable()
{
    return s_Available;
}

void PlayerViewController::SetAvailable(bool available)
{
    s_Available = available;
}

std::shared_ptr<PlayerViewController> PlayerViewController::Create()
{
    // Withdrawing the controller affects only later calls; those already created keep working.
    return s_Available ? std::make_shared<PlayerViewController>() : nullptr;
}

// Replaces the source for existing controllers too; an empty function brings back the base answer.
void PlayerViewController::SetOrientationsSource(std::function<uint32_t()> source)
{
    s_Orientations = std::move(source);
}

void PlayerViewController::SetStatusBarHiddenSource(std::function<bool()> source)
{
    s_StatusBarHidden = std::move(source);
}

void PlayerViewController::LoadView()
{
    SetView(View::Make<PlayerView>());
}

PlayerView* PlayerViewController::GetPlayerView()
{
    // The unchecked cast relies on LoadView having installed a PlayerView; a different view set on
    // this controller would break it.
    return static_cast<PlayerView*>(GetView());
}

void PlayerViewController::SetPlayer(std::shared_ptr<media::Player> player)
{
    GetPlayerView()->SetPlayer(std::move(player));
}

std::shared_ptr<media::Player> PlayerViewController::GetPlayer()
{
    return GetPlayerView()->GetPlayer();
}

void PlayerViewController::SetVideoGravity(const std::string& gravity)
{
    GetPlayerView()->SetVideoGravity(gravity);
}

std::string PlayerViewController::GetVideoGravity()
{
    return GetPlayerView()->GetVideoGravity();
}

uint32_t PlayerViewController::SupportedInterfaceOrientations()
{
    // The source is asked on each call, so its answer may change over time.
    return s_Orientations ? s_Orientations() : ViewController::SupportedInterfaceOrientations();
}

bool PlayerViewController::PrefersStatusBarHidden()
{
    return s_StatusBarHidden ? s_StatusBarHidden() : ViewController::PrefersStatusBarHidden();
}

}  // namespace host
