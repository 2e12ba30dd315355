/*
 * Builds a form upload body as one string. FormDataHeaders spells the header lines for a part, and
 * BuildMultipartBody joins finished parts with the boundary, computing the full length first.
 */
#include "Platform/Host/Foundation/MultipartBody.h"

namespace host
{

std::string FormDataHeaders(std::string_view name, std::string_view fileName, std::string_view type)
{
    std::string headers = "Content-Disposition: form-data; name=\"";
    headers.append(name);
    headers += '"';
    if (!fileName.empty())
    {
        headers += "; filename=\"";
        headers.append(fileName);
        headers += '"';
    }
    headers += "\r\n";
    if (!type.empty())
    {
        headers += "Content-Type: ";
        headers.append(type);
        headers += "\r\n";
    }
    return headers;
}

std::string BuildMultipartBody(std::string_view boundary, std::span<const MultipartPart> parts)
{
    // "\r\n--" boundary "\r\n" before each part, "\r\n--" boundary "--\r\n" at the end.
    const std::size_t delimiter = 6 + boundary.size();
    // The closing delimiter is two bytes longer than the others: with the boundary "XY" it takes
    // 10 bytes against 8, so an empty part list gives a 10-byte body.
    std::size_t size = delimiter + 2;
    for (const MultipartPart& part : parts)
        size += delimiter + part.headers.size() + 2 + part.bytes.size();
    std::string body;
    body.reserve(size);
    for (const MultipartPart& part : parts)
    {
        body += "\r\n--";
        body.append(boundary);
        body += "\r\n";
        body += part.headers;
        // The headers already end in a line break, so this second one makes the blank line before
        // the bytes; it is the 2 in the size sum.
        body += "\r\n";
        body.append(reinterpret_cast<const char*>(part.bytes.data()), part.bytes.size());
    }
    body += "\r\n--";
    body.append(boundary);
    body += "--\r\n";
    return body;
}

}  // namespace host
