/*
 * Leads the operator through closing the working month, with the calculation left to closing_.
 * stage_ names what the next Ok runs: BitBtnOkClick sends 1 to the control figures, 2 to the
 * archive decision and 3 to the register write, and step 2 passes straight on to 3. Long steps
 * pump events from their progress callbacks, so running_ and dumping_ tell the Cancel handler and
 * closeEvent what a click may do at that moment. PrepareClosing has to come first: it settles the
 * month, the periods and the work files.
 */
#include "billing/end_month_window.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "database/connection_guard.h"
#include "database/dmform.h"
#include "database/dump.h"
#include "database/model_result.h"
#include "platform/codepage.h"
#include "platform/richdoc/document.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Plain text goes through here before it joins the stage HTML, so that a "<" or "&" in a caption
// is shown and not parsed as markup.
QString Esc(const QString& t) { return t.toHtmlEscaped(); }

const char* const kItemStyle = "font-style:italic; color:#800000;";
const char* const kCurrentStyle = "font-style:italic; font-weight:bold; color:#800000;";
const char* const kHeading = "font-weight:bold; color:#0000ff;";

// The marker pictures of the stage items: reached (a stage ended well: a green disc with a tick) and pending (a
// stage running or to come: a grey ring).
QImage MarkerImage(bool reached) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill the corners around the disc would
    // show garbage.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (reached) {
        p.setPen(QPen(QColor(0x1b, 0x7a, 0x1b), 1));
        p.setBrush(QColor(0x3c, 0xb0, 0x3c));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5)}));
    } else {
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    }
    return image;
}

}  // namespace

// Minutes get a leading zero only behind an hour figure: 65 seconds give "1:05", 3725 seconds give
// "1:02:05".
QString EndMonthElapsedText(qint64 seconds) {
    const qint64 h = seconds / 3600, m = (seconds % 3600) / 60, s = seconds % 60;
    return (h > 0 ? QString::number(h) + u':' + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))
                  : QString::number(m)) +
           u':' +
           QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
}

