// Report descriptions: the header (`details`), the columns (`items`, `items_sum`), the parameters (`parm`)
// and the template sheets (`template`) of a report row, with their readers and writers.
#pragma once

#include "platform/operinfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The report header. Reading starts from these defaults.
struct TReportDefine {
    QString Caption;
    bool NumList = false;
    bool NumColumns = false;
    bool DateTime = false;
    bool Month = false;
    bool ReadOnly = false;
    bool NowDate = false;
    bool NowDateEnd = false;
    bool DatePeriod = false;
    QString Srift;
    QString SriftTitle;
    QString SriftItog;
    QString DopSort;
    QString NameTXT;
    QString IdFile;
    QString ModeDate = QStringLiteral("M");
    int Orient = 0;
    int Sort = 0;
    int RowsList = 0;
    int RowsFirst = 0;
    int SizeSrift = 0;
    int SizeSriftTitle = 0;
    int SizeSriftItog = 0;
    int BorderVS = -1;  // -1: not set
    int BorderHS = -1;
    int CellVS = -1;
    int CellHS = -1;
    int CellPadding = 0;
    int BorderW = 0;
    int BorderT = 0;
    int ColorML = 0;
    int ColorMT = 0;
    int ColorMF = 0;
    int ColorTL = 0;
    int ColorTT = 0;
    int ColorTF = 0;
    int ColorBord = 0;
    int ColorIL = 0;
    int ColorIT = 0;
    int ColorIF = 0;
    bool Bold = false;
    bool Italic = false;
    bool UnderLine = false;
    bool StrikeOut = false;
    bool BoldTitle = false;
    bool ItalicTitle = false;
    bool UnderLineTitle = false;
    bool StrikeOutTitle = false;
    bool BoldItog = false;
    bool ItalicItog = false;
    bool UnderLineItog = false;
    bool StrikeOutItog = false;
    QString MessPage;    // CapResults when empty after reading
    QString MessReport;  // CapResultsReport when empty after reading
    QString Procedures;
    QString Interfaces;
    bool ItogCells = false;
    bool AutoList = false;
    bool LookTXT = false;
    bool ItogList = false;
    bool ItogForm = false;
    bool ItogPage = false;
    bool DosCodir = false;
    bool HeadFirst = false;
    bool FootLast = false;
    bool ItogSeparately = false;
    QString Format = QStringLiteral("default");  // "default", "excel", "word"; lower-cased
    int TopMargin = 0;
    int BottomMargin = 0;
    int LeftMargin = 0;
    int RightMargin = 0;
    quint16 VarOt = 0;
    quint16 CountItems = 0;
    bool PageBreakPreview = true;
    bool AutoScale = true;
};

// One report column.
struct TInfoColumn {
    QString Name;
    QString Type;
    QString Group;
    quint16 Len = 0;
    quint16 Dec = 0;
    quint16 ExcelList = 0;
    quint16 OrderLs = 0;
    quint16 Width = 0;
    QString ExcelCell;
    QString Formula;  // the "<Formula>" block
    quint16 Format = 0;
    quint16 Sort = 0;
    quint16 KeyGroup = 0;
    quint16 KeyItog = 0;
    quint16 Sum = 0;
    quint16 SumPage = 0;
    quint16 SumReport = 0;
    TOperList FormulaCode;  // compiled Formula, filled by the report runner
    int Align = -1;  // -1: not set
    int VAlign = 0;
    int CountIn = 0;
    int Object = 0;
    int CutName = 0;
    int Result = 0;
    int Number = 0;
    int LenName = 0;
    int LenVop = 0;
    int LenSum = 0;
    int Size = 0;
    int NumberTable = 0;
    int NumberBarCode = 0;
    QString FontName;
    bool Active = true;
    bool Visible = true;  // shown in the report's output (a report script may hide it); not stored
    bool Sorting = false;
    bool SumResult = false;
};
using TArrInfoColumn = QList<TInfoColumn>;

// One parameter asked before the run.
struct TInfoParm {
    QString Msg;
    QString Name;
    QString Type;
    quint16 Len = 0;
    quint16 Dec = 0;
    QString Init;
    QString List;  // items each ended by ";"
};
using TArrInfoParm = QList<TInfoParm>;

// The template sheets: ten template names (spreadsheet title, heading, item, footer, sum; then the same for
// rich text) and the ten template aliases named by the text.
struct TInfoMask {
    QString TitleExcelName, HeadingExcelName, ItemExcelName, FooterExcelName, SumExcelName;
    QString TitleName, HeadingName, ItemName, FooterName, SumName;
    QString TitleSheet, HeadingSheet, ItemSheet, FooterSheet, SumSheet;
    QString TitleExcelSheet, HeadingExcelSheet, ItemExcelSheet, FooterExcelSheet, SumExcelSheet;
};

// Header: the record is reset to its defaults, then every line is read (pairs one after another); numbers
// are strict (EConvertError ends the reading). Empty MessPage / MessReport get the captions of "Results" and
// "ResultsReport".
void ReadReportDefine(const QStringList& lines, TReportDefine& define);
// One pair a line; the last line (Orient) ends with ";".
QStringList ReportDefineToText(const TReportDefine& define);

// Columns with their "<Formula>" blocks; numbers strict. A column line without ";" is not counted.
void ReadColumnList(const QStringList& lines, TArrInfoColumn& columns);
void ClearInfoColumn(TInfoColumn& column);
QStringList ColumnListToText(const TArrInfoColumn& columns);

// Parameters; a record may continue on the next line until its ";". Numbers strict.
void ReadParmList(const QStringList& lines, TArrInfoParm& parms);
QStringList ParmListToText(const TArrInfoParm& parms);

// Template sheets from the first line; TemplateName gives the name of a template alias (not called for an
// empty alias).
void ReadInfoMask(const QStringList& lines, TInfoMask& mask, const std::function<QString(const QString&)>& templateName);
// The pairs of every sheet that names a template alias; ";" at the end; empty when there is none.
QString InfoMaskToText(const TInfoMask& mask);

// The values each text carries are equal: every stored field of the header; every stored field and the
// formula of the columns; the parameters; the ten aliases of the template sheets (the names come from the
// database, not from the text).
bool SameStoredDefine(const TReportDefine& a, const TReportDefine& b);
bool SameStoredReportColumns(const TArrInfoColumn& a, const TArrInfoColumn& b);
bool SameStoredParms(const TArrInfoParm& a, const TArrInfoParm& b);
bool SameStoredMask(const TInfoMask& a, const TInfoMask& b);

// ---- Id lists of a report (procedure libraries, launcher windows) ----
// The ids each followed by a comma ("3,7,"), as the header keys `Procedures` and `interfaces` hold them.
QString IdListText(const QList<int>& ids);
// Whether the list holds the id: a comma, the id and a comma occur in it once a comma is put before and after.
bool IdListHas(const QString& list, int id);
// The `Interfaces` column of a report row from the header's `interfaces` key: a comma in front unless it
// begins with one, so that a report no launcher window offers stores a single comma and a window finds its
// reports by a comma, its id and a comma.
QString InterfacesColumn(const QString& headerInterfaces);

// Whether a run fills a spreadsheet template: "excel" yes, "default" as the setting "report.exceldefault",
// others no; never for Kind "template" without a spreadsheet item sheet.
bool UseExcelTemplate(const QString& format, const QString& kind, const TInfoMask& mask);
