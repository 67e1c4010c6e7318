// The list filter, the enumeration window, the folder dialogs and the report filter on the demo base as a user
// reaches them: from the accounts and sectors lists' buttons and from the menu command of an enumeration, in the
// main window with the Russian captions. A picture of each is written to build/pictures.
#include "support/author.h"
#include "windows/enum_window.h"
#include "windows/folder_window.h"
#include "windows/list_filter_window.h"
#include "windows/list_window.h"
#include "windows/report_filter.h"

#include "common/captions.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "shell/command_dispatch.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>

using testing_support::ScratchDatabase;

namespace {

// mkpath creates any missing parent directories and succeeds when the path already exists, so
// repeated calls do no harm. Its result is ignored here: a directory that can't be created shows
// up as a failed save in Grab.
QString PictureDir() {
    const QString dir = QStringLiteral(BILLING_BIN_DIR "/../pictures");
    QDir().mkpath(dir);
    return dir;
}

// Gives null both when no window is active and when the active one holds another class. The null
// checks after each call therefore prove that the step before them really brought the expected
// window to the front.
template <class W>
W* Active(TForm1& form) {
    QMdiSubWindow* sub = form.ActiveFrame();
    return sub ? qobject_cast<W*>(sub->widget()) : nullptr;
}

// Builds the command that opens a table's list. The one name serves as alias and table, and all
// five access rights are granted so that no step of the test is held back by rights.
TExecute ListExec(const QString& table) {
    TExecute e;
    e.ObjectKind = "file";
    e.ObjectAlias = e.Table = table;
    e.Command = "list";
    e.FormAlias = "main";
    e.Access.Read = e.Access.Show = e.Access.Insert = e.Access.Edit = e.Access.Delete = true;
    return e;
}

// Pending events run first, so the picture shows the window after queued layout and paint work. A
// failed save is reported with the picture's name, but the test goes on.
void Grab(QWidget* w, const QString& name) {
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(PictureDir() + "/" + name)) << name.toStdString();
}

}  // namespace

