// The one text escaper of platform/sql.h written straight into a buffer, for writers that fill a buffer of their
// own row by row (the SQL dump) and would pay more for appending every value than for reading it.
#pragma once

#include "platform/sql.h"

#include <cstddef>

namespace sql {

// The escaping of EscapeText and AppendEscapedBytes written at out, which has room for twice the bytes' length;
// returns the end of what was written.
char* EscapeBytesTo(char* out, const char* data, std::size_t length, ControlChars control);

}  // namespace sql
