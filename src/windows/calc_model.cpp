// The formula calculator's runs and the self-test.
#include "windows/calc_model.h"

#include "common/convert_error.h"
#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "platform/sql.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/script_tables.h"
#include "script/tables.h"

#include <QRegularExpression>

namespace {

const QString kAccounts = QStringLiteral("accounts");
constexpr int kLongestNumberText = 21;

// Puts a cancel check in place of the process-wide one while it lives.
class CancelCheckScope {
public:
    explicit CancelCheckScope(std::function<bool()> check) : previous_(TLexicalAnalyzer::CancelRequested) {
        if (check) TLexicalAnalyzer::CancelRequested = std::move(check);
    }
    ~CancelCheckScope() { TLexicalAnalyzer::CancelRequested = previous_; }
    CancelCheckScope(const CancelCheckScope&) = delete;
    CancelCheckScope& operator=(const CancelCheckScope&) = delete;

private:
    std::function<bool()> previous_;
};

// The period variables of a calculation: both the first day of the working month.
void SetPeriodVariables(TVars& vars, double firstDay) {
    vars.SetValue(QStringLiteral("ДатНач"), ::Value::Date(firstDay), 1, QString());
    vars.SetValue(QStringLiteral("ДатКон"), ::Value::Date(firstDay), 1, QString());
}

// Text shown on one line of the pane: line breaks inside a text value would move every later result off its
// line.
QString OneLine(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

TCalcLine ErrorLine(const QString& text) { return {OneLine(text), QString(), csError}; }

// An error text: the stage's words and the error's message (the exception's class name is no word for users).
QString ErrorText(const QString& stage, const std::exception& error) {
    return stage + QStringLiteral(": ") + ScriptErrorMessage(error);
}

// The compiler's message without its place and row (" .Row <n> " and what stands before it): a line of the
// calculator is compiled alone, so they say nothing.
QString CompilerMessage(const std::exception& error) {
    static const QRegularExpression placeAndRow(QStringLiteral("^.*? \\.Row \\d+ "));
    QString text = ScriptErrorMessage(error);
    if (dynamic_cast<const ESyntaxError*>(&error)) text.remove(placeAndRow);
    return text;
}

}  // namespace

TCalcLine FormatCalcValue(const ::Value& value, int currencyDecimals) {
    switch (value.Kind()) {
    case ValueKind::Integer:
    case ValueKind::Float:
    case ValueKind::Currency: {
        const double number = value.ToNumber();
        QString text = FormatGrouped(25, currencyDecimals, QStringLiteral("."), number, false);
        // Only the fraction loses its trailing zeros: an exponent's zeros are part of the number.
        if (currencyDecimals != 0 && text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('E'))) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(QLatin1Char('.'))) text.chop(1);
        }
        if (text.size() > kLongestNumberText || text.contains(QLatin1Char('E'))) text = FloatToStr(number);
        return {text, QStringLiteral("Цифровой"), csNumber};
    }
    case ValueKind::Logical:
        return {value.RawLogical() ? QStringLiteral("Да") : QStringLiteral("Нет"), QStringLiteral("Логический"),
                csLogical};
    case ValueKind::Text: return {OneLine(value.RawText()), QStringLiteral("Символьный"), csText};
    case ValueKind::Date: {
        const QString text = DateTimeToText(value.RawFloat());
        if (text.left(10) == QLatin1String("30.12.1899"))
            return {text.mid(10).trimmed(), QStringLiteral("Время"), csOther};
        return {text, QStringLiteral("Дата"), csDate};
    }
    case ValueKind::Empty:
    case ValueKind::Null: break;
    }
    return {};
}

QString ExceptionClassName(const std::exception& error) {
    if (dynamic_cast<const ESyntaxError*>(&error)) return QStringLiteral("ESyntaxError");
    if (dynamic_cast<const EScriptError*>(&error)) return QStringLiteral("EScriptError");
    if (dynamic_cast<const EVariantError*>(&error)) return QStringLiteral("EVariantError");
    if (dynamic_cast<const EConvertError*>(&error)) return QStringLiteral("EConvertError");
    if (dynamic_cast<const EInOutError*>(&error)) return QStringLiteral("EInOutError");
    if (dynamic_cast<const sql::Error*>(&error)) return QStringLiteral("EDatabaseError");
    if (dynamic_cast<const std::out_of_range*>(&error)) return QStringLiteral("EListError");
    return QStringLiteral("Exception");
}

qint64 TFormulaCalculator::CurrentAccountId() const {
    if (!dm_) return 0;
    const int id = dm_->Registry().CurrentId(kAccounts);
    return id > 0 ? id : 0;
}

