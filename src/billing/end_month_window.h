// The month-closing window: leads the operator through the three stages of closing the working month. Stage 1
// computes and checks the control figures of every account (the work file), stage 2 optionally dumps the
// database, stage 3 writes the registers and moves the working month on (TMonthClosing). It runs only while this
// workstation is the only one connected, and marks the database as in exclusive work while it runs.
//
// The archive of stage 2 (TClosingArchive) starts with stage 1 and is written from the snapshot of that moment
// while stage 1 computes and the operator reads the figures; stage 3 writes while it is still being written and
// commits only once it is whole. An archive that fails rolls stage 3 back, and the operator is asked whether to go
// on without it.
#pragma once

#include "billing/closing_archive.h"
#include "billing/month_closing.h"
#include "shell/work_window.h"

#include <QDateTime>
#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;
class QStatusBar;
class QTextBrowser;
class TDMform;
class TDumpSQL;
class ShellServices;
class WindowFactory;

// The stage text as HTML: mark 0 (before stage 1), 1 (stage 1 running), 1.5 (control figures shown), 2, 3 (those
// stages running), 5 (done) and 6 (cancelled). Totals shown grouped (Money::GroupedText) with marks 1.5 and later
// when ShowTotals. Only the stages before the mark carry a tick.
struct TStageTotals {
    Money OpeningDebit, OpeningCredit, Charged, Paid;
    int Errors = 0;
};
QString EndMonthStageHtml(double mark, bool showTotals, const TStageTotals& totals, const QString& doneText,
                          const QString& successText);
// Elapsed time "h:" (hours only when > 0) + minutes + ":" + seconds with two digits.
QString EndMonthElapsedText(qint64 seconds);

class TFormEndMonth : public TWorkWindow {
    Q_OBJECT
public:
    TFormEndMonth(ShellServices& shell, TDMform& dm, QWidget* parent = nullptr);
    ~TFormEndMonth() override;

    // Prepares the closing and shows the window in the work area.
    void Execute();
    void BitBtnOkClick();

    int Stage() const { return stage_; }
    bool Running() const { return running_; }
    // Stage 3 waits for the archive (Cancel then stops the archive).
    bool WaitingForArchive() const { return dumping_; }
    // The archive started with stage 1 has been written whole.
    bool ArchiveWritten() const { return archive_ && archive_->Written(); }
    TMonthClosing& Closing() { return *closing_; }
    // The stage text shown (plain).
    QString StageText() const;
    QString StageHtml() const;  // the same with its markup (the stage items' markers)

    // ---- for tests: the buttons' states, a click on Cancel, the box "Создать архив".
    bool OkEnabled() const;
    bool CancelEnabled() const;
    void CancelClick();
    bool ArchiveChosen() const;
    void ChooseArchive(bool on);

    // Where the archive of stage 2 is written (its "<database>/Backup" folder); the user's application-data
    // folder when empty.
    QString DumpFolder;
    // Called with each archive's dump before it starts (tests hold it back or make it fail).
    std::function<void(TDumpSQL&)> PrepareArchive;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QTextBrowser* RichView;
    QStatusBar* StatusBar;
    QLabel* StatusPane;
    QProgressBar* Progress;
    QLabel* TimePane;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnHelp;
    QPushButton* BitBtnCancel;
    QCheckBox* cbArc;

    void PrepareClosing();
    void ShowStageText(bool showTotals, double mark);
    void RunControlStage();
    void RunArchiveStage();
    void RunWriteStage();
    // The closing's BaseMonth becomes the working month when it differs from it; true when it did.
    bool TakeBaseMonth();
    void StartArchive();
    // Waits inside stage 3 for the archive, showing its progress; raises EClosingArchiveFailed.
    void WaitForArchive(bool whole);
    void ShowElapsed();
    void ShowErrorProtocol();
    void StepProgress(qint64 done, qint64 total, const QString& pane);

    ShellServices& shell_;
    TDMform& dm_;
    std::unique_ptr<TMonthClosing> closing_;
    int stage_ = 1;
    bool running_ = false;
    bool dumping_ = false;
    std::unique_ptr<TClosingArchive> archive_;  // the archive being written or written, from stage 1 on
    bool exclusive_ = false;
    QDateTime startTime_;
};

// Registers the command "endperiod" with the window factory.
void RegisterMonthClosingWindows(WindowFactory& factory, TDMform& dm);
