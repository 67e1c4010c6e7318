// The report runner: a report described by one `reports` row of type "template" is filled once per pass with the
// values of its items, computed by scripts, and the filled copies are gathered into one rich-text document (shown
// in the document window) or one workbook (saved under a numbered name in the "Txt" work folder and opened).
//
// A pass is one month of the period for a report with "month" set over several months, else the whole period;
// a report whose main table is "houses" makes its passes for every open account of the house in turn (receipts
// of a house), any other report for the current account.
//
// One run at a time: a start while a run is under way (the windows stay usable during a run) is refused.
#pragma once

#include "common/interface_items.h"
#include "common/report_desc.h"
#include "platform/richdoc/document.h"
#include "platform/value.h"
#include "reports/excel_fill.h"
#include "reports/payment_receipt.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDMform;
class TDbSession;
class TFormRveWork;
class TLexicalAnalyzer;
class WindowFactory;

// The value text of an item for a computed value: numbers by the item's style with 0 empty, True "X" and False
// empty, texts as they are (VarOt 1: a blank text as Len blanks) or in the item's letter case (Format 0 unchanged,
// 1 upper, 2 lower, 3 proper), dates by the item's date style; anything else empty.
QString ItemValueText(const ::Value& value, const TInfoColumn& item, int varOt);
// The output-format code of a report: "1" Excel ("10" without a rich-text item template), "0" rich text ("00"
// without an Excel item template).
QString OutputFormatCode(bool excel, const TInfoMask& mask);
// The saved period of a report: <work folder>/Cookies/Report<id>.txt.
QString SavedPeriodFile(const QString& reportId);
// Reads "Dat1=" and "Dat2=" lines ("dd.mm.yyyy"); a date that does not read is left as it was.
void ReadSavedPeriod(const QString& fileName, double& d1, double& d2);
// Writes the two lines with CR LF; false when the file cannot be written.
bool WriteSavedPeriod(const QString& fileName, double d1, double d2);

// The picture of bar-code definition Number (from 1) for a value, as PNG; false when there is none.
using TBarCodePicture = std::function<bool(int number, const QString& value, QByteArray& png)>;

// An Excel item template being filled: the workbook made from it, its marker cells and the rows of the template
// block that each item copies.
struct TTemplateBook {
    TTemplateBook();
    ~TTemplateBook();
    std::unique_ptr<xlsx::Workbook> book;
    TArrInfoCells cells;
    int blockFirst = 0, blockLast = -1;
    int BlockRows() const { return blockLast >= blockFirst ? blockLast - blockFirst + 1 : 0; }
};
// Makes the workbook of the Excel template alias (an empty workbook without one, or when it cannot be read): the
// first sheet named after the caption, page-break preview when asked, the marker cells of the items and the rows
// of the template block.
void OpenTemplateBook(TDbSession& dm, const QString& alias, const QString& caption, bool pageBreakPreview,
                      const TArrInfoColumn& items, TTemplateBook& tb);
// Writes the item values into the marker cells of the block copied at baseRow (picture rows placed as they will
// stand once the template block is removed): bar-code columns get the picture, a marker inside a longer text is
// replaced with the cell's runs kept, a whole-cell marker takes the value; "G" columns are skipped.
void FillTemplateCells(TTemplateBook& tb, int baseRow, const TArrInfoColumn& items, const std::vector<QString>& values,
                       const TBarCodePicture& barCode);

class TReportRunner {
public:
    explicit TReportRunner(TDMform& dm);
    ~TReportRunner();
    TReportRunner(const TReportRunner&) = delete;
    TReportRunner& operator=(const TReportRunner&) = delete;

    // ---- what the runner asks of the program (the program installs the windows; tests answer)
    // The period dialog: P1, P2 ("yyyymm") and the output-format code may change; false for Cancel. Without one
    // the run keeps its period.
    std::function<bool(QString& p1, QString& p2, QString& code, const QString& info)> AskPeriod;
    // The parameter dialog; false for Cancel. By default the parameter dialog of this library.
    std::function<bool(TArrInfoParm& parms, const QString& kind, const QString& title)> AskParms;
    // Shows the finished document. By default in a new document window.
    std::function<void(const QString& caption, std::unique_ptr<richdoc::Document> doc, bool readOnly)> ShowDocument;
    // Opens a saved workbook with the desktop's program for it. By default ShellOpen.
    std::function<bool(const QString& fileName)> OpenFile;
    // The picture of bar-code definition Number (from 1) for a value, as PNG, for worksheet cells; false when
    // there is none. Without one bar-code cells of workbooks stay empty.
    TBarCodePicture BarCodePicture;
    // Lets window messages through (the program processes events; nothing in tests).
    std::function<void()> Pump;
    // The progress of reports with many items: maximum, position, headline. Without one nothing is shown.
    std::function<void(int max, int position, const QString& headline)> Progress;

    // Runs the report Exec.ObjectAlias; Exec.Dialog "no" suppresses the period dialog. KeyText is the current
    // account's code and KeyId its house; Receipt the payment just posted (receipts after a payment): a rich-text
    // report puts its texts in place of its placeholders and is named after its payer. False when nothing was
    // produced.
    bool RunReport(const TExecute& exec, const QString& keyText, const std::optional<TPaymentReceipt>& receipt,
                   qint64 keyId);
    // Loads the `reports` row and everything parsed from it; false when the run must not go on.
    bool LoadReportDefinition();
    bool Running() const { return running_; }

    // ---- the run state, left for the caller and tests after a run
    QString Alias, KeyText;
    std::optional<TPaymentReceipt> Receipt;
    qint64 KeyId = 0;
    QString Name, Id, IdTable, Kind, Mode;
    QStringList Parm, Template, Procedures, Befor, Formula, After, Items, Details;
    TReportDefine Define;
    TInfoMask Mask;
    TArrInfoParm Parms;
    TArrInfoColumn Columns;
    std::vector<QString> ValueTexts;  // the value text of each item after the last pass
    double D1 = 0, D2 = 0;           // the period; kept from run to run
    QString P1, P2;
    QString FormatCode;
    bool Excel = false;
    int PassesMade = 0;
    int ProgressMax = 0;
    int ItemsProcessed = 0;
    QString SavedFile;               // the workbook written by the last Excel run
    QStringList PassPeriods;         // "yyyymmdd-yyyymmdd" of ДатНач/ДатКон at each pass (for checks)

private:
    struct Run;
    bool RunTemplate(const TExecute& exec);
    void OnePass(Run& run);
    QString ComputeItem(Run& run, int index);
    void FinishExcel(Run& run);
    void FinishRichText(Run& run);
    // "street, home" of a house: the caption of a report run over a house.
    QString HouseCaption(qint64 house);
    std::vector<qint64> AccountsOfRun(qint64& mainId);
    void BindAccount(Run& run, qint64 accountId);
    void PumpEvents();

    TDMform& dm_;
    bool running_ = false;
};

// The program's runner, made on first use over the data module.
TReportRunner& ReportRunner(TDMform& dm);
// Registers the runner under "runreport" (arguments "Execute", "Account", "Receipt" (a TPaymentReceipt), "House").
void RegisterReportRunner(WindowFactory& factory, TDMform& dm);
