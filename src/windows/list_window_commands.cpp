// The list window's commands (the standard buttons, the view's own commands, the folder commands, opening a row
// and the picker's choice) and its keys.
#include "windows/list_window.h"

#include "common/dates.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/table_registry.h"
#include "database/write_exec.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/period_dialog.h"
#include "windows/window_lookup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using editor::TRecordMode;

// ---- commands

void TFormListOne::SystemButtonClick(int index) {
    if (index < 0 || index >= data_.Buttons.size()) return;
    const TMyInterface& item = data_.Buttons[index];
    if (LowerText(item.Object) != u"system") {
        ShowError(nullptr, QStringLiteral("Not found function \"%1\"").arg(item.Name));
        return;
    }
    const QString name = LowerText(item.Name);
    if (name == u"new") EditClick(TRecordMode::New, index);
    else if (name == u"copy") EditClick(TRecordMode::Copy, index);
    else if (name == u"edit") EditClick(TRecordMode::Edit, index);
    else if (name == u"delete") DeleteClick();
    else if (name == u"find") ShowFind();
    else if (name == u"filter") FilterClick();
    else if (name == u"report") ReportClick();
    else if (name == u"date") DatesClick();
    else if (name == u"view") ViewClick();
    else if (name == u"select") SelectClick();
}

void TFormListOne::CommandClick(int index, bool fromMenu) {
    if (index < 0 || index >= data_.Buttons.size()) return;
    // A button's own click script runs first; a button that names no object to open ends with it.
    if (data_.RunButtonScript(index, false) && data_.Buttons[index].Object.isEmpty()) return;
    Windows().Open(QLatin1String(winname::kListCommand),
                   {{QStringLiteral("Item"), QVariant::fromValue(data_.Buttons[index])}, {QStringLiteral("Menu"), fromMenu}});
}

void TFormListOne::EditClick(TRecordMode mode, int buttonIndex) {
    QString formAlias;
    if (data_.RunButtonScript(buttonIndex, mode == TRecordMode::New)) formAlias = data_.ScriptFormAlias();
    const QString id = QString::number(data_.CurrentId());
    switch (data_.EditRoute(mode)) {
    case TEditRoute::TariffEditor: {
        TExecute rights = data_.Exec;
        rights.Access = data_.Rights;
        Windows().Open(QLatin1String(winname::kTariffEditor),
                       {{QStringLiteral("CallerName"), objectName()},
                        {QStringLiteral("Id"), id},
                        {QStringLiteral("Execute"), QVariant::fromValue(rights)},
                        {QStringLiteral("Mode"), editor::LetterOf(mode)}});
        return;
    }
    case TEditRoute::ServiceEditor:
        Windows().Open(QLatin1String(winname::kServiceEditor),
                       {{QStringLiteral("Id"), id}, {QStringLiteral("Mode"), editor::LetterOf(mode)}});
        return;
    case TEditRoute::NoAuthority: ShowError(nullptr, Lang(QStringLiteral("NoAuthority!!!"))); return;
    case TEditRoute::FolderDialog: EditFolder(); return;
    case TEditRoute::RecordEditor: break;
    }
    const TExecute exec = data_.EditorCommand();
    if (data_.EditFormExists(exec)) {
        Windows().Open(QLatin1String(winname::kEditor),
                       {{QStringLiteral("Execute"), QVariant::fromValue(exec)},
                        {QStringLiteral("Id"), id},
                        {QStringLiteral("Mode"), editor::LetterOf(mode)},
                        {QStringLiteral("EditForm"), formAlias}});
    } else if (dm_.LastError().isEmpty()) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundDescForm")) + QStringLiteral(" \"") + exec.FormAlias +
                               QStringLiteral("\" (") + data_.Table + QStringLiteral(")!!!"));
    }
}

