// gen_reports: builds the reports a fresh information base ships (the payment document of every account of a
// house, the statement of an account by month, the turnover of an account by service) with their item templates,
// and the paper receipt of the fiscal payment window,
// and writes their `template` and `reports` rows into db/work_db.sql between the markers "-- reports begin" and
// "-- reports end". Rich-text templates are our document container, the Excel template an XLSX workbook.
//
//   gen_reports <source tree>
#include "common/report_desc.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/fonts.h"
#include "platform/xlsx/workbook.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A text as an SQL literal of the creation script.
QByteArray Sql(const QString& text) {
    // Encloses the text in quotes and escapes it with backslashes, so the literal fits a server
    // that treats the backslash as an escape, as MySQL does by default. The text д'Арк becomes
    // 'д\'Арк'.
    QByteArray out = "'";
    for (const QChar c : text) {
        if (c == QLatin1Char('\'')) out += "\\'";
        else if (c == QLatin1Char('\\')) out += "\\\\";
        else if (c == QLatin1Char('\r')) out += "\\r";
        else if (c == QLatin1Char('\n')) out += "\\n";
        else out += QString(c).toUtf8();
    }
    return out + "'";
}

// Joins with CR LF and adds none after the last line; an empty list gives an empty text. Sql then
// turns each break into \r\n escapes.
QString Lines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// Fills one column of a report's item list. The name is also the bare word standing in the
// template, and the formula may use variables that the report's script has set, so renaming an
// item or a variable means changing both sides.
TInfoColumn Item(const QString& name, const QString& type, int len, int dec, int format, const QString& formula,
                 int barCode = 0, int table = 0) {
    TInfoColumn c;
    c.Name = name;
    c.Type = type;
    // The three numbers are narrowed to 16 bits without a check, so they must lie between 0 and
    // 65535.
    c.Len = static_cast<quint16>(len);
    c.Dec = static_cast<quint16>(dec);
    c.Format = static_cast<quint16>(format);
    c.Formula = formula;
    // Zero, the default, is passed for ordinary text and number items. Of the lists below, the
    // receipt alone numbers bar codes and the turnover alone numbers a table.
    c.NumberBarCode = barCode;
    c.NumberTable = table;
    return c;
}

// Turns HTML into the bytes stored in the `template` row. The fonts named in the HTML are subject
// to the substitutions main installs, so main has to install them before the first call.
QByteArray Container(const QString& html, bool landscape = false) {
    richdoc::Document doc;
    richdoc::LoadDocument(html.toUtf8(), doc);
    // The page is set up after the HTML is loaded, so these values are the ones saved whatever the
    // text brings. The left margin is wider than the right.
    doc.page.landscape = landscape;
    doc.page.marginLeft = 15;
    doc.page.marginRight = 10;
    doc.page.marginTop = 10;
    doc.page.marginBottom = 10;
    return richdoc::SaveContainer(doc);
}

// ---- the payment document

// The figures and the payment string of one account for the pass's month, computed before the items.
const char* kReceiptBefore = R"(НаимОрг = ALLTRIM(READCONSTANT("name"))
ИННОрг = ALLTRIM(READCONSTANT("inn"))
КППОрг = ALLTRIM(READCONSTANT("kpp"))
РСОрг = ALLTRIM(READCONSTANT("rs"))
БанкОрг = ALLTRIM(READCONSTANT("bank"))
БИКОрг = ALLTRIM(READCONSTANT("bik"))
КСОрг = ALLTRIM(READCONSTANT("ks"))
НачСальдо = BALANCE()
Начисл = ACCRUALS()
Перерасч = СУММАПЕР(0)
Оплач = СУММАОПЛ()
КОплате = ROUND(Начисл + Перерасч - Оплач - НачСальдо, 2)
IF КОплате < 0
  КОплате = 0