// The marks are compared with == although they are doubles; this holds because callers pass the
// literals themselves and 1.5 and the whole numbers are exact in binary. Marks 5 and 6 replace the
// whole page and return early, the others share the page with the three items.
QString EndMonthStageHtml(double mark, bool showTotals, const TStageTotals& totals, const QString& doneText,
                          const QString& successText) {
    if (mark == 5)
        return QStringLiteral("<p style=\"font-size:60pt\">&nbsp;</p><p align=\"center\" style=\"font-weight:bold; color:#008000; "
                              "font-size:18pt\">") +
               Esc(doneText) +
               QStringLiteral("</p><p align=\"center\" style=\"margin-bottom:100px; font-weight:bold; color:#008000; "
                              "font-size:18pt\">") +
               Esc(successText) + QStringLiteral("</p>");
    if (mark == 6)
        return QStringLiteral("<p style=\"font-size:60pt\">&nbsp;</p><p align=\"center\" style=\"color:#ff0000; "
                              "font-size:18pt\">") +
               Esc(QStringLiteral("Завершение месяца отменено оператором! ")) + QStringLiteral("</p>");
    // Which item is current: none before stage 1, item 1 while stage 1 runs and when its figures are shown. An
    // item carries the tick once its stage has ended well (the mark past it): a running stage, or one whose
    // failure is being said, has none.
    const int current = mark == 0 ? 0 : mark < 2 ? 1 : static_cast<int>(mark);
    // With mark 1.5 item 1 is both ticked (1 < 1.5) and bold, as its figures are on show; with
    // mark 2 item 1 is ticked and item 2 is bold with a ring. The four values go into one arg()
    // call, which replaces them in a single pass, so a "%" inside the text is not taken for a
    // placeholder.
    auto item = [&](int no, const QString& text) {
        const bool reached = no < mark;
        return QStringLiteral("<p style=\"margin-left:20px\"><img src=\"mark:%1\" width=\"16\" height=\"16\" style=\"vertical-align:middle\"> "
                              "<span style=\"%2\">%3%4</span></p>")
            .arg(reached ? QStringLiteral("reached") : QStringLiteral("pending"),
                 QLatin1String(current == no ? kCurrentStyle : kItemStyle), QString::number(no), Esc(text));
    };
    QString html = QStringLiteral("<div style=\"margin:15px 20px 15px 20px\">");
    html += QStringLiteral("<p>") + Esc(QStringLiteral("   При выполнении данной функции завершается расчет ")) +
            QStringLiteral("<span style=\"%1\">").arg(QLatin1String(kHeading)) + Esc(QStringLiteral("текущего месяца")) +
            QStringLiteral("</span>") + Esc(QStringLiteral(" и происходит подготовка для расчета ")) +
            QStringLiteral("<span style=\"%1\">").arg(QLatin1String(kHeading)) + Esc(QStringLiteral("следующего месяца:")) +
            QStringLiteral("</span>") +
            Esc(QStringLiteral(" выводится  окончательное сальдо на начало, в том числе в разрезе услуг.")) +
            Esc(QStringLiteral(" Завершение месяца состоит из трех пунктов:")) + QStringLiteral("</p><p></p>");
    html += item(1, QStringLiteral(" Подготовка к завершению месяца: расчитываются контрольные цифры, которые "
                                   "необходимо сверить с оборотно-сальдовой ведомостью и либо продолжить операцию, "
                                   "либо отказаться от нее"));
    // The table depends on showTotals and not on the mark, so the figures stay in view while
    // stages 2 and 3 run. It sits between items 1 and 2, as the result of item 1.
    if (showTotals) {
        html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" "
                               "style=\"margin-left:20px; border-color:#808080\">"
                               "<tr><td width=\"25%\">%1</td><td width=\"25%\">%2</td><td width=\"25%\">%3</td>"
                               "<td width=\"25%\">%4</td></tr>")
                    .arg(Esc(QStringLiteral("Сальдо начальное дебет")), Esc(QStringLiteral("Сальдо начальное кредит")),
                         Esc(QStringLiteral("Начислено")), Esc(QStringLiteral("Оплачено")));
        html += QStringLiteral("<tr><td align=\"right\">%1</td><td align=\"right\">%2</td><td align=\"right\">%3</td>"
                               "<td align=\"right\">%4</td></tr></table>")
                    .arg(totals.OpeningDebit.GroupedText(), totals.OpeningCredit.GroupedText(),
                         totals.Charged.GroupedText(), totals.Paid.GroupedText());
        if (totals.Errors > 0)
            html += QStringLiteral("<p style=\"color:#ff0000; font-size:18pt\">") +
                    Esc(QStringLiteral("Не могу завершить месяц!!! Обнаружено ошибок ") + QString::number(totals.Errors)) +
                    QStringLiteral("</p>");
    }
    html += item(2, QStringLiteral(" Архивирование данных на момент завершения"));
    html += item(3, QStringLiteral(" Непосредственно завершение месяца с записью сальдо в разрезе услуг и сумм начисленных"));
    html += QStringLiteral("<p></p><p>") +
            Esc(QStringLiteral("   Вы можете отложить выполнение данной функции, если считаете это преждевременным.")) +
            QStringLiteral("</p>");
    auto prompt = [&](const QString& head) {
        return QStringLiteral("<p>") + Esc(head) + QStringLiteral("<b>Ok</b>") + Esc(QStringLiteral(" , в противном случае нажмите ")) +
               QStringLiteral("<b>") + Esc(QStringLiteral("Отменить")) + QStringLiteral("</b></p>");
    };
    // The invitation to press Ok belongs to the two resting marks, 0 and 1.5; at marks 1, 2 and 3
    // a stage is running and the page ends without it.
    if (mark == 0) html += prompt(QStringLiteral("  Для того, чтобы начать 1-й этап завершения месяца нажмите "));
    if (mark == 1.5)
        html += prompt(QStringLiteral("  Если Вас устраивают контрольные цифры и Вы все еще хотите завершить месяц нажмите "));
    return html + QStringLiteral("</div>");
}

// ==== the window

