/*
 * Runs a URL request over libcurl and tells a delegate how it goes. Start queues Run, which builds
 * one Transfer after another until one finishes, fails or is cancelled; a redirect or an answered
 * challenge leads to the next. Inside a Transfer, libcurl's callbacks collect the header block,
 * ask the delegate what to do and pass on the decoded body, and the outcome they record ends the
 * socket loop. Cancel may come from another thread: it sets a flag, wakes the loop's poll and then
 * takes the delivery lock. The synchronous send uses the same Run on the caller's thread, with a
 * delegate that gathers the answer.
 */
#include "Platform/Host/Foundation/URLConnection.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Platform/Host/Foundation/OperationQueue.h"
#include "Platform/Host/Log.h"

// Sections: header fields and text checks; one transfer (configuration,
// callbacks, the socket loop, the decisions at the end of a header block);
// the connection (start, cancel, the run of transfers through redirects and
// challenges); the synchronous send.

namespace host
{
namespace
{
using SteadyClock = std::chrono::steady_clock;

// The steady clock does not jump when the system time is changed, so the time limits computed from
// it hold.
double SecondsSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// ---------------------------------------------------------------------------
// Header fields and text checks

unsigned char LowerAscii(unsigned char c)
{
    // Plain ASCII on purpose: the result does not depend on the locale, and bytes above 127 pass
    // through unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(static_cast<unsigned char>(a[i])) != LowerAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// An HTTP token: what a method or a header name may be made of.
bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
    {
        const auto u = static_cast<unsigned char>(c);
        const bool alphanumeric = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
        if (!alphanumeric && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// A line break in a field value would end the field and start another one; a NUL would cut the
// text short where it is handed on as a C string.
bool HoldsLineBreakOrNul(std::string_view text)
{
    // The length 3 is given because a view made from the bare literal would end before the NUL.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Line ends are cut at the back alone, since a header line arrives with its line break still
// attached. The result points into the caller's text, and text made up of blanks gives an empty
// view.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The scheme word of a WWW-Authenticate value and its realm parameter.
AuthenticationMethod MethodOfChallenge(std::string_view value, std::string& realm)
{
    value = Trim(value);
    // With no separator this is npos, and substr then takes the whole value as the scheme.
    const size_t end = value.find_first_of(" \t,");
    const std::string_view scheme = value.substr(0, end);
    const size_t realmAt = value.find("realm=\"");
    if (realmAt != std::string_view::npos)
    {
        // Skips the 7 characters of realm=". For Basic realm="files" the match is at 6, the start
        // at 13 and the closing quote at 18, which gives files. Without a closing quote the rest
        // of the value is taken; without a realm parameter the caller's string stays as it was.
        const size_t start = realmAt + 7;
        const size_t close = value.find('"', start);
        realm =
            std::string(value.substr(start, close == std::string_view::npos ? std::string_view::npos : close - start));
    }
    if (EqualsIgnoringCase(scheme, "Basic"))
        return AuthenticationMethod::HTTPBasic;
    if (EqualsIgnoringCase(scheme, "Digest"))
        return AuthenticationMethod::HTTPDigest;
    return AuthenticationMethod::Default;
}

// A Content-Length value as received (repeated fields joined with ", "):
// the length when every listed value is the same decimal number, nullopt
// when one does not parse or two differ -- a message whose end cannot be
// told.
std::optional<uint64_t> ParseContentLength(std::string_view value)
{
    // Holds the first number once it is read; later items must equal it. "5, 5" gives 5, "5, 6"
    // gives nullopt, and so does "5," because the item after the comma is empty.
    std::optional<uint64_t> length;
    for (;;)
    {
        const size_t comma = value.find(',');
        const std::string_view item = Trim(value.substr(0, comma));
        if (item.empty() || item.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        // The limit is that of a signed 64-bit number although the result is unsigned.
        constexpr uint64_t kLargest = uint64_t(std::numeric_limits<int64_t>::max());
        uint64_t number = 0;
        for (const char digit : item)
        {
            // Tested before the multiplication, so the number cannot wrap. The largest length ends
            // in ...5807: after the digits ...580 a 7 still passes, while an 8 lowers the bound to
            // ...579 and is refused.
            if (number > (kLargest - uint64_t(digit - '0')) / 10)
                return std::nullopt;  // past what a length can be
            number = number * 10 + uint64_t(digit - '0');
        }
        if (length && *length != number)
            return std::nullopt;
        length = number;
        if (comma == std::string_view::npos)
            return length;
        value.remove_prefix(comma + 1);
    }
}

// The content codings the connection decodes. Others are delivered as
// they come.
enum class ContentCoding
{
    None,
    Gzip,
    Deflate,
};

// A null pointer stands for a missing field. The whole value is compared, so a list such as "gzip,
// deflate" counts as None and its body is delivered still encoded.
ContentCoding CodingOf(const std::string* encoding)
{
    if (encoding == nullptr)
        return ContentCoding::None;
    const std::string_view name = Trim(*encoding);
    if (EqualsIgnoringCase(name, "gzip") || EqualsIgnoringCase(name, "x-gzip"))
        return ContentCoding::Gzip;
    if (EqualsIgnoringCase(name, "deflate"))
        return ContentCoding::Deflate;
    return ContentCoding::None;
}

// A gzip or deflate body decoded with zlib as it arrives. libcurl's own
// decoder is not used: it delivers a compressed stream that stops short as
// a complete body. The decoded bytes go out in pieces of kPieceSize, so a
// receiver that stops taking them stops the work too (a small body may
// decode to gigabytes).
class BodyDecoder
{
public:
    static constexpr size_t kPieceSize = 64 * 1024;
    enum class Result
    {
        // The bytes fed so far were used up. The stream itself may still be unfinished, which
        // IsComplete tells.
        Decoded,
        Corrupt,
        Stopped,  // the receiver took no more
    };

    explicit BodyDecoder(ContentCoding coding) : m_Coding(coding) {}
    // inflateEnd may run only on a stream that inflateInit2 has set up, hence the flag.
    ~BodyDecoder()
    {
        if (m_Started)
            inflateEnd(&m_Stream);
    }
    // The z_stream owns zlib's working memory, which two copies would both release.
    BodyDecoder(const BodyDecoder&) = delete;
    BodyDecoder& operator=(const BodyDecoder&) = delete;

    // Decodes the next stretch of the body and hands each decoded piece to receive, which returns
    // false to stop. The zlib state stays between calls, so a stream may be split at any byte.
    template <class Receive>
    Result Feed(const uint8_t* data, size_t size, Receive&& receive)
    {
        // Until the bytes are used up and zlib holds no decoded bytes back
        // (a full piece may leave more behind).
        while (size > 0 || m_HoldsOutput)
        {
            // Reading data[0] is fine here: before the stream has begun no output is held back, so
            // the loop was entered with size above 0.
            if (!m_Started && !Begin(data[0]))
                return Result::Corrupt;
            // m_HoldsOutput is false whenever m_Ended is true, so there is at least one more byte
            // to look at. Bytes after the end of a deflate stream count as corrupt.
            if (m_Ended)
            {
                // Only another gzip member may follow the end of one.
                if (m_Coding != ContentCoding::Gzip || data[0] != 0x1f || inflateReset(&m_Stream) != Z_OK)
                    return Result::Corrupt;
                m_Ended = false;
            }
            m_Stream.next_in = const_cast<Bytef*>(data);
            // zlib counts in uInt, which may be narrower than size_t. What does not fit is offered
            // in a later round.
            m_Stream.avail_in = uInt(std::min<size_t>(size, std::numeric_limits<uInt>::max()));
            const size_t offered = m_Stream.avail_in;
            m_Stream.next_out = m_Piece;
            m_Stream.avail_out = uInt(kPieceSize);
            const int status = inflate(&m_Stream, Z_NO_FLUSH);
            // Z_BUF_ERROR says that zlib could not move on with what it was given. That is no
            // damage in itself; the progress test below decides.
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return Result::Corrupt;
            m_Ended = status == Z_STREAM_END;
            // A body that decodes to exactly 65536 bytes fills the piece, so one more round runs
            // even with no input left. It produces nothing and the loop ends as Decoded.
            m_HoldsOutput = !m_Ended && m_Stream.avail_out == 0;
            const size_t used = offered - m_Stream.avail_in;
            data += used;
            size -= used;
            const size_t produced = kPieceSize - m_Stream.avail_out;
            if (produced > 0 && !receive(m_Piece, produced))
                return Result::Stopped;
            // With no input left this is merely the extra round after a full piece. With input
            // left, going on would loop forever.
            if (used == 0 && produced == 0)
                return size == 0 ? Result::Decoded : Result::Corrupt;  // no progress on bytes that are there
        }
        return Result::Decoded;
    }
    // Every byte fed belongs to complete streams (or none came at all).
    bool IsComplete() const { return !m_Started || m_Ended; }

private:
    // Sets up zlib for the format that the coding and the first byte call for. A usual zlib stream
    // starts with 0x78, whose low four bits are 8; other low bits select bare deflate, which zlib
    // takes as negative window bits. On failure m_Started stays false and Feed reports Corrupt.
    bool Begin(uint8_t first)
    {
        // gzip; deflate as the zlib format, or as bare deflate data (as some
        // servers send it: a zlib stream starts with a method byte of 8).
        const int windowBits = m_Coding == ContentCoding::Gzip ? 16 + MAX_WBITS
                               : (first & 0x0f) == Z_DEFLATED  ? MAX_WBITS
                                                               : -MAX_WBITS;
        m_Started = inflateInit2(&m_Stream, windowBits) == Z_OK;
        return m_Started;
    }

    const ContentCoding m_Coding;
    z_stream m_Stream{};
    bool m_Started = false;
    // The last inflate call reached the end of a stream. Cleared when another gzip member begins.
    bool m_Ended = false;
    // The last piece came out full, so zlib may have more decoded bytes waiting.
    bool m_HoldsOutput = false;
    Bytef m_Piece[kPieceSize];
};

// Other 3xx answers, 304 for one, are delivered to the delegate as ordinary responses.
bool IsFollowedRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Runs of several connections may get here at the same moment; one does the global setup and the
// others wait until it is done.
void InitializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Credential
{
    std::string user;
    std::string password;
};
}  // namespace

namespace
{
// Guards the path below, which is shared by every connection in the process.
std::mutex s_TrustMutex;
std::string s_TrustedAuthoritiesFile;
}  // namespace

// Configure reads the path anew for each transfer, so a change applies to transfers set up
// afterwards. An empty path leaves libcurl's own choice of authorities in place.
void SetTrustedAuthoritiesFile(const std::string& pemFile)
{
    std::lock_guard lock(s_TrustMutex);
    s_TrustedAuthoritiesFile = pemFile;
}

std::string GetTrustedAuthoritiesFile()
{
    std::lock_guard lock(s_TrustMutex);
    return s_TrustedAuthoritiesFile;
}

// Returns the first match, or null when there is none. The pointer leads into the list and is good
// only until the list changes.
const std::string* FindHeaderField(const HTTPHeaderFields& fields, std::string_view name)
{
    for (const auto& [fieldName, value] : fields)
        if (EqualsIgnoringCase(fieldName, name))
            return &value;
    return nullptr;
}

// Overwrites the first field of that name and keeps the spelling it already had; otherwise the
// field is added at the end.
void SetHeaderField(HTTPHeaderFields& fields, std::string name, std::string value)
{
    for (auto& [fieldName, fieldValue] : fields)
        if (EqualsIgnoringCase(fieldName, name))
        {
            fieldValue = std::move(value);
            return;
        }
    fields.emplace_back(std::move(name), std::move(value));
}

// Records the answer and nothing more. OfferChallenge reads it once the delegate's call has
// returned.
void AuthenticationChallenge::UseCredential(std::string user, std::string password)
{
    m_Disposition = Disposition::UseCredential;
    m_User = std::move(user);
    m_Password = std::move(password);
}

// ---------------------------------------------------------------------------
// One transfer: one request and its answer

class URLConnection::Transfer
{
public:
    // What Run does next: Finished and Failed lead to a last delegate call, Cancelled ends the run
    // silently, and the other two start another transfer.
    enum class Outcome
    {
        Finished,
        Failed,
        Cancelled,
        Redirect,
        RetryWithCredential,
    };

    // The request and the credential are held by reference. Run owns both and replaces them only
    // after Perform has returned.
    Transfer(URLConnection& connection, const URLRequest& request, const std::optional<Credential>& credential,
             int redirects, int challenges, SteadyClock::time_point start)
        : m_Connection(connection), m_Request(request), m_Credential(credential), m_Redirects(redirects),
          m_Challenges(challenges), m_Start(start)
    {
    }
    ~Transfer()
    {
        // libcurl does not copy the list, so it has to outlive the easy handle. Perform cleans up
        // that handle before the destructor can run.
        if (m_Headers != nullptr)
            curl_slist_free_all(m_Headers);
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Meant for one call per object: the outcome, the header fields and the counters are not
    // reset.
    Outcome Perform();

    // Each getter belongs to one outcome: the error to Failed, the next request to Redirect, the
    // new credential to RetryWithCredential.
    const URLError& GetError() const { return m_Error; }
    const URLRequest& GetNextRequest() const { return m_NextRequest; }
    const Credential& GetNewCredential() const { return m_NewCredential; }

private:
    bool Configure(CURL* easy);
    bool AddHeaderFields();
    Outcome RunSocketLoop(CURLM* multi, CURL* easy);

    static size_t HeaderCallback(char* data, size_t size, size_t count, void* user);
    static size_t WriteCallback(char* data, size_t size, size_t count, void* user);
    static int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
    size_t OnHeaderLine(std::string_view line);
    size_t OnData(const char* data, size_t size);
    bool DeliverBody(const uint8_t* bytes, size_t size);
    int OnProgress(curl_off_t uploaded);

    bool OnHeaderBlockEnd();
    bool OfferRedirect(const URLResponse& response, const URL& target);
    bool OfferChallenge(const URLResponse& response, const std::string& authenticate);
    bool DeliverFinalResponse(const URLResponse& response);
    URLResponse MakeHTTPResponse(long status);

    // A callback records its outcome and then returns an abort value to libcurl. The socket loop
    // reports the recorded outcome, not the error code that the abort produces.
    void Decide(Outcome outcome) { m_Outcome = outcome; }
    void Fail(URLError error)
    {
        m_Error = std::move(error);
        m_Outcome = Outcome::Failed;
    }
    bool Decided() const { return m_Outcome.has_value(); }
    void MarkActivity() { m_LastActivity = SteadyClock::now(); }

    URLConnection& m_Connection;
    const URLRequest& m_Request;
    const std::optional<Credential>& m_Credential;
    const int m_Redirects;
    const int m_Challenges;
    // The start of the whole run, the same for each of its transfers, so redirects and retries do
    // not win extra time.
    const SteadyClock::time_point m_Start;

    CURL* m_Easy = nullptr;
    curl_slist* m_Headers = nullptr;
    // Empty until something is decided. Once it is set, the callbacks refuse further work.
    std::optional<Outcome> m_Outcome;
    URLError m_Error;
    URLRequest m_NextRequest;
    Credential m_NewCredential;

    // True once the final response has gone to the delegate. Header lines after that are trailers,
    // and no second response is delivered.
    bool m_InBody = false;
    std::unique_ptr<BodyDecoder> m_Decoder;
    // Counts the header lines of the whole transfer, interim blocks and trailers included, because
    // it is not reset between blocks.
    size_t m_HeaderBytes = 0;
    int m_FoldedLines = 0;
    HTTPHeaderFields m_Fields;
    curl_off_t m_Uploaded = 0;
    // Moves on header lines, body data and upload progress; the stall limit is measured from here.
    SteadyClock::time_point m_LastActivity = SteadyClock::now();
};

// --- configuration --------------------------------------------------------------------------------

bool URLConnection::Transfer::Configure(CURL* easy)
{
    // The checks come first, so a refused request never reaches the network. Each return of false
    // follows a call to Fail, and Perform relies on that when it reads *m_Outcome.
    const URL& url = m_Request.url;
    if (!url.IsValid())
    {
        Fail(MakeURLError(kURLErrorBadURL));
        return false;
    }
    if (!url.IsHTTPOrHTTPS() && !url.IsFileURL())
    {
        Fail(MakeURLError(kURLErrorUnsupportedURL));
        return false;
    }
    if (url.IsFileURL())
    {
        // libcurl reads a folder as an empty file.
        struct stat status
        {
        };
        // A path that stat cannot read passes this test and goes on to libcurl, whose result then
        // becomes the error.
        if (stat(url.GetFilePath().c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        {
            Fail(MakeURLError(kURLErrorFileIsDirectory));
            return false;
        }
    }
    const std::string& method = m_Request.httpMethod;
    // The method may be sent word for word as the custom request, so blanks and line breaks must
    // be kept out.
    if (!IsToken(method))
    {
        Fail(URLError{kURLErrorUnknown, "the request's method is not a valid HTTP method"});
        return false;
    }
    if (!AddHeaderFields())
    {
        Fail(URLError{kURLErrorUnknown, "a request header field has an invalid name or holds a line break"});
        return false;
    }

    curl_easy_setopt(easy, CURLOPT_URL, url.GetAbsoluteString().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // libcurl must not follow redirects itself: OfferRedirect puts each one to the delegate and
    // applies the limit and the change of method.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which does not go well with transfers on
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Without this a proxy's answer to CONNECT would reach HeaderCallback and be taken for the
    // server's response.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 makes libcurl check that the certificate was issued for the host in the URL, on top of the
    // check of its chain above.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string authorities = GetTrustedAuthoritiesFile();
    if (!authorities.empty())
    {
        // libcurl copies the text; the system's folder of authorities is not
        // consulted either.
        curl_easy_setopt(easy, CURLOPT_CAINFO, authorities.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // The callbacks are static functions that get this object back through their data pointer, so
    // it has to stay in place until the easy handle is cleaned up.
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // libcurl calls the progress function only when this is switched off.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    // The codings this connection decodes itself are offered; libcurl hands
    // over the bytes as they came (see BodyDecoder).
    if (!url.IsFileURL())
    {
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
        curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    }
    if (m_Headers != nullptr)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_Headers);

    // Time left for the whole run. With a limit of 60 s, 45 s already spent and a connect limit of
    // 30 s, the connection gets 15 s.
    const double left = m_Request.timeoutInterval - SecondsSince(m_Start);
    const double connectLimit = std::min(m_Request.connectTimeLimit, left);
    // The lower bound is 1 ms because 0 would mean libcurl's default limit, and time already used
    // up gives a negative number. The upper bound fits a 32-bit long. An infinite limit sets
    // nothing.
    if (std::isfinite(connectLimit))
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::clamp(connectLimit * 1000.0, 1.0, 1e9)));

    // The order of the cases matters. A GET with a body falls through to the POST branch and goes
    // out under its own name; HEAD needs NOBODY, since a mere custom name would leave libcurl
    // waiting for a body.
    const std::vector<uint8_t>& body = m_Request.httpBody;
    if (url.IsFileURL() || (method == "GET" && body.empty()))
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    else if (method == "HEAD")
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    else if (method == "POST" || !body.empty())
    {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size is given outright, since the body may hold zero bytes that would end a C
        // string.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // libcurl keeps this pointer without copying the bytes; they belong to the request, which
        // outlives the transfer. An empty body passes "" because a null pointer would make libcurl
        // ask a read callback for data.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    else
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());

    if (m_Credential)
    {
        // With Basic as the one scheme allowed, libcurl sends the credential with the first
        // request and does not wait for another 401.
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, m_Credential->user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, m_Credential->password.c_str());
    }
    return true;
}

bool URLConnection::Transfer::AddHeaderFields()
{
    // Builds the list for CURLOPT_HTTPHEADER. If a field is refused halfway, the part already
    // built is freed by the destructor.
    bool hasExpect = false;
    for (const auto& [name, value] : m_Request.headerFields)
    {
        if (!IsToken(name) || HoldsLineBreakOrNul(value))
            return false;
        // The caller's length is dropped: libcurl writes the field from the size of the body it
        // really sends.
        if (EqualsIgnoringCase(name, "Content-Length"))
            continue;
        hasExpect = hasExpect || EqualsIgnoringCase(name, "Expect");
        // "Name;" is libcurl's way to send a field with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        m_Headers = curl_slist_append(m_Headers, line.c_str());
    }
    // The body goes at once, without waiting for "100 Continue".
    if (!hasExpect)
        m_Headers = curl_slist_append(m_Headers, "Expect:");
    return true;
}

// --- callbacks (the transfer's thread) -------------------------------------------------------------

size_t URLConnection::Transfer::HeaderCallback(char* data, size_t size, size_t count, void* user)
{
    return static_cast<Transfer*>(user)->OnHeaderLine(std::string_view(data, size * count));
}

size_t URLConnection::Transfer::WriteCallback(char* data, size_t size, size_t count, void* user)
{
    return static_cast<Transfer*>(user)->OnData(data, size * count);
}

int URLConnection::Transfer::ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    return static_cast<Transfer*>(user)->OnProgress(uploaded);
}

// Gets one whole line per call, the blank one at the end of a block included. Returning anything
// but the line's size makes libcurl abort the transfer.
size_t URLConnection::Transfer::OnHeaderLine(std::string_view line)
{
    // A cancel seen here leaves no recorded outcome; RunSocketLoop checks the flag before it looks
    // at the error the abort causes.
    if (Decided() || m_Connection.IsCancelled())
        return 0;
    MarkActivity();
    m_HeaderBytes += line.size();
    if (m_HeaderBytes > kMaxHeaderBlockSize)
    {
        Fail(MakeURLError(kURLErrorBadServerResponse));
        return 0;
    }
    // A file's "header lines" are libcurl's own; trailers after the body are dropped.
    if (m_Request.url.IsFileURL() || m_InBody)
        return line.size();

    // Trim takes the line break away too, so the blank line that closes a header block ends up
    // empty.
    const std::string_view content = Trim(line);
    if (content.empty())
        return OnHeaderBlockEnd() ? line.size() : 0;
    if (content.substr(0, 5) == "HTTP/")
    {
        m_Fields.clear();  // a status line begins a new block
        m_FoldedLines = 0;
    }
    else if ((line.front() == ' ' || line.front() == '\t') && !m_Fields.empty())
    {
        // A folded line continues the previous field's value. libcurl keeps
        // each continued field whole again per line: a block of many folds
        // is refused before that grows.
        if (++m_FoldedLines > kMaxFoldedHeaderLines)
        {
            Fail(MakeURLError(kURLErrorBadServerResponse));
            return 0;
        }
        // "X-Note: one" followed by "   two" becomes the value "one two".
        m_Fields.back().second += " ";
        m_Fields.back().second += content;
    }
    else if (const size_t colon = content.find(':'); colon != std::string_view::npos)
    {
        const std::string name(Trim(content.substr(0, colon)));
        const std::string_view value = Trim(content.substr(colon + 1));
        // Repeated fields are joined into one value. Two Content-Length lines of 5 become "5, 5",
        // the form that ParseContentLength reads.
        auto existing = std::find_if(m_Fields.begin(), m_Fields.end(),
                                     [&](const auto& field) { return EqualsIgnoringCase(field.first, name); });
        if (existing == m_Fields.end())
            m_Fields.emplace_back(name, std::string(value));
        else
        {
            existing->second += ", ";
            existing->second += value;
        }
    }
    // A line without a colon is skipped and does not fail the transfer.
    return line.size();
}

size_t URLConnection::Transfer::OnData(const char* data, size_t size)
{
    if (Decided() || m_Connection.IsCancelled())
        return 0;
    MarkActivity();
    if (!m_InBody)
    {
        // No HTTP header block: a file's bytes.
        URLResponse response;
        response.url = m_Request.url;
        // Stays -1 when the length is not known.
        curl_off_t length = -1;
        curl_easy_getinfo(m_Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.expectedContentLength = length;
        if (!DeliverFinalResponse(response))
            return 0;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(data);
    if (m_Decoder == nullptr)
        return DeliverBody(bytes, size) ? size : 0;
    // One call from libcurl may lead to many deliveries, or to none while zlib waits for more
    // input.
    switch (m_Decoder->Feed(bytes, size,
                            [this](const uint8_t* piece, size_t length) { return DeliverBody(piece, length); }))
    {
    case BodyDecoder::Result::Decoded: return size;
    case BodyDecoder::Result::Corrupt: Fail(MakeURLError(kURLErrorCannotDecodeContentData)); return 0;
    // DeliverBody has already recorded why it stopped, so nothing is set here.
    case BodyDecoder::Result::Stopped: return 0;
    }
    return 0;
}

// Hands bytes to the delegate and turns a stop into an outcome: Cancelled when the call could not
// be made, a data length error when the delegate refused the bytes. The result false tells the
// caller to abort.
bool URLConnection::Transfer::DeliverBody(const uint8_t* bytes, size_t size)
{
    bool taken = true;
    if (!m_Connection.Deliver(
            [&](URLConnectionDelegate& delegate) { taken = delegate.DidReceiveData(m_Connection, bytes, size); }))
    {
        Decide(Outcome::Cancelled);
        return false;
    }
    if (!taken)
    {
        Fail(MakeURLError(kURLErrorDataLengthExceedsMaximum));
        return false;
    }
    return true;
}

// Here a result other than 0 aborts the transfer, the reverse of the data callbacks, where 0 does.
int URLConnection::Transfer::OnProgress(curl_off_t uploaded)
{
    if (Decided() || m_Connection.IsCancelled())
        return 1;
    // libcurl also calls this when nothing has moved. Counting such calls as activity would keep
    // the stall limit from ever being reached.
    if (uploaded <= m_Uploaded)
        return 0;
    MarkActivity();
    // The delegate gets the step and the total: with 100 bytes reported before and 160 now,
    // written is 60.
    const int64_t written = uploaded - m_Uploaded;
    m_Uploaded = uploaded;
    const auto expected = int64_t(m_Request.httpBody.size());
    if (!m_Connection.Deliver([&](URLConnectionDelegate& delegate) {
            delegate.DidSendBodyData(m_Connection, written, uploaded, expected);
        }))
    {
        Decide(Outcome::Cancelled);
        return 1;
    }
    return 0;
}

// --- the end of a header block ---------------------------------------------------------------------

URLResponse URLConnection::Transfer::MakeHTTPResponse(long status)
{
    URLResponse response;
    response.url = m_Request.url;
    response.isHTTP = true;
    response.statusCode = int(status);
    response.allHeaderFields = m_Fields;
    curl_off_t length = -1;
    curl_easy_getinfo(m_Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // An encoded body's length is that of its encoded bytes; the decoded
    // bytes the delegate gets have no announced length.
    response.expectedContentLength =
        CodingOf(FindHeaderField(m_Fields, "Content-Encoding")) == ContentCoding::None ? length : -1;
    return response;
}

bool URLConnection::Transfer::OnHeaderBlockEnd()
{
    // Decides what becomes of the transfer, in a fixed order: interim answer, bad length,
    // redirect, challenge, final response. True lets libcurl go on with the body; false comes with
    // an outcome already recorded.
    long status = 0;
    curl_easy_getinfo(m_Easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200)
    {
        // An interim response ("100 Continue"): the real one follows.
        m_Fields.clear();
        return true;
    }
    // Checked before the delegate hears of the response, so a message with contradictory lengths
    // fails without any part of it being delivered.
    if (const std::string* length = FindHeaderField(m_Fields, "Content-Length");
        length != nullptr && !ParseContentLength(*length))
    {
        Fail(MakeURLError(kURLErrorBadServerResponse));
        return false;
    }
    const URLResponse response = MakeHTTPResponse(status);
    // A redirect status without a Location is delivered as a final response. A Location that does
    // not resolve is replaced by a default URL, for OfferRedirect to judge.
    if (IsFollowedRedirect(status))
        if (const std::string* location = FindHeaderField(m_Fields, "Location");
            location != nullptr && !location->empty())
            return OfferRedirect(response, m_Request.url.Resolve(*location).value_or(URL()));
    // A 401 that names no scheme offers nothing to answer and goes to the delegate as a final
    // response.
    if (status == 401)
        if (const std::string* authenticate = FindHeaderField(m_Fields, "WWW-Authenticate"))
            return OfferChallenge(response, *authenticate);
    return DeliverFinalResponse(response);
}

bool URLConnection::Transfer::OfferRedirect(const URLResponse& response, const URL& target)
{
    if (!target.IsValid())
    {
        Fail(MakeURLError(kURLErrorBadServerResponse));
        return false;
    }
    // Stricter than Configure: a request may start at a file URL, but a server's answer may not
    // lead to one.
    if (!target.IsHTTPOrHTTPS())
    {
        Fail(MakeURLError(kURLErrorUnsupportedURL));
        return false;
    }
    // m_Redirects counts those already followed, so exactly kMaxRedirects are allowed and the next
    // one fails.
    if (m_Redirects >= kMaxRedirects)
    {
        Fail(MakeURLError(kURLErrorHTTPTooManyRedirects));
        return false;
    }
    URLRequest proposed = m_Request;
    proposed.url = target;
    const int status = response.statusCode;
    // After a 302 a POST becomes a GET while a PUT stays a PUT with its body; after a 303 both
    // become GET. 307 and 308 keep the method and the body.
    const bool becomesGet = (status == 303 && proposed.httpMethod != "HEAD") ||
                            ((status == 301 || status == 302) && proposed.httpMethod == "POST");
    if (becomesGet)
    {
        proposed.httpMethod = "GET";
        proposed.httpBody.clear();
        // These fields describe the body that was just dropped.
        std::erase_if(proposed.headerFields, [](const auto& field) {
            return EqualsIgnoringCase(field.first, "Content-Type") || EqualsIgnoringCase(field.first, "Content-Length");
        });
    }
    std::optional<URLRequest> next;
    if (!m_Connection.Deliver([&](URLConnectionDelegate& delegate) {
            next = delegate.WillSendRequest(m_Connection, proposed, &response);
        }))
    {
        Decide(Outcome::Cancelled);
        return false;
    }
    // The delegate declined the redirect, so the redirect answer itself becomes the response and
    // its body is read through this same transfer.
    if (!next)
        return DeliverFinalResponse(response);
    m_NextRequest = std::move(*next);
    Decide(Outcome::Redirect);
    // False although nothing failed: the body of the redirect answer is not wanted, and aborting
    // is how this transfer ends.
    return false;
}

bool URLConnection::Transfer::OfferChallenge(const URLResponse& response, const std::string& authenticate)
{
    AuthenticationChallenge challenge;
    challenge.method = MethodOfChallenge(authenticate, challenge.realm);
    const URL& url = m_Request.url;
    challenge.scheme = url.GetScheme();
    challenge.host = url.GetHost();
    // A negative port means that the URL names none; the default of the scheme is filled in.
    challenge.port = url.GetPort() >= 0 ? url.GetPort() : (url.GetScheme() == "https" ? 443 : 80);
    // Credentials already tried in this run: 0 at the first challenge, 1 after one was refused.
    // Run does not set the count back after a redirect.
    challenge.previousFailureCount = m_Challenges;
    challenge.failureResponse = response;
    if (!m_Connection.Deliver([&](URLConnectionDelegate& delegate) {
            delegate.WillSendRequestForAuthenticationChallenge(m_Connection, challenge);
        }))
    {
        Decide(Outcome::Cancelled);
        return false;
    }
    // The answer must be there when the delegate's call returns. A challenge left unanswered is
    // treated like a cancelled one.
    switch (challenge.GetDisposition())
    {
    case AuthenticationChallenge::Disposition::UseCredential:
        if (challenge.method != AuthenticationMethod::HTTPBasic)
            return DeliverFinalResponse(response);  // only Basic can take a credential here
        m_NewCredential = Credential{challenge.GetUser(), challenge.GetPassword()};
        // Run sends the same request once more, this time with the credential.
        Decide(Outcome::RetryWithCredential);
        return false;
    case AuthenticationChallenge::Disposition::PerformDefaultHandling:
    case AuthenticationChallenge::Disposition::ContinueWithoutCredential: return DeliverFinalResponse(response);
    case AuthenticationChallenge::Disposition::Unanswered:
    case AuthenticationChallenge::Disposition::Cancel: break;
    }
    Fail(MakeURLError(kURLErrorUserCancelledAuthentication));
    return false;
}

bool URLConnection::Transfer::DeliverFinalResponse(const URLResponse& response)
{
    // Set before the delegate is called, so the response counts as delivered whatever the call
    // leads to.
    m_InBody = true;
    if (const ContentCoding coding = CodingOf(FindHeaderField(response.allHeaderFields, "Content-Encoding"));
        response.isHTTP && coding != ContentCoding::None)
        m_Decoder = std::make_unique<BodyDecoder>(coding);
    if (!m_Connection.Deliver(
            [&](URLConnectionDelegate& delegate) { delegate.DidReceiveResponse(m_Connection, response); }))
    {
        Decide(Outcome::Cancelled);
        return false;
    }
    return true;
}

// --- the socket loop -------------------------------------------------------------------------------

URLConnection::Transfer::Outcome URLConnection::Transfer::Perform()
{
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr)
    {
        if (easy != nullptr)
            curl_easy_cleanup(easy);
        if (multi != nullptr)
            curl_multi_cleanup(multi);
        Fail(MakeURLError(kURLErrorUnknown));
        return Outcome::Failed;
    }
    m_Easy = easy;
    Outcome outcome = Outcome::Failed;
    if (Configure(easy))
    {
        // From here until the handle is removed, the callbacks run inside curl_multi_perform on
        // this thread.
        curl_multi_add_handle(multi, easy);
        {
            // Cancel may use the multi handle only while m_Multi is set. A Cancel that came before
            // this point finds no handle to wake, but the loop checks the flag before its first
            // poll.
            std::lock_guard lock(m_Connection.m_WakeMutex);
            m_Connection.m_Multi = multi;
        }
        outcome = RunSocketLoop(multi, easy);
        {
            // Must happen before curl_multi_cleanup, or Cancel on another thread could wake a
            // handle that is already freed.
            std::lock_guard lock(m_Connection.m_WakeMutex);
            m_Connection.m_Multi = nullptr;
        }
        curl_multi_remove_handle(multi, easy);
    }
    else
        outcome = *m_Outcome;
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    m_Easy = nullptr;
    return outcome;
}

URLConnection::Transfer::Outcome URLConnection::Transfer::RunSocketLoop(CURLM* multi, CURL* easy)
{
    std::optional<CURLcode> result;
    // Restarts the stall clock, which has been running since the object was built.
    MarkActivity();
    for (;;)
    {
        int running = 0;
        curl_multi_perform(multi, &running);
        // Comes before the result is read: an aborting callback also leaves a libcurl error, which
        // would hide a redirect or a retry.
        if (Decided())
            return *m_Outcome;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                result = message->data.result;
        if (result)
            break;
        // Checked right before the wait. A Cancel that arrives after this line still ends the
        // poll, since libcurl remembers a wakeup for the next poll.
        if (m_Connection.IsCancelled())
            return Outcome::Cancelled;
        const double total = m_Request.timeoutInterval - SecondsSince(m_Start);
        const double stall = m_Request.stallTimeLimit - SecondsSince(m_LastActivity);
        if (total <= 0.0 || stall <= 0.0)
        {
            Fail(MakeURLError(kURLErrorTimedOut));
            return Outcome::Failed;
        }
        // With 12 s left in total and 0.3 s until the stall limit, the poll waits 300 ms. It is
        // capped at one second, which also keeps an infinite limit out of the conversion to int.
        const double wait = std::min({total, stall, 1.0});
        // Rounded up, so a rest of 0.4 ms waits 1 ms and does not spin with a timeout of 0.
        curl_multi_poll(multi, nullptr, 0, int(std::ceil(wait * 1000.0)), nullptr);
    }
    if (m_Connection.IsCancelled())
        return Outcome::Cancelled;
    if (*result != CURLE_OK)
    {
        Fail(MakeURLError(URLErrorCodeForCurlResult(*result)));
        return Outcome::Failed;
    }
    // libcurl sees the encoded bytes alone and may report success for a compressed stream that
    // breaks off. An empty body never started the decoder and counts as complete.
    if (m_Decoder != nullptr && !m_Decoder->IsComplete())
    {
        Fail(MakeURLError(kURLErrorCannotDecodeContentData));
        return Outcome::Failed;
    }
    // An empty file, or a response whose header block ended the message.
    if (!m_InBody)
    {
        URLResponse response;
        response.url = m_Request.url;
        response.expectedContentLength = 0;
        if (!DeliverFinalResponse(response))
            return Outcome::Cancelled;
    }
    return Outcome::Finished;
}

// ---------------------------------------------------------------------------
// The connection

std::shared_ptr<URLConnection> URLConnection::Create(URLRequest request,
                                                     std::shared_ptr<URLConnectionDelegate> delegate)
{
    // Start uses shared_from_this, which needs the object to be owned by a shared_ptr from the
    // beginning.
    return std::shared_ptr<URLConnection>(new URLConnection(std::move(request), std::move(delegate)));
}

URLConnection::URLConnection(URLRequest request, std::shared_ptr<URLConnectionDelegate> delegate)
    : m_Request(std::move(request)), m_Delegate(std::move(delegate))
{
}

URLConnection::~URLConnection() = default;

void URLConnection::SetDelegateQueue(OperationQueue* queue)
{
    m_Queue = queue;
}

void URLConnection::Start()
{
    if (m_Queue == nullptr)
        HostFatal("URLConnection::Start without a delegate queue: call SetDelegateQueue first");
    // The exchange lets one call through even when two threads start the connection at once; later
    // calls do nothing.
    if (m_Started.exchange(true))
        return;
    // The captured pointer keeps the connection alive until Run has ended, even if the caller lets
    // go of it.
    m_Queue->AddOperation([self = shared_from_this()] { self->Run(); });
}

void URLConnection::Cancel()
{
    // Set before the wakeup, so the loop finds the flag when its poll returns.
    m_Cancelled.store(true, std::memory_order_release);
    {
        std::lock_guard lock(m_WakeMutex);
        if (m_Multi != nullptr)
            curl_multi_wakeup(static_cast<CURLM*>(m_Multi));
    }
    // Waits for a delegate call running on another thread; the calls that
    // follow see the flag and are not made.
    std::lock_guard lock(m_DeliveryMutex);
}

void URLConnection::WaitUntilFinished()
{
    // A connection that was not started has no run to set m_Finished, so waiting would not end.
    // Don't call this from a delegate call: it would block the very run it waits for.
    if (!m_Started.load(std::memory_order_acquire))
        return;
    std::unique_lock lock(m_FinishedMutex);
    // The condition is tested before the first wait too, so a run that is already over returns at
    // once.
    m_FinishedSignal.wait(lock, [this] { return m_Finished; });
}

bool URLConnection::IsFinished() const
{
    std::lock_guard lock(m_FinishedMutex);
    return m_Finished;
}

void URLConnection::MarkFinished()
{
    {
        // The flag changes under the lock, so a waiter cannot miss the signal between its test and
        // its sleep.
        std::lock_guard lock(m_FinishedMutex);
        m_Finished = true;
    }
    m_FinishedSignal.notify_all();
}

void URLConnection::Run()
{
    InitializeCurlOnce();
    const SteadyClock::time_point start = SteadyClock::now();
    // The delegate sees the first request as well, with a null response to tell it from a
    // redirect. If it returns none, no transfer is made and the run goes straight to its end.
    std::optional<URLRequest> request;
    if (Deliver(
            [&](URLConnectionDelegate& delegate) { request = delegate.WillSendRequest(*this, m_Request, nullptr); }) &&
        request)
    {
        std::optional<Credential> credential;
        int redirects = 0;
        int challenges = 0;
        for (bool more = true; more;)
        {
            // A fresh Transfer for each round, so no header field, decoder or outcome of the
            // previous one is carried over.
            Transfer transfer(*this, *request, credential, redirects, challenges, start);
            more = false;
            switch (transfer.Perform())
            {
            case Transfer::Outcome::Finished:
                Deliver([&](URLConnectionDelegate& delegate) { delegate.DidFinishLoading(*this); });
                break;
            case Transfer::Outcome::Failed:
                Deliver(
                    [&](URLConnectionDelegate& delegate) { delegate.DidFailWithError(*this, transfer.GetError()); });
                break;
            // No delegate call is made, so a cancelled connection reports neither success nor
            // failure.
            case Transfer::Outcome::Cancelled: break;
            case Transfer::Outcome::Redirect:
                // A credential answered one server's challenge; it is not carried to the next.
                request = transfer.GetNextRequest();
                credential.reset();
                ++redirects;
                more = true;
                break;
            case Transfer::Outcome::RetryWithCredential:
                // The request stays as it is. The credential is kept for further retries until a
                // redirect drops it.
                credential = transfer.GetNewCredential();
                ++challenges;
                more = true;
                break;
            }
        }
    }
    // The delegate is let go here, outside the delivery lock (its destructor
    // may call back into this connection).
    std::shared_ptr<URLConnectionDelegate> delegate;
    {
        std::lock_guard lock(m_DeliveryMutex);
        delegate = std::move(m_Delegate);
    }
    delegate.reset();
    // Comes last, so whoever waits for the end can count on this connection having let go of the
    // delegate.
    MarkFinished();
}

// ---------------------------------------------------------------------------
// The synchronous send

namespace
{
// Keeps the latest response, the joined body and the error for SendSynchronousRequest.
class CollectingDelegate final : public URLConnectionDelegate
{
public:
    void DidReceiveResponse(URLConnection&, const URLResponse& received) override { response = received; }
    bool DidReceiveData(URLConnection&, const uint8_t* bytes, size_t length) override
    {
        data.insert(data.end(), bytes, bytes + length);
        // Takes data of any size, so the body is not cut off here.
        return true;
    }
    void DidFailWithError(URLConnection&, const URLError& failure) override { error = failure; }

    URLResponse response;
    std::vector<uint8_t> data;
    // The code 0 stays when no failure is reported, and the caller then reads it as success.
    URLError error{0, ""};
};
}  // namespace

std::vector<uint8_t> URLConnection::SendSynchronousRequest(const URLRequest& request, URLResponse* response,
                                                           URLError* error)
{
    auto collector = std::make_shared<CollectingDelegate>();
    std::shared_ptr<URLConnection> connection = Create(request, collector);
    // Does what Start does to the flag, but without a queue: Run follows directly on this thread.
    connection->m_Started.store(true, std::memory_order_release);
    // Returns when the whole run is over, so the collector can be read below without a lock.
    connection->Run();
    if (response != nullptr)
        *response = collector->response;
    if (error != nullptr)
        *error = collector->error;
    // A member is not moved by a plain return, so the move is spelled out to avoid copying the
    // body. After a failure this holds whatever arrived before it.
    return std::move(collector->data);
}

}  // namespace host