ENDIF
ФИО = ALLTRIM(ALLTRIM(accounts.last_name) + " " + ALLTRIM(accounts.first_name) + " " + ALLTRIM(accounts.middle_name))
АдрПлат = ALLTRIM(houses.street) + ", д. " + ALLTRIM(STR(houses.home, 5)) + ALLTRIM(houses.home_alpha) + ", кв. " + ALLTRIM(STR(accounts.flat, 5)) + ALLTRIM(accounts.flat_alpha)
Месяц = CMONTH(ДатНач) + " " + STR(YEAR(ДатНач), 4)
ПерОпл = STRZERO(MONTH(ДатНач), 2) + STR(YEAR(ДатНач), 4)
СтрокаQR = "ST00012|Name=" + НаимОрг + "|PersonalAcc=" + РСОрг + "|BankName=" + БанкОрг + "|BIC=" + БИКОрг + "|CorrespAcc=" + КСОрг + "|PayeeINN=" + ИННОрг + "|KPP=" + КППОрг + "|persAcc=" + ALLTRIM(accounts.code) + "|lastName=" + ALLTRIM(accounts.last_name) + "|payerAddress=" + АдрПлат + "|Purpose=Оплата ЖКУ за " + Месяц + "|paymPeriod=" + ПерОпл + "|Sum=" + ALLTRIM(STR(ROUND(КОплате * 100, 0), 15, 0)))";

// Shared by the reports "receipts" and "receipt", so a change here alters both. The formulas read
// the variables of kReceiptBefore, some under another name: РасчСчет takes РСОрг. With a balance
// of -500, accruals 1200, recalculation -100 and payments 600, КОплате is 1200 - 100 - 600 + 500 =
// 1000, ДолгНач shows 500 and the Sum in the payment string is 100000, the amount times 100. A
// negative amount to pay becomes 0.
TArrInfoColumn ReceiptItems() {
    return {
        Item(QStringLiteral("НаимОрг"), "C", 100, 0, 0, QStringLiteral("НаимОрг")),
        Item(QStringLiteral("ИННОрг"), "C", 12, 0, 0, QStringLiteral("ИННОрг")),
        Item(QStringLiteral("КППОрг"), "C", 9, 0, 0, QStringLiteral("КППОрг")),
        Item(QStringLiteral("РасчСчет"), "C", 20, 0, 0, QStringLiteral("РСОрг")),
        Item(QStringLiteral("БанкОрг"), "C", 100, 0, 0, QStringLiteral("БанкОрг")),
        Item(QStringLiteral("БИКБанка"), "C", 9, 0, 0, QStringLiteral("БИКОрг")),
        Item(QStringLiteral("КоррСчет"), "C", 20, 0, 0, QStringLiteral("КСОрг")),
        Item(QStringLiteral("ЛицСчет"), "C", 10, 0, 0, QStringLiteral("ALLTRIM(accounts.code)")),
        Item(QStringLiteral("ФИОПлат"), "C", 60, 0, 0, QStringLiteral("ФИО")),
        Item(QStringLiteral("АдресПлат"), "C", 100, 0, 0, QStringLiteral("АдрПлат")),
        Item(QStringLiteral("ПериодОпл"), "C", 20, 0, 0, QStringLiteral("Месяц")),
        Item(QStringLiteral("ДолгНач"), "N", 12, 2, 1, QStringLiteral("-НачСальдо")),
        Item(QStringLiteral("СумНач"), "N", 12, 2, 1, QStringLiteral("Начисл")),
        Item(QStringLiteral("СумПер"), "N", 12, 2, 1, QStringLiteral("Перерасч")),
        Item(QStringLiteral("СумОпл"), "N", 12, 2, 1, QStringLiteral("Оплач")),
        Item(QStringLiteral("КОплате"), "C", 15, 0, 0, QStringLiteral("ALLTRIM(STR(КОплате, 15, 2))")),
        Item(QStringLiteral("ШтрихКодЛС"), "C", 10, 0, 0, QStringLiteral("ALLTRIM(accounts.code)"), 1),
        Item(QStringLiteral("КодОплаты"), "C", 300, 0, 0, QStringLiteral("СтрокаQR"), 2),
    };
}

