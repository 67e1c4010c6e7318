// The report dialog of the record editor.
#include "reports/edit_report_window.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/form_desc.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "platform/richdoc/container.h"
#include "platform/tdatetime.h"
#include "reports/copy_disk.h"
#include "reports/document_window.h"
#include "reports/report_parms.h"
#include "script/account_charges.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/charges.h"
#include "script/editor_form.h"
#include "script/environment.h"
#include "script/script_tables.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/date_frames.h"
#include "windows/key_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

// PlaceClient reserves this height at the bottom, and FillControls adds the same amount to the
// window so that the pages keep their laid-out height. Both must use this one value.
constexpr int kStatusHeight = 24;

// The comparison is case-sensitive, so an element's type must be in capitals to match, unlike the
// function names, which are compared without case.
bool IsKind(const TObjInfo& e, const char* kind) { return e.Type == QLatin1String(kind); }

}  // namespace

TFormEditReport::TFormEditReport(TDMform& dm, QWidget* parent) : TFormEditN(dm, parent) {
    // The editor's page, at its section on a report's form.
    SetHelpTopic(QStringLiteral("mvqeditn.htm#report"));
    // def_ is still unfilled at this point; ReadFormDescription reads the report into the same
    // member later.
    run_ = std::make_unique<TEditReportRun>(dm, def_);
    status_ = new QWidget(this);
    status_->setObjectName(QStringLiteral("StatusBar1"));
    auto* row = new QHBoxLayout(status_);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(4);
    pane_ = new QLabel(status_);
    pane_->setMinimumWidth(120);
    progress_ = new QProgressBar(status_);
    progress_->setTextVisible(false);
    // A range of 0 to 1 at value 0 is the idle look, which ProgressOff restores. A range of 0 to 0
    // would make Qt show a moving busy bar instead.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setEnabled(false);
    timeLabel_ = new QLabel(status_);
    timeLabel_->setMinimumWidth(50);
    timeLabel_->setAlignment(Qt::AlignCenter);
    output_ = new QToolButton(status_);
    output_->setObjectName(QStringLiteral("OutputButton"));
    // The button has no action of its own: a press opens the menu at once.
    output_->setPopupMode(QToolButton::InstantPopup);
    output_->setAutoRaise(true);
    auto* menu = new QMenu(output_);
    // The three menu texts are only placeholders until FillControls sets the translated ones.
    excelAction_ = menu->addAction(QStringLiteral("Excel"), this, [this] { ChooseOutput(true); });
    wordAction_ = menu->addAction(QStringLiteral("Word"), this, [this] { ChooseOutput(false); });
    menu->addSeparator();
    lastAction_ = menu->addAction(QStringLiteral("LastReport"), this, [this] { OpenLastReport(); });
    output_->setMenu(menu);
    // The text pane and the progress bar share the spare width two to three; the time label and
    // the button get no stretch.
    row->addWidget(pane_, 2);
    row->addWidget(progress_, 3);
    row->addWidget(timeLabel_);
    row->addWidget(output_);

    // The run asks the user through the program's dialogs and windows.
    run_->AskParms = [this](TArrInfoParm& parms, const QString& kind, const QString& title) {
        TFormParms dialog(this);
        return dialog.Execute(parms, kind, title);
    };
    run_->ShowDocument = [](const QString& caption, std::unique_ptr<richdoc::Document> doc, bool readOnly) {
        OpenDocumentWindow(caption, std::move(doc), readOnly);
    };
    run_->OpenFile = [](const QString& file) { return OpenWrittenFile(file); };
    // The request is cleared as it is read, so one press of the stop button leads to one question.
    // If the user chooses to go on, the run continues until stop_ is set again.
    run_->StopRequested = [this] {
        const bool asked = stop_;
        stop_ = false;
        return asked;
    };
    run_->AskStop = [this](const QString& question) { return AskYesNo(this, question); };
    run_->CopyFiles = [this](const QStringList& files, const QString& folder) {
        TCopyDiskForm dialog(this);
        dialog.Files = files;
        return dialog.Execute(folder);
    };
    // Handling events inside the run lets a press of the stop button arrive while Run is still on
    // the stack. It also lets other clicks and a close request in, which is why RunReport and
    // closeEvent test running_.
    run_->Pump = [] { QCoreApplication::processEvents(); };
    // A maximum of zero or less ends the display. Otherwise the first call sets the range and
    // later calls only move the bar: after a first maximum of 200, a call with 300 and position
    // 250 still shows 200 of 200, until ProgressOff allows a new range.
    run_->Progress = [this](int max, int position, const QString& text) {
        if (max <= 0) {
            ProgressOff();
            return;
        }
        if (!progressShown_) ProgressOn(static_cast<unsigned>(max));
        SetPartsComplete(static_cast<unsigned>(position));
        pane_->setText(text);
        ShowTimeInfo();
    };
}

