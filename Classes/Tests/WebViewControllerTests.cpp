// The in-app page viewer: its views on the key window, the error page when
// the system refuses the address (its description escaped), and Close.
// No test hands a real address over: that would start the desktop's browser.

#include <gtest/gtest.h>

#include "Classes/UI/WebViewController.h"
#include "Platform/Host/Application.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"

TEST(WebViewController, ARefusedAddressShowsTheErrorPageAndCloseTakesItAway)
{
    auto window = std::make_shared<host::Window>(host::Rect{{0, 0}, {320, 480}});
    host::Application& application = host::Application::Shared();
    application.MakeKey(window.get());
    application.SetStatusBarHidden(true);
    ReportCapture reports;
    {
        WebViewController controller;
        EXPECT_EQ(controller.GetCloseButton().GetTitle(), "Close");
        EXPECT_EQ(controller.GetWebView().GetFrame().origin.y, 16);
        EXPECT_EQ(controller.GetWebView().GetFrame().size.height, 432);
        EXPECT_EQ(controller.GetCloseButton().GetFrame().origin.y, 448);

        controller.Load("file:///etc/passwd");
        EXPECT_EQ(controller.GetWebView().GetSuperview(), window.get());
        EXPECT_EQ(controller.GetCloseButton().GetSuperview(), window.get());
        EXPECT_FALSE(application.IsStatusBarHidden());
        EXPECT_EQ(controller.GetWebView().GetRequestedURL(), "file:///etc/passwd");
        EXPECT_EQ(controller.GetWebView().GetPageText(),
                  "An error occurred:\nOnly http and https addresses can be opened.");
        EXPECT_TRUE(reports.Contains("OpenURL: only http and https addresses can be opened"));

        controller.GetCloseButton().SendAction();
        EXPECT_EQ(controller.GetWebView().GetSuperview(), nullptr);
        EXPECT_EQ(controller.GetCloseButton().GetSuperview(), nullptr);
        EXPECT_TRUE(application.IsStatusBarHidden());

        controller.Load("javascript:alert(1)");
        EXPECT_EQ(window->GetSubviews().size(), 2u);
    }
    EXPECT_TRUE(window->GetSubviews().empty()) << "the controller's end removes its views";
    application.MakeKey(nullptr);
}

TEST(WebViewController, TheErrorDescriptionIsTextNotMarkup)
{
    const std::string page = WebViewErrorPage("<img src=x onerror=alert(1)> & 'more'");
    EXPECT_EQ(page, "<html><center><font size=+5 color='red'>An error occurred:<br>"
                    "&lt;img src=x onerror=alert(1)&gt; &amp; &#39;more&#39;</font></center></html>");
    host::WebView view(host::Rect{});
    view.LoadHTMLString(page);
    EXPECT_EQ(view.GetPageText(), "An error occurred:\n<img src=x onerror=alert(1)> & 'more'");
}
