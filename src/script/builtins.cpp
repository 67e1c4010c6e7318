#include "script/builtins.h"

#include "platform/sql.h"
#include "script/analyzer.h"
#include "script/functions.h"

QString ScriptErrorMessage(const std::exception& error) {
    if (auto* e = dynamic_cast<const EScriptError*>(&error)) return e->Message();
    if (auto* e = dynamic_cast<const EVariantError*>(&error)) return e->Message();
    if (auto* e = dynamic_cast<const ESyntaxError*>(&error)) return e->Text();
    if (auto* e = dynamic_cast<const sql::Error*>(&error)) return e->Message();
    return QString::fromUtf8(error.what());
}

const Value& TCall::ZeroArg() {
    static const Value zero(0);
    return zero;
}

const TBuiltinTable& GeneralBuiltins() {
    static const TBuiltinTable table = [] {
        TBuiltinTable t(static_cast<int>(GeneralFunctions().size()));
        RegisterNumberBuiltins(t);
        RegisterTextBuiltins(t);
        RegisterDateBuiltins(t);
        RegisterFileBuiltins(t);
        RegisterDialogBuiltins(t);
        RegisterTableBuiltins(t);
        return t;
    }();
    return table;
}

const TBuiltinTable& AccountingBuiltins() {
    static const TBuiltinTable table = [] {
        TBuiltinTable t(static_cast<int>(AccountingFunctions().size()));
        RegisterAccountingBuiltins(t);
        RegisterReportTableBuiltins(t);
        RegisterDbfBuiltins(t);
        return t;
    }();
    return table;
}

const TBuiltinTable& SpreadsheetBuiltins() {
    static const TBuiltinTable table = [] {
        TBuiltinTable t(static_cast<int>(SpreadsheetFunctions().size()));
        RegisterSpreadsheetBuiltins(t);
        return t;
    }();
    return table;
}