TFormEditReport::~TFormEditReport() = default;

// ---- the description

bool TFormEditReport::ReadFormDescription() {
    const QString alias = model_.Exec.ObjectAlias;
    const ModelResult<bool> read = ReadEditReport(dm_, alias, def_);
    // Two failures are told apart here: a read that failed is shown by ShowResult, while a read
    // that succeeded with the value false means no report has this alias and gets its own message
    // with the alias.
    if (!ShowResult(nullptr, read)) return false;
    if (!read.Value()) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundDescReport")) + QStringLiteral(" \"") + alias +
                               QStringLiteral("\"!!!"));
        return false;
    }
    model_.FormCaption = def_.Name;
    setWindowTitle(def_.Name);
    QStringList lines;
    // The dialog's lines become model_.Items, and the loops below use an item's index there to get
    // its widget from ElementControl.
    for (const QString& l : def_.Dialog) lines << l;
    ReadFormInfo(lines, model_.Items);
    // The window's period: the last run's, unless the header asks for the working month.
    date1_ = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("min"));
    date2_ = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("max"));
    // A first date of 0 means no period is stored with the report, and both dates are then left at
    // the working month. RestoreValues may still replace either date from the values file.
    if (def_.Date1 != 0 && !def_.Define.NowDate) {
        date1_ = def_.Date1;
        date2_ = def_.Date2;
    }
    return true;
}

QStringList TFormEditReport::ProcedureText() {
    std::vector<TServices> services;
    // A charges object of this type already holds the service list, so it is reused; with another
    // type, or none, the list is read through dm_.
    if (auto* charges = dynamic_cast<TServiceCharges*>(dm_.Charges)) services = charges->ServiceList;
    else services = ReadServiceList(dm_);
    // The list is emptied before BuildServiceScript receives it, so nothing from an earlier call
    // remains. RunOnActive later hands it to the script's charge state, so DeclareVariables has to
    // run before it.
    fixedList_.clear();
    return BuildServiceScript(dm_, services, &def_.Procedures, fixedList_, def_.Define.Procedures);
}

void TFormEditReport::DeclareVariables() {
    // The base class goes first because the compile below dereferences model_.Vars and
    // model_.Arrays. The result of the compile is only shown, so a script error does not stop this
    // method's caller.
    TFormEditN::DeclareVariables();
    // The element scripts may call the report's procedures.
    ShowResult(nullptr,
               AttemptScript([this] { model_.Procs = CompileProcFile(ProcedureText(), *model_.Vars, *model_.Arrays); }));
}

// ---- filling

TFrameDate* TFormEditReport::PeriodFrame() const {
    // The first period element with a real TFrameDate wins; an element whose control is missing or
    // of another class is passed over. A null result makes RunReport fall back to the working
    // month.
    for (int i = 0; i < model_.Items.size(); ++i)
        if (IsKind(model_.Items[i], "SYSTEMDATE"))
            if (auto* f = qobject_cast<TFrameDate*>(ElementControl(i))) return f;
    return nullptr;
}

