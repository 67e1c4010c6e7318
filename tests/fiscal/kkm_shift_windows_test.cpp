// The end-of-shift window and the receipts journal opened through the window factory on a day of receipts: what
// their controls show in agreement and in a mismatch, and pictures of both (in the temporary folder).
#include "fiscal/kkm_endday_window.h"
#include "fiscal/kkm_journal_window.h"
#include "fiscal/kkm_shift_sums.h"
#include "fiscal/kkm_shift_windows.h"
#include "kkm_shift_fixture.h"
#include "shell/window_factory.h"

#include <QApplication>

namespace {

// Opens the end-of-shift window and the receipts journal by name through the window factory, on an
// emulated ATOL register, and checks their texts, rows and buttons. ADayOfReceipts first puts the
// same day on both sides, as receipts on the register and as `kkm_pay` rows in the database. One
// test then breaks the agreement with a receipt that has no row, and the other refunds a payment
// from the journal.
class ShiftWindows : public ShiftDayTest {
protected:
    ShiftWindows() {
        Open(kKkmAtol);
        CapClose = QStringLiteral("Закрыть");
        CapHelp = QStringLiteral("Справка");
        RegisterKkmShiftWindows(Windows(), kkm);
    }
    ~ShiftWindows() override {
        CapClose.clear();
        CapHelp.clear();
        // The loop walks a list of its own, which deleting a window does not change. A failed
        // ASSERT leaves a test before its window is deleted, so leftovers go here, while the base
        // fixture still exists.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "kkm_EndODForm" || w->objectName() == "kkm_RifbForm") delete w;
    }
    // A day of receipts: three payments, the second refunded.
    void ADayOfReceipts() {
        StartShift();
        Pay(1500);
        now += tdt::EncodeTime(0, 12, 0);
        const qint64 refunded = Pay(234.5);
        now += tdt::EncodeTime(0, 40, 0);
        Pay(980.15, 0, 99);
        SetLines({{"Отопление", 234.5}});
        kkm.State.ReceiptNumber = KkmReceiptNumber(kkm, Driver());
        // Operation 2 is the refund, where the fixture's sales pass 1. The window shows sales less
        // the refund: 1500 + 234.50 + 980.15 - 234.50 = 2480.15.
        ASSERT_EQ(AtolSale(kkm, Driver(), 2, "", "", "", ""), 0);
        // A refund shows in two rows: the paid one gets `cod_o` 2, and a new one with `cod_o` 3
        // names the second receipt in `slip_storno`. Its own slip is 4, after the three sales.
        Sql({QStringLiteral("update `kkm_pay` set `cod_o`='2' where `id`=%1").arg(refunded),
             QStringLiteral("insert into `kkm_pay` (`idowner`, `date`, `time_storno`, `sum`, `service`, `org`, "
                            "`cod_o`, `slip`, `slip_storno`, `sn_kkm`, `n_sh`, `id_comp`, `fio`) values "
                            "(5, '2024-03-05 11:30:00', '10:27:30', 234.5, 3, 1, '3', 4, 2, '%1', 1, 1, 'Иванов И.И.')")
                 .arg(kkm.State.Serial)});
    }
    template <class W>
    W* Opened(const char* name) {
        // Takes the first widget with this name, so an earlier window must be deleted before the
        // next one is opened. A widget of another class gives null from the cast.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String(name)) return qobject_cast<W*>(w);
        return nullptr;
    }
    static void Picture(QWidget* w, const QString& file) { EXPECT_TRUE(w->grab().save(QDir::temp().filePath(file))); }
};

TEST_F(ShiftWindows, TheEndOfShiftWindowInAgreementAndInAMismatch) {
    ADayOfReceipts();
    ASSERT_TRUE(Windows().Open("endodkkm"));
    auto* w = Opened<Tkkm_EndODForm>("kkm_EndODForm");
    ASSERT_TRUE(w);
    w->resize(640, 300);
    EXPECT_EQ(w->windowTitle(), "Закрытие смены за 05.03.2024 (компьютер № 1)");
    EXPECT_EQ(w->RegistrySalesText(), "2480.15");
    EXPECT_EQ(w->RegistryReturnsText(), "234.50");
    EXPECT_EQ(w->RegisterSalesText(), "2480.15");
    EXPECT_EQ(w->RegisterReturnsText(), "234.50");
    EXPECT_EQ(w->ProgramStateText(), "Смена открыта");
    EXPECT_TRUE(w->ZReportEnabled());
    EXPECT_FALSE(w->ForceShown());
    Picture(w, "fiscal_end_of_shift.png");
    delete w;

    // A receipt sold without its row: the registry and the register disagree.
    SellOnRegister(100);
    rec.Clear();
    ASSERT_TRUE(Windows().Open("endodkkm"));
    w = Opened<Tkkm_EndODForm>("kkm_EndODForm");
    ASSERT_TRUE(w);
    w->resize(640, 300);
    EXPECT_EQ(rec.Texts(), QStringList({KkmMismatchText()}));
    EXPECT_EQ(w->RegisterSalesText(), "2580.15");
    EXPECT_FALSE(w->ZReportEnabled());
    EXPECT_TRUE(w->ForceShown());
    Picture(w, "fiscal_end_of_shift_mismatch.png");
    // The button is a toggle: the first click allows the Z report despite the mismatch, the second
    // forbids it again.
    w->ClickForce();
    EXPECT_TRUE(w->ZReportEnabled());
    w->ClickForce();
    EXPECT_FALSE(w->ZReportEnabled());
}

TEST_F(ShiftWindows, TheJournalOfADayOfReceipts) {
    ADayOfReceipts();
    ASSERT_TRUE(Windows().Open("korkkm"));
    auto* w = Opened<Tkkm_RifbForm>("kkm_RifbForm");
    ASSERT_TRUE(w);
    w->resize(1200, 300);
    EXPECT_EQ(w->windowTitle(), "Список платежей за 05.03.2024 (компьютер №1) Смена открыта");
    ASSERT_EQ(w->RowCount(), 4);
    // The journal's widths, wider where a title or a text needs it (the time is never cut).
    const int layout[] = {80, 50, 120, 80, 200, 80, 60, 130, 180};
    ASSERT_EQ(w->ColumnCount(), 9);
    for (int c = 0; c < 9; ++c) EXPECT_GE(w->ColumnWidth(c), layout[c]) << c;
    EXPECT_EQ(w->ColumnWidth(4), 200);
    EXPECT_GE(w->ColumnWidth(6), w->GridTextWidth("10:15:30"));
    EXPECT_TRUE(w->RefundEnabled()) << "the first row is a payment";
    // Rows count from 0, so this is the payment of 234.50 marked with `cod_o` 2.
    w->ChooseRow(1);
    EXPECT_FALSE(w->RefundEnabled()) << "a refunded payment";
    w->ChooseRow(0);
    EXPECT_TRUE(w->RefundEnabled());
    EXPECT_EQ(w->StateText(), kkm.State.DeviceText);
    Picture(w, "fiscal_receipts_journal.png");

    // The refund button refunds the current row.
    rec.Clear();
    // The answer has to be in place before the click. Row 0, the payment of 1500, is still the
    // current one.
    rec.answers = {mrYes};
    w->ClickRefund();
    EXPECT_EQ(rec.Texts().last(), "Возврат оформлен");
    EXPECT_EQ(w->RowCount(), 5);
}

}  // namespace
