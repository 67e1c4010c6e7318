// The fiscal data module: the register layer's shared state, its view of the settings block, and the routines that
// read and write the fiscal rows (`kkm_pay`, `kkm_inkass`) and the fiscal operations log. It is built on the program's
// data module and hands the register layer the session, plus the few payment routines that still need the whole
// module (the payment services, the payer's account with its penalty, the split `pay` row of a receipt line).
#pragma once

#include "fiscal/kkm_records.h"
#include "fiscal/kkm_state.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TDMform;
class TDbSession;
class ShellServices;

namespace payment {
struct TPayService;
struct TPaymentLine;
struct TPaymentRequest;
class TPaymentAccount;
}
namespace sql {
class Connection;
}

namespace richdoc {
class Document;
}

// Where the test mode shows its receipts and shift reports (KkmTestSaleDocument, KkmTestShiftEndDocument): the
// document window of the reports subsystem implements it and the program connects it. Until one is connected,
// Tk_DMform::ShowDocument says that the document cannot be shown.
class IKkmDocumentWindow {
public:
    virtual ~IKkmDocumentWindow() = default;
    virtual void ShowDocument(const QString& caption, std::unique_ptr<richdoc::Document> document) = 0;
};

class Tk_DMform {
public:
    explicit Tk_DMform(TDMform& dm);
    Tk_DMform(const Tk_DMform&) = delete;
    Tk_DMform& operator=(const Tk_DMform&) = delete;

    // The program's database session: the register layer's reads, writes and journal rows.
    TDbSession& Session() { return session_; }
    ShellServices& Shell();

    // ---- the payment routines of the cash desk that use the whole module
    // The services of the lines (payment::ReadPayServices). A query error propagates (sql::Error).
    std::vector<payment::TPayService> ReadPayServices(const QStringList& lines);
    // A payer's account as the payment windows find it, with its charges and penalty.
    std::unique_ptr<payment::TPaymentAccount> NewPaymentAccount();
    // The `pay` row of a receipt line inside the caller's transaction on C (payment::InsertPayRow: split over
    // the account's services when its service is divided); its id. A database error raises sql::Error.
    qint64 InsertPayRow(sql::Connection& c, const payment::TPaymentRequest& request, const payment::TPaymentLine& line,
                        const QString& now, int author);

    // The register state of the program.
    KkmState State;

    // ---- the settings block (the shell's settings map), read at each use with the defaults of the register keys.
    QVariant Setting(const QString& key) const;
    int SettingInt(const QString& key) const;
    QString SettingText(const QString& key) const;
    bool SettingFlag(const QString& key) const;
    double SettingDate(const QString& key) const;  // a date-time value; the default when absent or unreadable
    void SetSetting(const QString& key, const QVariant& value);
    // Writes the settings file: by default the shell's settings block into the workstation's Setup.ini (and the
    // user's), as at a normal exit, so the register's settings and shift marks survive a killed program. Tests
    // replace it; nothing when emptied.
    std::function<void()> SaveParms;
    void SaveSettings() {
        if (SaveParms) SaveParms();
    }
    int KkmType() const { return SettingInt(kkmkeys::Type); }

    // The logged-in user (its id is also the register's operator password), the language and the organisation.
    int UserId() const;
    QString UserName() const;
    QString LanguageCode() const;
    QString OrganisationName();

    // The document window the test mode shows its documents in; null until the shell connects one.
    IKkmDocumentWindow* DocumentWindow = nullptr;
    void ShowDocument(const QString& caption, std::unique_ptr<richdoc::Document> document);

    // ---- fiscal rows
    // Writes the start row of the current shift into `kkm_inkass` and returns its id; 0 (after the error box) when
    // the row could not be written.
    int InsertInkass(const QString& mode);
    // The receipt number for the next receipt of the test mode: the largest `slip` plus 1, 1 when none.
    // A query error propagates (sql::Error).
    int GetLastSlip();
    // The serial of the register of the newest shift by `date`, "999999" when there is none. A query error
    // propagates (sql::Error).
    void GetLastSN(QString& serial);
    // The `kkm_inkass` row of a shift (date "yyyy-mm-dd", number, branch, desk, register): its id, 0 when none;
    // closed tells whether it already carries the end of the shift.
    int FindShiftRow(const QString& date, int shiftNumber, int filial, int computer, const QString& serial,
                     bool* closed = nullptr);
    // Inserts one `kkm_pay` row; its id, 0 (after the message) when it could not be written.
    qint64 InsertKkmPay(const KkmPayRow& row);
    // Appends lines to the fiscal operations log of the day when kkm.writeoperclient is on. A file that cannot be
    // written is reported and the lines are dropped: the caller goes on (the receipt is printed already). False
    // when the log could not be written.
    bool WriteOperLog(const QStringList& lines);

private:
    TDMform& dm_;
    TDbSession& session_;
};

// InitKkmSettings: copies the register settings into the state.
void InitKkmSettings(Tk_DMform& kkm);
