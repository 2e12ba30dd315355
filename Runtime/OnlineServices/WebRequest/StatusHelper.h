#pragma once
// StatusHelper: the HTTP status code of one web request, how it is judged,
// and the response's header map.
//
// - The code starts at 0; the platform layer sets the response's status, or
//   a negative platform failure code, from its connection thread while the
//   main thread reads it (the code is atomic).
// - The header map is filled from the platform's header text
//   (ParseResponseHeaders, the rules of ResponseHeaderMap.h) on the
//   connection thread and read from any thread (under the helper's lock).
// - An error is a code above 399 (a negative code is no error). Redirects are
//   300-308 except 304 (not modified) and 306 (unused): those, and 100 and
//   101, have no body.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Runtime/OnlineServices/WebRequest/ResponseHeaderMap.h"

class StatusHelper
{
public:
    int64_t GetStatusCode() const { return m_StatusCode.load(std::memory_order_acquire); }
    // Stores the code; returns 0.
    int SetStatusCode(int64_t code)
    {
        m_StatusCode.store(code, std::memory_order_release);
        return 0;
    }

    bool IsError() const { return GetStatusCode() > 399; }
    bool IsRedirect() const { return IsRedirectCode(GetStatusCode()); }
    bool HasBody() const
    {
        const int64_t code = GetStatusCode();
        return !IsRedirectCode(code) && code != 100 && code != 101;
    }

    // Adds the header text's lines to the map; returns 0.
    int ParseResponseHeaders(const char* text);
    // One "name: value\r\n" line per entry, in map order.
    core::string GetResponseHeaderString() const;
    ResponseHeaderMap GetResponseHeaders() const;

private:
    static bool IsRedirectCode(int64_t code) { return code >= 300 && code <= 308 && code != 304 && code != 306; }

    std::atomic<int64_t> m_StatusCode{0};
    mutable std::mutex m_HeadersMutex;
    ResponseHeaderMap m_Headers;
};