// Item names stand here as plain words among the labels, so "ИНН ИННОрг" is a label followed by an
// item. Each name of ReceiptItems occurs in this text; a word with no item of that name would have
// nothing to fill it. The two code items, КодОплаты and ШтрихКодЛС, sit on lines of their own.
const char* kReceiptHtml = R"(<html><body style="font-family:'Arial'; font-size:9pt">
<table border="1" cellspacing="0" cellpadding="4" width="100%">
<tr><td width="28%" align="center"><b>ПЛАТЕЖНЫЙ ДОКУМЕНТ</b><br/>за ПериодОпл<br/><br/>КодОплаты</td>
<td><b>НаимОрг</b><br/>ИНН ИННОрг КПП КППОрг<br/>р/с РасчСчет в БанкОрг<br/>БИК БИКБанка к/с КоррСчет<br/>
<br/>Лицевой счет: <b>ЛицСчет</b><br/>Плательщик: ФИОПлат<br/>Адрес: АдресПлат<br/>
<table border="1" cellspacing="0" cellpadding="2" width="100%">
<tr><td>Долг на начало</td><td>Начислено</td><td>Перерасчет</td><td>Оплачено</td><td><b>Итого к оплате</b></td></tr>
<tr><td align="right">ДолгНач</td><td align="right">СумНач</td><td align="right">СумПер</td><td align="right">СумОпл</td><td align="right"><b>КОплате</b></td></tr>
</table><br/>ШтрихКодЛС</td></tr></table>
<p></p>
</body></html>)";

// ---- the statement of an account (Excel, a section per month)

const char* kStatementBefore = R"(НачСальдо = BALANCE()
Начисл = ACCRUALS()
Перерасч = СУММАПЕР(0)
Оплач = СУММАОПЛ()
КонСальдо = ROUND(НачСальдо - Начисл - Перерасч + Оплач, 2))";

// Uses the variables of kStatementBefore. The balances keep their own sign here, whereas the
// receipt prints the opening one negated as a debt: -500 with accruals 1200, recalculation -100
// and payments 600 closes at -500 - 1200 + 100 + 600 = -1000. The same figures give 1000 to pay on
// the receipt.
TArrInfoColumn StatementItems() {
    return {
        Item(QStringLiteral("Месяц"), "C", 20, 0, 0, QStringLiteral("CMONTH(ДатНач) + \" \" + STR(YEAR(ДатНач), 4)")),
        Item(QStringLiteral("ЛицСчет"), "C", 10, 0, 0, QStringLiteral("ALLTRIM(accounts.code)")),
        Item(QStringLiteral("ФИОПлат"), "C", 60, 0, 0,
             QStringLiteral("ALLTRIM(ALLTRIM(accounts.last_name) + \" \" + ALLTRIM(accounts.first_name) + \" \" + "
                            "ALLTRIM(accounts.middle_name))")),
        Item(QStringLiteral("НачСальдо"), "N", 12, 2, 0, QStringLiteral("НачСальдо")),
        Item(QStringLiteral("СумНач"), "N", 12, 2, 0, QStringLiteral("Начисл")),
        Item(QStringLiteral("СумПер"), "N", 12, 2, 0, QStringLiteral("Перерасч")),
        Item(QStringLiteral("СумОпл"), "N", 12, 2, 0, QStringLiteral("Оплач")),
        Item(QStringLiteral("КонСальдо"), "N", 12, 2, 0, QStringLiteral("КонСальдо")),
    };
}

