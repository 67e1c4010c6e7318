// Records of any table and the stored files: counts and keys of tables, deletion by id, related-record counts,
// the fiscal-receipt mark of a payment, changes of an account's service list, the account row with its house,
// the last period of a report (TRecords); report templates, icon sets and pictures attached to records
// (TTemplates). Neither keeps state beyond the session it reads and writes through, so a routine makes one
// where it needs it: TRecords(db), TTemplates(db). Table and field names are written as identifiers; Condition
// arguments are SQL fragments whose outside values the caller binds or escapes.
#pragma once

#include "database/model_result.h"
#include "platform/sql.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TDbSession;

class TRecords {
public:
    explicit TRecords(TDbSession& db) : db_(db) {}

    int CountTableKey(const QString& table, const QString& field, const QString& value);
    // LockRows (inside an ExecTransaction body only): the counted rows, and the gap where a new one would go,
    // stay locked in share mode until the transaction ends, so a check before a delete holds until the delete.
    int CountChild(const QString& table, const QString& parentId, bool lockRows = false);
    int RetTableCount(const QString& table, const QString& condition);
    int RetTableId(const QString& table, const QString& condition);
    bool OkRecord(const QString& table, const QString& condition);
    // The next free numeric code of the column: the largest code read as a number, plus 1.
    int GetMaxKey(const QString& table, const QString& field);
    // Deletes the row; a refusal (the table's delete caption and the server's text) for the caller to show.
    WriteResult DeleteRecord(const QString& table, const QString& id);
    int NumberRelated(const QString& table, const QString& ownerId, bool lockRows = false);
    int NumberRelatedDoc(const QString& table, const QString& id, bool stopAtFirst, bool lockRows = false);
    // A payment of a fiscal receipt: a `pay` row with `id_kkm` set. Only the receipts journal's refund changes
    // such a row; every other window keeps it read-only and says so with kFiscalRowText. LockRows as CountChild.
    bool FiscalReceiptRow(const QString& table, qint64 id, bool lockRows = false);

    // Adds "service,100,tariff;" in front of the account's service list: done with false when the service is
    // listed already. A refused write comes back with the session's caption of the table (WriteStatement).
    ModelResult<bool> AddServTar(const QString& accountId, int serviceId, int tariffId);
    // Sets the tariff of the service's entries in the account's service list; a refusal as AddServTar's.
    WriteResult ReDefTar(const QString& accountId, int serviceId, int tariffId);
    // One account with its house's street, home, home_alpha and flras (as sdm_flras); no row for an unknown id.
    std::unique_ptr<sql::Dataset> AccountWithHouse(const QString& accountId);
    void UpdateDatesReport(const QString& reportId, double date1, double date2);

private:
    TDbSession& db_;
};

class TTemplates {
public:
    explicit TTemplates(TDbSession& db) : db_(db) {}

    // A column of the report template (type "temp") of that alias; empty for an empty alias. A missing
    // template shows "NotFoundTemplate".
    QString GetTemplate(const QString& alias, const QString& field);
    // The stored template of that alias as bytes; false when there is none.
    bool ReadTemplateXLS(const QString& alias, QByteArray& bytes);
    // The stored template of that kind and alias as bytes (a rich-text document); false (after the
    // "NotFoundTemplate" message) when there is none. An advertising block (kind "recl") whose `enable` is 0
    // gives true with no bytes: it is not put on receipts.
    bool LoadTemplate(const QString& alias, const QString& kind, QByteArray& bytes);
    // The stored icon set of that alias as bytes; the result is its size (0: none).
    int InitIcon(const QString& alias, QByteArray& bytes);
    int CountPhoto(const QString& table, const QString& alias);
    // Adds a picture row; a refusal (the table's insert caption and the server's text) for the caller to show.
    WriteResult InsertPhoto(const QString& table, const QString& alias, const QString& kind);
    // The bytes as "0x" followed by upper-case hexadecimal digits; empty for no or empty bytes.
    static QString BlobSteamToStr(const QByteArray* bytes);

private:
    TDbSession& db_;
};