TFrameKey* TFormEditReport::KeyFrame() const {
    // The search works as in PeriodFrame. With a null result RunReport leaves the key caption and
    // condition in the context at their defaults.
    for (int i = 0; i < model_.Items.size(); ++i)
        if (IsKind(model_.Items[i], "SYSTEMKEY"))
            if (auto* f = qobject_cast<TFrameKey*>(ElementControl(i))) return f;
    return nullptr;
}

// The sort box is recognised by its function name, not by its element name. The first match ends
// the search even if its control is no combo box, and the result is then null.
QComboBox* TFormEditReport::SortChooser() const {
    for (int i = 0; i < model_.Items.size(); ++i)
        if (IsKind(model_.Items[i], "COMBOBOX") && model_.Items[i].FunctionExec.compare(QLatin1String("Sort"), Qt::CaseInsensitive) == 0)
            return qobject_cast<QComboBox*>(ElementControl(i));
    return nullptr;
}

void TFormEditReport::UpdateOutputMenu() {
    // Only a report of the template kind can lose an output choice here: Excel needs an Excel
    // sheet in the mask and rich text needs a text sheet. For other kinds both entries stay as
    // they are.
    if (def_.Kind == u"template") {
        excelAction_->setEnabled(!def_.Mask.ItemExcelSheet.isEmpty());
        wordAction_->setEnabled(!def_.Mask.ItemSheet.isEmpty());
    }
    excelAction_->setCheckable(true);
    wordAction_->setCheckable(true);
    // A click on a checkable action toggles its mark, so picking the entry already chosen would
    // clear it. Setting both marks from excel_ puts that right, and setChecked does not emit
    // triggered, so ChooseOutput is not entered again.
    excelAction_->setChecked(excel_);
    wordAction_->setChecked(!excel_);
    output_->setText(excel_ ? QStringLiteral("Excel") : QStringLiteral("Word"));
    output_->setIcon(dm_.Shell().Icon(excel_ ? 93 : 41));
    // The Excel result is known only after a run in this window, because lastExcel_ starts empty.
    // The rich text name comes from the report's id, so a file left by an earlier session is found
    // too.
    const QString last = excel_ ? lastExcel_ : TEditReportRun::RichResultFile(def_.Id);
    const bool exists = !last.isEmpty() && QFileInfo::exists(last);
    lastAction_->setEnabled(exists);
    // A button whose function is "LastReport" too.
    for (int i = 0; i < model_.Items.size(); ++i)
        if (IsKind(model_.Items[i], "BITBTN") &&
            model_.Items[i].FunctionExec.compare(QLatin1String("LastReport"), Qt::CaseInsensitive) == 0)
            if (QWidget* b = ElementControl(i)) b->setEnabled(exists);
}

void TFormEditReport::ChooseOutput(bool excel) {
    excel_ = excel;
    // Whether Excel is also used for the result depends on the mask having a sheet for it;
    // FillControls applies the same rule to the starting choice.
    excelResult_ = excel && !def_.Mask.SumExcelSheet.isEmpty();
    UpdateOutputMenu();
}

