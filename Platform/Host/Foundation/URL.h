#pragma once
// URL: an absolute URL and its parts, as the platform's URL type gives them
// (parsed by libcurl's URL parser, which also removes "." and ".." segments
// from the path and lower-cases the scheme).
//
// - Parse fails (nullopt) on text that is not an absolute URL of the form
//   scheme://authority/path (spaces, a missing scheme, a bad port).
// - The user and the password come percent-decoded; an absent one is nullopt
//   (an empty one is an empty text). The path, the query and the fragment
//   stay as written (percent-encoded); GetFilePath decodes a file URL's path.
// - A default-constructed URL is empty (IsValid false): a request without a
//   URL fails when it is sent.
// Plain values; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace host
{

// Every byte but the unreserved characters (letters, digits, "-._~")
// percent-encoded: a text that stays one query value or path segment.
std::string PercentEncodedUnreserved(std::string_view text);

class URL
{
public:
    URL() = default;
    static std::optional<URL> Parse(std::string_view text);
    // A file URL for an absolute path (percent-encoding what a path may not hold).
    static URL FileURLWithPath(std::string_view path);

    bool IsValid() const { return !m_Absolute.empty(); }
    const std::string& GetAbsoluteString() const { return m_Absolute; }
    const std::string& GetScheme() const { return m_Scheme; }
    const std::optional<std::string>& GetUser() const { return m_User; }
    const std::optional<std::string>& GetPassword() const { return m_Password; }
    // As written, IPv6 addresses in brackets; empty for file URLs.
    const std::string& GetHost() const { return m_Host; }
    // -1 when the URL names no port.
    int GetPort() const { return m_Port; }
    const std::string& GetPath() const { return m_Path; }
    const std::optional<std::string>& GetQuery() const { return m_Query; }
    const std::optional<std::string>& GetFragment() const { return m_Fragment; }

    bool IsFileURL() const { return m_Scheme == "file"; }
    bool IsHTTPOrHTTPS() const { return m_Scheme == "http" || m_Scheme == "https"; }
    // The host is this machine's loopback: "localhost", 127.0.0.0/8 or [::1].
    bool HasLoopbackHost() const;
    const std::string& GetFilePath() const { return m_FilePath; }
    // The same URL without "user:password@" (the query and the fragment stay).
    URL WithoutUserInfo() const;
    // A reference (absolute, or relative as a Location field may be) resolved
    // against this URL.
    std::optional<URL> Resolve(std::string_view reference) const;

    bool operator==(const URL& other) const { return m_Absolute == other.m_Absolute; }

private:
    std::string m_Absolute;
    std::string m_Scheme;
    std::optional<std::string> m_User;
    std::optional<std::string> m_Password;
    std::string m_Host;
    int m_Port = -1;
    std::string m_Path;
    std::string m_FilePath;  // the path decoded
    std::optional<std::string> m_Query;
    std::optional<std::string> m_Fragment;
};

}  // namespace host
