// A column of a register as the register builder's description holds it, for the benchmarks that build one.
#pragma once

#include "reports/reestr_model.h"

inline TInfoColumn RegisterColumn(const char* name, const char* type, const char* formula, int len, int dec = 0) {
    TInfoColumn c;
    c.Name = QString::fromUtf8(name);
    c.Type = QString::fromLatin1(type);
    c.Formula = QString::fromLatin1(formula);
    c.Len = quint16(len);
    c.Dec = quint16(dec);
    return c;
}
