// The decisions of the service editor apart from its widgets: the `services` row it edits, the code rules, the
// id-list texts of the payment division and meter lists, the statements that write the row, and what follows a
// save (the compiled formulas rebuilt, the registers' columns of a service that became charged).
#pragma once

#include "billing/choice_lists.h"
#include "database/model_result.h"
#include "platform/sql.h"
#include "windows/edit_model.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class TDbSession;

// One row of `services` as the editor shows it.
struct TServiceRecord {
    int Id = 0;
    QString Name;
    QString NameShort;
    QString Formula;
    bool FlagEval = false, FlagAll = false, FlagSsb = false, FlagNac = false, FlagPu = false, FlagPay = false,
         FlagSum = false, FlagOn = false, FlagKkm = false, FlagJil = false, FlagKom = false, FlagTep = false,
         FlagPen = false, FlagLg = false, FlagSubs = false;
    int ServType = 0;    // 0 main service, 1 common-area service
    int ServMop = 0;     // of a main service: its common-area service
    int ServMain = 0;    // of a common-area service: its main service
    bool ServSber = false;
    int CodSber = 0;
    int PuYear = 0;
    int PuMonth = 0;
    QString CodNov;
    QString CodOookp;
    int Vardel = -1;     // payment division 0..4; -1 when none applies
    QString ListPay;     // ids each followed by ","
    QString ListRecalc;
    int Gr1 = 0;
    int Gr2 = 0;
    QString SprGisjkh;
    QString CodGisjkh;
    bool Nogis = false;
    bool Soi = false;

    // The code shown beside the kind: the main service's code of a common-area service, else the common-area
    // service's code.
    int RelatedCode() const { return ServType == 1 ? ServMain : ServMop; }
    // Sets the related code by the kind; the other one becomes 0.
    void SetRelatedCode(int code);
};

// ---- code rules
inline constexpr int kServiceCodeLimit = 150;
QString CodeTooLargeText();  // "Код услуги должен быть < 150!!!"
QString CodeRepeatedText();  // "Повторение кода услуги!!!"
QString CodeNotPositiveText();
// The message a code gets: too large (150 and above), not positive (an id of 0 would take the table's next
// automatic id instead), or, when Exists says so, repeated; empty for a good code.
QString ServiceCodeError(int code, bool exists);

// ---- list texts of the payment division ("На перечисленные услуги") and the meter services
// The ids of a stored list text ("3,5" or "3,5,"); an item that is no number is skipped.
std::vector<int> IdsOfList(const QString& text);
// The stored text of a list: the ids whose entries are checked, each followed by ",".
QString ListOfChecked(const std::vector<int>& ids, const std::vector<bool>& checked);

// The division stored: the choice while the division applies (a service paid only as a separate amount and not
// charged), else -1.
int StoredVardel(bool charged, bool separateSum, int choice);

// The typed texts of a service the save checks.
enum class ServiceText { Name, NameShort, SprGis, CodGis };
// Why the texts may not be written, with the text in Which: the full name is needed ("Не заполнено поле "Название
// полное""), and each text must fit its column (name 100, name_short 30, spr_gisjkh and cod_gisjkh 50 characters,
// TextFitRefusal by its label). Empty when they may; nothing is cut.
QString ServiceTextsRefusal(const TServiceRecord& r, ServiceText& which);

// ---- statements
// The update and the insert of a service's row, every value bound: the texts, the flags as 0/1, the numbers, the
// time of the change and its author. The update writes the companion code of the service's kind and 0 for the
// other one.
sql::Statement ServiceUpdateSql(const TServiceRecord& r, double now, int userId);
sql::Statement ServiceInsertSql(const TServiceRecord& r, double now, int userId);

// ---- reading and writing
// The row of that id; false when there is none. A failed read is refused with the server's text.
ModelResult<bool> ReadServiceRecord(TDbSession& dm, int id, TServiceRecord& record);
// The code a new service is offered (the largest id + 1); 1, refused with the server's text, when it cannot be read.
ModelResult<int> NextServiceCode(TDbSession& dm);
// Whether a service of that code exists; a failed read is refused with the server's text.
ModelResult<bool> ServiceCodeExists(TDbSession& dm, int code);
// Mode Edit updates the row, New and Copy insert it; one transaction. A failure rolls back and is refused with
// the text of the error box.
ModelResult<void> SaveServiceRecord(TDbSession& dm, editor::TRecordMode mode, const TServiceRecord& record);

// The register tables a newly charged service still lacks its columns in: "reg_accounts" without
// balance<code>, "reg_houses" without sum<code>, "pay" without sum<code>, in that order.
QStringList RegistersMissingColumns(TDbSession& dm, int code);
// The information box of a register that needs its structure changed.
QString RegisterChangeText(const QString& table);
class TRegisters;
// What follows the save of a service that became charged, in two steps. First the registers' list of charged
// services is read again: done with the registers that lack the service's columns, each of which the window tells
// of (RegisterChangeText; "pay" silently). A failed read is refused with the server's text.
ModelResult<QStringList> ChargedServiceMissing(TDbSession& dm, TRegisters& registers, int code);
// Then the structure routine offers to add the missing columns (it asks before it changes a table).
ModelResult<void> AddChargedServiceColumns(TDbSession& dm, TRegisters& registers, const QStringList& missing);

// The kinds of a service in the housing information system (`listings` "servicegis"), by code.
TChoices ReadGisServiceKinds(TDbSession& dm);
// The editor's pick lists: the kinds above and the charged services (for the payment and meter lists).
struct TServiceLookups {
    TChoices GisKinds;
    TChoices Charged;
};
// Both lists; a failed read is refused with the server's text (and gives none).
ModelResult<TServiceLookups> ReadServiceLookups(TDbSession& dm);