void TFormEditReport::FillControls() {
    // The order in this method matters: the layout comes first, then the analyzer and its tables,
    // the lookup lists, the saved and starting values, the OnActive script and last the Activate
    // events, each relying on what was set up before it.
    LayoutPages();
    excelAction_->setText(Lang(QStringLiteral("OutputExcel")));
    wordAction_->setText(Lang(QStringLiteral("OutputWord")));
    lastAction_->setText(Lang(QStringLiteral("LastReport")));
    excel_ = UseExcelTemplate(def_.Define.Format, def_.Kind, def_.Mask);
    excelResult_ = excel_ && !def_.Mask.SumExcelSheet.isEmpty();
    UpdateOutputMenu();
    // The window grows by the status strip.
    resize(width(), height() + kStatusHeight);

    // The script analyzer of the element events: the main table, for "accounts" on the current account.
    model_.Analyzer = CreateAnalyzer(QStringLiteral("Report \"") + def_.Alias + u'"', *model_.Vars, *model_.Arrays, *model_.Procs);
    model_.Analyzer->LendModule(&dm_);
    SetScriptEditor(*model_.Analyzer, this);
    // The period goes to the scripts both as dates and as the keys made from them, so the two
    // pairs must come from the same values.
    model_.Analyzer->Period = TDateRange{date1_, date2_, DateTimeToKey(0, QString(), date1_), DateTimeToKey(0, QString(), date2_)};
    // A failed table read is shown to the user and the dialog still opens.
    ShowResult(nullptr, Attempt([this] {
        TScriptTables& tables = ScriptTables(*model_.Analyzer);
        if (def_.IdTable == u"accounts") {
            // The account id is handed over as text and never below zero: a current id of -1
            // becomes "0".
            tables.AccountId = QString::number(std::max(0, dm_.Registry().CurrentId(QStringLiteral("accounts"), 0)));
        }
        if (!def_.IdTable.isEmpty()) {
            // The tables are placed on the current record here, with 0 when the registry has none,
            // whereas RunOnActive passes 0 in any case.
            tables.LoadTables(def_.IdTable, dm_.Registry().CurrentId(def_.IdTable, 0));
        }
    }));
    if (Pages()->count() > 0) Pages()->setCurrentIndex(0);
    dm_.SetRussian();

    for (int i = 0; i < model_.Items.size(); ++i) {
        // Only combo boxes with a lookup source and an existing control are filled. This precedes
        // RestoreValues because a key or index can be selected only once the rows are there.
        if (!IsKind(model_.Items[i], "COMBOBOX") || model_.Items[i].Sprav.isEmpty() || !ElementControl(i)) continue;
        // Each list is read in its own attempt, so one failing lookup is shown and the remaining
        // ones are still filled.
        ShowResult(nullptr, Attempt([this, i] { FillLookup(i); }));
    }
    RestoreValues();
    StartingValues();
    // The frame gets its dates only now because RestoreValues may have changed date1_ and date2_.
    if (TFrameDate* frame = PeriodFrame()) frame->SetDates(date1_, date2_);
    if (TFrameKey* key = KeyFrame()) key->BaseTable = def_.IdTable;
    // The script runs after the controls have their values, since RunOnActive copies those values
    // into the script variables first.
    ShowResult(nullptr, AttemptScript([this] { RunOnActive(); }));
    for (int i = 0; i < model_.Items.size(); ++i)
        if (ElementControl(i)) RunEvent(i, TEditEvent::Activate);
    // The size is noted after the resize above, so it includes the status strip.
    formSize_ = size();
    if (SaveButton()) SaveButton()->setFocus();
}

QList<TDialogValue> TFormEditReport::DialogValues() {
    QList<TDialogValue> out;
    for (int i = 0; i < model_.Items.size(); ++i) {
        const TObjInfo& e = model_.Items[i];
        // An element without a name has no key to be saved under, and one without a widget has no
        // value to read.
        if (e.Name.isEmpty() || !ElementControl(i)) continue;
        TEditorControl* c = FindControl(e.Name);
        if (!c) continue;
        QString value;
        switch (c->Kind()) {
        case TControlKind::SpinEdit:
        case TControlKind::TextEdit:
        case TControlKind::ButtonEdit: value = c->Text(); break;
        case TControlKind::NumericEdit: value = editor::NumericValueText(c->Number()); break;
        case TControlKind::RadioGroup:
        case TControlKind::ListBox:
        case TControlKind::ComboBox:
            // With nothing selected the value stays empty but the entry is still added.
            // RestoreValues cannot read the empty text as a number and then sets index 0.
            if (c->ItemIndex() >= 0) value = QString::number(c->ItemIndex());
            break;
        case TControlKind::CheckBox: value = c->Checked() ? QStringLiteral("1") : QStringLiteral("0"); break;
        case TControlKind::LookupCombo:
            if (!c->KeyValue().IsEmpty()) value = c->KeyValue().ToText();
            break;
        // This continue belongs to the loop, so other kinds of control get no entry at all. The
        // period is not lost by that, because SaveValues writes date1_ and date2_ separately.
        default: continue;
        }
        out.push_back({e.Name, value});
    }
    return out;
}

