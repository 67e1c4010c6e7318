/*
 * Makes the C library's number conversions use a decimal point, process-wide.
 */
#include "platform/numeric_locale.h"

#include <clocale>

void UseCNumbers() { std::setlocale(LC_NUMERIC, "C"); }