// Builds the three rows of the Excel template: month, account and payer; the headings; the item
// names to be filled. The book is saved to a temporary file and read back, because the database
// row needs its bytes.
QByteArray StatementWorkbook() {
    auto book = xlsx::Workbook::Create();
    xlsx::Worksheet* s = book->Sheet(0);
    xlsx::FontSpec bold;
    bold.bold = true;
    s->SetText(0, 0, QStringLiteral("Месяц"));
    // The item name is part of a longer text here, with the label before it in the same cell,
    // while the figures in the third row have a cell each.
    s->SetText(0, 1, QStringLiteral("Счет ЛицСчет"));
    s->SetText(0, 2, QStringLiteral("ФИОПлат"));
    s->SetFont(xlsx::StyleTarget::WholeRow(0), bold);
    const char* heads[] = {"Сальдо на начало", "Начислено", "Перерасчет", "Оплачено", "Сальдо на конец"};
    // Runs parallel to heads: the same index gives the heading and the item below it. The names
    // must match those in StatementItems, and a sixth column needs an entry in both arrays and a
    // higher loop limit.
    const char* markers[] = {"НачСальдо", "СумНач", "СумПер", "СумОпл", "КонСальдо"};
    for (int i = 0; i < 5; ++i) {
        // The arrays hold UTF-8 bytes, so the Cyrillic text has to be decoded explicitly.
        s->SetText(1, i, QString::fromUtf8(heads[i]));
        s->SetText(2, i, QString::fromUtf8(markers[i]));
        // Only the row with the figures is aligned to the right; the empty braces leave the other
        // alignment settings unset.
        s->SetAlignment(xlsx::StyleTarget::At(2, i), {xlsx::HAlign::Right, {}, {}, {}});
        s->SetColumnWidth(i, 18);
    }
    s->SetFont(xlsx::StyleTarget::WholeRow(1), [] {
        xlsx::FontSpec f;
        f.italic = true;
        return f;
    }());
    // The folder and the file in it are deleted when this object goes out of scope. It is declared
    // before f, so f is closed first, and the bytes are already in memory by then.
    QTemporaryDir dir;
    // The path that Save returns is the one opened below, not the one asked for.
    const QString file = book->Save(dir.filePath(QStringLiteral("statement.xlsx")));
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ---- the turnover of an account by service (a table the script builds)

// Paid is what the period's payments brought to each charged service: the split of every payment over the
// services (СУММАОПЛУСЛ over all payments, 999), not the payments made to a service itself, since a payment is made
// to the payment service and split over the charged ones. Without a chosen account the table says so.
const char* kTurnoverBefore = R"(IF EMPTY(ALLTRIM(accounts.code))
  Т = CREATETABLE(1, 1)
  SETVALUECELL(Т, 0, 0, "Лицевой счет не выбран: откройте список лицевых счетов, встаньте на нужный счет и постройте ведомость снова.", 10, .F.)
ELSE
  Спис = LISTNACSERV()
  Кол = OCCURS(";", Спис)
  Т = CREATETABLE(Кол + 2, 3)
  SETVALUECELL(Т, 0, 0, "Услуга", 10, .T.)
  SETVALUECELL(Т, 0, 1, "Начислено", 10, .T.)
  SETVALUECELL(Т, 0, 2, "Оплачено", 10, .T.)
  ИтогН = 0
  ИтогО = 0
  FOR i = 1 TO Кол
    Зап = WORD(Спис, i, ";")
    Усл = VAL(WORD(Зап, 1, ","))
    Сум = VAL(WORD(Зап, 2, ","))
    ОплУ = СУММАОПЛУСЛ(999, Усл)
    SETVALUECELL(Т, i, 0, ИМЯУСЛ(Усл), 10, .F.)
    SETVALUECELL(Т, i, 1, ALLTRIM(STR(Сум, 15, 2)), 10, .F.)
    SETVALUECELL(Т, i, 2, ALLTRIM(STR(ОплУ, 15, 2)), 10, .F.)
    ИтогН = ИтогН + Сум
    ИтогО = ИтогО + ОплУ
  ENDFOR
  SETVALUECELL(Т, Кол + 1, 0, "Итого", 10, .T.)
  SETVALUECELL(Т, Кол + 1, 1, ALLTRIM(STR(ИтогН, 15, 2)), 10, .T.)
  SETVALUECELL(Т, Кол + 1, 2, ALLTRIM(STR(ИтогО, 15, 2)), 10, .T.)
ENDIF)";