void TFormEditReport::SaveValues() {
    const QString file = ValuesFile();
    // The run calls this through its context, after RunReport has taken the frame's period into
    // date1_ and date2_. A failed write gives only a warning and does not stop the run.
    if (!WriteDialogValuesFile(file, DialogValuesText(date1_, date2_, run_->CopyFolder, DialogValues())))
        ShowWarning(nullptr, Lang(QStringLiteral("ErrWriteFile")) + QStringLiteral(" \"") + file + QLatin1Char('"'));
}

void TFormEditReport::RestoreValues() {
    QList<TDialogValue> values;
    // Without a readable values file the dates and controls keep what they already have.
    if (!ReadDialogValuesFile(ValuesFile(), values)) return;
    for (const TDialogValue& v : values) {
        const QString key = v.Key.trimmed();
        double date = 0;
        // Dat1, Dat2 and PathCopy are reserved keys tested before the controls, so an element with
        // one of these names would never get its value back. A date that cannot be read leaves the
        // earlier one in place.
        if (key.compare(QLatin1String("Dat1"), Qt::CaseInsensitive) == 0) {
            if (TryStrToDate(v.Value.trimmed(), date)) date1_ = date;
            continue;
        }
        if (key.compare(QLatin1String("Dat2"), Qt::CaseInsensitive) == 0) {
            if (TryStrToDate(v.Value.trimmed(), date)) date2_ = date;
            continue;
        }
        if (key.compare(QLatin1String("PathCopy"), Qt::CaseInsensitive) == 0) {
            run_->CopyFolder = v.Value;
            continue;
        }
        TEditorControl* c = FindControl(key);
        // A saved name that no longer has a control in the dialog is ignored, so an older values
        // file still loads after the dialog was changed.
        if (!c) continue;
        bool ok = false;
        const int number = v.Value.trimmed().toInt(&ok);
        switch (c->Kind()) {
        case TControlKind::SpinEdit:
        case TControlKind::NumericEdit: c->SetNumber(TextToFloat(NumericChars(v.Value))); break;
        case TControlKind::TextEdit:
        case TControlKind::ButtonEdit: c->SetText(v.Value); break;
        case TControlKind::RadioGroup:
        case TControlKind::ListBox:
        case TControlKind::ComboBox: c->SetItemIndex(ok ? number : 0); break;
        case TControlKind::CheckBox: c->SetChecked(SavedCheckValue(v.Value)); break;
        case TControlKind::LookupCombo: c->SetKeyValue(::Value(static_cast<double>(ok ? number : 0))); break;
        default: break;
        }
    }
}

void TFormEditReport::StartingValues() {
    for (int i = 0; i < model_.Items.size(); ++i) {
        const TObjInfo& e = model_.Items[i];
        TEditorControl* c = e.Name.isEmpty() ? nullptr : FindControl(e.Name);
        if (!c || !ElementControl(i)) continue;
        // Combo boxes start on their first item or row; a radio group keeps its item but has one.
        if (c->Kind() == TControlKind::LookupCombo || c->Kind() == TControlKind::ComboBox) {
            // An empty box is left alone, since it has no row to select.
            if (auto* box = qobject_cast<QComboBox*>(ElementControl(i)); box && box->count() > 0) box->setCurrentIndex(0);
        } else if (c->Kind() == TControlKind::RadioGroup && c->ItemIndex() < 0) {
            c->SetItemIndex(0);
        }
    }
}