void TFormListOne::DeleteClick() {
    QToolButton* button = std_.value(QStringLiteral("delete"));
    if (data_.CurrentRow() < 0) return;
    bool locked = false;
    if (data_.RunButtonScript(ButtonIndex(QStringLiteral("delete")), false)) locked = data_.ScriptLockedDelete();
    const TDeleteFacts facts = data_.DeleteFactsOfCurrent(locked);
    const TDeleteVerdict verdict = DeleteVerdict(facts);
    if (verdict != TDeleteVerdict::Allowed) {
        ShowError(button,
                  verdict == TDeleteVerdict::FiscalReceipt ? kFiscalRowText : Lang(DeleteRefusalKey(verdict)), true,
                  BalloonX(), BalloonY());
        ShowCounts();
        SetButtonStates();
        return;
    }
    QString message = Lang(QStringLiteral("RecordRemoved!!!")) + QLatin1Char('\r');
    if (data_.Table == u"accounts") {
        message = Lang(QStringLiteral("PersonalAccount")) + QStringLiteral(" \"") + data_.CurrentValue(QStringLiteral("code")) +
                  QStringLiteral("\" ") + Lang(QStringLiteral("WillBeRemoved")) + QStringLiteral("!!!\r");
    }
    if (facts.Folders && facts.IsFolder) {
        message = Lang(QStringLiteral("Folder")) + QStringLiteral(" \"") + data_.CurrentValue(QStringLiteral("name")) +
                  QStringLiteral("\"") + Lang(QStringLiteral("WillBeRemoved")) + QStringLiteral(" !!!\r");
    }
    if (AskYesNo(button, message + QLatin1Char(' ') + Lang(QStringLiteral("ConfirmDelete!")), BalloonX(), BalloonY())) {
        const QString info = data_.CurrentRecordInfo();
        if (ShowResult(nullptr, data_.DeleteCurrent(info))) {
            dm_.Shell().ShowAlert(info, Lang(QStringLiteral("DeletedRecord")) + QStringLiteral(" \"") + data_.BaseCaption +
                                            QLatin1Char('"'), 100);
        }
    }
    AfterRowsChanged();
}

void TFormListOne::ShowFind() {
    if (!PanelFind || !EditFind) return;
    if (auto* panel = qobject_cast<QAction*>(PanelFind->property("PanelAction").value<QObject*>())) panel->setVisible(true);
    PanelFind->setVisible(true);
    EditFind->setFocus();
}

void TFormListOne::LeaveFind() {
    if (!PanelFind) return;
    if (!findPanelAlways_) {
        if (auto* panel = qobject_cast<QAction*>(PanelFind->property("PanelAction").value<QObject*>()))
            panel->setVisible(false);
        PanelFind->setVisible(false);
    }
    RxDBGrid1->setFocus();
}

void TFormListOne::FindText() {
    if (!EditFind) return;
    const int sort = data_.SortColumn;
    if (sort < 0) return;
    const TListColumn& column = data_.Query().Columns[sort];
    if (data_.Table == u"accounts" && column.ViewName == u"addres") {
        OpenAddressFinder(EditFind->text());
        return;
    }
    const bool found = data_.LocatePartial(sort, SearchTextFor(column, EditFind->text()));
    if (found) AfterRowsChanged();
    ShowFindResult(found ? QString() : EditFind->text());
}

void TFormListOne::OpenAddressFinder(const QString& street) {
    // Below the find panel (below the toolbar while the panel is hidden).
    QWidget* anchor = PanelFind && PanelFind->isVisible() ? PanelFind : static_cast<QWidget*>(PanelList);
    const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    Windows().Open(QLatin1String(winname::kFindHouse),
                   {{QStringLiteral("Street"), street},
                    {QStringLiteral("Left"), at.x()},
                    {QStringLiteral("Top"), at.y()},
                    {QStringLiteral("Owner"), QVariant::fromValue<QWidget*>(this)}});
}

void TFormListOne::FilterClick() {
    Windows().Open(QLatin1String(winname::kListFilter), {{QStringLiteral("Execute"), QVariant::fromValue(data_.Exec)}});
}

