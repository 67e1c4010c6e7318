#include "reports/barcode_model.h"

using barcode::Symbology;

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

const QStringList& BarCodeShowTextCaptions() {
    static const QStringList list = {QStringLiteral("Не выводить"), QStringLiteral("Выводить код"),
                                     QStringLiteral("Выводить тип"), QStringLiteral("Выводить и код и тип")};
    return list;
}

const QStringList& BarCodeShowTextNames() {
    static const QStringList list = {QStringLiteral("bcoNone"), QStringLiteral("bcoCode"), QStringLiteral("bcoTyp"),
                                     QStringLiteral("bcoBoth")};
    return list;
}

const QStringList& BarCodeMethodCaptions() {
    static const QStringList list = {QStringLiteral("Нет"), QStringLiteral("Modulo10 ")};
    return list;
}

const QStringList& BarCodeMethodNames() {
    static const QStringList list = {QStringLiteral("csmNone"), QStringLiteral("csmModulo10")};
    return list;
}

const QStringList& QrLevelCaptions() {
    static const QStringList list = {QStringLiteral("L ~7% correction"), QStringLiteral("M ~15% correction"),
                                     QStringLiteral("Q ~25% correction"), QStringLiteral("H ~30% correction")};
    return list;
}

QString CutBarCodeSample(Symbology symbology, const QString& sample) {
    switch (symbology) {
    case Symbology::Ean8: return sample.left(8);
    case Symbology::Ean13: return sample.left(13);
    case Symbology::UpcSupp2: return sample.left(10);
    default: return sample;
    }
}

bool BarCodeCheckDigitOffered(Symbology symbology) {
    return symbology == Symbology::Code93 || symbology == Symbology::Ean8 || symbology == Symbology::Ean13;
}

QString BarCodeSampleCaption(const QString& sample) {
    return QStringLiteral("Образец штрих-кода (%1)").arg(sample.size());
}

namespace {

QString Quoted(const QString& fixedText) { return QLatin1Char('\'') + fixedText + QLatin1Char('\''); }

// A stored choice comes from the window's own fixed lists; anything else is written as the first entry, so no
// outside text ever stands in the statement.
QString Choice(const QString& name, const QStringList& names) {
    return Quoted(names.contains(name) ? name : names.first());
}

QString Number(double value) { return QString::number(value, 'g', 15); }

}  // namespace

BarCodeStatement BarCodeUpdate1D(int id, const TInfoBarCode& d, const QString& sample, int width, const QString& now,
                                 int author) {
    BarCodeStatement s;
    s.Lines = {QStringLiteral("UPDATE `barcode` SET "),
               QStringLiteral("`name`=:name"),
               QStringLiteral(",`type`=:type"),
               QStringLiteral(",`text`=:text"),
               QStringLiteral(",`showtext`=") + Choice(d.ShowText, BarCodeShowTextNames()),
               QStringLiteral(",`top`=") + QString::number(d.Top),
               QStringLiteral(",`left`=") + QString::number(d.Left),
               QStringLiteral(",`height`=") + QString::number(d.Height),
               QStringLiteral(",`width`=") + QString::number(width),
               QStringLiteral(",`angle`=") + QString::number(d.Angle),
               QStringLiteral(",`ratio`=") + Number(d.Ratio),
               QStringLiteral(",`modul`=") + QString::number(d.Modul),
               QStringLiteral(",`cs`=") + Quoted(d.CS ? QStringLiteral("1") : QStringLiteral("0")),
               QStringLiteral(",`cs_method`=") + Choice(d.CSMethod, BarCodeMethodNames()),
               QStringLiteral(",`date_upd`=\"") + now + QLatin1Char('"'),
               QStringLiteral(",`author`=") + QString::number(author),
               QStringLiteral("WHERE (`Id`=") + QString::number(id) + QLatin1Char(')')};
    s.Params = {{QStringLiteral("name"), d.Name}, {QStringLiteral("type"), d.Type}, {QStringLiteral("text"), sample}};
    return s;
}

BarCodeStatement BarCodeUpdate2D(int id, const TInfoBarCode& d, const QString& text, int widthCopy,
                                 const QString& now, int author) {
    BarCodeStatement s;
    s.Lines = {QStringLiteral("UPDATE `barcode` SET "),
               QStringLiteral("`name`=:name"),
               QStringLiteral(",`type`=:type"),
               QStringLiteral(",`text`=:text"),
               QStringLiteral(",`top`=") + QString::number(d.Top),
               QStringLiteral(",`left`=") + QString::number(d.Top),
               QStringLiteral(",`height`=") + QString::number(d.Height),
               QStringLiteral(",`width`=") + QString::number(widthCopy),
               QStringLiteral(",`cs_method`=") + Choice(d.CSMethod, barcode::QrEncodingNames()),
               QStringLiteral(",`error`=") + QString::number(d.Error),
               QStringLiteral(",`date_upd`=\"") + now + QLatin1Char('"'),
               QStringLiteral(",`author`=") + QString::number(author),
               QStringLiteral("WHERE (`Id`=") + QString::number(id) + QLatin1Char(')')};
    s.Params = {{QStringLiteral("name"), d.Name}, {QStringLiteral("type"), d.Type}, {QStringLiteral("text"), text}};
    return s;
}

BarCodeStatement BarCodeInsert1D(const TInfoBarCode& d, const QString& sample, int width, const QString& now,
                                 int author) {
    BarCodeStatement s;
    s.Lines = {QStringLiteral("INSERT into `barcode` ("),
               QStringLiteral("`name`, `dimension`, `type`, `text`, `showtext`, `top`, `left`, "),
               QStringLiteral("`height`, `width`, `angle`, `ratio`, `modul`, `cs`, `cs_method`,"),
               QStringLiteral("`date_ins`, `author`) "),
               QStringLiteral(" VALUES ("),
               QStringLiteral("'New 1D barcode'"),
               QStringLiteral(",'1D'"),
               QStringLiteral(",:type"),
               QStringLiteral(",:text"),
               QLatin1Char(',') + Choice(d.ShowText, BarCodeShowTextNames()),
               QLatin1Char(',') + QString::number(d.Top),
               QLatin1Char(',') + QString::number(d.Left),
               QLatin1Char(',') + QString::number(d.Height),
               QLatin1Char(',') + QString::number(width),
               QLatin1Char(',') + QString::number(d.Angle),
               QLatin1Char(',') + Number(d.Ratio),
               QLatin1Char(',') + QString::number(d.Modul),
               QLatin1Char(',') + Quoted(d.CS ? QStringLiteral("1") : QStringLiteral("0")),
               QLatin1Char(',') + Choice(d.CSMethod, BarCodeMethodNames()),
               QLatin1Char(',') + Quoted(now),
               QLatin1Char(',') + QString::number(author),
               QStringLiteral(" )")};
    s.Params = {{QStringLiteral("type"), d.Type}, {QStringLiteral("text"), sample}};
    return s;
}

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
               QLatin1Char(',') + Quoted(now),
               QLatin1Char(',') + QString::number(author),
               QStringLiteral(" )")};
    return s;
}
