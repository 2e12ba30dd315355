/*
 * Splits and rebuilds URLs with libcurl's URL handles. Parse loads a text into a handle and copies
 * out every part, so the getters need no libcurl call. FileURLWithPath, Resolve and the rebuilding
 * path of WithoutUserInfo form a new text and send it back through Parse, which keeps the stored
 * parts in step with the absolute string.
 */
#include "Platform/Host/Foundation/URL.h"

#include <curl/curl.h>

#include <arpa/inet.h>

#include <charconv>
#include <memory>

namespace host
{
namespace
{
struct UrlHandleDeleter
{
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

std::optional<std::string> GetPart(CURLU* handle, CURLUPart part, unsigned flags = 0)
{
    char* value = nullptr;
    // An absent part and a failed read both give nullopt; the caller either keeps that or turns it
    // into an empty text.
    if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr)
        return std::nullopt;
    std::string text(value);
    // libcurl allocated the text, so it is released with curl_free once copied.
    curl_free(value);
    return text;
}

// Unlike PercentEncodedUnreserved this keeps '/', so a file path keeps its separators.
bool KeptInPath(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}
}  // namespace

std::string PercentEncodedUnreserved(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    // Bytes are read as unsigned so that those from 0x80 up give a valid index into kHex. A space
    // becomes "%20", '/' becomes "%2F", and the two UTF-8 bytes C3 A9 become "%C3%A9".
    for (unsigned char c : text)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~')
            encoded += char(c);
        else
            encoded += {'%', kHex[c >> 4], kHex[c & 15]};
    }
    return encoded;
}

std::optional<URL> URL::Parse(std::string_view text)
{
    UrlHandle handle(curl_url());
    if (handle == nullptr)
        return std::nullopt;
    // A string_view need not end in a zero byte, which libcurl's C interface requires.
    const std::string copy(text);
    // Any scheme parses; whether it can be loaded is the connection's question.
    if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    URL url;
    // This is the text as libcurl writes it back, not the caller's spelling, and it is what
    // operator== compares.
    url.m_Absolute = GetPart(handle.get(), CURLUPART_URL).value_or("");
    url.m_Scheme = GetPart(handle.get(), CURLUPART_SCHEME).value_or("");
    url.m_User = GetPart(handle.get(), CURLUPART_USER, CURLU_URLDECODE);
    url.m_Password = GetPart(handle.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    url.m_Host = GetPart(handle.get(), CURLUPART_HOST).value_or("");
    if (const std::optional<std::string> port = GetPart(handle.get(), CURLUPART_PORT))
        std::from_chars(port->data(), port->data() + port->size(), url.m_Port);
    url.m_Path = GetPart(handle.get(), CURLUPART_PATH).value_or("");
    url.m_FilePath = GetPart(handle.get(), CURLUPART_PATH, CURLU_URLDECODE).value_or("");
    url.m_Query = GetPart(handle.get(), CURLUPART_QUERY);
    url.m_Fragment = GetPart(handle.get(), CURLUPART_FRAGMENT);
    if (url.m_Absolute.empty() || url.m_Scheme.empty())
        return std::nullopt;
    return url;
}

URL URL::FileURLWithPath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (const char c : path)
    {
        if (KeptInPath(static_cast<unsigned char>(c)))
            text.push_back(c);
        else
        {
            text.push_back('%');
            text.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
            text.push_back(kHex[static_cast<unsigned char>(c) & 15]);
        }
    }
    return Parse(text).value_or(URL());
}

bool URL::HasLoopbackHost() const
{
    if (m_Host == "localhost" || m_Host == "[::1]")
        return true;
    in_addr address{};
    if (inet_pton(AF_INET, m_Host.c_str(), &address) != 1)
        return false;
    return (ntohl(address.s_addr) >> 24) == 127;
}

std::optional<URL> URL::Resolve(std::string_view reference) const
{
    UrlHandle handle(curl_url());
    const std::string copy(reference);
    if (handle == nullptr ||
        curl_url_set(handle.get(), CURLUPART_URL, m_Absolute.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
        curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    const std::optional<std::string> text = GetPart(handle.get(), CURLUPART_URL);
    return text ? Parse(*text) : std::nullopt;
}

URL URL::WithoutUserInfo() const
{
    if (!m_User && !m_Password)
        return *this;
    UrlHandle handle(curl_url());
    // A failure here gives the empty URL, not this one, which still carries the user info.
    if (handle == nullptr ||
        curl_url_set(handle.get(), CURLUPART_URL, m_Absolute.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return URL();
    // Setting a part to null removes it from the handle; the text read back below is then written
    // without it.
    curl_url_set(handle.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(handle.get(), CURLUPART_OPTIONS, nullptr, 0);
    const std::optional<std::string> text = GetPart(handle.get(), CURLUPART_URL);
    return text ? Parse(*text).value_or(URL()) : URL();
}

}  // namespace host
