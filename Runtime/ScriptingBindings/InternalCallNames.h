#pragma once
// The one table of the internal calls the engine registers: 367 names of the
// form "Namespace.Class::method" (no parameter list), grouped by binding
// family. A family registers exactly the names of its classes from this
// table; the table itself registers nothing.

#include <cstddef>

inline constexpr size_t kInternalCallCount = 367;

const char* const* GetInternalCallNames(size_t& count);
