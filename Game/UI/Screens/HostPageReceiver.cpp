/*
 * Turns the hosting page's address into a stored lower-case URL and host, and answers the
 * known-host question from that host alone.
 */
#include "Game/UI/Screens/HostPageReceiver.h"

#include <string_view>

namespace Game
{

using quarn::Ref;

void HostPageReceiver::SetPageUrl(Ref<quarn::String> address)
{
    PageUrl = address->ToLower();
    PageHost = HostOf(PageUrl);
}

bool HostPageReceiver::IsKnownHost()
{
    // The prefix test is case-sensitive and relies on SetPageUrl having lower-cased the address; a
    // null host gives false.
    return PageHost && PageHost->StartsWith(quarn::Str(kKnownHostPrefix));
}

Ref<quarn::String> HostPageReceiver::HostOf(Ref<quarn::String> address)
{
    if (!address)
        return nullptr;
    const std::u16string_view text = address->View();
    const std::size_t schemeEnd = text.find(u"://");
    if (schemeEnd == std::u16string_view::npos)
        return nullptr;
    std::u16string_view authority = text.substr(schemeEnd + 3);
    // This cut comes first so that an @ or colon in the path is not taken for a user or port:
    // u@b:80/c becomes u@b:80, then b:80, then b.
    authority = authority.substr(0, authority.find_first_of(u"/?#"));
    const std::size_t at = authority.rfind(u'@');
    if (at != std::u16string_view::npos)
        authority = authority.substr(at + 1);
    std::size_t hostEnd;
    if (!authority.empty() && authority.front() == u'[')
    {
        const std::size_t close = authority.find(u']');
        hostEnd = close == std::u16string_view::npos ? authority.size() : close + 1;
    }
    else
    {
        hostEnd = authority.find(u':');
    }
    const std::u16string_view host = authority.substr(0, hostEnd);
    return quarn::String::FromUtf16(host);
}

}  // namespace Game

QUARN_DEFINE(Game::HostPageReceiver);
