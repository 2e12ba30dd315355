#include "Runtime/OnlineServices/CloudService/RestClient.h"

#include <cstring>

#include "Runtime/CoreServices/Files/PathNameUtility.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/OnlineServices/WebRequest/DownloadHandler.h"

namespace OmbraEngine::CloudWebService
{
// --- response parsing and header checks -------------------------------------------------------------

namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The leading decimal digits of a text (0 without), saturated at INT32_MAX.
int32_t LeadingNumber(const char* text, size_t length)
{
    int64_t value = 0;
    for (size_t i = 0; i < length && IsDigit(text[i]); ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), INT32_MAX);
    return int32_t(value);
}

// The second space-separated word of a status line, read as a number.
int32_t StatusOfLine(const char* line, size_t length)
{
    size_t at = 0;
    while (at < length && line[at] == ' ')
        ++at;
    while (at < length && line[at] != ' ')
        ++at;
    while (at < length && line[at] == ' ')
        ++at;
    return LeadingNumber(line + at, length - at);
}

bool IsTokenCharacter(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsTrimmed(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
}  // namespace

int32_t ParseRestResponse(const char* headerText, size_t length, const core::string& errorText,
                          WWWRestHeaderMap& headers, RestOutcome& outcome)
{
    int32_t status = 0;
    bool headerSeen = false;
    for (size_t start = 0; start < length;)
    {
        const char* lineEnd = static_cast<const char*>(std::memchr(headerText + start, '\n', length - start));
        const size_t end = lineEnd != nullptr ? size_t(lineEnd - headerText) : length;
        const char* line = headerText + start;
        const size_t lineLength = end - start;
        start = end + 1;

        if (!headerSeen && lineLength >= 4 && std::memcmp(line, "HTTP", 4) == 0)
        {
            status = StatusOfLine(line, lineLength);
            continue;
        }
        const char* separator = nullptr;
        for (size_t i = 0; i + 1 < lineLength; ++i)
        {
            if (line[i] == ':' && line[i + 1] == ' ')
            {
                separator = line + i;
                break;
            }
        }
        if (separator == nullptr)
            continue;
        headerSeen = true;
        core::string name(line, size_t(separator - line), kMemCloudService);
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        const char* value = separator + 2;
        const size_t valueLength = size_t(line + lineLength - value);
        // The platform's connection hands the status line over as its
        // "Status" field ("Status: HTTP/1.1 404 Not Found").
        if (name == "STATUS" && valueLength >= 4 && std::memcmp(value, "HTTP", 4) == 0)
            status = StatusOfLine(value, valueLength);
        headers[name] = core::string(value, valueLength, kMemCloudService);
        // A status line after headers starts the next response (a redirect's
        // or an interim answer's headers came first).
        if (start < length && length - start >= 4 && std::memcmp(headerText + start, "HTTP", 4) == 0)
            headerSeen = false;
    }
    if (!errorText.empty())
    {
        // An error text that begins with digits gives the status; one that
        // does not (the platform's reason phrase, a network failure) keeps
        // the status the response carried, 0 without one. Either way the
        // request failed.
        const int32_t errorStatus = LeadingNumber(errorText.c_str(), errorText.size());
        if (errorStatus != 0 || IsDigit(errorText[0]))
            status = errorStatus;
        outcome = kRestOutcomeFailure;
        return status;
    }
    if (status == 0)
        status = 200;
    outcome = status >= 200 && status <= 204 ? kRestOutcomeSuccess : kRestOutcomeFailure;
    return status;
}

core::string TrimRequestHeaderValue(const core::string& value)
{
    size_t first = 0;
    size_t last = value.size();
    while (first < last && IsTrimmed(value[first]))
        ++first;
    while (last > first && IsTrimmed(value[last - 1]))
        --last;
    return core::string(value.c_str() + first, last - first, kMemCloudService);
}

bool IsValidRequestHeader(const core::string& name, const core::string& value)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (!IsTokenCharacter(static_cast<unsigned char>(c)))
            return false;
    for (char c : value)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f)
            return false;
    }
    return true;
}

// --- WWWRestClient ----------------------------------------------------------------------------------

WWWRestClient::~WWWRestClient()
{
    Reset();
}

void WWWRestClient::SetPostData(const void* bytes, size_t length)
{
    m_Body = bytes;
    m_BodyLength = length;
}

void WWWRestClient::ReleaseRequest()
{
    if (m_Request == nullptr)
        return;
    WWW* request = m_Request;
    m_Request = nullptr;
    request->Release();
}

void WWWRestClient::Reset()
{
    m_StatusCode = 0;
    m_Outcome = kRestOutcomeNotParsed;
    m_ResponseHeaders.clear();
    ReleaseRequest();
    if (m_Downloader != nullptr)
        m_Downloader->Reset();
}

bool WWWRestClient::Start()
{
    Reset();
    const bool hasBody = m_Body != nullptr && m_BodyLength > 0;
    m_Request = WWW::Create(m_Url, hasBody ? m_Body : nullptr, hasBody ? int(m_BodyLength) : -1, m_RequestHeaders);
    return m_Request != nullptr;
}

bool WWWRestClient::Get()
{
    return Start();
}

bool WWWRestClient::Post()
{
    return Start();
}