TFormEndMonth::TFormEndMonth(ShellServices& shell, TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormEndMonth"), QStringLiteral("mvqendmonth.htm"), parent), shell_(shell), dm_(dm),
      closing_(std::make_unique<TMonthClosing>(dm)) {
    // The window frees itself once a close is accepted, which is why the factory function below
    // keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(600, 470);
    resize(680, 540);
    auto* layout = new QVBoxLayout(this);
    RichView = new QTextBrowser(this);
    RichView->setOpenLinks(false);
    // The two names must match the "mark:%1" image sources written by EndMonthStageHtml, or the
    // items lose their markers.
    RichView->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mark:reached")), MarkerImage(true));
    RichView->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mark:pending")), MarkerImage(false));
    layout->addWidget(RichView, 1);

    auto* buttons = new QHBoxLayout();
    cbArc = new QCheckBox(QStringLiteral("Создать архив"), this);
    buttons->addWidget(cbArc);
    buttons->addStretch(1);
    BitBtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BitBtnHelp = new QPushButton(dm.Shell().GetLangItem(QStringLiteral("Help")), this);
    BitBtnCancel = new QPushButton(dm.Shell().GetLangItem(QStringLiteral("Cancel")), this);
    for (QPushButton* b : {BitBtnOk, BitBtnHelp, BitBtnCancel}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusPane = new QLabel(this);
    Progress = new QProgressBar(this);
    Progress->setTextVisible(true);
    Progress->setValue(0);
    TimePane = new QLabel(this);
    StatusBar->addWidget(StatusPane, 1);
    StatusBar->addWidget(Progress, 2);
    StatusBar->addPermanentWidget(TimePane);
    layout->addWidget(StatusBar);

    connect(BitBtnOk, &QPushButton::clicked, this, &TFormEndMonth::BitBtnOkClick);
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] {
        // During the archive Cancel stops the archive alone; the operator is then asked whether to go on without it.
        if (dumping_) {
            if (archive_ && AskYesNo(this, QStringLiteral("Прервать создание архива?"))) archive_->Cancel();
            return;
        }
        CloseWindow();
    });
    connect(BitBtnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    SetDefaultButton(BitBtnOk);
    // The archive started with stage 1 is dropped when the operator decides to go on without one.
    connect(cbArc, &QCheckBox::toggled, this, [this](bool on) {
        // Ticking the box starts nothing by itself. After an untick has dropped the archive, a
        // later tick lets RunArchiveStage start a fresh one at the next Ok.
        if (on || !archive_) return;
        archive_->Discard();
        archive_.reset();
    });

    // The callback holds a bare this; closing_ belongs to the window, so the two end together.
    closing_->Progress = [this](qint64 done, qint64 total, const QString& pane) { StepProgress(done, total, pane); };
}

TFormEndMonth::~TFormEndMonth() = default;

QString TFormEndMonth::StageText() const { return RichView->toPlainText(); }
// Returns the markup as Qt writes it back from the parsed document, which differs in form from the
// string given to setHtml.
QString TFormEndMonth::StageHtml() const { return RichView->toHtml(); }

void TFormEndMonth::Execute() {
    PrepareClosing();
    ShowInMain();
    // With the focus on Cancel, a Space pressed right after the window opens does not start the
    // closing.
    BitBtnCancel->setFocus();
}

// Sets up month, title, files and registers in that order. A step that fails leaves Ok disabled
// and returns, yet Execute still shows the window, so the operator sees the page and can close it.
void TFormEndMonth::PrepareClosing() {
    dm_.Shell().SetHelpTopic(HelpTopic());
    cbArc->setChecked(true);
    closing_->CancelRequested = false;
    // The month closed is the base's: one another workstation has closed since this one read it is not closed again.
    closing_->ReadBaseMonth();
    TakeBaseMonth();
    // The periods come from the working date, so this has to follow TakeBaseMonth; before it they
    // could describe a month that is already closed.
    closing_->SetPeriods(dm_.Month().WorkDate);
    stage_ = 1;
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(dm_.Month().WorkDate, y, m, d);
    setWindowTitle(QStringLiteral(" ") + MonthName(m, false) + u' ' + QString::number(y) + u' ' +
                   dm_.Shell().GetLangItem(QStringLiteral("YearWhen")).toLower());
    ShowStageText(false, 0);

    if (!OnlyConnectionToDatabase(dm_, this)) {
        BitBtnOk->setEnabled(false);
        return;
    }
    const ModelResult<void> bound = closing_->BindFiles(
        DatabaseWorkFolder() + QStringLiteral("/Work"),
        dm_.Shell().DumpPrefix());
    if (!ShowResult(this, bound, CapError + QStringLiteral(" - не могу создать временный файл!!!\r\n"))) {
        BitBtnOk->setEnabled(false);
        return;
    }
    const ModelResult<void> prepared = closing_->PrepareRegisters();
    // A failure of PrepareRegisters is carried over into plain, so the one check below covers both
    // steps and shows whichever message applies.
    const ModelResult<QStringList> plain =
        prepared.Ok() ? closing_->NonTransactionalTables() : ModelResult<QStringList>(prepared.Status());
    if (!plain.Ok()) {
        BitBtnOk->setEnabled(false);
        ShowResult(this, plain);
        return;
    }
    // Tables without transactions do not stop the closing: the operator is warned and Ok stays
    // enabled. RunWriteStage asks for the same list again to decide how long to wait for the
    // archive.
    if (!plain->isEmpty())
        ShowWarning(this, QStringLiteral("Таблицы ") + plain->join(QStringLiteral(", ")) +
                              QStringLiteral(" не поддерживают транзакции (не InnoDB): при сбое записи регистров "
                                             "часть изменений останется. Рекомендуется сделать архив."));
}

void TFormEndMonth::ShowStageText(bool showTotals, double mark) {
    // The braces fill TStageTotals by position, so this order has to follow the order of its
    // fields.
    TStageTotals t{closing_->OpeningDebit, closing_->OpeningCredit, closing_->ChargedTotal, closing_->PaidTotal,
                   closing_->ErrorCount};
    RichView->setHtml(EndMonthStageHtml(mark, showTotals, t, dm_.Shell().GetLangItem(QStringLiteral("Done!")),
                                        dm_.Shell().GetLangItem(QStringLiteral("SuccessfulCompletion!"))));
}

// Pressing Ok in stage 1 clears the error count of an earlier run; later stages keep it, as the
// page still shows it. The start time is renewed on each call, so the clock in the status bar
// counts the current stage and not the whole closing.
void TFormEndMonth::BitBtnOkClick() {
    closing_->ErrorCount = stage_ == 1 ? 0 : closing_->ErrorCount;
    startTime_ = QDateTime::currentDateTime();
    switch (stage_) {
    case 1: RunControlStage(); break;
    case 2: RunArchiveStage(); break;
    default: RunWriteStage(); break;
    }
}

// Progress is scaled to thousandths, so large row counts fit the int range of the bar: 250 of 400
// gives 625. A total of 0 shows an empty bar instead of dividing by zero. The processEvents call
// lets a click on Cancel or on the close box arrive in the middle of a stage.
void TFormEndMonth::StepProgress(qint64 done, qint64 total, const QString& pane) {
    Progress->setRange(0, 1000);
    Progress->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
    StatusPane->setText(pane);
    ShowElapsed();
    QApplication::processEvents();
}

void TFormEndMonth::ShowElapsed() {
    TimePane->setText(EndMonthElapsedText(startTime_.secsTo(QDateTime::currentDateTime())));
    TimePane->setMinimumWidth(TimePane->fontMetrics().horizontalAdvance(TimePane->text()) + 50);
}

// Other windows are closed and exclusive work is announced before anything is computed. The
// outcome then decides stage_: it moves to 2 once the figures are shown, and stays 1 after a
// cancel or a failure.
void TFormEndMonth::RunControlStage() {
    shell_.CloseAllWindows(QStringLiteral("FormEndMonth"));
    ShowResult(nullptr, dm_.ExclusiveMode(true, QStringLiteral("end")));
    // Remembered so that closeEvent ends the exclusive mode; a window closed before the first Ok
    // never entered it and leaves it alone.
    exclusive_ = true;
    BitBtnOk->setEnabled(false);
    BitBtnHelp->setEnabled(false);
    cbArc->setEnabled(false);
    ShowStageText(false, 1);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Must be set before the first progress callback: events are pumped there, and closeEvent
    // would otherwise delete the work files and drop the archive under the running stage.
    running_ = true;
    // The archive reads the snapshot of this moment while stage 1 computes (stage 1 only reads).
    if (cbArc->isChecked()) StartArchive();
    const ModelResult<TMonthClosing::Result> run = closing_->RunControlStage();
    ShowResult(this, run, CapError + QStringLiteral("!!!\n\r"));
    // A run that is not Ok still carries its outcome in Detail(), which is how a cancel is told
    // from a failure below.
    const TMonthClosing::Result result = run.Ok() ? run.Value() : run.Detail();
    running_ = false;
    QApplication::restoreOverrideCursor();
    Progress->setValue(0);
    BitBtnHelp->setEnabled(true);
    // A closing that cannot go on keeps no archive.
    if (result != TMonthClosing::Result::Done || closing_->ErrorCount > 0) archive_.reset();
    // Ok stays disabled after a cancel, and CancelRequested stays set until PrepareClosing clears
    // it, so the closing has to be begun again in a new window.
    if (result == TMonthClosing::Result::Cancelled) {
        ShowStageText(false, 6);
        return;
    }
    if (result == TMonthClosing::Result::Failed) {
        // Stage 1 did not end: it is not shown done, and the operator may run it again.
        ShowStageText(false, 0);
        BitBtnOk->setEnabled(true);
        return;
    }
    ShowStageText(true, 1.5);
    stage_ = 2;
    cbArc->setEnabled(true);
    // Any error blocks the way on: with 3 errors the archive has been dropped above, the page says
    // 3 in red, Ok stays off and the protocol opens.
    BitBtnOk->setEnabled(result == TMonthClosing::Result::Done && closing_->ErrorCount == 0);
    if (closing_->ErrorCount > 0) ShowErrorProtocol();
}

// The dump is owned by archive_, and the reference here is borrowed to set it up. Everything is
// set before Start, with the PrepareArchive hook last so that it can override the settings above
// it. An empty DumpFolder leaves the dump's own base folder in place.
void TFormEndMonth::StartArchive() {
    archive_ = std::make_unique<TClosingArchive>(std::make_unique<TDumpSQL>(dm_));
    TDumpSQL& dump = archive_->Dump();
    if (!DumpFolder.isEmpty()) dump.BaseFolder = DumpFolder;
    dump.ZipIt = true;
    dump.ZipCaption = dm_.Shell().GetLangItem(QStringLiteral("Packing..."));
    dump.Name = EndDumpFileName(dm_.Shell().DumpPrefix(),
                                closing_->ClosingPeriod);
    dump.StartTime = QDateTime::currentDateTime();
    if (PrepareArchive) PrepareArchive(dump);
    archive_->Start();
}

void TFormEndMonth::RunArchiveStage() {
    // Without the box stage 3 runs alone; with it, the archive started with stage 1 (or now, when it was dropped
    // since) is waited for by stage 3 before its commit.
    if (cbArc->isChecked() && !archive_) StartArchive();
    // Stage 2 does no waiting itself: it goes on to stage 3 within the same press of Ok, through
    // BitBtnOkClick.
    stage_ = 3;
    BitBtnOkClick();
}

// Keeps the window alive while stage 3 is held up: pump redraws the progress and handles events,
// which is what lets a click on Cancel reach the archive. With whole false it waits for the
// snapshot alone, with true for the finished archive.
void TFormEndMonth::WaitForArchive(bool whole) {
    const auto pump = [this] {
        StatusPane->setText(archive_->Dump().ZipCaption + archive_->Dump().Name);
        Progress->setRange(0, 1000);
        const qint64 total = archive_->RowsTotal();
        // The rows done are capped at the total, so 1200 rows against a total of 1000 give 1000, a
        // full bar, and not a value out of range.
        Progress->setValue(total > 0 ? static_cast<int>(std::min<qint64>(archive_->RowsDone(), total) * 1000 / total) : 0);
        ShowElapsed();
        QApplication::processEvents();
    };
    dumping_ = true;
    // Resets the flag on every way out, including the exception of a failed archive. Were it left
    // set, the Cancel handler would go on speaking to the archive and no longer close the window.
    struct TDone {
        bool& dumping;
        ~TDone() { dumping = false; }
    } done{dumping_};
    BitBtnCancel->setEnabled(true);
    if (whole) archive_->WaitWritten(pump);
    else archive_->WaitForSnapshot(pump);
}

// Writes the registers, tied to the archive by two callbacks when there is one. It ends in one of
// four ways: the archive failed and the operator goes on without it, the archive failed and he
// goes back to stage 2, the write did not succeed, or the month is closed.
void TFormEndMonth::RunWriteStage() {
    ShowStageText(true, archive_ ? 2 : 3);
    BitBtnOk->setEnabled(false);
    BitBtnHelp->setEnabled(false);
    cbArc->setEnabled(false);  // the archive stage 3 waits for stays until it ends
    QApplication::setOverrideCursor(Qt::WaitCursor);
    running_ = true;
    if (archive_) {
        // Stage 3 writes once the archive's snapshot is taken (tables that keep no transactions would show its
        // writes to the archive: then only once the archive is whole) and commits once the archive is whole.
        // Tables whose engine cannot be read are waited for as ones that keep no transactions.
        const ModelResult<QStringList> tables = closing_->NonTransactionalTables();
        // When true, BeforeWrites already waits for the whole archive, and BeforeCommit then finds
        // it ended and leaves the page at mark 3.
        const bool plain = !tables.Ok() || !tables->isEmpty();
        closing_->BeforeWrites = [this, plain] {
            WaitForArchive(plain);
            ShowStageText(true, 3);
        };
        closing_->BeforeCommit = [this] {
            // An ended archive is still passed to the wait, because that is where its failure is
            // raised, and it has to come before the commit. The early return merely spares the
            // page a jump back to mark 2.
            if (archive_->Ended()) return WaitForArchive(true);
            ShowStageText(true, 2);
            WaitForArchive(true);
            ShowStageText(true, 3);
        };
    }
    const ModelResult<TMonthClosing::Result> run = closing_->RunWriteStage();
    const TMonthClosing::Result result = run.Ok() ? run.Value() : run.Detail();
    // Both callbacks use archive_, which may be dropped just below; left in place, a repeated run
    // without an archive would call into nothing.
    closing_->BeforeWrites = closing_->BeforeCommit = nullptr;
    running_ = false;
    QApplication::restoreOverrideCursor();
    Progress->setValue(0);
    BitBtnHelp->setEnabled(true);
    cbArc->setEnabled(result != TMonthClosing::Result::Done);
    if (result != TMonthClosing::Result::Done && archive_ && archive_->Ended() && !archive_->Written()) {
        // The archive failed: nothing was written. Going on without it runs stage 3 again alone.
        const QString failure = archive_->Failure();
        archive_.reset();
        BitBtnOk->setEnabled(true);
        if (AskYesNo(this, QStringLiteral("Архив не создан: ") + failure +
                               QStringLiteral("\nПродолжить завершение месяца без архива?"))) {
            // The nested call cannot come back to this branch, because archive_ is now null and
            // the condition needs one; it also sets no callbacks and starts at mark 3.
            RunWriteStage();
            return;
        }
        // After a No the next Ok goes through RunArchiveStage again, which starts a new archive if
        // the box is still ticked.
        stage_ = 2;
        ShowStageText(true, 1.5);
        return;
    }
    if (result != TMonthClosing::Result::Done) {
        // Nothing was written by this closing: the operator may try again or close the window. A base that another
        // workstation has moved on meanwhile is taken as it is, and there is nothing left to close here.
        ShowStageText(true, 1.5);
        // Here stage_ stays 3, so the next Ok repeats the write directly, unless the base month
        // has moved and Ok is switched off.
        const bool moved = TakeBaseMonth();
        BitBtnOk->setEnabled(!moved);
        ShowResult(this, run, QStringLiteral("Регистры не записаны, расчетный месяц не изменен.\r\n") + CapError + u' ');
        return;
    }
    ShowStageText(false, 5);
    // If the base's month has just been taken, adding one more would skip a month. Otherwise the
    // date moves from the first of the month: 31 January becomes 1 January and then 1 February, so
    // the length of the month plays no part.
    if (!TakeBaseMonth()) {
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(dm_.Month().WorkDate, y, m, d);
        dm_.SetWorkDate(tdt::IncMonth(tdt::EncodeDate(y, m, 1), 1));
    }
    StatusPane->setText(dm_.Shell().GetLangItem(QStringLiteral("Done")) + QStringLiteral("..."));
    // Missing accounts do not undo the closing; they are reported after it has succeeded.
    if (closing_->MissingAccounts > 0) ShowErrorProtocol();
}

// Compares year and month and ignores the day: a working date of 15 March against a base date of 1
// March counts as equal and is kept. An empty base month changes nothing.
bool TFormEndMonth::TakeBaseMonth() {
    const double base = closing_->BaseMonth;
    if (base == tdt::kEmpty) return false;
    int y = 0, m = 0, d = 0, by = 0, bm = 0, bd = 0;
    tdt::DecodeDate(dm_.Month().WorkDate, y, m, d);
    tdt::DecodeDate(base, by, bm, bd);
    if (y == by && m == bm) return false;
    dm_.SetWorkDate(base);
    return true;
}

// The file is read whole into the document, so the protocol window does not depend on it after
// closeEvent has deleted it. If it cannot be opened, the protocol shows its heading alone.
void TFormEndMonth::ShowErrorProtocol() {
    QFile file(closing_->ErrorFile);
    QString text;
    if (file.open(QIODevice::ReadOnly)) text = codepage::FromCp1251(file.readAll());
    auto doc = std::make_unique<richdoc::Document>();
    richdoc::TextStyle title;
    title.bold = true;
    title.color = QColor(0x80, 0, 0);
    title.size = 12;
    const int titleStyle = doc->FindOrAddStyle(title);
    doc->AddParagraph(QStringLiteral("Протокол ошибок"), titleStyle, 0);
    doc->AddParagraph(QString(), 0, 0);
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) doc->AddParagraph(line, 0, 0);
    OpenDocumentWindow(QStringLiteral("Протокол ошибок"), std::move(doc), true);
}

