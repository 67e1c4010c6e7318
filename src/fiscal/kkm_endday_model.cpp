/*
 * Brings a cash desk's shift to its end in two stages that share one set of figures. Reconcile
 * checks the register, reads both sides and decides whether the Z-report may be run. RunZReport
 * reads them again, sends the report, saves the settings and then fills the shift row. ReadSums
 * leaves the figures in registry_, kkmNet_ and kkmReturns_, from which Differ, the second reading
 * and CloseShiftRow work, so Reconcile has to come first. Progress and results reach the window
 * through view_ and the Changed callback.
 */
#include "fiscal/kkm_endday_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_operations.h"
#include "fiscal/kkm_receipt_record.h"
#include "platform/tdatetime.h"

#include <algorithm>

namespace {

const QString kRegisterError = QStringLiteral("***ошибка***");
const QString kShiftOpen = QStringLiteral("Смена открыта");
const QString kShiftClosed = QStringLiteral("Смена закрыта");
const QString kSumsUnreadable = QStringLiteral("Ошибка при попытке сверки ККМ и реестра платежей");
const QString kZDetail = QStringLiteral("Суточный отчет с гашением");

QString DayMessage(double day) {
    return QStringLiteral("Операция закрытие операционного дня (Z-отчет) за <b>") + tdt::ToSqlDate(day) +
           QStringLiteral("</b>");
}

}  // namespace

const QString KkmEndDayModel::kCaption = QStringLiteral("Закрытие операционного дня");
const QString KkmEndDayModel::kForceCaption = QStringLiteral("Выполнить Z-отчет");
const QString KkmEndDayModel::kZQuestion =
    QStringLiteral(" Вы  действительно хотите выполнить суточный отчет с гашением (Z-отчет) ?");

QString KkmEndDayModel::MismatchText() { return KkmMismatchText(); }

QString KkmEndDayModel::OutcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::SumsUnreadable: return kSumsUnreadable;
        case Outcome::Differ: return MismatchText();
        case Outcome::Equal:
        case Outcome::NotAnswering: break;  // the register layer told why it does not answer
    }
    return {};
}

KkmEndDayModel::KkmEndDayModel(Tk_DMform& kkm) : kkm_(kkm) {}

KkmEndDayModel::~KkmEndDayModel() = default;

// Changed may be left unset, so the model also runs without a window.
void KkmEndDayModel::Notify() {
    if (Changed) Changed();
}

// Stops at the first stage that fails. Only the Equal outcome leaves the Z-report enabled; after
// Differ it takes SetForce to enable it.
KkmEndDayModel::Outcome KkmEndDayModel::Reconcile() {
    KkmState& s = kkm_.State;
    // 1.-3.
    view_ = KkmEndDayView{};
    view_.Caption = QStringLiteral("Пожалуйста подождите! Идет подсчет итога реестра платежей...");
    view_.Message = DayMessage(kkm_.SettingDate(kkmkeys::DtWork));
    // Equal numbers mean that the working shift has already been ended: 12 and 12 is closed, 13
    // and 12 is open.
    const bool programClosed = kkm_.SettingInt(kkmkeys::ShWork) == kkm_.SettingInt(kkmkeys::ShEnd);
    view_.ProgramStatus = programClosed ? kShiftClosed : kShiftOpen;
    view_.ZEnabled = !programClosed;
    if (s.Serial.isEmpty()) kkm_.GetLastSN(s.Serial);
    // Taken before the register check, which may move the shift: if the register does not answer,
    // the registry sums shown are those of the shift as it stood here.
    const KkmShiftKey before = CurrentShiftKey(kkm_);
    Notify();

    // 4.-5. The register first: its check may start a new shift or move the shift's date, and the registry sums
    // are those of the shift it leaves.
    view_.Caption = QStringLiteral("Пожалуйста подождите! Идет обмен с ККМ...");
    Notify();
    if (!KkmCheckShift(kkm_, GetDriver(kkm_, driver_), true)) {
        registry_ = ReadShiftSums(kkm_, before);
        view_.RegistryNet = registry_.Net().FixedText();
        view_.RegistryReturns = registry_.Returns.FixedText();
        view_.KkmNet = view_.KkmReturns = view_.KkmStatus = kRegisterError;
        view_.ZEnabled = false;
        Notify();
        return Outcome::NotAnswering;
    }

    // A receipt left printed but unrecorded is named before the sums are compared: recorded, it is in them.
    KkmSettlePendingReceipt(kkm_, GetDriver(kkm_, driver_));

    // 6.
    if (tdt::DateOf(kkm_.SettingDate(kkmkeys::DtWork)) != tdt::DateOf(s.ShiftDate)) view_.Message = DayMessage(s.ShiftDate);
    // Both stay off until the sums are read and compared, so the early return below leaves the
    // button disabled.
    view_.Force = false;
    view_.ZEnabled = false;
    view_.KkmStatus = s.DeviceText;

    // 7.
    if (!ReadSums()) {
        Notify();
        return Outcome::SumsUnreadable;
    }

    // 8.
    view_.KkmStatus += QStringLiteral(", ") + (s.ShiftOpen ? kShiftOpen : kShiftClosed);
    view_.Caption = QStringLiteral("Закрытие смены за ") + FormatDateTime(QStringLiteral("c"), kkm_.SettingDate(kkmkeys::DtWork)) +
                    QStringLiteral(" (компьютер № ") + QString::number(kkm_.SettingInt(kkmkeys::ComputerId)) +
                    QStringLiteral(")");
    view_.ZEnabled = true;

    // 9.
    if (Differ()) {
        // The button is withdrawn and the check box offered instead; ticking it calls SetForce,
        // which enables the button again.
        view_.ZEnabled = false;
        view_.ForceVisible = true;
        Notify();
        return Outcome::Differ;
    }
    Notify();
    return Outcome::Equal;
}

