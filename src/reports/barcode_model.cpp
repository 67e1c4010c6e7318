/*
 * Supplies the choice lists for barcode settings and builds the SQL that keeps a barcode as a row
 * of the `barcode` table. The builders touch no database: each fills a BarCodeStatement with lines
 * of SQL and the named parameters for them, and WriteBarCode later runs the two together. Every
 * ":name" in the lines therefore needs an entry of the same name, without the colon, in Params. An
 * insert fixes `dimension` as 1D or 2D and the updates leave it alone, so the caller must pick the
 * update that suits the row.
 */
#include "reports/barcode_model.h"

#include "database/write_exec.h"

using barcode::Symbology;

// The first entry ends in a space that is part of its value, so a trimmed copy would not compare
// equal to it. The update and insert builders store the type as given, without checking it against
// this list.
const QStringList& BarCodeTypeList() {
    static const QStringList list = {
        QStringLiteral("Code 25 Interleaved "), QStringLiteral("Code 25 Industrial"), QStringLiteral("Code 25 Matrix"),
        QStringLiteral("Code128A"),  QStringLiteral("Code128B"),  QStringLiteral("Code128C"),
        QStringLiteral("Code39"),    QStringLiteral("Code39 Extended"), QStringLiteral("Code93"),
        QStringLiteral("Code93 Extended"), QStringLiteral("Codabar"), QStringLiteral("EAN128A"),
        QStringLiteral("EAN128B"),   QStringLiteral("EAN128C"),   QStringLiteral("EAN13"),
        QStringLiteral("EAN8"),      QStringLiteral("MSI"),       QStringLiteral("PostNet"),
        QStringLiteral("UPC_A"),     QStringLiteral("UPC_E0"),    QStringLiteral("UPC_E1"),
        QStringLiteral("UPC Supp2"), QStringLiteral("UPC Supp5"),
    };
    return list;
}

// Stands in the same order as BarCodeShowTextNames: index 2 is "Выводить тип" here and "bcoTyp"
// there. A change to one list needs the same change in the other.
const QStringList& BarCodeShowTextCaptions() {
    static const QStringList list = {QStringLiteral("Не выводить"), QStringLiteral("Выводить код"),
                                     QStringLiteral("Выводить тип"), QStringLiteral("Выводить и код и тип")};
    return list;
}

// These are the values stored in `showtext`. The first one is also what Choice falls back to, so
// moving another name to the front changes what an unknown value is saved as.
const QStringList& BarCodeShowTextNames() {
    static const QStringList list = {QStringLiteral("bcoNone"), QStringLiteral("bcoCode"), QStringLiteral("bcoTyp"),
                                     QStringLiteral("bcoBoth")};
    return list;
}

// Runs parallel to BarCodeMethodNames, index by index. The space at the end of the second caption
// belongs to the text.
const QStringList& BarCodeMethodCaptions() {
    static const QStringList list = {QStringLiteral("Нет"), QStringLiteral("Modulo10 ")};
    return list;
}

// Values for `cs_method` of a 1D barcode; the first, "csmNone", is the fallback for an unknown
// name. A 2D barcode uses the same column for names from another list.
const QStringList& BarCodeMethodNames() {
    static const QStringList list = {QStringLiteral("csmNone"), QStringLiteral("csmModulo10")};
    return list;
}

// The four QR error correction levels from weakest to strongest; the percentage is roughly how
// much of the symbol may be damaged and still be read.
const QStringList& QrLevelCaptions() {
    static const QStringList list = {QStringLiteral("L ~7% correction"), QStringLiteral("M ~15% correction"),
                                     QStringLiteral("Q ~25% correction"), QStringLiteral("H ~30% correction")};
    return list;
}

// Only shortens: 14 characters for Ean13 keep the first 13, while a shorter sample comes back
// unchanged, without padding. The characters themselves are not checked, and symbologies without a
// case have no limit here.
QString CutBarCodeSample(Symbology symbology, const QString& sample) {
    switch (symbology) {
    case Symbology::Ean8: return sample.left(8);
    case Symbology::Ean13: return sample.left(13);
    case Symbology::UpcSupp2: return sample.left(10);
    default: return sample;
    }
}

// True for exactly these three symbologies; one added to the enumeration later gets false until it
// is named here.
bool BarCodeCheckDigitOffered(Symbology symbology) {
    return symbology == Symbology::Code93 || symbology == Symbology::Ean8 || symbology == Symbology::Ean13;
}