void TFormListOne::ReportClick() {
    const bool doc = data_.TableKind == u"doc";
    Windows().Open(QLatin1String(winname::kRegisterBuilder),
                   {{QStringLiteral("Table"), data_.Table},
                    {QStringLiteral("View"), data_.View},
                    {QStringLiteral("Where"), data_.Where},
                    {QStringLiteral("KeyField"), data_.KeyField},
                    {QStringLiteral("OwnerId"), data_.KeyField == u"id" ? data_.OwnerId : 0},
                    {QStringLiteral("PeriodFrom"), doc ? data_.PeriodFrom : QString()},
                    {QStringLiteral("PeriodTo"), doc ? data_.PeriodTo : QString()}});
}

void TFormListOne::DatesClick() {
    QString from = data_.PeriodFrom, to = data_.PeriodTo, format = QStringLiteral("00");
    const bool days = data_.DateMode == u"d";
    const bool ok = PeriodDialog ? PeriodDialog(from, to, format, QString(), days)
                                 : TFormSetDate::Execute(from, to, format, QString(), days, this);
    if (!ok) return;
    data_.Caption = data_.BaseCaption + QLatin1Char(' ') + PeriodRangeText(from, to);
    SetCaptionText(data_.Caption);
    data_.ApplyPeriod(from, to);
    AfterRowsChanged();
}

void TFormListOne::ViewClick() {
    Windows().Open(QLatin1String(winname::kListViewDesigner),
                   {{QStringLiteral("Table"), data_.Table},
                    {QStringLiteral("View"), data_.View},
                    {QStringLiteral("Mode"), QStringLiteral("l")},
                    {QStringLiteral("Caller"), QStringLiteral("List")},
                    {QStringLiteral("Id"), data_.CurrentId()}});
}

void TFormListOne::SelectClick() {
    if (data_.CallerName.isEmpty() || data_.CurrentRow() < 0) return;
    const qint64 id = data_.CurrentId();
    TWorkWindow* caller = FindWorkWindow(data_.CallerName);
    if (caller && caller != this) {
        if (data_.LocateField == u"#") {
            const int element = callerEdit_ ? callerEdit_->property("Tag").toInt() : 0;
            if (auto* taker = dynamic_cast<TPickedValueTaker*>(caller); taker && element != 0)
                taker->TakePickedValue(element, id, callerEdit_);
        } else if (callerEdit_) {
            ShowWorkWindow(caller);
            QString field = data_.LocateField;
            if (field.isEmpty()) field = data_.Table == u"accounts" ? QStringLiteral("code") : QStringLiteral("id");
            callerEdit_->setText(data_.CurrentValue(field));
            data_.Registry().SetCurrentId(data_.Table, static_cast<int>(id));
        }
    }
    CloseWindow();
}

void TFormListOne::FolderAddClick() { OpenFolderDialog(TRecordMode::New); }

void TFormListOne::EditFolder() { OpenFolderDialog(TRecordMode::Edit); }

void TFormListOne::OpenFolderDialog(TRecordMode mode) {
    Windows().Open(QLatin1String(winname::kAddFolder),
                   {{QStringLiteral("Table"), data_.Table},
                    {QStringLiteral("Folder"), data_.Folder},
                    {QStringLiteral("Id"), data_.CurrentId()},
                    {QStringLiteral("Mode"), editor::LetterOf(mode)},
                    {QStringLiteral("HasCode"), true}});
}

void TFormListOne::MoveToFolder() {
    const int row = data_.CurrentRow();
    if (row < 0) return;
    const int rows = data_.RowCount();
    const qint64 select = rows == 1 ? -1 : data_.Model().KeyOfRow(row + 1 < rows ? row + 1 : row - 1);
    Windows().Open(QLatin1String(winname::kMoveFolder),
                   {{QStringLiteral("Table"), data_.Table},
                    {QStringLiteral("Id"), data_.CurrentId()},
                    {QStringLiteral("SelectId"), select}});
}

void TFormListOne::OpenCurrentRow() {
    const int row = data_.CurrentRow();
    if (row < 0) return;
    if (data_.IsFolderRow(row)) {
        if (!data_.ByFolders) {
            EditClick(TRecordMode::Edit, ButtonIndex(QStringLiteral("edit")));
        } else {
            data_.OpenFolder(data_.CurrentId());
            AfterRowsChanged();
        }
        return;
    }
    if (!data_.CallerName.isEmpty()) {
        SelectClick();
        return;
    }
    if (QToolButton* edit = std_.value(QStringLiteral("edit")); edit && edit->isEnabled())
        EditClick(TRecordMode::Edit, ButtonIndex(QStringLiteral("edit")));
}