// The registry side is replaced before the register is asked. On false, registry_ is therefore new
// while kkmNet_ and kkmReturns_ still hold the previous reading, and the caller must not compare
// them.
bool KkmEndDayModel::ReadSums() {
    KkmState& s = kkm_.State;
    registry_ = ReadShiftSums(kkm_, CurrentShiftKey(kkm_));
    s.RegistryNet = registry_.Net();
    s.RegistryReturns = registry_.Returns;
    view_.RegistryNet = registry_.Net().FixedText();
    view_.RegistryReturns = registry_.Returns.FixedText();
    if (KkmDaySums(kkm_, GetDriver(kkm_, driver_)) != 0) return false;
    // The register gives gross sales, the registry side is net, so returns are subtracted before
    // comparing: sales of 1500.00 with returns of 200.00 give a net of 1300.00.
    kkmReturns_ = s.DayReturns;
    kkmNet_ = s.DaySales - kkmReturns_;
    view_.KkmNet = kkmNet_.FixedText();
    view_.KkmReturns = kkmReturns_.FixedText();
    return true;
}

bool KkmEndDayModel::Differ() const { return KkmSumsDiffer(registry_, kkmNet_, kkmReturns_); }

// ForceVisible is left alone, so the box stays on screen and can be unticked again.
void KkmEndDayModel::SetForce(bool on) {
    view_.Force = on;
    view_.ZEnabled = on;
    Notify();
}

// Until the register accepts the report, a failure is returned as a refusal or as already shown.
// After that the shift is closed and cannot be reopened here, so a failed row write comes back as
// the text of a done result.
ModelResult<QString> KkmEndDayModel::RunZReport() {
    // 1. (the window asked kZQuestion)
    // The figures of this moment: a payment or refund made meanwhile in another window changes them, and the
    // shift row must not record what the window showed before.
    const KkmShiftSums shownRegistry = registry_;
    const Money shownNet = kkmNet_;
    const Money shownReturns = kkmReturns_;
    if (!ReadSums()) {
        view_.ZEnabled = false;
        Notify();
        return WriteResult::Refusal(kSumsUnreadable);
    }
    // Only figures that both moved and disagree stop the report. If 1000.00 on both sides became
    // 1100.00 on both, the view is refreshed and the report goes on; an unchanged difference of
    // 1000.00 against 900.00 also goes on, as the cashier has already accepted it.
    if (!(registry_ == shownRegistry) || kkmNet_ != shownNet || kkmReturns_ != shownReturns) {
        if (Differ()) {
            // A new difference needs a new decision of the cashier.
            view_.Force = false;
            view_.ZEnabled = false;
            // The box may still be hidden here, when the earlier reconciliation found the sums
            // equal.
            view_.ForceVisible = true;
            Notify();
            return WriteResult::Refusal(MismatchText());
        }
        Notify();
    }

    // 2.-3.
    const double zTime = tdt::Now();
    IFiscalDriver* driver = GetDriver(kkm_, driver_);
    // On failure this method has not yet touched the settings or the shift row, so the report can
    // be tried again.
    if (KkmZReport(kkm_, driver) != 0) {
        ShowDriverResult(kkm_, driver, kZDetail);
        return WriteResult::AlreadyShown();
    }

    // 4. The register has closed the shift: the settings record it whatever happens to the row.
    kkm_.SetSetting(kkmkeys::DtEnd, kkm_.SettingDate(kkmkeys::DtWork));
    kkm_.SetSetting(kkmkeys::LastN, 0);
    // Saved before the row is written, so a database failure cannot lose the closing. The payment
    // journal takes equal DtWork and DtEnd dates as a closed shift.
    kkm_.SaveSettings();

    // 5.-6.
    const WriteResult row = CloseShiftRow(zTime);
    return row.Ok() ? QString() : row.Message;
}