void TFormEditReport::RunOnActive() {
    const QString text = def_.OnActive.join(QStringLiteral("\r\n"));
    // A script of blank lines counts as none, so no analyzer is made for it.
    if (text.trimmed().isEmpty()) return;
    ValuesIntoVariables();
    // One analyzer compiles the text and gives up its code, and a second one, set up with the
    // window, period, columns and tables, runs it. Both share the same variables, arrays and
    // procedures, so the names resolve alike.
    auto an = CreateAnalyzer(QStringLiteral("Algorithm active form"), *model_.Vars, *model_.Arrays, *model_.Procs);
    an->LendModule(&dm_);
    TOperList code;
    an->Compile(text);
    an->GetCode(code);
    auto run = CreateAnalyzer(QStringLiteral("Algorithm active form"), *model_.Vars, *model_.Arrays, *model_.Procs);
    run->LendModule(&dm_);
    // Only the running analyzer is tied to this window, as the script touches controls when it
    // runs and not when it is compiled.
    SetScriptEditor(*run, this);
    run->Period = TDateRange{date1_, date2_, DateTimeToKey(0, QString(), date1_), DateTimeToKey(0, QString(), date2_)};
    // The script gets a pointer to the definition's own columns, not a copy, so changes made
    // through it reach the later run. def_ outlives this local analyzer.
    ReportControls(*run).ReportColumns = &def_.Columns;
    ChargeState(*run).FixedServices = fixedList_;
    TScriptTables& tables = ScriptTables(*run);
    if (!def_.IdTable.isEmpty()) tables.LoadTables(def_.IdTable, 0);
    run->Run(code);
}

void TFormEditReport::ValuesIntoVariables() {
    const QString owner;
    for (int i = 0; i < model_.Items.size(); ++i) {
        const TObjInfo& e = model_.Items[i];
        if (e.Name.isEmpty() || !ElementControl(i)) continue;
        TEditorControl* c = FindControl(e.Name);
        if (!c) continue;
        ::Value v;
        switch (c->Kind()) {
        case TControlKind::TextEdit:
        case TControlKind::ButtonEdit: v = ::Value(c->Text()); break;
        // The spin value is cut to a whole number, so 3.9 would become 3, and the variable is a
        // 64-bit integer.
        case TControlKind::SpinEdit: v = ::Value::Integer(static_cast<qint64>(c->Number()), IntWidth::Int64); break;
        case TControlKind::NumericEdit: v = ::Value(c->Number()); break;
        case TControlKind::FrameDateCheck: v = ::Value::Date(c->Number()); break;
        case TControlKind::FrameMonth: v = ::Value(c->Month()); break;
        // Scripts see the zero-based position of the chosen item, with -1 for none, and not its
        // caption. A lookup box gives the key of its row instead.
        case TControlKind::ComboBox:
        case TControlKind::RadioGroup: v = ::Value(c->ItemIndex()); break;
        case TControlKind::LookupCombo: v = c->KeyValue(); break;
        case TControlKind::CheckBox: v = ::Value(c->Checked()); break;
        default: continue;
        }
        model_.Vars->SetValue(e.Name, v, 1, owner);
    }
}

// ---- the run