// ---- keys

bool TFormListOne::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleViewport_) {
        // A double click on a title disarms sorting; the click that its release may still report is dropped, so
        // the double click does not arm the next single click again.
        if (event->type() == QEvent::MouseButtonPress) titleDoubleClick_ = false;
        else if (event->type() == QEvent::MouseButtonDblClick) {
            data_.DisarmSort();
            titleDoubleClick_ = true;
        }
    }
    if (watched == EditFind && PanelFind) {
        if (event->type() == QEvent::FocusIn)
            PanelFind->setStyleSheet(QStringLiteral("#PanelFind { background: #FFD7AE; }"));
        else if (event->type() == QEvent::FocusOut)
            PanelFind->setStyleSheet(QString());
    }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w)) && w == QApplication::focusWidget() &&
            HandleKey(w, static_cast<QKeyEvent*>(event)))
            return true;
    }
    return TWorkWindow::eventFilter(watched, event);
}

bool TFormListOne::HandleKey(QWidget* target, QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool grid = target == RxDBGrid1;
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
    if (key == Qt::Key_F && mods == Qt::ControlModifier) {
        ShowFind();
        return true;
    }
    if (grid && mods == Qt::NoModifier && (key == Qt::Key_Insert || key == Qt::Key_F2)) {
        if (QToolButton* b = std_.value(QStringLiteral("new")); b && b->isEnabled())
            EditClick(TRecordMode::New, ButtonIndex(QStringLiteral("new")));
        return true;
    }
    if (key == Qt::Key_F4 && mods == Qt::NoModifier) {
        if (QToolButton* b = std_.value(QStringLiteral("edit")); b && b->isEnabled())
            EditClick(TRecordMode::Edit, ButtonIndex(QStringLiteral("edit")));
        return true;
    }
    if (grid && key == Qt::Key_Delete && mods == Qt::NoModifier) {
        if (QToolButton* b = std_.value(QStringLiteral("delete")); b && b->isEnabled()) DeleteClick();
        return true;
    }
    // Esc closes the innermost thing first: in the find edit the search, and only the next Esc the list.
    if (key == Qt::Key_Escape && mods == Qt::NoModifier && target == EditFind && EditFind) {
        LeaveFind();
        return true;
    }
    if (enter && target == EditFind) {
        FindText();
        RxDBGrid1->setFocus();
        return true;
    }
    if (enter && !data_.CallerName.isEmpty() && std_.contains(QStringLiteral("select"))) {
        SelectClick();
        return true;
    }
    if (enter && grid) {
        OpenCurrentRow();
        return true;
    }
    if (grid && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && event->text().size() == 1 &&
        event->text()[0].isPrint()) {
        const TListData::SearchOutcome found = data_.SearchKey(event->text()[0], data_.Clock());
        if (EditFind) EditFind->setText(data_.SearchBuffer.toUpper());
        if (found == TListData::SearchOutcome::Found) AfterRowsChanged();
        if (found == TListData::SearchOutcome::Found || found == TListData::SearchOutcome::NotFound)
            ShowFindResult(found == TListData::SearchOutcome::NotFound ? data_.SearchBuffer.toUpper() : QString());
        if (found == TListData::SearchOutcome::AddressFinder) OpenAddressFinder(data_.SearchBuffer);
        return true;
    }
    if (key != Qt::Key_Escape && key != Qt::Key_F1) {
        const QKeySequence typed(QKeyCombination(mods, static_cast<Qt::Key>(key)));
        for (const THotKey& h : hotKeys_) {
            if (h.Keys.isEmpty() || h.Keys[0] != typed[0]) continue;
            if (auto* b = qobject_cast<QToolButton*>(h.Target); b && b->isEnabled()) b->click();
            else if (auto* a = qobject_cast<QAction*>(h.Target); a && a->isEnabled()) a->trigger();
            return true;
        }
    }
    return false;
}
