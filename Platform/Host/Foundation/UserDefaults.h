#pragma once
// UserDefaults: the application's small named values kept between runs, in
// one file under the user's configuration folder
// ($XDG_CONFIG_HOME/OmbraMetro/UserDefaults.json, or ~/.config/...).
//
// Contract:
// - Values are host Values: integers keep their type code, reals, booleans,
//   texts, lists and dictionaries. Reads and writes work on memory; the
//   file is read at first use and written by Synchronize.
// - Synchronize writes the whole set atomically: a temporary file beside
//   the real one, flushed to disk (fsync), renamed over it, then the folder
//   flushed. A crash at any moment leaves the old file or the new one,
//   never a mix. Unchanged values are not written again.
// - A file that cannot be read as a JSON object is reported (host log) and
//   set aside as "<file>.damaged" (never overwritten or deleted), and the
//   defaults start empty.
// - SetFilePath points the store at another file (tests, tools); the values
//   are read again from there.
// - Main thread; Synchronize may also be called from another thread while
//   the main thread does not write (it takes the store's lock).

#include <mutex>
#include <string>

#include "Platform/Host/Foundation/Value.h"

namespace host
{

class UserDefaults
{
public:
    static UserDefaults& Standard();

    // The value of a key, or null (as a Value of kind Null) when absent.
    Value Get(const std::string& key);
    bool Has(const std::string& key);
    void Set(const std::string& key, Value value);
    void Remove(const std::string& key);

    // Writes the values to the file; false (reported) when that failed.
    bool Synchronize();

    static std::string DefaultFilePath();
    void SetFilePath(const std::string& path);
    std::string GetFilePath();

private:
    void LoadIfNeeded();

    std::recursive_mutex m_Mutex;
    std::string m_Path;
    Value m_Values = Value::Dictionary();
    bool m_Loaded = false;
    bool m_Dirty = false;
};

}  // namespace host