QString KkmEndDayModel::ZDoneText() { return kZDetail + QStringLiteral(". ") + CapDone; }

// Two clocks are recorded: kkm_DateEnd comes from the register's clock, pc_DateEnd from zTime, the
// computer's time just before the report was sent.
WriteResult KkmEndDayModel::CloseShiftRow(double zTime) {
    const KkmState& s = kkm_.State;
    const double work = kkm_.SettingDate(kkmkeys::DtWork);
    const int number = kkm_.SettingInt(kkmkeys::ShWork);
    int id = kkm_.FindShiftRow(tdt::ToSqlDate(work), number, kkm_.SettingInt(kkmkeys::FilialNumber),
                               kkm_.SettingInt(kkmkeys::ComputerId), s.Serial);
    // No row for this date, shift number, branch, computer and register serial: one is added now,
    // so that the totals have somewhere to go.
    if (id == 0) id = kkm_.InsertInkass(QStringLiteral("start"));

    // The register clock's date, but not later than the shift's day.
    double end = 0;
    if (!TryStrToDate(s.ClockDateText, end)) end = work;
    // With a shift of 5 March, a register clock at 6 March is recorded as 5 March, while 4 March
    // stays. The clock's time of day is kept as it is.
    end = std::min(tdt::DateOf(end), tdt::DateOf(work));

    // This value stands if there is still no row id: the update is skipped and the message below
    // carries the totals without a database reason.
    WriteResult written = WriteResult::AlreadyShown();
    if (id != 0) {
        written = ExecWrite(kkm_.Session(),
                            {QStringLiteral("UPDATE `kkm_inkass` SET "), QStringLiteral("`money`=:money"),
                             QStringLiteral(",`moneyr`=:moneyr"), QStringLiteral(",`kkm_DateEnd`=:kkm_end"),
                             QStringLiteral(",`pc_DateEnd`=:pc_end"), QStringLiteral(",`date_upd`=:date_upd"),
                             QStringLiteral(",`author`=:author"), QStringLiteral("where `id`=:id")},
                            {{QStringLiteral("money"), kkmNet_.FixedText()},
                             {QStringLiteral("moneyr"), kkmReturns_.FixedText()},
                             {QStringLiteral("kkm_end"), tdt::ToSqlDate(end) + u' ' + s.ClockTimeText},
                             {QStringLiteral("pc_end"), tdt::ToSqlDateTime(zTime)},
                             {QStringLiteral("date_upd"), tdt::ToSqlDateTime(tdt::Now())},
                             {QStringLiteral("author"), kkm_.UserId()},
                             {QStringLiteral("id"), id}});
    }
    if (written.Ok()) return written;
    // The register has closed the shift but its row lacks the totals: the message names them so they can be
    // entered by hand.
    QString text = kkm_.Shell().GetLangItem(QStringLiteral("ErrCorTableEntries")) + QStringLiteral(" \"kkm_inkass\".");
    if (written.Refused()) text += CapError + u' ' + written.Message;
    // The shift number fills %1 first; the other four values go in with one call, so a percent
    // sign inside one of them is not taken for a placeholder.
    text += QStringLiteral("\nИтоги смены № %1 за %2 (ККМ %3) не записаны: прием %4, возврат %5.")
                .arg(number)
                .arg(DateToStr(work), s.Serial, kkmNet_.FixedText(), kkmReturns_.FixedText());
    return WriteResult::Refusal(text);
}
