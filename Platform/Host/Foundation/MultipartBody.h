#pragma once
// The body of a multipart form request: each part is the delimiter (a line
// break, "--", the boundary and a line break), the part's header lines, a
// blank line and its bytes; the body ends with the closing delimiter
// ("\r\n--<boundary>--\r\n"). The bytes are copied once, into a body sized
// before the first append.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host
{

struct MultipartPart
{
    // Header lines, each ending in "\r\n" (FormDataHeaders spells the usual ones).
    std::string headers;
    std::span<const std::uint8_t> bytes;
};

// "Content-Disposition: form-data; name=\"<name>\"" with "; filename=..."
// when one is given, then "Content-Type: <type>" when one is given.
std::string FormDataHeaders(std::string_view name, std::string_view fileName = {}, std::string_view type = {});

std::string BuildMultipartBody(std::string_view boundary, std::span<const MultipartPart> parts);

inline std::span<const std::uint8_t> BytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace host
