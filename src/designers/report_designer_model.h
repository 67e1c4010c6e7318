// The report definition editor's state and decisions: one `reports` row with its header, template sheets,
// parameters, the two column lists (columns `items`, results `items_sum`) and the table look, the choices the
// editor offers, the rules of its lists, the sample table and the save. No widgets here; the window
// (report_designer_window.*) shows and edits it.
#pragma once

#include "common/font_look.h"
#include "common/report_desc.h"
#include "common/rows_model.h"
#include "database/model_result.h"
#include "database/report_rows.h"
#include "designers/open_model.h"
#include "windows/record_mode.h"

#include <QString>
#include <QStringList>

#include <vector>

class TDbSession;
namespace richdoc {
class Document;
}

namespace designers {

// ---- Entries of the three lists (parameters, columns, results)

// "New-" with the smallest number from 1 up that no name of the list bears (compared without case).
QString NewEntryName(const QStringList& names);
// The decimals a width allows: when width - decimals - 1 is 0 or less, the larger of width - 2 and 0.
int LimitDecimals(int width, int decimals);

// ---- Column rules

// The type letters a list offers: N, C, D, L and, for the columns, G. Another letter counts as N.
QStringList ColumnTypes(bool results);
// The names the Type choice shows for them (the parameters offer the results' types).
QStringList ColumnTypeNames(bool results);
QString ShownType(const QString& type, bool results);
// What choosing a type shows: the width (N, C 10, D 8, L 1, G 10) with decimals 0; decimals editable only for N;
// the width editable for every type but G; the sum checks only for N.
struct TTypeLook {
    int Len = 10;
    int Dec = 0;
    bool DecEnabled = true;
    bool LenEnabled = true;
};
TTypeLook TypeLook(const QString& type);

// The "Выводить" choices: for type G only "Гипертекст номер"; the results "Результат расчета" and "Таблицу
// номер"; the other columns those two and "Штрих-код номер".
enum class Output { Result = 0, Table = 1, BarCode = 2, Hyper = 3 };
QStringList OutputChoices(const QString& type, bool results);
std::vector<Output> OutputKinds(const QString& type, bool results);
// The output a stored column shows and the number of its number edit.
Output OutputOf(const TInfoColumn& column);
int OutputNumber(const TInfoColumn& column);
// Stores the number edit for the chosen output: G into Number; otherwise NumberTable and NumberBarCode are cleared
// and the number goes to the field of the output ("Результат расчета" keeps neither and clears Number).
void StoreOutput(TInfoColumn& column, Output output, int number);

// The "Format" choices of a type: N the six number styles, C the four letter cases, D the sixteen date styles
// applied to the date given, L and G none.
QStringList FillFormatList(const QString& type, double today);

// One of the two column lists with its selection (-1: none); every operation keeps list and records in order.
class TColumnList {
public:
    explicit TColumnList(bool results = false);
    TColumnList(const TColumnList&) = delete;
    TColumnList& operator=(const TColumnList&) = delete;
    TArrInfoColumn Items;
    int Selected = -1;
    // The names of Items as the list shows them; whoever changes Items resets it (or tells the changed row).
    TRowsModel& Rows() { return rows_; }
    const TRowsModel& Rows() const { return rows_; }