TFormulaCalculator::Outcome TFormulaCalculator::Calculate(const QString& text) {
    Outcome out;
    const QString whole = text.trimmed();
    if (whole.isEmpty()) return out;
    out.Ran = true;
    const QStringList lines = whole.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));

    TVars vars;
    TArrays arrays;
    if (dm_) dm_->ReportPeriod.SetNowDate();
    cancelled_ = false;
    std::function<bool()> check;
    if (CancelCheck)
        check = [this] {
            if (CancelCheck()) cancelled_ = true;
            return cancelled_;
        };
    CancelCheckScope scope(std::move(check));
    qint64 accountId = CurrentAccountId();
    const QString accountCode = accountId > 0 ? QString() : Shell().CurrentAccount().Code;
    // With no current account the lines see the first account (the lowest id): read once here, so that no line
    // has to read the whole table.
    if (dm_ && accountId <= 0 && accountCode.isEmpty()) {
        try {
            const auto first = dm_->OpenRead({QStringLiteral("select `id` from `accounts` order by `id` limit 1")});
            if (!first->IsEmpty()) accountId = first->AsInteger(QStringLiteral("id"));
        } catch (const std::exception& e) {
            out.Errors << ErrorText(QStringLiteral("Исключение"), e);
        }
    }

    for (const QString& raw : lines) {
        QString line = raw;
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        if (line.endsWith(QLatin1Char('='))) line.chop(1);
        if (line.trimmed().isEmpty()) {
            out.Lines.push_back({});
            continue;
        }

        TLexicalAnalyzer an;
        an.Vars = &vars;
        an.Arrays = &arrays;
        an.LendModule(dm_);
        if (!dm_) an.SetWorkDate(workDate_);
        an.ReadOnly = dm_ && dm_->TypedTextReadOnly();  // the typed line keeps the user's rights
        // The line's environment: the period variables and the tables, the `accounts` table on the current
        // account. A failure here is reported and the line still runs (it may not need the tables).
        try {
            SetPeriodVariables(vars, WorkPeriodDate(an.WorkDate(), QStringLiteral("min")));
            if (dm_) {
                TScriptTables& tables = ScriptTables(an);
                tables.WholeTables = false;
                if (accountId > 0) tables.AccountId = QString::number(accountId);
                else tables.AccountCode = accountCode;
                tables.LoadTables(kAccounts, static_cast<int>(accountId));
            }
        } catch (const std::exception& e) {
            out.Errors << ErrorText(QStringLiteral("Исключение"), e);
        }

        TOperList code;
        try {
            an.Compile(line);
            an.GetCode(code);
        } catch (const std::exception& e) {
            // The compiler's own message (each line is compiled alone, so its place and row say nothing); the lines
            // after a line that does not compile are not run.
            const QString message = QStringLiteral("Синтаксическая ошибка: ") + CompilerMessage(e);
            out.Errors << message;
            out.Lines.push_back(ErrorLine(message));
            return out;
        }

        try {
            ::Value result;
            an.Execute(code, static_cast<int>(code.size()) - 1, result);
            last_ = result;
            out.Lines.push_back(FormatCalcValue(result, CurrencyDecimals));
        } catch (const std::exception& e) {
            if (cancelled_) {
                out.Lines.push_back(ErrorLine(ScriptErrorMessage(e)));
                out.Stopped = true;
                return out;
            }
            const QString message = ErrorText(QStringLiteral("Ошибка этапа выполнения"), e);
            out.Errors << message;
            out.Lines.push_back(ErrorLine(message));
        }
    }
    return out;
}

QString SelfTestScript() {
    return QStringList{
        QStringLiteral("a = 12"),
        QStringLiteral("Dimension M2(2,3), M1(a)"),
        QStringLiteral("b = -(1+2)"),
        QStringLiteral("m1(1) = \"январь\""),
        QStringLiteral("m1(2) = \"февраль\""),
        QStringLiteral("m1(1+2) = \"март\""),
        QStringLiteral("m2(1,1) = 11"),
        QStringLiteral("m2(1,2) = 12"),
        QStringLiteral("m2(1,3) = 13"),
        QStringLiteral("=сооб(m1(1) + \"*\" + m1(2) + \" \" + str(b+(m2(1,1)+m2(1,2)+m2(1,3))*2,3))"),
        QStringLiteral("* конец алгоритма"),
    }.join(QLatin1Char('\r'));
}

ModelResult<> TestCalc(TDMform& dm) {
    try {
        const QString period = WorkPeriod(dm.Month().WorkDate);
        dm.ReportPeriod.SetNowDate();
        TVars vars;
        TArrays arrays;
        TLexicalAnalyzer an;
        an.Vars = &vars;
        an.Arrays = &arrays;
        an.Mode = 0;
        an.LendModule(&dm);

        // The accounts ordered by code, on the current account. Only the rows needed are read: the account
        // with that code, else the first account by code. Without a code the table list opens the accounts on
        // the id 0, which no row has, instead of reading them all.
        TScriptTables& tables = ScriptTables(an);
        const QString code = Shell().CurrentAccount().Code;
        if (code.isEmpty()) tables.AccountId = QStringLiteral("0");
        else tables.AccountCode = code;
        tables.LoadTables(kAccounts, 0);
        sql::Dataset* accounts = tables.AccountDataSet();
        if (code.isEmpty() || !accounts || accounts->IsEmpty())
            accounts = tables.OpenQuery(kAccounts, QString(), 1, true, QStringLiteral("acc.code"));
        if (accounts && !accounts->IsEmpty())
            tables.OpenTableById(QStringLiteral("houses"), accounts->AsInteger(QStringLiteral("addres")));

        SetPeriodVariables(vars, PeriodToDate(period, QStringLiteral("min")));
        an.Compile(SelfTestScript());
        TOperList script;
        an.GetCode(script);
        an.Run(script);
        return ModelResult<>::Done();
    } catch (const std::exception& e) {
        return WriteResult::Refusal(ScriptErrorMessage(e));
    }
}
