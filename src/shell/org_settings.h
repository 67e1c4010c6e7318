// The decisions of the organisation settings window, apart from its widgets: the one UPDATE of the `setup` row
// with the constants mirrored from it, and the mappings between stored settings and the window's choices.
//
// The organisation's settings live in the one-row table `setup` (row `id`=1), some of them also as rows of
// `constant` that scripts read; the workstation's settings live in the shell's settings block (written to the
// settings file at program close).
#pragma once

#include "database/model_result.h"
#include "database/structure_types.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <utility>
#include <vector>

class TDbSession;
namespace sql {
class Dataset;
}

// ---- the `setup` row

// The columns the UPDATE binds as named text parameters, in the statement's order and spelling.
const QStringList& SetupBoundColumns();
// The columns whose values (whole numbers from the window's controls) are written into the statement, in order.
const QStringList& SetupInlinedColumns();

// The values the UPDATE writes: texts by bound column, numbers by inlined column (as the lists spell them).
struct TSetupValues {
    QMap<QString, QString> Texts;
    QMap<QString, int> Numbers;
};

// The statement's lines: "UPDATE `setup` SET ", one line per column of texts and then of numbers ("`name`=:name",
// ",`addres`=:addres" ... ",`monpeni`=:monpeni" ...), the change time (:date_upd), the author (:author), and
// "where `id`=1".
QStringList SetupUpdateLines();
// The statement's parameters: every column's value as text, the change time and the author.
QVariantMap SetupUpdateParams(const TSetupValues& values, const QString& changedAt, int author);

// A `constant` row that mirrors a setup value: the bound column whose control writes it, and its alias.
struct TSetupConstant {
    const char* Column;
    const char* Alias;
};
const std::vector<TSetupConstant>& SetupConstants();
// "update `constant` set `value`=:value where lower(`alias`)=:alias;"
QStringList ConstantUpdateLines();

// The failure text of the `setup` UPDATE: the caption of "ErrCorTableEntries", " \"SetUp\"!!!", the caption of
// "Error", a blank and the server's message.
QString SetupUpdateErrorText(const QString& serverMessage);

// Writes the row and the given constants (alias, value) in one transaction. On a failure it rolls back and is
// refused with what failed, its detail saying which box tells it (an error box for the constants, a plain box for
// the settings row); Shown without a connection. Nothing of the save stays, so the window can stay open with the
// user's input. A constant row that does not exist is not created.
enum class OrgSaveFailure { None, SettingsRow, Constants };
ModelResult<OrgSaveFailure> SaveOrgSettings(TDbSession& dm, const TSetupValues& values, const std::vector<std::pair<QString, QString>>& constants,
                     const QString& changedAt, int author);

// ---- mappings between stored settings and the window's choices

// Icon sizes: choices 0..4 mean 16, 24, 32, 48, 64; a stored 16 or 24 selects its choice, anything else the first.
int IconChoiceOf(int size);
int IconSizeOf(int choice);
// Tab placement choices "Нет", "Внизу", "Вверху", "Слева", "Справа" are the place codes 9, 0, 1, 2, 3. A code not
// listed selects no choice (-1); with no choice the stored code is kept.
int TabPlaceChoiceOf(int code);
int TabPlaceCodeOf(int choice, int storedCode);
// Hint corners: codes 0..4 are their choices; another code selects none and is kept.
int HintCornerChoiceOf(int code);
int HintCornerCodeOf(int choice, int storedCode);
// The tab width shown for a stored width (0 shows 150) and the largest width for a screen.
int TabWidthShown(int stored);
int TabWidthMaximum(int screenWidth);
// Payment work mode: a stored value below 1 selects the main mode (0), anything else the remote cash desk (1).
int PayWorkModeChoiceOf(int stored);
// The cash number stored for a mode: 0 unless the remote cash desk is chosen.
int CashNumberToStore(int modeChoice, int number);
// The driver object of a register producer: "AddIn.FprnM45" (0), "Addin.DrvFR" (1), none for the test mode (2).
QString ProducerDriver(int producer);

// Why the settings may not be saved, empty when they may: the organisation's name (it heads every receipt and is
// the payment QR code's mandatory name) left empty: "Не заполнено поле \"<caption of Name>\"".
QString OrgSettingsRefusal(const TSetupValues& values);
// The reads of the window below are refused with the server's text when they fail.
// The `setup` columns' types as the server describes them ("int(11) unsigned", "char(6)"), by lower-case name.
ModelResult<QHash<QString, QString>> ReadSetupColumnTypes(TDbSession& dm);
// Values of the organisation's settings row (`setup` row 1), each column read in the order asked: dates, then
// texts, then whole numbers. Without the row (Found false) every text is empty and every number and date 0. A
// column the table lacks is refused like a failed read.
struct TSetupRowValues {
    bool Found = false;
    QHash<QString, double> Dates;
    QHash<QString, QString> Texts;
    QHash<QString, int> Numbers;
};
ModelResult<TSetupRowValues> ReadSetupValues(TDbSession& dm, const QStringList& dates, const QStringList& texts,
                                             const QStringList& numbers);
// The time zones of the "olson" enumeration in the order of their codes, as {name, code}.
ModelResult<std::vector<std::pair<QString, QString>>> ReadOlsonZones(TDbSession& dm);
// The tables the program may open at its start (every table of the registry), for the start table's list.
ModelResult<TComboValues> ReadStartTables(TDbSession& dm);
// The report of the payment receipt stored by its alias: its name and its id. A refusal keeps in its detail what
// was read before the failure (the name).
struct TPayReport {
    QString Name;
    QString Id;
};
ModelResult<TPayReport> ReadPayReport(TDbSession& dm, const QString& alias);
// The alias of the report with that id, as the settings keep the payment receipt's report.
ModelResult<QString> PayReportAlias(TDbSession& dm, const QString& id);
// Why a value does not fit a column of that server type, naming the field by Caption: a text longer than its
// char or varchar, a number outside its integer or decimal type (TextFitRefusal, NumberRangeRefusal); empty when
// it fits or the type is neither.
QString ColumnTypeRefusal(const QString& columnType, const QString& caption, const QString& value);