bool WWWRestClient::IsDone()
{
    return m_Request != nullptr && m_Request->IsDone();
}

void WWWRestClient::ParseResponse()
{
    if (m_Request == nullptr || m_Outcome != kRestOutcomeNotParsed || !m_Request->IsDone())
        return;
    const core::string headerText = m_Request->GetResponseHeaders();
    m_StatusCode =
        ParseRestResponse(headerText.c_str(), headerText.size(), m_Request->GetError(), m_ResponseHeaders, m_Outcome);
}

void WWWRestClient::Poll()
{
    if (m_Downloader == nullptr || m_Request == nullptr)
        return;
    // An error text can come before the request is done (a refusal's status
    // arrives with its headers, its body after them): the request ends when
    // it is done, so that its status and headers are there to be read. Every
    // request ends: a failure finishes its connection.
    if (!m_Request->IsDone())
    {
        // The transfer runs from its creation on: a body past the maximum
        // is stopped here (the size may be read at any time), so at most one
        // frame's worth of bytes more is ever held.
        if (m_Request->GetSize() <= m_MaximumResponseSize)
            return;
        m_Request->Cancel();
    }
    ParseResponse();
    RestDownloader* downloader = m_Downloader;
    if (m_Outcome == kRestOutcomeSuccess && m_Request->GetSize() <= m_MaximumResponseSize)
    {
        const size_t size = m_Request->GetSize();
        const size_t taken = size > 0 ? downloader->ReceiveData(m_Request->GetData(), size) : 0;
        ReleaseRequest();
        // A body the downloader could not take whole is no success.
        if (taken == size)
            downloader->OnSucceeded();
        else
            downloader->OnFailed();
        return;
    }
    if (m_Outcome == kRestOutcomeSuccess)
        m_Outcome = kRestOutcomeFailure;  // larger than the maximum
    ReleaseRequest();
    downloader->OnFailed();
}

int32_t WWWRestClient::GetStatusCode()
{
    ParseResponse();
    return m_StatusCode;
}

bool WWWRestClient::SetRequestHeader(const core::string& name, const core::string& value)
{
    core::string trimmed = TrimRequestHeaderValue(value);
    if (!IsValidRequestHeader(name, trimmed))
        return false;
    m_RequestHeaders[name] = trimmed;
    return true;
}

const core::string* WWWRestClient::GetRequestHeader(const core::string& name) const
{
    const auto found = m_RequestHeaders.find(name);
    return found != m_RequestHeaders.end() ? &found->second : nullptr;
}

const core::string* WWWRestClient::GetResponseHeader(const core::string& name)
{
    ParseResponse();
    auto found = m_ResponseHeaders.find(name);
    if (found == m_ResponseHeaders.end())
    {
        core::string upper(name);
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        found = m_ResponseHeaders.find(upper);
    }
    return found != m_ResponseHeaders.end() ? &found->second : nullptr;
}

const WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    ParseResponse();
    return m_ResponseHeaders;
}

// --- RestDownloader ---------------------------------------------------------------------------------

size_t RestDownloader::ReceiveData(const void*, size_t length)
{
    return length;
}

void RestDownloader::OnSucceeded()
{
    m_Done = 1;
    m_Failed = 0;
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(this);
}

void RestDownloader::OnFailed()
{
    m_Done = 1;
    m_Failed = 1;
    if (m_Listener != nullptr)
        m_Listener->OnDownloadDone(this);
}

void RestDownloader::Reset()
{
    m_Done = 0;
    m_Failed = 0;
}

// --- RestFileDownloader -----------------------------------------------------------------------------

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_Opened)
        m_File.Close();
    m_Opened = false;
}

bool RestFileDownloader::SetFilePath(const core::string& path)
{
    if (m_PathReady)
        CloseFile();
    m_PathReady = false;
    m_OpenFailed = false;
    m_BytesWritten = 0;
    m_Path = path;
    const core::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !CreateDirectoryRecursive(parent))
        return false;
    if (IsDirectoryCreated(path))
        return false;
    if (!IsFileCreated(path))
    {
        FileEntryData entry(path.c_str());
        if (!entry.CreateAsFile())
            return false;
    }
    m_PathReady = true;
    return true;
}

size_t RestFileDownloader::ReceiveData(const void* bytes, size_t length)
{
    if (m_OpenFailed || !m_PathReady)
        return 0;
    if (!m_Opened)
    {
        SetFileFlags(m_Path, kFileFlagReserved2 | kFileFlagBackupAttribute,
                     kFileFlagReserved2 | kFileFlagBackupAttribute);
        if (!m_File.Open(m_Path.c_str(), kFileOpenWrite))
        {
            m_OpenFailed = true;
            return 0;
        }
        m_Opened = true;
    }
    if (length > m_MaximumFileSize - std::min(m_BytesWritten, m_MaximumFileSize))
        return 0;
    uint64_t written = 0;
    if (length > 0 && !m_File.Write(length, bytes, written))
        return size_t(written);
    m_BytesWritten += written;
    return size_t(written);
}

void RestFileDownloader::OnSucceeded()
{
    CloseFile();
    RestDownloader::OnSucceeded();
}

void RestFileDownloader::OnFailed()
{
    CloseFile();
    RestDownloader::OnFailed();
}
}  // namespace OmbraEngine::CloudWebService