    bool Results() const { return results_; }
    QStringList Names() const;
    TInfoColumn* Current();
    // Add: a copy of the selected record named NewEntryName, after it; into an empty list type N, width 10,
    // decimals 0 and the rest empty. The new entry is selected; its index.
    int Add();
    // Removes the selected record; the entry now at its place is selected, or the last one.
    void Delete();
    // Exchanges the selected record with its neighbour; the moved one stays selected. False at the end.
    bool Move(bool up);
    bool MayMoveUp() const { return Selected > 0; }
    bool MayMoveDown() const { return Selected >= 0 && Selected < int(Items.size()) - 1; }
    // The decimals a column keeps when its decimals field is left: a result's leave room for the integer part
    // and the point (LimitDecimals); a column's stay as typed.
    int LeftDecimals(int width, int decimals) const { return results_ ? LimitDecimals(width, decimals) : decimals; }
    // "Списк полей для таблицы" / "Списк полей для суммирования" and "Поля n:count".
    QString StatusTitle() const;
    QString StatusCounter() const;

private:
    bool results_;
    TRowsModel rows_;
};

// The parameter list: Add appends after the last one ("New-n", prompt the name, type N, width 10).
class TParmList {
public:
    TParmList();
    TParmList(const TParmList&) = delete;
    TParmList& operator=(const TParmList&) = delete;
    TArrInfoParm Items;
    int Selected = -1;
    // The names of Items as the list shows them; whoever changes Items resets it (or tells the changed row).
    TRowsModel& Rows() { return rows_; }
    const TRowsModel& Rows() const { return rows_; }
    QStringList Names() const;
    TInfoParm* Current();
    int Add();
    void Delete();
    bool Move(bool up);

private:
    TRowsModel rows_;
};

// ---- The table look

// The colour list of the Table tab: "Линии", "Текст", "Заголовок : линии", "Заголовок : текст", "Рамка",
// "Итог: линии", "Итог: текст". The four line entries take only a colour from the font dialog and have no fill.
QStringList LookEntries();
bool LookHasFill(int entry);
bool LookIsText(int entry);
using TLookFont = TFontLook;
TLookFont LookFont(const TReportDefine& d, int entry);
// The text entries store all of the font; the line entries its colour only.
void SetLookFont(TReportDefine& d, int entry, const TLookFont& font);
// The fill of a text entry; 0 for a line entry.
int LookFill(const TReportDefine& d, int entry);
void SetLookFill(TReportDefine& d, int entry, int color);

// The sample table: styles 0 heading, 1 body, 2 totals from the header's fonts; the date line (with " Лист 1"
// when the sheets are numbered) when not empty; five columns of four rows (five with NumberColumns); the cell
// colours of the heading rows, body rows and totals row; the page margins. now is the date and time shown.
void DrawTablePreview(const TReportDefine& d, richdoc::Document& doc, const QString& now);

// ---- The editor's state

// One entry of the check lists (procedure libraries, launcher windows).
struct TCheckEntry {
    int Id = 0;
    QString Name;
    bool Checked = false;
};

// A check list over entries kept elsewhere: each entry's name with its tick, which the user sets.
class TCheckRows : public TRowsModel {
    Q_OBJECT
public:
    explicit TCheckRows(std::vector<TCheckEntry>& entries, QObject* parent = nullptr);
};

struct TTableChoice {
    QString Alias;
    QString Name;
};

// The report kind of the top panel: -1 none, 0 list, 1 template, 2 without cycle.
int KindOfType(const QString& type);
QString TypeOfKind(int kind);

class TReportDesignerModel {
public:
    TReportDesignerModel();
    TReportDesignerModel(const TReportDesignerModel&) = delete;
    TReportDesignerModel& operator=(const TReportDesignerModel&) = delete;

    QString Alias;
    editor::TRecordMode Mode = editor::TRecordMode::Edit;
    int FolderId = -1;        // the folder of an inserted row; -1: the folder of the row started from
    bool Found = false;       // the row was read
    TReportRow Row;           // as read: its id, the stored texts and dialog1

    // Top panel and Page tab.
    QString Name;
    int Kind = -1;
    QString Table;            // lower-cased `idtable`
    bool ByItem = false;      // execution mode "CurrentItem" (saved "ByItem"), else "List" ("ByCycle")
    bool Report = false;      // "report", else "calc"
    int Ico = -1;
    TReportDefine Define;
    TInfoMask Mask;
    TParmList Parms;
    TColumnList Columns{false};
    TColumnList Results{true};
    QString Procedures, OnActive, Befor, Formula, After, Conditions;
    std::vector<TCheckEntry> Libraries;
    std::vector<TCheckEntry> Windows;
    // The check lists of Libraries and Windows (reset by whoever changes those) and the entries of the table look.
    TCheckRows LibraryRows{Libraries};
    TCheckRows WindowRows{Windows};
    TTextListModel LookRows;
    std::vector<TTableChoice> Tables;
    // Whether the stored header had its own totals captions (a reader fills missing ones with the current
    // language's caption, which a save must not store).
    bool HadMessPage = false;
    bool HadMessReport = false;

    // Reads the choices (tables, libraries, launcher windows) and the row of the alias; "NotFoundDescReport" when
    // an alias names no row (nothing is said for New without an alias). Refused with the server's message when
    // they cannot be read.
    ModelResult<void> Load(TDbSession& dm, const QString& alias, int folderId, editor::TRecordMode mode);
    // Takes a read row (the choices stay as they are).
    void TakeRow(const TReportRow& row, bool found);

    bool IsEdit() const { return Mode == editor::TRecordMode::Edit; }
    // The row the save writes: the edited values and texts, unchanged texts byte for byte.
    TReportRow BuildRow() const;
    // Edit mode: updates the row (refused, with "NotFoundDescReport", when it was not found); New and Copy: inserts
    // a row under a new alias in the folder, after which the model edits that row. An empty name or one longer than
    // its column is refused first. Refused with the message; Shown when the write's own message said why.
    ModelResult<> Save(TDbSession& dm);

private:
    // What Load reads, letting a failed read through.
    void Read(TDbSession& dm, const QString& alias, int folderId, editor::TRecordMode mode);
};

// Whether a stored header text gives a non-empty value to that key (without case).
bool HeaderHasKey(const QString& details, const QString& key);

// The open command "adminreportdefs": the reports that are no register layouts by name; a choice opens
// "reportdesigner" (Alias, Mode), and New starts from the chosen report (its texts and dialog).
TOpenSource ReportOpenSource();

}  // namespace designers
