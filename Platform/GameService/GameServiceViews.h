#pragma once
// The game service's two views, as host view controllers: the Game Center
// view (leaderboards or achievements) and the sign-in view. Each fills the
// screen with a Done button at its top right; the host draws no views, so
// they show nothing but take the touches while they are presented.
//
// Contract (main thread):
// - GameCenterViewController: Done tells its delegate (which dismisses it);
//   without a delegate Done does nothing. Make answers null while the
//   service is absent.
// - The sign-in view comes from LocalPlayer's authentication handler; Done
//   dismisses it and signs the player in (the handler hears of it later).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Host/View.h"
#include "Platform/Host/ViewController.h"

namespace gameservice
{

// A button that runs its action when a touch that began on it ends on it.
class DoneButton final : public host::View
{
public:
    DoneButton(host::Rect frame, std::function<void()> action) : View(frame), m_Action(std::move(action)) {}

    // What a tap does.
    void SendAction();

    void TouchesBegan(const host::TouchSet& touches, const host::Event& event) override;
    void TouchesEnded(const host::TouchSet& touches, const host::Event& event) override;
    void TouchesCancelled(const host::TouchSet& touches, const host::Event& event) override { m_Pressed = false; }

private:
    std::function<void()> m_Action;
    bool m_Pressed = false;
};

// A full-screen controller whose view holds the Done button.
class DoneViewController : public host::ViewController
{
public:
    DoneButton* GetDoneButton() const { return m_DoneButton.get(); }

protected:
    void LoadView() override;
    virtual void Done() = 0;

private:
    std::shared_ptr<DoneButton> m_DoneButton;
};

class GameCenterViewController final : public DoneViewController
{
public:
    enum ViewState : std::int32_t
    {
        kDefault = -1,
        kLeaderboards = 0,
        kAchievements = 1,
        kChallenges = 2,
    };

    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void GameCenterViewControllerDidFinish(GameCenterViewController& controller) = 0;
    };

    static std::shared_ptr<GameCenterViewController> Make();

    // The delegate is not owned.
    void SetGameCenterDelegate(Delegate* delegate) { m_Delegate = delegate; }
    Delegate* GetGameCenterDelegate() const { return m_Delegate; }
    void SetViewState(ViewState state) { m_ViewState = state; }
    ViewState GetViewState() const { return m_ViewState; }
    void SetLeaderboardIdentifier(std::string identifier) { m_LeaderboardIdentifier = std::move(identifier); }
    // The older form.
    void SetLeaderboardCategory(std::string category) { m_LeaderboardIdentifier = std::move(category); }
    const std::string& GetLeaderboardIdentifier() const { return m_LeaderboardIdentifier; }
    void SetLeaderboardTimeScope(std::int32_t scope) { m_LeaderboardTimeScope = scope; }
    // Unset until a time scope is given.
    std::optional<std::int32_t> GetLeaderboardTimeScope() const { return m_LeaderboardTimeScope; }

protected:
    void Done() override;

private:
    Delegate* m_Delegate = nullptr;
    ViewState m_ViewState = kDefault;
    std::string m_LeaderboardIdentifier;
    std::optional<std::int32_t> m_LeaderboardTimeScope;
};

class SignInViewController final : public DoneViewController
{
protected:
    void Done() override;
};

}  // namespace gameservice