bool TFormEditReport::RunReport() {
    // Events are handled during a run, so a second start can arrive while the first is on the
    // stack; it is refused here.
    if (running_) return false;
    // The server is tested before any state changes, so this early return leaves the run button
    // and the flags untouched.
    if (!dm_.ServerAlive()) return false;
    dm_.Registers().ClearErrorMark();
    running_ = true;
    // A stop request left from before must not end the new run at its first check.
    stop_ = false;
    pane_->clear();
    pane_->setStyleSheet(QString());
    if (SaveButton()) SaveButton()->setEnabled(false);
    // The values are copied before the context is built, so the run finds the user's current
    // entries in the shared variables.
    ValuesIntoVariables();
    TEditReportContext ctx;
    // The context holds plain pointers; model_ keeps the ownership and must not replace these
    // objects while the run lasts.
    ctx.Vars = model_.Vars.get();
    ctx.Arrays = model_.Arrays.get();
    ctx.Date1 = date1_;
    ctx.Date2 = date2_;
    if (TFrameDate* frame = PeriodFrame()) {
        TDateRange range;
        frame->GetPeriod(range);
        // The frame's period is stored in the window as well as in the context, so SaveValues
        // writes what the user chose. Without a frame date1_ and date2_ stay unchanged, and only
        // the context gets the working month.
        ctx.Date1 = date1_ = range.Date1;
        ctx.Date2 = date2_ = range.Date2;
        ctx.PeriodFrame = true;
    } else {
        // Without a period frame the scripts see the working month.
        ctx.Date1 = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("min"));
        ctx.Date2 = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("max"));
    }
    if (TFrameKey* key = KeyFrame()) {
        ctx.KeyCaption = key->Selection(QStringLiteral("Text"));
        ctx.KeyCondition = key->Selection(QStringLiteral("Sql"));
    }
    // The index is -1 when the box has no current item.
    if (QComboBox* sort = SortChooser()) ctx.SortChoice = sort->currentIndex();
    ctx.Excel = excel_;
    ctx.ExcelResult = excelResult_;
    ctx.Caption = windowTitle();
    ctx.Window = this;
    ctx.SaveValues = [this] { SaveValues(); };
    // The clock starts just before the run, so ShowTimeInfo counts from zero for each run.
    clock_.start();
    // The call returns only when the report is finished, failed or stopped; until then the window
    // lives on the events handled by Pump.
    const bool ok = run_->Run(ctx);
    ShowTimeInfo();
    // The earlier file name is kept when this run wrote no Excel result, so the last one can still
    // be opened.
    if (!run_->ExcelResultFile.isEmpty()) lastExcel_ = run_->ExcelResultFile;
    // The run may end without a closing progress call, so the strip is reset here in any case.
    ProgressOff();
    if (SaveButton()) SaveButton()->setEnabled(true);
    running_ = false;
    if (ok) {
        pane_->setText(Lang(QStringLiteral("Done")) + QStringLiteral("..."));
        pane_->setStyleSheet(QStringLiteral("color: #87ceeb; font-weight: bold;"));
    }
    // This has to follow the update of lastExcel_, because the entry for the last report is
    // enabled by the existence of that file.
    UpdateOutputMenu();
    // The main table is read again on the current record for the element scripts.
    if (model_.Analyzer && !def_.IdTable.isEmpty()) {
        // A failed read leaves the element scripts on the record the run left; the run itself has reported its
        // faults.
        static_cast<void>(Attempt([this] {
            // The table is read again only if its table set is found; a negative result skips the
            // step.
            if (dm_.FindTableSet(def_.IdTable) >= 0)
                ScriptTables(*model_.Analyzer).OpenTableById(def_.IdTable, dm_.Registry().CurrentId(def_.IdTable));
        }));
    }
    // The stop button takes the focus, unless a window the run opened (its result) has taken it.
    QWidget* focus = QApplication::focusWidget();
    if (def_.ModeExec != u"byitem" && CloseButton() && (!focus || isAncestorOf(focus))) CloseButton()->setFocus();
    return ok;
}

bool TFormEditReport::OpenLastReport() {
    if (excel_) {
        // The file is tested again although the menu already did so, because it may have been
        // deleted since the menu was last updated.
        if (lastExcel_.isEmpty() || !QFileInfo::exists(lastExcel_)) {
            ShowError(nullptr, QStringLiteral("File not found!"));
            return false;
        }
        return OpenWrittenFile(lastExcel_);
    }
    const QString file = TEditReportRun::RichResultFile(def_.Id);
    auto doc = std::make_unique<richdoc::Document>();
    // A missing file and one that cannot be loaded end with the same message. The existence test
    // comes first, so no load is tried on an absent file.
    if (!QFileInfo::exists(file) || !richdoc::LoadDocumentFile(file, *doc).ok) {
        ShowError(nullptr, QStringLiteral("File not found!"));
        return false;
    }
    // The read-only state is set in the document's page and passed to the window too; both come
    // from the same definition flag.
    doc->page.readOnly = def_.Define.ReadOnly;
    OpenDocumentWindow(windowTitle(), std::move(doc), def_.Define.ReadOnly);
    return true;
}