// Shows the length of the text it is given, so a sample has to go through CutBarCodeSample first
// if the caption is to show the shortened length.
QString BarCodeSampleCaption(const QString& sample) {
    return QStringLiteral("Образец штрих-кода (%1)").arg(sample.size());
}

namespace {

// A stored choice comes from the window's own fixed lists; anything else is written as the first entry.
QString Choice(const QString& name, const QStringList& names) { return names.contains(name) ? name : names.first(); }

}  // namespace

// The sample and the width come from their own arguments and not from d. The columns `dimension`,
// `date_ins` and `error` are not in the statement, so they keep what the row already holds.
BarCodeStatement BarCodeUpdate1D(int id, const TInfoBarCode& d, const QString& sample, int width, const QString& now,
                                 int author) {
    BarCodeStatement s;
    // Each assignment after the first brings its own leading comma, so a column can be added or
    // dropped without touching its neighbours. The WHERE line must stay: without it every row of
    // the table would be overwritten.
    s.Lines = {QStringLiteral("UPDATE `barcode` SET "),
               QStringLiteral("`name`=:name"),
               QStringLiteral(",`type`=:type"),
               QStringLiteral(",`text`=:text"),
               QStringLiteral(",`showtext`=:showtext"),
               QStringLiteral(",`top`=:top"),
               QStringLiteral(",`left`=:left"),
               QStringLiteral(",`height`=:height"),
               QStringLiteral(",`width`=:width"),
               QStringLiteral(",`angle`=:angle"),
               QStringLiteral(",`ratio`=:ratio"),
               QStringLiteral(",`modul`=:modul"),
               QStringLiteral(",`cs`=:cs"),
               QStringLiteral(",`cs_method`=:cs_method"),
               QStringLiteral(",`date_upd`=:now"),
               QStringLiteral(",`author`=:author"),
               QStringLiteral("WHERE (`Id`=:id)")};
    // The two stored choices pass through Choice, so a ShowText that is not in the list is saved
    // as "bcoNone" and does not fail. The flag CS goes in as the text "1" or "0".
    s.Params = {{QStringLiteral("name"), d.Name},
                {QStringLiteral("type"), d.Type},
                {QStringLiteral("text"), sample},
                {QStringLiteral("showtext"), Choice(d.ShowText, BarCodeShowTextNames())},
                {QStringLiteral("top"), d.Top},
                {QStringLiteral("left"), d.Left},
                {QStringLiteral("height"), d.Height},
                {QStringLiteral("width"), width},
                {QStringLiteral("angle"), d.Angle},
                {QStringLiteral("ratio"), d.Ratio},
                {QStringLiteral("modul"), d.Modul},
                {QStringLiteral("cs"), d.CS ? QStringLiteral("1") : QStringLiteral("0")},
                {QStringLiteral("cs_method"), Choice(d.CSMethod, BarCodeMethodNames())},
                {QStringLiteral("now"), now},
                {QStringLiteral("author"), author},
                {QStringLiteral("id"), id}};
    return s;
}

// Writes only the columns a QR code uses: `showtext`, `angle`, `ratio`, `modul` and `cs` are left
// as they are. Here `cs_method` holds the name of the QR encoding, checked against
// barcode::QrEncodingNames and not the checksum methods.
BarCodeStatement BarCodeUpdate2D(int id, const TInfoBarCode& d, const QString& text, int widthCopy,
                                 const QString& now, int author) {
    BarCodeStatement s;
    s.Lines = {QStringLiteral("UPDATE `barcode` SET "),
               QStringLiteral("`name`=:name"),
               QStringLiteral(",`type`=:type"),
               QStringLiteral(",`text`=:text"),
               QStringLiteral(",`top`=:top"),
               QStringLiteral(",`left`=:left"),
               QStringLiteral(",`height`=:height"),
               QStringLiteral(",`width`=:width"),
               QStringLiteral(",`cs_method`=:cs_method"),
               QStringLiteral(",`error`=:error"),
               QStringLiteral(",`date_upd`=:now"),
               QStringLiteral(",`author`=:author"),
               QStringLiteral("WHERE (`Id`=:id)")};
    // The two-dimensional code keeps its top in `left` too, as the window always stored it.
    s.Params = {{QStringLiteral("name"), d.Name},
                {QStringLiteral("type"), d.Type},
                {QStringLiteral("text"), text},
                {QStringLiteral("top"), d.Top},
                {QStringLiteral("left"), d.Top},
                {QStringLiteral("height"), d.Height},
                {QStringLiteral("width"), widthCopy},
                {QStringLiteral("cs_method"), Choice(d.CSMethod, barcode::QrEncodingNames())},
                {QStringLiteral("error"), d.Error},
                {QStringLiteral("now"), now},
                {QStringLiteral("author"), author},
                {QStringLiteral("id"), id}};
    return s;
}