// Goes with kTurnoverBefore, which creates one table in either branch; ТаблицаУслуг is the item
// that carries the table number. For a service list with two semicolons Кол is 2 and the table has
// 4 rows: headings in row 0, services in rows 1 and 2, totals in row 3. An empty list leaves
// headings and zero totals. The account item tests for a missing account just as the script does,
// so the heading and the table agree.
TArrInfoColumn TurnoverItems() {
    return {
        // The account and its payer; "не выбран" without a chosen account.
        Item(QStringLiteral("ЛицСчет"), "C", 80, 0, 0,
             QStringLiteral("IIF(EMPTY(ALLTRIM(accounts.code)), \"не выбран\", ALLTRIM(accounts.code) + \", \" + "
                            "ALLTRIM(ALLTRIM(accounts.last_name) + \" \" + ALLTRIM(accounts.first_name)))")),
        Item(QStringLiteral("Интервал"), "C", 40, 0, 0,
             QStringLiteral("DTOC(ДатНач) + \" - \" + DTOC(ДатКон)")),
        Item(QStringLiteral("ТаблицаУслуг"), "C", 1, 0, 0, QStringLiteral("\"\""), 0, 1),
    };
}

// ТаблицаУслуг has a paragraph to itself, as its place is taken by a whole table. The other two
// items follow their labels within the line.
const char* kTurnoverHtml = R"(<html><body style="font-family:'Arial'; font-size:10pt">
<p align="center"><b>Оборотная ведомость по услугам</b></p>
<p>Лицевой счет ЛицСчет</p>
<p>Период: Интервал</p>
<p>ТаблицаУслуг</p>
</body></html>)";

// ---- the paper receipt of the fiscal payment window: two parts, the notice the organisation keeps and the receipt
// the payer takes, each with the account, the balance at the start of the month and the amounts paid per service.
// One part: its heading beside the payment.
QString KkmReceiptPart(const QString& heading) {
    // Returns one table row of two cells, without the table around it, so it is of use only inside
    // the frame KkmReceiptHtml adds. The heading is inserted as HTML without escaping. None of the
    // item lists in this tool describes the words in this text: the template is written without a
    // report row.
    return QStringLiteral(R"(<tr><td width="22%" valign="top"><p align="center"><b>)") + heading +
           QStringLiteral(R"(</b></p><p>от ДатаПлатежа</p><p>Кассир</p><p>ИмяКассира</p></td>
<td valign="top">
<p align="center"><b>НазваниеОрг</b></p>
<p>Оплата жилищно-коммунальных услуг за МесяцРасчета</p>
<p>Лицевой счет: <b>ЛицСчет</b>   Плательщик: ФИОквар</p>
<p>Адрес: АдресКвар   Проживает: КолПрож   Общая площадь: ОбщПлощ</p>
<p>Сальдо на начало месяца: СальдоНаНачало</p>
<table border="1" cellspacing="0" cellpadding="2" width="100%" style="border-collapse:collapse">
<tr><td><b>Услуга</b></td><td align="right"><b>Сумма</b></td></tr>
<tr><td>СписокУслуг</td><td align="right">СписокОплСум</td></tr>
<tr><td><b>Итого</b></td><td align="right"><b>СуммаПлатежаВсего</b></td></tr>
</table>
<p>Сумма прописью: СуммаПлатежаПрописью</p>
<p>Дата ДатаПлатежа ВремяПлатежа      Подпись плательщика ____________________</p>
</td></tr>
)");
}

QString KkmReceiptHtml() {
    // Both parts come from the same function and differ in their heading alone, so a change to the
    // wording or the fields reaches the notice and the receipt together.
    return QStringLiteral(R"(<html><body style="font-family:'Arial'; font-size:9pt">
<table border="1" cellspacing="0" cellpadding="4" width="100%" style="border-collapse:collapse">
)") + KkmReceiptPart(QStringLiteral("ИЗВЕЩЕНИЕ")) +
           KkmReceiptPart(QStringLiteral("КВИТАНЦИЯ")) + QStringLiteral("</table>\n</body></html>");
}

// One row of `reports` before it is turned into SQL. main fills it by position, so the order of
// the fields matters: alias, name, idTable and so on down to before.
struct Report {
    QString alias, name, idTable;
    // Starts from its defaults; main then sets the options that differ for each report.
    TReportDefine define;
    TInfoMask mask;
    TArrInfoColumn items;
    // Script text, written to the column `befor`. It sets the variables that the formulas in items
    // read.
    QString before;
};

}  // namespace

