#include "Runtime/OnlineServices/WebRequest/StatusHelper.h"

int StatusHelper::ParseResponseHeaders(const char* text)
{
    std::lock_guard lock(m_HeadersMutex);
    return ParseHeaders(m_Headers, text);
}

core::string StatusHelper::GetResponseHeaderString() const
{
    std::lock_guard lock(m_HeadersMutex);
    return FormatHeaders(m_Headers);
}

ResponseHeaderMap StatusHelper::GetResponseHeaders() const
{
    std::lock_guard lock(m_HeadersMutex);
    return m_Headers;
}