// The new row gets a fixed name, so d.Name is not used; BarCodeUpdate1D can set it afterwards. The
// other settings are taken from the arguments just as in that update, with `date_ins` in place of
// `date_upd`.
BarCodeStatement BarCodeInsert1D(const TInfoBarCode& d, const QString& sample, int width, const QString& now,
                                 int author) {
    BarCodeStatement s;
    // Values are matched to columns by position: the two literals go to `name` and `dimension`,
    // then the parameters follow in column order. A new column needs its value at the same place
    // in the second list.
    s.Lines = {QStringLiteral("INSERT into `barcode` ("),
               QStringLiteral("`name`, `dimension`, `type`, `text`, `showtext`, `top`, `left`, "),
               QStringLiteral("`height`, `width`, `angle`, `ratio`, `modul`, `cs`, `cs_method`,"),
               QStringLiteral("`date_ins`, `author`) "),
               QStringLiteral(" VALUES ("),
               QStringLiteral("'New 1D barcode'"),
               QStringLiteral(",'1D'"),
               QStringLiteral(",:type,:text,:showtext,:top,:left,:height,:width,:angle,:ratio,:modul,:cs,:cs_method"),
               QStringLiteral(",:now,:author )")};
    s.Params = {{QStringLiteral("type"), d.Type},
                {QStringLiteral("text"), sample},
                {QStringLiteral("showtext"), Choice(d.ShowText, BarCodeShowTextNames())},
                {QStringLiteral("top"), d.Top},
                {QStringLiteral("left"), d.Left},
                {QStringLiteral("height"), d.Height},
                {QStringLiteral("width"), width},
                {QStringLiteral("angle"), d.Angle},
                {QStringLiteral("ratio"), d.Ratio},
                {QStringLiteral("modul"), d.Modul},
                {QStringLiteral("cs"), d.CS ? QStringLiteral("1") : QStringLiteral("0")},
                {QStringLiteral("cs_method"), Choice(d.CSMethod, BarCodeMethodNames())},
                {QStringLiteral("now"), now},
                {QStringLiteral("author"), author}};
    return s;
}

// Takes no settings: the row starts from the literals below, a QR code of 150 by 150 at 4, 4, and
// BarCodeUpdate2D replaces them later. The 'Auto' in `cs_method` does not pass through Choice, so
// it has to be kept in step with the encoding names by hand.
BarCodeStatement BarCodeInsert2D(const QString& now, int author) {
    BarCodeStatement s;
    s.Lines = {QStringLiteral("INSERT into `barcode` ("),
               QStringLiteral("`name`, `dimension`, `type`, `text`, `top`, `left`, "),
               QStringLiteral("`height`, `width`, `cs_method`,`error`,"),
               QStringLiteral("date_ins, author) "),
               QStringLiteral(" VALUES ("),
               QStringLiteral("'New 2D barcode'"),
               QStringLiteral(",'2D'"),
               QStringLiteral(",'QR-code'"),
               QStringLiteral(",'Test is a two-dimensional barcode'"),
               QStringLiteral(",4"),
               QStringLiteral(",4"),
               QStringLiteral(",150"),
               QStringLiteral(",150"),
               QStringLiteral(",'Auto'"),
               QStringLiteral(",1"),
               QStringLiteral(",:now,:author )")};
    // Only the time and the author vary, so these are the only placeholders in the text above.
    s.Params = {{QStringLiteral("now"), now}, {QStringLiteral("author"), author}};
    return s;
}

// Without the "order by" line the database would be free to return the rows in any order.
QStringList BarCodeListLines() { return {QStringLiteral("select * from `barcode`"), QStringLiteral("order by `id`")}; }

// Lines and parameters must come from the same builder call, since the names tie them together.
// The result of ExecWrite is returned untouched, so it is up to the caller to look at it. The
// insert texts do not ask for the id of the new row; newId is the way to it.
WriteResult WriteBarCode(TDbSession& dm, const BarCodeStatement& statement, quint64* newId) {
    return ExecWrite(dm, statement.Lines, statement.Params, nullptr, newId);
}
