#include "platform/operinfo.h"

// The compiled form is plain data; this unit keeps the header checked on its own.
static_assert(op::EndOfStatement == 63 && op::Copy == 37 && op::ResultRef == 36);
