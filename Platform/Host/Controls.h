#pragma once
// Controls of the host's view hierarchy: a toolbar with its items, a button,
// a web view, a progress bar and an image view. The host draws none of them (what a window shows is the
// OpenGL ES content); they hold their state, lay out where their owner puts
// them and run their actions, so the shell's code that creates them works
// unchanged and tests can press them.
//
// - Toolbar: items in order; an item wraps a view or is a system button
//   (Done, Cancel) with an action. Trigger runs an item's action.
// - Button: a title per state (the normal one kept), a background colour
//   and the action run on touch-up-inside (SendAction or a touch that ends
//   inside it).
// - WebView: no browser engine is embedded. It records the address it was
//   asked to load and the HTML text it was given, and keeps the page's
//   readable text (the HTML with its tags removed and entities decoded), so
//   an error page can be read back.
//
// - ProgressView: a progress in 0..1 (values outside are clamped) and
//   whether its last change was asked to animate.
// - ImageView: the name of the image resource it shows.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Host/View.h"

namespace host
{

struct BarButtonItem
{
    enum class Kind
    {
        CustomView,
        Done,
        Cancel,
    };
    Kind kind = Kind::CustomView;
    std::shared_ptr<View> customView;
    std::function<void()> action;
};

class Toolbar final : public View
{
public:
    explicit Toolbar(Rect frame) : View(frame) {}
    const std::vector<BarButtonItem>& GetItems() const { return m_Items; }
    // The custom views become subviews, in order.
    void SetItems(std::vector<BarButtonItem> items);
    // Runs the action of the first item of that kind; false when none.
    bool Trigger(BarButtonItem::Kind kind) const;

private:
    std::vector<BarButtonItem> m_Items;
};

class Button final : public View
{
public:
    // Button type 1: the rounded rectangle.
    explicit Button(Rect frame, int buttonType = 1) : View(frame), m_ButtonType(buttonType) {}
    int GetButtonType() const { return m_ButtonType; }
    const std::string& GetTitle() const { return m_Title; }
    void SetTitle(std::string title) { m_Title = std::move(title); }
    // Touch-up-inside (control event 64).
    void SetAction(std::function<void()> action) { m_Action = std::move(action); }
    void SendAction() const;
    void TouchesEnded(const TouchSet& touches, const Event& event) override;

private:
    int m_ButtonType;
    std::string m_Title;
    std::function<void()> m_Action;
};

class WebView;
class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual void DidStartLoad(WebView& view) {}
    virtual void DidFinishLoad(WebView& view) {}
    virtual void DidFailLoad(WebView& view, const std::string& localizedDescription) {}
};

class WebView final : public View
{
public:
    explicit WebView(Rect frame) : View(frame) {}
    void SetDelegate(WebViewDelegate* delegate) { m_Delegate = delegate; }
    WebViewDelegate* GetDelegate() const { return m_Delegate; }
    bool GetScalesPageToFit() const { return m_ScalesPageToFit; }
    void SetScalesPageToFit(bool on) { m_ScalesPageToFit = on; }
    // 0xRRGGBBAA.
    uint32_t GetBackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(uint32_t rgba) { m_BackgroundColor = rgba; }

    // Records the address (the page stays as it is).
    void LoadRequest(const std::string& url) { m_RequestedURL = url; }
    const std::string& GetRequestedURL() const { return m_RequestedURL; }
    void LoadHTMLString(const std::string& html) { m_HTML = html; }
    const std::string& GetHTML() const { return m_HTML; }
    // The page's text: tags dropped, a <br> as a line break, the five
    // predefined entities decoded.
    std::string GetPageText() const;

private:
    WebViewDelegate* m_Delegate = nullptr;
    bool m_ScalesPageToFit = false;
    uint32_t m_BackgroundColor = 0xFFFFFFFF;
    std::string m_RequestedURL;
    std::string m_HTML;
};

class ProgressView final : public View
{
public:
    explicit ProgressView(Rect frame) : View(frame) {}
    float GetProgress() const { return m_Progress; }
    void SetProgress(float progress, bool animated);
    bool WasLastChangeAnimated() const { return m_LastChangeAnimated; }

private:
    float m_Progress = 0.0f;
    bool m_LastChangeAnimated = false;
};

class ImageView final : public View
{
public:
    explicit ImageView(Rect frame) : View(frame) {}
    const std::string& GetImageName() const { return m_ImageName; }
    void SetImageName(std::string name) { m_ImageName = std::move(name); }
    // An image made from encoded bytes (PNG, GIF: its first frame) at a scale
    // (points per pixel: its size is the pixel size divided by it).
    void SetImageData(std::vector<uint8_t> data, double scale)
    {
        m_ImageData = std::move(data);
        m_ImageScale = scale;
    }
    const std::vector<uint8_t>& GetImageData() const { return m_ImageData; }
    double GetImageScale() const { return m_ImageScale; }

private:
    std::string m_ImageName;
    std::vector<uint8_t> m_ImageData;
    double m_ImageScale = 1.0;
};

}  // namespace host