// While a stage runs the event is ignored whatever the answer: a Yes just sets CancelRequested,
// and the window has to be closed again once the stage has stopped. When idle it removes the
// temporary files and drops the archive before it ends the exclusive mode.
void TFormEndMonth::closeEvent(QCloseEvent* event) {
    if (running_) {
        // During the dump closing is refused; otherwise the operator may interrupt at the next account.
        if (!dumping_ && AskYesNo(this, QStringLiteral("Хотите прервать завершение месяца?")))
            closing_->CancelRequested = true;
        event->ignore();
        return;
    }
    if (!closing_->WorkFile.isEmpty()) QFile::remove(closing_->WorkFile);
    if (!closing_->ErrorFile.isEmpty()) QFile::remove(closing_->ErrorFile);
    archive_.reset();
    if (exclusive_) ShowResult(nullptr, dm_.ExclusiveMode(false, QString()));
    exclusive_ = false;
    TWorkWindow::closeEvent(event);
}

bool TFormEndMonth::OkEnabled() const { return BitBtnOk->isEnabled(); }
bool TFormEndMonth::CancelEnabled() const { return BitBtnCancel->isEnabled(); }
// Goes through the real button, so a disabled Cancel does nothing here either.
void TFormEndMonth::CancelClick() { BitBtnCancel->click(); }
bool TFormEndMonth::ArchiveChosen() const { return cbArc->isChecked(); }
// A change made here fires the same toggled handler as a click, so unticking also discards a
// started archive.
void TFormEndMonth::ChooseArchive(bool on) { cbArc->setChecked(on); }

void RegisterMonthClosingWindows(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kMonthClosing), [&dm](const QVariantMap&) {
        // A second call while the window is open counts as handled and creates nothing. The lambda
        // holds dm by reference, so dm has to outlive the factory.
        if (dm.Shell().ChildActive(QStringLiteral("FORMENDMONTH"))) return true;
        auto* w = new TFormEndMonth(dm.Shell(), dm);
        w->Execute();
        return true;
    });
}
