// The script archive, constants and record lookups (builtins_archive.cpp): what runs over many records ask of them.
#pragma once

class TLexicalAnalyzer;

// A run over many records (a report's passes, a register's rows) reads the constants once: READCONSTANT of the
// analyzer then answers from one read of `constant`, made at its first call and made again after a WRITECONSTANT
// of the same analyzer. Without it every READCONSTANT reads the table, so a window's scripts see a change at once.
void ReadConstantsOncePerRun(TLexicalAnalyzer& an);
