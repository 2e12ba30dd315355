/*
 * Finds a zone in two steps: the name is checked as text, then its file is opened in the database
 * folder. System tries the environment, then the local time link, and ends at UTC, which needs no
 * lookup, so it has an answer on every path. Offsets come from an ICU calendar opened for each
 * call.
 */
#include "Platform/Host/Foundation/TimeZone.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Platform/Host/Foundation/IcuCalendar.h"

namespace host
{
namespace
{
constexpr size_t kMaxNameLength = 128;

bool IsNameCharacter(char c)
{
    // The dot is not in this set, which is what keeps ".." out of zone names.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '+';
}

// Plain parts separated by single '/', no part starting with '.' (so no
// "..", no hidden file and no absolute path).
bool IsPlainZoneName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    // True while the current part has no character yet: "/a" fails at its first slash, "a//b" at
    // its second, and "a/" at the final return.
    bool partStart = true;
    for (char c : name)
    {
        if (c == '/')
        {
            if (partStart)
                return false;
            partStart = true;
            continue;
        }
        if (!IsNameCharacter(c))
            return false;
        partStart = false;
    }
    return !partStart;
}

// Whether the database holds a zone file of that (plain) name.
bool DatabaseHasZone(const std::string& name)
{
    const std::string path = TimeZone::DatabaseFolder() + "/" + name;
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat status = {};
    char signature[4] = {};
    // The order matters: a name such as "Europe" passes the text check but is a folder, so the
    // file type is tested before the signature is read.
    const bool zone = fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
                      read(file, signature, sizeof signature) == ssize_t(sizeof signature) &&
                      std::memcmp(signature, "TZif", 4) == 0;
    close(file);
    return zone;
}

// The zone name /etc/localtime links to ("Europe/Paris" of
// "/usr/share/zoneinfo/Europe/Paris"), or empty.
std::string LocalTimeLinkName()
{
    char target[PATH_MAX] = {};
    // readlink adds no terminating zero, so the text is built from the returned length. It fails
    // when the path is not a symbolic link.
    const ssize_t length = readlink("/etc/localtime", target, sizeof target - 1);
    if (length <= 0)
        return "";
    const std::string path(target, size_t(length));
    const size_t at = path.find("zoneinfo/");
    // Skips the 9 characters of "zoneinfo/": in "/usr/share/zoneinfo/Europe/Paris" the match is at
    // 11 and the name starts at 20. An empty result is later turned down by WithName.
    return at == std::string::npos ? "" : path.substr(at + 9);
}
}  // namespace

std::string TimeZone::DatabaseFolder()
{
    const char* folder = std::getenv("TZDIR");
    return folder != nullptr && folder[0] == '/' ? folder : "/usr/share/zoneinfo";
}

std::optional<TimeZone> TimeZone::WithName(const std::string& name)
{
    if (!IsPlainZoneName(name) || !DatabaseHasZone(name))
        return std::nullopt;
    return TimeZone(name);
}

TimeZone TimeZone::System()
{
    if (const char* variable = std::getenv("TZ"))
    {
        // A leading ':' is dropped, so ":Europe/Paris" works. A rule text such as
        // "EST5EDT,M3.2.0,M11.1.0" fails the name check at its comma, and the search moves on to
        // the link.
        const std::string name = variable[0] == ':' ? variable + 1 : variable;
        if (std::optional<TimeZone> zone = WithName(name))
            return *zone;
    }
    if (std::optional<TimeZone> zone = WithName(LocalTimeLinkName()))
        return *zone;
    return UTC();
}

int32_t TimeZone::SecondsFromGMT(double date) const
{
    IcuCalendar calendar(m_Name, "gregorian");
    if (!calendar.IsOpen())
        return 0;
    // ICU calls do nothing once the status holds a failure, so one test at the end covers all
    // three.
    UErrorCode status = U_ZERO_ERROR;
    ucal_setMillis(calendar.Get(), IcuCalendar::MillisecondsOf(date), &status);
    const int32_t zone = ucal_get(calendar.Get(), UCAL_ZONE_OFFSET, &status);
    const int32_t daylight = ucal_get(calendar.Get(), UCAL_DST_OFFSET, &status);
    // Both offsets are in milliseconds: Paris in summer gives 3600000 + 3600000, hence 7200
    // seconds. A failure gives 0, as UTC does.
    return U_SUCCESS(status) ? (zone + daylight) / 1000 : 0;
}

}  // namespace host