TEST(DemoDataWindows, FilterEnumerationFolderDialogsAndReportFilter) {
    // Starts from an empty database and fills it from the demo script, so the row counts below
    // depend on that script alone.
    ScratchDatabase db(ScratchDatabase::Empty);
    {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
    }
    // Collects the messages raised during the run. Its texts are added to failed checks as the
    // likely reason a window did not open, and the end of the test requires that there were none.
    ScopedMessageRecorder rec;
    TForm1 form;
    SetShell(&form);
    TDMform dm(form);
    dm.SetLanguageCode(QStringLiteral("rus"));
    dm.SetWorkDate(tdt::EncodeDate(2026, 12, 1));
    const auto p = db.Params();
    ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
    form.AttachDataModule(&dm);
    SetAuthorId(dm, 1);
    dm.InitDbSet(QString(), false);
    LoadCaptions();
    form.SetStdButtons(DefaultStdButtons());
    // The Open calls below find their windows by name, so registration has to come before the
    // first of them.
    RegisterListWindows(Windows(), dm);
    RegisterListFilterWindow(Windows(), dm);
    RegisterEnumerationWindow(Windows(), dm);
    RegisterFolderWindows(Windows(), dm);
    form.resize(1180, 680);
    form.show();

    // ---- the filter from the accounts list's Filter button, and the filtered list it opens
    ASSERT_TRUE(Windows().Open("list", {{"Execute", QVariant::fromValue(ListExec("accounts"))}}));
    auto* accounts = Active<TFormListOne>(form);
    ASSERT_NE(accounts, nullptr);
    accounts->FilterClick();
    auto* filter = Active<TFormAdminFilter>(form);
    ASSERT_NE(filter, nullptr) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(filter->windowTitle(), "Фильтры \"Лицевые счета\"");
    // The row is found by field name, since rows of FieldRows and entries of ShownFields share one
    // index. If no name matched, the previous choice would stay in force.
    for (int i = 0; i < filter->FieldRows().rowCount(); ++i)
        if (filter->ShownFields()[i].Name == "last_name") filter->ChooseFieldRow(i);
    filter->SetMode(1);  // the beginning
    filter->SetTextValue("Ив");
    filter->AddClick();
    for (int i = 0; i < filter->FieldRows().rowCount(); ++i)
        if (filter->ShownFields()[i].Name == "close_is") filter->ChooseFieldRow(i);
    filter->ClickLogical();
    filter->SetConnector(0);
    filter->AddClick();
    // This third field is chosen but not added, so it appears in the picture without becoming a
    // condition.
    for (int i = 0; i < filter->FieldRows().rowCount(); ++i)
        if (filter->ShownFields()[i].Name == "addres") filter->ChooseFieldRow(i);
    // The first condition ends with the connector "и" because a second one now follows it.
    EXPECT_EQ(filter->ConditionRows().Text(0), "left(Фамилия) = \"Ив\" и");
    Grab(filter, "list_filter.png");
    filter->SetLogical(false);
    filter->ClearClick();
    for (int i = 0; i < filter->FieldRows().rowCount(); ++i)
        if (filter->ShownFields()[i].Name == "last_name") filter->ChooseFieldRow(i);
    // Mode and text are not set again after the clearing. The checks below ask only that the new
    // filter lets through some accounts but not all.
    filter->AddClick();
    ASSERT_EQ(filter->OkClick(), TFormAdminFilter::OkOutcome::Opened) << rec.Texts().join(" | ").toStdString();
    auto* filtered = Active<TFormListOne>(form);
    ASSERT_NE(filtered, nullptr);
    // The filtered list must be a second window: the unfiltered one stays open, and its row count
    // is the measure for the comparison.
    EXPECT_NE(filtered, accounts);
    EXPECT_GT(filtered->Data().RowCount(), 0);
    EXPECT_LT(filtered->Data().RowCount(), accounts->Data().RowCount());
    EXPECT_TRUE(filtered->windowTitle().endsWith("[Фильтр]")) << filtered->windowTitle().toStdString();
    form.ActiveFrame()->showMaximized();
    Grab(&form, "list_filtered_accounts.png");

    // ---- an enumeration from its menu command
    TExecute reasons = ListExec("prper");
    ASSERT_TRUE(Windows().Open("enumeration", {{"Table", "prper"}, {"Execute", QVariant::fromValue(reasons)}}));
    auto* enumeration = Active<TFormSprOne>(form);
    ASSERT_NE(enumeration, nullptr);
    EXPECT_EQ(enumeration->windowTitle(), "причины перерасчетов");
    EXPECT_EQ(enumeration->Data().RowCount(), 4);
    EXPECT_EQ(enumeration->Data().NextCode, 5);
    enumeration->EditClick(editor::TRecordMode::Copy);
    EXPECT_EQ(enumeration->PanelTitle(), "Копировать");
    form.ActiveFrame()->resize(900, 420);
    Grab(enumeration, "enumeration_copy.png");
    // Leaves the copy without confirming it, so the picture is all that comes of it.
    enumeration->CancelClick();

    // ---- the folder dialogs from the sectors list, the only window open
    form.ActionCloseAllExecute();
    // Lets events queued by the closing run before the next list opens. Pointers to the earlier
    // windows are not used from here on.
    QCoreApplication::processEvents();
    ASSERT_TRUE(Windows().Open("list", {{"Execute", QVariant::fromValue(ListExec("sector"))}}));
    auto* sectors = Active<TFormListOne>(form);
    ASSERT_NE(sectors, nullptr);
    sectors->FolderAddClick();
    auto* add = Active<TFormAddFolder>(form);
    ASSERT_NE(add, nullptr) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(add->windowTitle(), "Создание папки");
    EXPECT_EQ(add->FieldText(TFormAddFolder::Field::Name), "Новая папка");
    Grab(add, "folder_add.png");
    ASSERT_TRUE(add->OkClick());
    QCoreApplication::processEvents();
    sectors->OnActivate();  // the list reads the new folder and stands on it
    EXPECT_EQ(sectors->Data().CurrentValue("name"), "Новая папка");
    // Works from the row the list stands on, so the dialog can name the new folder only because of
    // the activation above.
    sectors->MoveToFolder();
    auto* move = Active<TFormMoveInFolder>(form);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->NameText(), "Группа \"Новая папка\"");
    Grab(move, "folder_move.png");
    move->CloseWindow();

    // ---- the report-list filter
    TReportListFilter state;
    state.FilterTable = "accounts";
    state.FilterType = "list";
    // Built directly instead of through Windows().Open, so the test keeps the pointer itself and
    // has no need of Active.
    auto* reportFilter = new TFormFilterReport(dm, state);
    reportFilter->Execute(200, 200);
    Grab(reportFilter, "report_list_filter.png");
    reportFilter->close();

    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
    form.ActionCloseAllExecute();
    QCoreApplication::processEvents();
    // form is a local object, so the global shell pointer is cleared while it still exists.
    SetShell(nullptr);
}