int main(int argc, char** argv) {
    // Has to precede the application object, which picks the platform plugin when it is built. No
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Stands ahead of the templates below, because their HTML names Arial and the container code
    // works with the fonts as substituted.
    richdoc::InstallDocumentFontSubstitutions();
    // Checked after the application object has taken its own options out of argc, so they do not
    // count.
    if (argc != 2) {
        fprintf(stderr, "usage: gen_reports <source tree>\n");
        return 2;
    }
    const QDir tree(QString::fromLocal8Bit(argv[1]));

    // One row of `template`. The format goes with the kind of bytes: "rvf" for those from
    // Container, "xls" for the workbook.
    struct Template {
        QString alias, name, format;
        QByteArray bytes;
    };
    // The alias is the link between the two tables: a report names its template by it in the mask
    // below, and a spelling that differs would go unnoticed here. Three of the aliases are used
    // that way; kkm_kv is not named by any report in this tool.
    const std::vector<Template> templates{
        {QStringLiteral("temp_receipt"), QStringLiteral("Платежный документ"), QStringLiteral("rvf"),
         Container(QString::fromUtf8(kReceiptHtml))},
        {QStringLiteral("temp_statement"), QStringLiteral("Выписка по лицевому счету"), QStringLiteral("xls"),
         StatementWorkbook()},
        {QStringLiteral("temp_turnover"), QStringLiteral("Оборотная ведомость по услугам"), QStringLiteral("rvf"),
         Container(QString::fromUtf8(kTurnoverHtml))},
        {QStringLiteral("kkm_kv"), QStringLiteral("Квитанция к чеку ККМ"), QStringLiteral("rvf"),
         Container(KkmReceiptHtml())},
    };

    // Each report is built in a block of its own, so the name r can be used again and no option
    // leaks from one report into the next.
    std::vector<Report> reports;
    {
        // The version for a whole house: it is attached to `houses` and shares its items, script
        // and template with the next one, which is attached to `accounts`. A period by months is
        // set here, the current date there.
        Report r{QStringLiteral("receipts"), QStringLiteral("Платежные документы по дому"), QStringLiteral("houses"),
                 {}, {}, ReceiptItems(), QString::fromUtf8(kReceiptBefore)};
        r.define.DatePeriod = true;
        r.define.Month = true;
        r.define.RowsList = 2;
        r.define.ReadOnly = true;
        r.define.Format = QStringLiteral("word");
        // ItemSheet takes the alias of a rich-text template. The Excel statement uses
        // ItemExcelSheet instead, so the field has to change along with define.Format.
        r.mask.ItemSheet = QStringLiteral("temp_receipt");
        reports.push_back(r);
    }
    {
        Report r{QStringLiteral("receipt"), QStringLiteral("Платежный документ"), QStringLiteral("accounts"),
                 {}, {}, ReceiptItems(), QString::fromUtf8(kReceiptBefore)};
        // The single document sets NowDate and neither DatePeriod nor Month. Its script still
        // reads ДатНач, for the name of the month and the payment period.
        r.define.NowDate = true;
        r.define.ReadOnly = true;
        r.define.Format = QStringLiteral("word");
        r.mask.ItemSheet = QStringLiteral("temp_receipt");
        reports.push_back(r);
    }
    {
        // The one Excel report: its format, its mask field and the workbook bytes behind
        // temp_statement belong together.
        Report r{QStringLiteral("statement"), QStringLiteral("Выписка по лицевому счету"), QStringLiteral("accounts"),
                 {}, {}, StatementItems(), QString::fromUtf8(kStatementBefore)};
        r.define.DatePeriod = true;
        r.define.Month = true;
        r.define.RowsList = 12;
        r.define.Format = QStringLiteral("excel");
        r.define.PageBreakPreview = false;
        r.mask.ItemExcelSheet = QStringLiteral("temp_statement");
        reports.push_back(r);
    }
    {
        // DatePeriod is set without Month, so unlike the statement this report is not marked as
        // monthly; its Интервал item prints both ends of the period as dates.
        Report r{QStringLiteral("turnover"), QStringLiteral("Оборотная ведомость по услугам"), QStringLiteral("accounts"),
                 {}, {}, TurnoverItems(), QString::fromUtf8(kTurnoverBefore)};
        r.define.DatePeriod = true;
        r.define.Format = QStringLiteral("word");
        r.mask.ItemSheet = QStringLiteral("temp_turnover");
        reports.push_back(r);
    }

    // Everything from here to the end of the second loop is gathered in one buffer before the
    // script is opened, so a run that fails earlier leaves the file alone.
    QByteArray rows = "-- Reports of a housing organisation (written by tools/gen_reports): the payment documents of a house\n"
                      "-- and of one account, the statement of an account by month (Excel) and its turnover by service; the paper\n"
                      "-- receipt of the fiscal payment window.\n"
                      "INSERT INTO `template` (`alias`, `name`, `format`, `type`, `template`, `date_ins`, `author`) VALUES\n";
    for (size_t i = 0; i < templates.size(); ++i) {
        const Template& t = templates[i];
        // The bytes go in as a hexadecimal literal and need no escaping, while the texts pass
        // through Sql. The last row ends with a semicolon and the others with a comma; otherwise
        // the INSERT that follows would be a syntax error.
        rows += "  (" + Sql(t.alias) + ", " + Sql(t.name) + ", " + Sql(t.format) + ", 'Temp', 0x" + t.bytes.toHex() +
                ", now(), 1)" + (i + 1 < templates.size() ? ",\n" : ";\n");
    }
    // The list has 19 columns and the loop writes 19 values in the same order, so a column added
    // here needs its value at the same place there. The mask goes to `template`, the options to
    // `details`, the script to `befor` and the items to `items`.
    rows += "INSERT INTO `reports` (`parent`, `isfolder`, `alias`, `name`, `idtable`, `type`, `mode`, `parm`, `template`, "
            "`details`, `Procedures`, `befor`, `formula`, `after`, `items`, `Interfaces`, `ico`, `date_ins`, `author`) VALUES\n";
    for (size_t i = 0; i < reports.size(); ++i) {
        const Report& r = reports[i];
        rows += "  (0, 2, " + Sql(r.alias) + ", " + Sql(r.name) + ", " + Sql(r.idTable) + ", 'template', 'report', '', " +
                Sql(InfoMaskToText(r.mask)) + ", " + Sql(Lines(ReportDefineToText(r.define))) + ", '', " +
                Sql(r.before) + ", '', '', " + Sql(Lines(ColumnListToText(r.items))) + ", ',', -1, now(), 1)" +
                (i + 1 < reports.size() ? ",\n" : ";\n");
    }

    const QString script = tree.filePath(QStringLiteral("db/work_db.sql"));
    QFile f(script);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    // Taken as raw bytes, so the parts of the script outside the markers, including the icon block
    // that gen_icons maintains, are written back unchanged.
    QByteArray text = f.readAll();
    f.close();
    // The markers differ from those of gen_icons, so the two tools can be run in either order.
    // Each marker includes its line feed and does not match a line ending in CR LF.
    const QByteArray begin = "-- reports begin\n", end = "-- reports end\n";
    const qsizetype from = text.indexOf(begin), to = text.indexOf(end);
    // A missing end marker gives -1 and an end before the beginning gives a smaller offset; the
    // one comparison catches both, and the file is not touched.
    if (from < 0 || to < from) {
        fprintf(stderr, "gen_reports: markers not found in %s\n", qPrintable(script));
        return 1;
    }
    // Keeps the text up to and including the begin marker and everything from the end marker on. A
    // second run therefore replaces the rows of the first instead of adding to them.
    text = text.left(from + begin.size()) + rows + text.mid(to);
    // Truncation happens on opening, after the whole new text is ready. A write that stores fewer
    // bytes than asked also ends with code 1.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size()) return 1;
    printf("gen_reports: %zu templates, %zu reports\n", templates.size(), reports.size());
    return 0;
}
