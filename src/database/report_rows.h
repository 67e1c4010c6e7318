// Rows of the metadata tables that the designers insert with a generated alias, and the `reports` row as the
// report definition editor loads and saves it.
#pragma once

#include "common/report_desc.h"
#include "database/db_session.h"

#include <QList>
#include <QPair>
#include <QVariant>

// ---- Generated aliases ("forme-n", "Interface-n", "temp_n", "Template_n") ----

// The next number n free among the table's aliases of the form prefix + n (compared without case): one more
// than the largest such number in use, 1 when there is none.
int NextAliasNumber(TDbSession& dm, const QString& table, const QString& prefix);
QString NextFreeAlias(TDbSession& dm, const QString& table, const QString& prefix);

// The columns of a new row and their values (bound, never written into the statement).
using TRowValues = QList<QPair<QString, QVariant>>;

// The outcome of one insert under a chosen alias.
enum class AliasInsert { Inserted, Taken, Failed };

// One insert under that alias, in one statement that inserts nothing when a row holds the alias (any case)
// already: Taken then, nothing written. Failed on a server error (rolled back, its message in error; a
// duplicate key or a deadlock with a concurrent insert counts as Taken).
AliasInsert TryInsertWithAlias(TDbSession& dm, const QString& table, const QString& alias, const TRowValues& values,
                               int& id, QString& error);

// Inserts a row with the alias prefix + the next free number. The statement itself checks that no row holds
// that alias (another workstation may have taken the number since it was read); when one does, the next free
// number is tried. True with the alias and the new id. On an error: rolled back, a message with the caption of
// errorKey, the table and the server's message, and false.
bool InsertWithNewAlias(TDbSession& dm, const QString& table, const QString& prefix, const TRowValues& values,
                        const QString& errorKey, QString& alias, int& id);

// ---- The `reports` row ----

struct TReportRow {
    int Id = 0;
    int Parent = 0;       // the object browser's folder
    QString Alias;
    QString Name;
    QString IdTable;
    QString Type;         // "list", "template" or empty
    QString Mode;         // "report" or "calc"
    QString ModeExec;     // "ByCycle" or "ByItem"
    QString Parm;         // the texts of the report definition
    QString Template;
    QString Details;
    QString Procedures;   // the script texts
    QString OnActive;
    QString Befor;
    QString Formula;
    QString After;
    QString Conditions;
    QString Items;
    QString ItemsSum;
    QString Description;
    QString Dialog1;      // the parameter dialog's form description
    QString Dialog2;
    QString Interfaces = QStringLiteral(",");  // ",3,7,": the launcher windows that offer the report
    int Ico = -1;
    int IsTemplate = 0;   // 1: a register layout of the register builder
    double Date1 = 0;     // the last period the report ran for
    double Date2 = 0;
};

// The editor's texts into the row: each of `parm`, `template`, `details`, `items` and `items_sum` stays as
// the row holds it, byte for byte, when it reads back to the edited records; otherwise it becomes their text
// (lines joined by CR LF).
void SetReportTexts(TReportRow& row, const TArrInfoParm& parms, const TInfoMask& mask, const TReportDefine& define,
                    const TArrInfoColumn& items, const TArrInfoColumn& itemsSum);

// Reads the row of that alias. False when there is none, after the message "NotFoundDescReport" with the alias;
// the row is then left at its defaults. A database error propagates as sql::Error.
bool ReadReportRow(TDbSession& dm, const QString& alias, TReportRow& row);
// The statements of the report definition editor's save; every value is a parameter (:Name, :IdTable, :Mode,
// :ModeExec, :Temp, :ParmsL, :DetailsL, :SynMemo..., :Items, :Items_sum, :Interfaces, :Ico, :Author, :Id,
// :Parent, :Type, :Alias, :dialog1, :DateUpd, :DateIns).
QStringList UpdateReportRowLines();
QStringList InsertReportRowLines();
// Saves the editor's columns of an existing row (the `Interfaces` column with its leading comma) and sets the
// data-changed mark. False after the message "ErrCorTableEntries" when the statement fails.
bool UpdateReportRow(TDbSession& dm, const TReportRow& row);
// One insert of the row under that alias: Taken when the alias is held already (the unique key), nothing
// written; Failed on any other server error (rolled back, its message in error).
AliasInsert TryInsertReportRow(TDbSession& dm, const TReportRow& row, const QString& alias, int& id, QString& error);
// Inserts the row in its folder under a new alias made from its name (NewReportAlias), trying the next alias
// when another workstation took it meanwhile; `description` and `dialog2` are written empty. Sets the row's
// alias and id and the data-changed mark. False after the message "ErrAddTableEntries" when it fails.
bool InsertReportRow(TDbSession& dm, TReportRow& row);
// A new report alias: the name transliterated to Latin letters, without any character but Latin letters, digits,
// "_" and "-", and cut to 45 characters; while a report holds
// that alias (any case), the cut text with "-1", "-2" ... appended.
QString NewReportAlias(TDbSession& dm, const QString& name);