void TFormEditReport::BitBtn2Click() {
    if (running_) {
        // The press only leaves a request: the run picks it up through StopRequested and asks the
        // question itself. The window stays open, and a further press after the run closes it.
        stop_ = true;
        return;
    }
    CloseClick();
}

QString TFormEditReport::DoneText() const { return pane_->text(); }

// ---- progress

void TFormEditReport::ProgressOn(unsigned max) {
    progressShown_ = true;
    progress_->setEnabled(true);
    progress_->setTextVisible(true);
    // The maximum is at least 1, since Qt would turn a range of 0 to 0 into a busy bar.
    progress_->setRange(0, static_cast<int>(std::max(1u, max)));
    progress_->setValue(0);
    // The wait cursor is set on each page and not on the window, so the status strip keeps the
    // normal one.
    for (int i = 0; i < Pages()->count(); ++i) Pages()->widget(i)->setCursor(Qt::WaitCursor);
}

void TFormEditReport::SetPartsComplete(unsigned index) {
    // QProgressBar ignores a value outside its range, so a position past the end is cut to the
    // maximum and the bar fills up instead of standing still.
    progress_->setValue(static_cast<int>(std::min<unsigned>(index, static_cast<unsigned>(progress_->maximum()))));
}

void TFormEditReport::ShowTimeInfo() {
    // Before the first run the clock is not valid and the time is shown as 0:00.
    const qint64 seconds = clock_.isValid() ? clock_.elapsed() / 1000 : 0;
    // Hours appear only when there are some, and only the seconds are padded: 65 seconds give 1:05
    // and 3725 seconds give 1:2:05.
    const qint64 h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    QString text = h != 0 ? QString::number(h) + QLatin1Char(':') : QString();
    text += QString::number(m) + QLatin1Char(':') + QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    timeLabel_->setText(text);
}

void TFormEditReport::ProcessMessages() { QCoreApplication::processEvents(); }

void TFormEditReport::ProgressOff() {
    progressShown_ = false;
    progress_->setTextVisible(false);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    progress_->setEnabled(false);
    for (int i = 0; i < Pages()->count(); ++i) Pages()->widget(i)->unsetCursor();
}

// ---- window

void TFormEditReport::PlaceClient(QSize area) {
    // The base class places everything first, and the client area is then cut by the strip. For an
    // area 300 high the pages get 276 and the strip starts at 276.
    TFormEditN::PlaceClient(area);
    if (ClientArea()) {
        ClientArea()->setGeometry(0, 0, area.width(), std::max(0, area.height() - kStatusHeight));
        Pages()->setGeometry(ClientArea()->rect());
    }
    if (status_) status_->setGeometry(0, area.height() - kStatusHeight, area.width(), kStatusHeight);
}

void TFormEditReport::closeEvent(QCloseEvent* event) {
    // A running report must be stopped first.
    if (running_) {
        // The close request can arrive from inside run_->Run, which still uses this window and its
        // members.
        event->ignore();
        return;
    }
    TFormEditN::closeEvent(event);
}

void RegisterEditReportWindow(WindowFactory& factory, TDMform& dm) {
    // The factory's entry keeps a reference to dm, so dm must live as long as the entry can be
    // called.
    factory.Register(QLatin1String(winname::kReportDialog), [&dm](const QVariantMap& args) {
        auto* w = new TFormEditReport(dm);
        // A missing "Execute" argument gives a default TExecute, because QVariant returns a
        // default value when it holds none.
        const bool ok = w->Execute(args.value(QStringLiteral("Execute")).value<TExecute>(), 0, QStringLiteral("k"));
        // The window has no parent, so a failed start must remove it here. deleteLater waits for
        // the event loop, which lets events already under way finish with the object.
        if (!ok) w->deleteLater();
        return ok;
    });
}
