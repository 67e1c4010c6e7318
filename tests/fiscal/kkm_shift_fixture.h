// A cash desk's day for the end-of-shift and journal tests: an account and a service, and payments made as the
// fiscal payment window makes them (the receipt on the emulated register, its `kkm_pay` row of the current shift
// and its `pay` row).
#pragma once

#include "common/captions.h"
#include "fiscal/fiscal_abort.h"
#include "common/files_helpers.h"
#include "fiscal_fixture.h"

#include <QDir>
#include <QFile>

class ShiftDayTest : public FiscalDbTest {
protected:
    // Chooses the register kind, the working month March 2024 and the settings; the account 12 and the service.
    void Open(int kind) {
        kind_ = kind;
        UseKind(kind);
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        shell.SetSetting(kkmkeys::CountOrg, 2);
        InitKkmSettings(kkm);
        CapDone = QStringLiteral("Выполнено");
        CapError = QStringLiteral(" Ошибка ");
        Sql({"update `setup` set `date_calc`='2024-03-01'", "insert into `accounts` (`id`, `code`, `last_name`, `first_name`, `middle_name`) values "
             "(5, '0000000012', 'Иванов', 'Иван', 'Иванович')",
             "insert into `services` (`id`, `name`, `name_short`) values (3, 'Отопление', 'Отоп')",
             "update `setup` set `name`='ООО Управдом'"});
        QDir(DatabaseWorkFolder()).removeRecursively();
    }
    ~ShiftDayTest() override {
        CapDone.clear();
        CapError.clear();
        QDir(DatabaseWorkFolder()).removeRecursively();
    }
    bool Test() const { return kind_ == kKkmTest; }
    bool Atol() const { return kind_ == kKkmAtol; }
    IFiscalDriver* Driver() { return GetDriver(kkm, driver); }
    // Starts the shift as a fiscal window does when it opens.
    void StartShift() { ASSERT_TRUE(KkmCheckShift(kkm, Driver(), true)); }

    // A receipt of one line sold on the register alone (nothing in test mode).
    void SellOnRegister(double sum) {
        if (Test()) return;
        kkm.State.ReceiptNumber = KkmReceiptNumber(kkm, Driver());
        SetLines({{"Отопление", sum}});
        ASSERT_EQ(Atol() ? AtolSale(kkm, Driver(), 1, "", "12", "", "") : ShtrihSale(kkm, Driver(), 0, "", "12", "", ""), 0);
        kkm.State.SaleLineCount = 0;
    }
    // A payment of the current shift: the receipt, its row and its `pay` row; the row's id.
    qint64 Pay(double sum, double date = 0, int status = 0) {
        if (date == 0) date = now;
        SellOnRegister(sum);
        if (Test()) kkm.State.ReceiptNumber = KkmReceiptNumber(kkm, nullptr);
        KkmPayRow row;
        row.IdOwner = QStringLiteral("5");
        row.Date = tdt::ToSqlDateTime(date);
        row.Sum = Money::FromDouble(sum);
        row.Service = row.ScodPlat = 3;
        row.Org = 1;
        row.Place = 1;
        row.Slip = kkm.State.ReceiptNumber;
        row.Serial = kkm.State.Serial;
        row.IdComp = kkm.State.ComputerId;
        row.NSh = kkm.State.ShiftNumber;
        row.Section = 1;
        row.Status = status;
        row.Fio = QStringLiteral("Иванов И.И.");
        row.Address = QStringLiteral("Ленина 5-12");
        row.DateIns = tdt::ToSqlDateTime(now);
        row.Author = 7;
        const qint64 id = kkm.InsertKkmPay(row);
        Sql({QStringLiteral("insert into `pay` (`idowner`, `date`, `sum`, `service`, `place`, `id_kkm`) values "
                            "(5, '%1', %2, 3, 1, %3)")
                 .arg(row.Date, row.Sum.DecimalText())
                 .arg(id)});
        return id;
    }
    qint64 Count(const QString& statement) { return Rows(statement)->AsInteger(0); }
    // The register's tape; empty in test mode.
    QStringList Tape() const { return Test() ? QStringList() : fiscalemu::hooks::Tape(ProgId()); }
    // The fiscal log of the day 05.03.2024.
    QByteArray DayLog() const {
        QFile f(DatabaseWorkFolder() + QStringLiteral("/FR/2024-03-05.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    int kind_ = kKkmAtol;
    std::unique_ptr<IFiscalDriver> driver;
};

inline const char* KindName(int kind) {
    return kind == kKkmAtol ? "Atol" : kind == kKkmShtrih ? "Shtrih" : "TestMode";
}
