/*
 * Keeps the state of the host's controls and runs their actions when a touch or a caller triggers
 * them. It also turns a web view's HTML into readable text.
 */
#include "Platform/Host/Controls.h"

namespace host
{

void Toolbar::SetItems(std::vector<BarButtonItem> items)
{
    // Old views are detached while m_Items still refers to them. One that has since moved to
    // another parent is left where it is.
    for (const BarButtonItem& item : m_Items)
        if (item.customView != nullptr && item.customView->GetSuperview() == this)
            item.customView->RemoveFromSuperview();
    m_Items = std::move(items);
    for (const BarButtonItem& item : m_Items)
        if (item.customView != nullptr)
            AddSubview(item.customView);
}

bool Toolbar::Trigger(BarButtonItem::Kind kind) const
{
    for (const BarButtonItem& item : m_Items)
        if (item.kind == kind)
        {
            // An item without an action still counts as found, so the result is true although
            // nothing ran.
            if (item.action)
                item.action();
            return true;
        }
    return false;
}

void Button::SendAction() const
{
    if (m_Action)
        m_Action();
}

void Button::TouchesEnded(const TouchSet& touches, const Event&)
{
    for (const TouchRef& touch : touches)
        if (touch != nullptr && GetBounds().Contains(touch->LocationInView(this)))
        {
            SendAction();
            // One action per call, even when several fingers lift inside the button together.
            return;
        }
}

std::string WebView::GetPageText() const
{
    static const std::pair<const char*, char> kEntities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}};
    std::string text;
    // The loop has no step of its own; each branch moves i forward. Decoded characters are not
    // scanned again, so "&amp;lt;" becomes the text "&lt;" and not "<".
    for (size_t i = 0; i < m_HTML.size();)
    {
        if (m_HTML[i] == '<')
        {
            const size_t end = m_HTML.find('>', i);
            const std::string tag = m_HTML.substr(i, end == std::string::npos ? std::string::npos : end - i + 1);
            if (tag.rfind("<br", 0) == 0)
                text.push_back('\n');
            // A tag that is never closed swallows the rest of the page.
            i = end == std::string::npos ? m_HTML.size() : end + 1;
            continue;
        }
        bool decoded = false;
        if (m_HTML[i] == '&')
            for (const auto& [entity, character] : kEntities)
                if (m_HTML.compare(i, std::char_traits<char>::length(entity), entity) == 0)
                {
                    text.push_back(character);
                    i += std::char_traits<char>::length(entity);
                    decoded = true;
                    break;
                }
        if (!decoded)
            text.push_back(m_HTML[i++]);
    }
    return text;
}

void ProgressView::SetProgress(float progress, bool animated)
{
    m_Progress = progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
    m_LastChangeAnimated = animated;
}

}  // namespace host
