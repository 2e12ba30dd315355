/*
 * Shows and answers alerts that no player can press. ViewDidAppear logs the alert, picks an action
 * and queues the press on the main run loop; PerformAction carries out that press as well as one
 * made by a caller. The switch for automatic presses is shared by all alerts of the process and is
 * read when an alert appears.
 */
#include "Platform/Host/AlertController.h"

#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Log.h"

namespace host
{

namespace
{
bool s_AnswersAutomatically = true;
}  // namespace

AlertController::AlertController(std::string title, std::string message, Style style)
    : m_Title(std::move(title)), m_Message(std::move(message)), m_Style(style)
{
}

void AlertController::SetAnswersAutomatically(bool on)
{
    s_AnswersAutomatically = on;
}

bool AlertController::AnswersAutomatically()
{
    return s_AnswersAutomatically;
}

bool AlertController::PerformAction(size_t index)
{
    if (m_Answered || index >= m_Actions.size())
        return false;
    // Set before the dismissal and the handler, so a press made from inside either one returns
    // false.
    m_Answered = true;
    // The handler may drop the last other reference to the alert.
    std::shared_ptr<ViewController> kept = shared_from_this();
    if (ViewController* presenter = GetPresentingViewController())
        presenter->DismissViewController(true);
    if (m_Actions[index].handler)
        m_Actions[index].handler();
    return true;
}

void AlertController::ViewDidAppear(bool)
{
    Log("alert: %s: %s", m_Title.c_str(), m_Message.c_str());
    if (!s_AnswersAutomatically || m_WaitsForOwner || m_Actions.empty())
        return;
    size_t answer = 0;
    for (size_t i = 0; i < m_Actions.size(); ++i)
        if (m_Actions[i].style == ActionStyle::Cancel)
        {
            answer = i;
            break;
        }
    // Held weakly: the queued press does not keep the alert alive, and an alert gone by then is
    // not pressed.
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::Main().DispatchAsync([weak, answer] {
        if (std::shared_ptr<ViewController> alert = weak.lock())
            static_cast<AlertController&>(*alert).PerformAction(answer);
    });
}

}  // namespace host
