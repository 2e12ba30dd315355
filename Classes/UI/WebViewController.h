#pragma once
// WebViewController: the shell's in-app page viewer -- a web view with a
// Close button under it, added straight to the key window over everything
// else (never presented as a view controller).
//
// No browser engine is embedded: Load adds the views, shows the status bar
// and hands the address to the system (OpenURLWithSystem, the desktop's
// browser). When the system refuses the address or cannot open it, the web
// view shows the error page "An error occurred:" above the failure's
// description (HTML-escaped), and Close stays usable. Close removes both
// views, hides the status bar and sets the player running with notification
// (SetPlayerPause 0). Nothing in the game creates one.
//
// Layout (points, for a 320-point-wide portrait screen): web view (0, 16,
// 320, 432), button (0, 448, 320, 32) titled "Close".
//
// Main thread only.

#include <memory>
#include <string>

#include "Platform/Host/Controls.h"

class WebViewController final : public host::WebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    void Load(const std::string& url);
    // The Close button's action.
    void Action();

    host::WebView& GetWebView() const { return *m_WebView; }
    host::Button& GetCloseButton() const { return *m_CloseButton; }

    // host::WebViewDelegate
    void DidFailLoad(host::WebView& view, const std::string& localizedDescription) override;

private:
    std::shared_ptr<host::WebView> m_WebView;
    std::shared_ptr<host::Button> m_CloseButton;
};

// The error page's HTML for a description (escaped).
std::string WebViewErrorPage(const std::string& localizedDescription);
