#pragma once
// AlertController: the platform's alert, a title, a message and its
// actions, presented over a controller like any other.
//
// The host draws no alert and nobody can press one, so a presented alert
// says its title and message in the log and, once it has appeared, presses
// its cancel action (the first action when none has that style) at the
// main run loop's next drain. Tests turn that off (SetAnswersAutomatically)
// and press the action they want.
//
// An alert that shows progress (a content view controller) and offers only
// a way to stop it waits for its owner instead (SetWaitsForOwner): pressing
// its action by itself would stop what it shows at once.
//
// Pressing an action dismisses the alert, then runs the action's handler;
// only the first press counts.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/ViewController.h"

namespace host
{

class AlertController final : public ViewController
{
public:
    enum class Style
    {
        ActionSheet = 0,
        Alert = 1,
    };
    enum class ActionStyle
    {
        Default = 0,
        Cancel = 1,
        Destructive = 2,
    };
    struct Action
    {
        std::string title;
        ActionStyle style = ActionStyle::Default;
        std::function<void()> handler;
    };

    AlertController(std::string title, std::string message, Style style = Style::Alert);

    const std::string& GetTitle() const { return m_Title; }
    const std::string& GetMessage() const { return m_Message; }
    Style GetPreferredStyle() const { return m_Style; }
    void AddAction(Action action) { m_Actions.push_back(std::move(action)); }
    const std::vector<Action>& GetActions() const { return m_Actions; }

    // False for an index out of range, or after the first press.
    bool PerformAction(size_t index);

    // A controller whose view the alert shows under its message; null for none.
    void SetContentViewController(std::shared_ptr<ViewController> content) { m_Content = std::move(content); }
    ViewController* GetContentViewController() const { return m_Content.get(); }
    void SetWaitsForOwner(bool waits) { m_WaitsForOwner = waits; }

    static void SetAnswersAutomatically(bool on);
    static bool AnswersAutomatically();

    void ViewDidAppear(bool animated) override;

private:
    std::string m_Title;
    std::string m_Message;
    Style m_Style;
    std::vector<Action> m_Actions;
    std::shared_ptr<ViewController> m_Content;
    bool m_WaitsForOwner = false;
    bool m_Answered = false;
};

}  // namespace host
