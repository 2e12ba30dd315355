#pragma once
// Error: what a platform operation hands back when it fails — its domain,
// its code and, when it has one, the text that describes it to the user.
// Plain value; any thread.

#include <cstdint>
#include <optional>
#include <string>

namespace host
{

struct Error
{
    std::string domain;
    int64_t code = 0;
    std::optional<std::string> localizedDescription;
};

}  // namespace host
