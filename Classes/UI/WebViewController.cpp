/*
 * Shows a web view and a Close button in the key window while the system opens the address. The
 * constructor builds both views and ties them to this object, Load adds them to the window, and
 * Action takes them out again. Failures end in DidFailLoad, which replaces the page with an error
 * text.
 */
#include "Classes/UI/WebViewController.h"

#include "Platform/Host/Application.h"
#include "Platform/Host/View.h"
#include "Runtime/Player/Platform/OpenURLWithSystem.h"
#include "Runtime/Player/Startup/PlayerStartup.h"

namespace
{
// The description is text of the failure, not markup.
std::string EscapeHtml(const std::string& text)
{
    // One pass over the input, so the ampersands written here are not escaped a second time.
    std::string escaped;
    for (const char c : text)
        switch (c)
        {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped.push_back(c); break;
        }
    return escaped;
}
}  // namespace

std::string WebViewErrorPage(const std::string& localizedDescription)
{
    return "<html><center><font size=+5 color='red'>An error occurred:<br>" + EscapeHtml(localizedDescription) +
           "</font></center></html>";
}

WebViewController::WebViewController()
{
    m_WebView = host::View::Make<host::WebView>(host::Rect{{0, 16}, {320, 432}});
    m_WebView->SetBackgroundColor(0xFFFFFFFF);
    m_WebView->SetScalesPageToFit(true);
    m_WebView->SetDelegate(this);
    // The button starts where the web view ends: 16 + 432 = 448.
    m_CloseButton = host::View::Make<host::Button>(host::Rect{{0, 448}, {320, 32}}, 1);
    m_CloseButton->SetTitle("Close");
    m_CloseButton->SetAction([this] { Action(); });
}

WebViewController::~WebViewController()
{
    // Both views are shared and may outlive this object, so their ways back to it are cut first.
    m_WebView->SetDelegate(nullptr);
    m_CloseButton->SetAction(nullptr);
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url)
{
    // Without a key window no view is added, but the address still goes to the system.
    if (host::Window* window = host::Application::Shared().GetKeyWindow())
    {
        window->AddSubview(m_WebView);
        window->AddSubview(m_CloseButton);
    }
    host::Application::Shared().SetStatusBarHidden(false);
    m_WebView->LoadRequest(url);
    const OpenURLResult result = OpenURLWithSystem(core::string(url.c_str(), url.size()));
    // Called after LoadRequest, so the error page is the last thing the web view is given.
    if (result != OpenURLResult::Opened)
        DidFailLoad(*m_WebView, OpenURLFailureDescription(result));
}

void WebViewController::Action()
{
    // The members keep both views, so a later Load can add them again.
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    host::Application::Shared().SetStatusBarHidden(true);
    SetPlayerPause(0, true);
}

void WebViewController::DidFailLoad(host::WebView& view, const std::string& localizedDescription)
{
    view.LoadHTMLString(WebViewErrorPage(localizedDescription));
}
