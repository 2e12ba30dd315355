#pragma once
// TimeZone: a zone of the system's time-zone database, by its name
// ("Europe/Paris"), and its offset from universal time at a date.
//
// Contract:
// - WithName finds a zone only in the system's database: the folder $TZDIR
//   when it is an absolute path, else /usr/share/zoneinfo. The name must be
//   a relative path of plain parts (letters, digits, '_', '-' and '+',
//   parts separated by single '/', none starting with '.', at most 128
//   characters) naming a regular file there that starts with the
//   database's signature "TZif". Any other text finds nothing, so a name
//   never forms a path outside the database.
// - System: the zone the system runs in — the one $TZ names when the
//   database has it, else the one /etc/localtime links to, else "UTC".
// - SecondsFromGMT follows the zone's rules (ICU's copy of the same
//   database), daylight-saving time included.
// Plain value; any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace host
{

class TimeZone
{
public:
    static std::optional<TimeZone> WithName(const std::string& name);
    static TimeZone System();
    static TimeZone UTC() { return TimeZone("UTC"); }
    // The database's folder.
    static std::string DatabaseFolder();

    const std::string& GetName() const { return m_Name; }
    // Seconds east of universal time at a date (seconds since the
    // reference date).
    int32_t SecondsFromGMT(double date) const;

    bool operator==(const TimeZone& other) const = default;

private:
    explicit TimeZone(std::string name) : m_Name(std::move(name)) {}
    std::string m_Name;
};

}  // namespace host
