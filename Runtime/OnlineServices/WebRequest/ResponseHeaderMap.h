#pragma once
// Response headers of a web request: an ordered map from header name to
// value, the header-block parser and the header text printer.
//
// - Names compare without letter case: bytes compare as unsigned values after
//   folding "A"-"Z" (only those) to lower case, and a name that is a prefix of
//   another sorts first. Names that differ only in case are one entry, which
//   keeps the spelling of the first insertion.
// - AddHeader without replace joins a repeated name's values with "," (no
//   space); with replace the new value stands alone.
// - ParseHeaders reads "name: value" lines separated by CR and/or LF. A line
//   without a colon (the status line among them) is skipped. The name is
//   everything before the colon, untrimmed; white space after the colon is
//   skipped and the value runs to the end of the line. A line whose value is
//   empty replaces an earlier value with the empty text; other lines merge.
// - FormatHeaders prints "name: value\r\n" per entry in map order.
// - Not thread-safe: the platform layer fills a map once, when the response
//   arrives, and publishes it before readers look (see DownloadHandler's
//   response-arrived flag).

#include <cstddef>
#include <map>

#include "Runtime/CoreServices/Strings/CoreString.h"

struct HeaderNameLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};

using ResponseHeaderMap = std::map<core::string, core::string, HeaderNameLess>;

// Returns 0 (the value callers of the platform layer expect).
int AddHeader(ResponseHeaderMap& headers, const core::string& name, const core::string& value, bool replace);
// A zero-terminated header block; null, empty or white space only adds nothing.
int ParseHeaders(ResponseHeaderMap& headers, const char* text);
// `length` bytes of a header block (NUL bytes are ordinary bytes here).
int ParseHeaders(ResponseHeaderMap& headers, const char* text, size_t length);
core::string FormatHeaders(const ResponseHeaderMap& headers);
