/*
 * Joins the two compile stages and builds the compile error text, which stays in the analyzer for
 * callers that test the flag and also travels with the exception.
 */
#include "script/analyzer.h"

int TLexicalAnalyzer::Compile(const QString& text) {
    Lex(text);
    return GenerateCode();
}

int TLexicalAnalyzer::GetCode(TOperList& code) const {
    code = ops_;
    return code.size();
}

void TLexicalAnalyzer::RaiseSyntaxError(const QString& msg, int row, const QString& place) {
    ErrorFlag = true;
    ErrorText = place + QLatin1Char(' ') + Context + QStringLiteral(" .Row ") + QString::number(row) +
                QLatin1Char(' ') + msg;
    throw ESyntaxError(ErrorText);
}
