// The list window on a scratch information base: opening a view, the current account, key-field lists and the
// date command, the data-changed mark on activation, the incremental search, sorting, folders, the delete guards
// with the journal row written only with a successful delete, where the edit commands go, button states and the
// picker.
#include "support/author.h"
#include "windows/list_data.h"
#include "windows/list_sort.h"
#include "windows/list_window.h"

#include "common/shell_services.h"
#include "database/dm_fixture.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"
#include "shell/window_factory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QKeyEvent>
#include <QTableView>

namespace {

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Shows the list and gives its grid the keyboard.
void Focus(TFormListOne* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->FocusGrid();
    QCoreApplication::processEvents();
}

// What the window factory was asked to open.
struct Opened {
    QString Name;
    QVariantMap Args;
};

// March 2024 is the working month; three houses, six accounts with register rows, payments of February and
// March, a sector tree, and every right for the administrator.
class ListTest : public DmTest {
protected:
    ListTest() {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        SetAuthorId(dm, 1);
        Sql({"insert into `houses` (`id`, `street`, `home`, `home_alpha`, `kolkv`) values "
             "(1, 'ул. Лесная', 1, '', 4), (2, 'ул. Садовая', 12, 'а', 2), (3, 'пер. Тихий', 3, '', 0)",
             "insert into `accounts` (`id`, `code`, `last_name`, `first_name`, `middle_name`, `addres`, `flat`, "
             "`space_total`, `num_reg`, `close_is`) values "
             "(1, '0000000001', 'Федоров', 'Иван', 'Петрович', 1, 1, 54.3, 2, 0),"
             "(2, '0000000002', 'Лебедева', 'Анна', 'Сергеевна', 1, 2, 61.0, 0, 0),"
             "(3, '0000000003', 'Иванов', 'Олег', 'Иванович', 2, 5, 38.5, 1, 1),"
             "(4, '0000000005', 'Орлов', 'Павел', 'Ильич', 2, 7, 44.0, 3, 0),"
             "(5, '0000000123', 'Смирнова', 'Ольга', 'Викторовна', 1, 3, 70.2, 1, 0),"
             "(6, '0000000124', 'Козлов', 'Петр', '', 1, 4, 33.0, 1, 0)",
             "insert into `reg_accounts` (`idowner`, `date`, `balance`) values "
             "(1, '202403', -20500.50), (2, '202403', 125.00), (3, '202403', 0), (4, '202403', -300),"
             "(5, '202402', 100), (5, '202403', -100), (6, '202403', 0)",
             "insert into `pay` (`id`, `idowner`, `date`, `sum`, `service`) values "
             "(1, 1, '2024-02-10 10:00:00', 1000, 1), (2, 1, '2024-03-05 11:00:00', 1500.5, 1),"
             "(3, 2, '2024-03-06 12:00:00', 700, 1), (4, 1, '2024-03-20 09:30:00', -50, 1),"
             "(5, 2, '2024-02-11 10:00:00', 300, 1)",
             "insert into `countershome` (`id`, `idowner`, `service`, `number`) values (1, 1, 5, 1)",
             "insert into `sector` (`id`, `code`, `parent`, `isfolder`, `name`) values "
             "(10, '01', 0, 1, 'Город'), (11, '0101', 10, 2, 'Участок 1'), (12, '0102', 10, 2, 'Участок 2'),"
             "(13, '02', 0, 1, 'Пустая папка'), (14, '03', 0, 2, 'Отдельный участок')",
             "insert into `streets` (`id`, `street`) values (1, 'ул. Лесная'), (2, 'ул. Садовая')",
             "insert into `services` (`id`, `name`, `name_short`, `flag_on`) values (1, 'Содержание', 'Сод.', 1)"});
        dm.InitDbSet(QString(), false);
    }
    ~ListTest() override {
        for (const char* name : {"editor", "tariffeditor", "serviceeditor", "addfolder", "command", "findhome"})
            Windows().Register(QLatin1String(name), nullptr);
    }

    static TExecute Exec(const QString& table, const QString& keyField = QString(), const QString& view = "main") {
        TExecute e;
        e.ObjectKind = "file";
        e.ObjectAlias = table;
        e.Table = table;
        e.Command = "list";
        e.FormAlias = view;
        e.KeyField = keyField;
        e.Access.Read = e.Access.Show = e.Access.Write = true;
        e.Access.Insert = e.Access.Edit = e.Access.Delete = true;
        return e;
    }

    std::unique_ptr<TListData> Open(const TExecute& exec, const QString& where = QString()) {
        auto d = std::make_unique<TListData>(dm);
        d->Exec = exec;
        d->Where = where;
        EXPECT_EQ(d->Init(), TListData::InitResult::Ok) << rec.Texts().join(" | ").toStdString();
        return d;
    }

    // A window of the list, opened as the dispatcher opens it.
    TFormListOne* Window(const TExecute& exec, const QString& locate = QString()) {
        auto* w = new TFormListOne(dm);
        windows_.push_back(w);
        EXPECT_TRUE(w->Execute(exec, locate)) << rec.Texts().join(" | ").toStdString();
        return w;
    }

    // Records what the factory is asked to open under the names.
    void Record(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const QString n = QLatin1String(name);
            Windows().Register(n, [this, n](const QVariantMap& args) {
                opened.push_back({n, args});
                return true;
            });
        }
    }

    static QStringList Codes(TListData& d) {
        QStringList out;
        const int field = d.Data()->FieldIndex("code");
        for (int r = 0; r < d.RowCount(); ++r) out << d.Data()->AsStringAt(r, field);
        return out;
    }

    int JournalRows(const QString& table) {
        return static_cast<int>(
            db.Conn().Open(QString("select count(*) from `jurop` where `func`=6 and `table`='%1'").arg(table))->AsInteger(0));
    }
    bool Exists(const QString& table, int id) {
        return db.Conn().Open(QString("select count(*) from `%1` where `id`=%2").arg(table).arg(id))->AsInteger(0) > 0;
    }

    std::vector<Opened> opened;
    std::vector<QPointer<TFormListOne>> windows_;

    void TearDown() override {
        for (auto& w : windows_)
            if (w) delete w.data();
        Settle();
    }
};

}  // namespace

TEST_F(ListTest, TheAccountsListShowsItsViewAndScrollingSetsTheCurrentAccount) {
    auto d = Open(Exec("accounts"));
    EXPECT_EQ(d->Caption, "Лицевые счета");
    EXPECT_EQ(d->RowCount(), 6);
    EXPECT_EQ(Codes(*d).first(), "0000000001");  // the first sortable column orders the rows
    EXPECT_TRUE(d->CurrentText().contains(
        "left join `reg_accounts` as r8 on (m.id=r8.idowner ) and (r8.`date`='202403' )"))
        << d->CurrentText().toStdString();

    // The grid shows the view's display rules: the house's fields joined, amounts grouped, an empty zero, a mark.
    TDatasetModel& m = d->Model();
    EXPECT_EQ(m.headerData(4, Qt::Horizontal).toString(), "Адрес");
    EXPECT_EQ(m.CellText(0, 4), "ул. Лесная 1");
    EXPECT_EQ(m.CellText(0, 8), "-20 500.50");
    EXPECT_EQ(m.CellText(1, 7), "");
    EXPECT_EQ(m.CellText(2, 9), "X");
    // Colours: a large debt in red on the whole row, an overpayment green in the balance column, a closed account
    // grey.
    EXPECT_EQ(m.data(m.index(0, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(0xB0, 0x00, 0x00));
    EXPECT_EQ(m.data(m.index(1, 8), Qt::ForegroundRole).value<QBrush>().color(), QColor(0x00, 0x60, 0x00));
    EXPECT_EQ(m.data(m.index(1, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::black));
    EXPECT_EQ(m.data(m.index(2, 1), Qt::ForegroundRole).value<QBrush>().color(), QColor(0x80, 0x80, 0x80));

    // Scrolling sets the main window's current account and the table's current id.
    d->SetCurrentRow(1);
    EXPECT_EQ(shell.CurrentAccount().Id, 2);
    EXPECT_EQ(shell.CurrentAccount().Code, "0000000002");
    EXPECT_EQ(shell.CurrentAccount().Holder, "Лебедева Анна Сергеевна");
    EXPECT_EQ(shell.CurrentAccount().HouseId, 1);
    EXPECT_EQ(dm.Registry().CurrentId("accounts"), 2);

    // The next accounts list opens on the current account.
    auto again = Open(Exec("accounts"));
    EXPECT_EQ(again->CurrentId(), 2);
}

TEST_F(ListTest, AKeyFieldListShowsOneAccountAndTheDateCommandKeepsItToThatAccount) {
    shell.SetCurrentAccount({1, "0000000001", "Федоров Иван Петрович"});
    auto d = Open(Exec("pay", "id"));
    EXPECT_EQ(d->Caption, "Оплата PersonalAccount 1 Федоров Иван Петрович");
    EXPECT_EQ(d->RowCount(), 3);  // every month of the account's payments
    EXPECT_EQ(d->CurrentId(), 4);  // a document list stands on its last row

    ASSERT_TRUE(d->ApplyPeriod("202402", "202402"));
    EXPECT_EQ(d->RowCount(), 1);
    EXPECT_EQ(d->CurrentId(), 1);
    EXPECT_TRUE(d->CurrentText().contains(
        "WHERE (m.idowner=1) and (m.date>='2024-02-01 00:00:00' and m.date<='2024-02-29 23:59:59')"))
        << d->CurrentText().toStdString();

    // A list filtered by the caller keeps its filter too.
    auto f = Open(Exec("pay", "id"), "m.sum>0 or m.sum<-1000");
    EXPECT_EQ(f->RowCount(), 2);
    ASSERT_TRUE(f->ApplyPeriod("202403", "202403"));
    EXPECT_EQ(f->RowCount(), 1);
    EXPECT_TRUE(f->Caption.endsWith("[Filter]"));

    // The view's own Date button: the working month's payments of every account, the period in the caption.
    auto month = Open(Exec("pay"));
    EXPECT_EQ(month->RowCount(), 3);
    EXPECT_EQ(month->Caption, "Оплата март 2024 года");
}

TEST_F(ListTest, TheFirstListActivatedAfterAChangeConsumesTheMark) {
    auto a = Open(Exec("accounts"));
    auto b = Open(Exec("accounts"));

    // A saved row is read again where it stands and becomes the current row.
    Sql({"update `accounts` set `last_name`='Лебедев' where `id`=2"});
    dm.MarkChanged("accounts", 2);
    EXPECT_EQ(a->Activate(), TListData::Activation::RowUpdated);
    EXPECT_EQ(a->CurrentId(), 2);
    EXPECT_EQ(a->CurrentValue("last_name"), "Лебедев");
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(b->Activate(), TListData::Activation::Nothing);
    EXPECT_EQ(b->Model().CellText(1, 1), "Лебедева");

    // A new row: the list is read again and stands on it.
    Sql({"insert into `accounts` (`id`, `code`, `last_name`, `addres`) values (7, '0000000004', 'Новиков', 1)"});
    dm.MarkChanged("accounts", 7);
    EXPECT_EQ(a->Activate(), TListData::Activation::Refreshed);
    EXPECT_EQ(a->RowCount(), 7);
    EXPECT_EQ(a->CurrentId(), 7);

    struct Case {
        const char* name;
        QString table;
        int id;
        QString text;
        qint64 stands;
    };
    const Case cases[] = {
        {"a negative id goes to the first row", "accounts", -1, "", 1},
        {"a text id is located as it is written", "accounts", 0, "5", 5},
        {"another table's change reads the list again", "houses", 3, "", 1},
    };
    for (const Case& c : cases) {
        a->SetCurrentRow(3);
        dm.MarkChanged(c.table, c.id);
        dm.SetMarkedKey(c.text);
        EXPECT_EQ(a->Activate(), TListData::Activation::Refreshed) << c.name;
        EXPECT_EQ(a->CurrentId(), c.stands) << c.name;
        EXPECT_TRUE(dm.Mark().IdText.isEmpty() || c.table != "accounts") << c.name;
    }
    // Leaving a list keeps its row in the mark for the way back.
    a->SetCurrentRow(2);
    a->Deactivate();
    EXPECT_EQ(dm.Mark().Id, a->CurrentId());
}

TEST_F(ListTest, TypingSearchesTheSortColumnAndAPauseStartsAgain) {
    auto d = Open(Exec("accounts"));
    shell.SetSetting("other.msecwait", 500);
    qint64 t = 1000;
    for (QChar c : QString("123")) EXPECT_NE(d->SearchKey(c, t += 50), TListData::SearchOutcome::Cleared);
    EXPECT_EQ(d->CurrentValue("code"), "0000000123");
    EXPECT_EQ(d->SearchBuffer, "123");
    // After a pause the next key starts a new search.
    EXPECT_EQ(d->SearchKey('5', t += 600), TListData::SearchOutcome::Found);
    EXPECT_EQ(d->SearchBuffer, "5");
    EXPECT_EQ(d->CurrentValue("code"), "0000000005");
    EXPECT_EQ(d->SearchKey(' ', t += 10), TListData::SearchOutcome::Ignored);
    EXPECT_EQ(d->SearchKey('-', t += 10), TListData::SearchOutcome::Cleared);
    EXPECT_TRUE(d->SearchBuffer.isEmpty());

    // Another sort column: names are found whatever their case.
    ASSERT_TRUE(d->TitleClick(1));
    EXPECT_EQ(d->SortColumn, 1);
    d->SearchKey(QChar(0x438), t += 1000);  // "и"
    d->SearchKey(QChar(0x432), t += 10);    // "в"
    EXPECT_EQ(d->CurrentValue("last_name"), "Иванов");
}

TEST_F(ListTest, ClickingTheSortColumnsTitleSortsDescendingThenAscending) {
    auto d = Open(Exec("accounts"));
    ASSERT_TRUE(d->TitleClick(0));
    EXPECT_TRUE(d->Descending);
    EXPECT_EQ(Codes(*d).first(), "0000000124");
    EXPECT_EQ(d->Model().SortOrder(), Qt::DescendingOrder);
    ASSERT_TRUE(d->TitleClick(0));
    EXPECT_FALSE(d->Descending);
    EXPECT_EQ(Codes(*d).first(), "0000000001");
    // A column that cannot sort changes nothing.
    EXPECT_FALSE(d->TitleClick(2));
    EXPECT_EQ(d->SortColumn, 0);
    // The address sorts by the house's street, number and letter, then the flat.
    ASSERT_TRUE(d->TitleClick(4));
    EXPECT_EQ(Codes(*d), QStringList({"0000000001", "0000000002", "0000000123", "0000000124", "0000000003",
                                      "0000000005"}));
}

// A double click on a title (or on a row) disarms sorting: the next title click is ignored and arms it again;
// activation arms it too.
TEST_F(ListTest, ADoubleClickDisarmsTheNextTitleClick) {
    auto d = Open(Exec("accounts"));
    d->DisarmSort();
    EXPECT_FALSE(d->TitleClick(0));
    EXPECT_FALSE(d->Descending);
    ASSERT_TRUE(d->TitleClick(0));
    EXPECT_TRUE(d->Descending);
    d->DisarmSort();
    d->Activate();
    ASSERT_TRUE(d->TitleClick(0));
    EXPECT_FALSE(d->Descending);
}

TEST_F(ListTest, TitleClicksWithTheMouseSortUnlessADoubleClickCameBefore) {
    TFormListOne* w = Window(Exec("accounts"));
    Focus(w);
    const auto send = [&](QEvent::Type type) { w->MouseOnTitle(0, type); };
    const auto click = [&] {
        send(QEvent::MouseButtonPress);
        send(QEvent::MouseButtonRelease);
    };
    TListData& d = w->Data();
    ASSERT_EQ(d.SortColumn, 0);
    click();  // armed: the sort column turns descending
    EXPECT_TRUE(d.Descending);
    // A double click as the system delivers it: its first click sorts, the second press comes with the double
    // click, whose release is no click of its own.
    click();
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    EXPECT_FALSE(d.SortArmed());
    const bool after = d.Descending;
    click();  // ignored: it only arms sorting again
    EXPECT_EQ(d.Descending, after);
    EXPECT_TRUE(d.SortArmed());
    click();
    EXPECT_NE(d.Descending, after);
}

TEST_F(ListTest, FoldersListAFolderWithItsRows) {
    auto d = Open(Exec("sector"));
    ASSERT_TRUE(d->HasFolders());
    EXPECT_EQ(d->RowCount(), 3);  // the top level: two folders and a sector
    EXPECT_EQ(d->ShownCount(), 3);
    EXPECT_TRUE(d->IsFolderRow(0));

    d->OpenFolder(10);
    EXPECT_EQ(d->Folder, 10);
    EXPECT_EQ(d->RowCount(), 3);   // the folder itself and its two sectors
    EXPECT_EQ(d->ShownCount(), 2);
    EXPECT_EQ(d->CurrentId(), 10);
    EXPECT_TRUE(d->OnFolderOwnRow());
    const TButtonStates own = d->ButtonStates();
    EXPECT_FALSE(own.Edit || own.Delete || own.FolderMove);
    EXPECT_TRUE(own.FolderBack);
    d->SetCurrentRow(1);
    EXPECT_TRUE(d->ButtonStates().Edit);

    // Opening the folder's own row goes back; with the toggle up the whole table is listed.
    d->OpenFolder(10);
    EXPECT_EQ(d->Folder, 0);
    d->SetByFolders(false);
    EXPECT_EQ(d->RowCount(), 5);
    Sql({"insert into `sector` (`id`, `code`, `parent`, `isfolder`, `name`) values (15, '0103', 10, 1, 'Квартал')"});
    const auto top = d->FolderChildren(0);
    ASSERT_EQ(top.size(), 2);  // the folders only
    EXPECT_EQ(top.at(0).Name, "Город");
    EXPECT_TRUE(top.at(0).HasChildren);
    EXPECT_FALSE(top.at(1).HasChildren);
}

TEST_F(ListTest, DeleteGuardsOnFixtureRows) {
    // A view of streets whose Delete button locks deleting from its script.
    Sql({"insert into `forml` (`file`, `alias`, `list`, `buttons`) values ('streets', 'locked', "
         "'Name=\"street\",Caption=\"Улица\",Width=\"200\",Sort=\"y\",FieldsSort=\"street\";', "
         "concat_ws('\\r\\n', '\"type\":\"button\", \"name\":\"Delete\", \"caption\":\"Удалить\", "
         "\"parent\":\"panellist1\", \"object\":\"system\";', '<OnClick>', 'LOCKDELETE(.T.)', '</OnClick>'))"});
    struct Case {
        const char* name;
        QString table;
        QString view;
        int id;
        QString refusal;  // empty: deleted
    };
    const Case cases[] = {
        {"a house that a house meter refers to", "houses", "main", 1, "CanNotDelete!!!"},
        {"a house nothing refers to", "houses", "main", 3, ""},
        {"a payment of a closed month", "pay", "main", 1, "CanNotDelete!!!"},
        {"a payment of the working month", "pay", "main", 2, ""},
        {"an account with a balance in its register", "accounts", "main", 1, "NotDeleteAccountWithHistory!!!"},
        {"an account whose register balances add up to 0", "accounts", "main", 5, ""},
        {"a folder with sectors", "sector", "main", 10, "CanNotDeleteNonEmptyFolder!!!"},
        {"an empty folder", "sector", "main", 13, ""},
        {"a row the Delete button's script locks", "streets", "locked", 1, "LockDelete!!!"},
    };
    for (const Case& c : cases) {
        rec.Clear();
        rec.answers = {mrYes};
        TFormListOne* w = Window(Exec(c.table, QString(), c.view));
        if (c.table == "pay") {
            ASSERT_TRUE(w->Data().ApplyPeriod("202402", "202403")) << c.name;
        }
        ASSERT_TRUE(w->Data().LocateId(c.id)) << c.name;
        w->DeleteClick();
        EXPECT_EQ(Exists(c.table, c.id), !c.refusal.isEmpty()) << c.name;
        if (c.refusal.isEmpty()) {
            ASSERT_EQ(rec.boxes.size(), 1u) << c.name;
            EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Confirmation) << c.name;
            EXPECT_EQ(JournalRows(c.table), 1) << c.name;
            EXPECT_NE(w->Data().CurrentId(), c.id) << c.name;
        } else {
            EXPECT_EQ(rec.Texts(), QStringList({c.refusal})) << c.name;
            EXPECT_EQ(JournalRows(c.table), 0) << c.name;
        }
    }
}

// Answers the delete question after another workstation has added a row that forbids the delete.
class RecorderThatLetsARowIn : public ScopedMessageRecorder {
public:
    std::function<void()> BeforeAnswer;
    int MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int x, int y) override {
        if (kind == MsgDlgType::Confirmation && BeforeAnswer) BeforeAnswer();
        return ScopedMessageRecorder::MessageDlg(text, kind, buttons, control, x, y);
    }
};

TEST_F(ListTest, ARowAddedWhileTheDeleteIsAskedStillForbidsIt) {
    struct Case {
        const char* name;
        QString table;
        int id;
        const char* slippedIn;
        QString refusal;
    };
    const Case cases[] = {
        {"a house a meter now refers to", "houses", 3,
         "insert into `countershome` (`idowner`, `service`, `number`) values (3, 5, 1)", "CanNotDelete!!!"},
        {"a folder that now holds a sector", "sector", 13,
         "insert into `sector` (`code`, `parent`, `isfolder`, `name`) values ('0201', 13, 2, 'Новый')",
         "CanNotDeleteNonEmptyFolder!!!"},
    };
    for (const Case& c : cases) {
        RecorderThatLetsARowIn ask;
        ask.answers = {mrYes};
        ask.BeforeAnswer = [&] { Sql({c.slippedIn}); };
        TFormListOne* w = Window(Exec(c.table));
        ASSERT_TRUE(w->Data().LocateId(c.id)) << c.name;
        w->DeleteClick();
        EXPECT_TRUE(Exists(c.table, c.id)) << c.name;
        EXPECT_EQ(JournalRows(c.table), 0) << c.name;
        ASSERT_EQ(ask.boxes.size(), 2u) << c.name;
        EXPECT_EQ(ask.boxes[1].text, c.refusal) << c.name;
    }
}

// A payment of a fiscal receipt is taken back only by a refund in the receipts journal: the list refuses to delete
// it with that way named, also when the receipt claimed it while the delete was being asked.
TEST_F(ListTest, APaymentOfAFiscalReceiptIsNotDeleted) {
    Sql({"update `pay` set `id_kkm`=5 where `id`=2"});
    rec.answers = {mrYes};
    TFormListOne* w = Window(Exec("pay"));
    ASSERT_TRUE(w->Data().ApplyPeriod("202402", "202403"));
    ASSERT_TRUE(w->Data().LocateId(2));
    w->DeleteClick();
    EXPECT_EQ(rec.Texts(), QStringList({kFiscalRowText}));
    EXPECT_TRUE(Exists("pay", 2));
    EXPECT_EQ(JournalRows("pay"), 0);

    Sql({"update `pay` set `id_kkm`=0 where `id`=2"});
    RecorderThatLetsARowIn ask;
    ask.answers = {mrYes};
    ask.BeforeAnswer = [&] { Sql({"update `pay` set `id_kkm`=5 where `id`=2"}); };
    w->DeleteClick();
    EXPECT_TRUE(Exists("pay", 2));
    EXPECT_EQ(JournalRows("pay"), 0);
    ASSERT_EQ(ask.boxes.size(), 2u);
    EXPECT_EQ(ask.boxes[1].text, kFiscalRowText);
}

TEST_F(ListTest, TheJournalRowIsWrittenOnlyWithASuccessfulDelete) {
    // The confirmation names the account; the journal text what the grid shows; the cursor the row before.
    rec.answers = {mrYes};
    TFormListOne* w = Window(Exec("accounts"), "5");
    ASSERT_EQ(w->Data().CurrentId(), 5);
    w->DeleteClick();
    EXPECT_EQ(rec.Texts(), QStringList({"PersonalAccount \"0000000123\" WillBeRemoved!!!\r ConfirmDelete!"}));
    auto row = db.Conn().Open("select `info`, `idowner`, `date_month`, `author` from `jurop` where `func`=6");
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->AsString(0), "PersonalAccount=123, Смирнова, Ольга, Викторовна");
    EXPECT_EQ(row->AsInteger(1), 5);
    EXPECT_EQ(row->AsString(2), "202403");
    EXPECT_EQ(w->Data().RowCount(), 5);
    EXPECT_EQ(w->Data().CurrentId(), 4);  // the row that preceded the deleted one
    EXPECT_TRUE(w->CountText().endsWith(": 5"));
    // The main window's alert tells what was deleted.
    ASSERT_EQ(shell.Alerts.size(), 1);
    EXPECT_TRUE(shell.Alerts[0].startsWith("DeletedRecord \"")) << shell.Alerts[0].toStdString();
    EXPECT_TRUE(shell.Alerts[0].endsWith("\": PersonalAccount=123, Смирнова, Ольга, Викторовна"));

    // No: nothing happens.
    rec.Clear();
    rec.answers = {mrNo};
    w->Data().LocateId(6);
    w->DeleteClick();
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(Exists("accounts", 6));

    // A DELETE the server refuses: the row and the journal stay as they were and the error is told.
    Sql({"create trigger `keep_streets` before delete on `streets` for each row "
         "signal sqlstate '45000' set message_text='streets are kept'"});
    rec.Clear();
    rec.answers = {mrYes};
    TFormListOne* streets = Window(Exec("streets"));
    streets->DeleteClick();
    EXPECT_TRUE(Exists("streets", 1));
    EXPECT_EQ(JournalRows("streets"), 0);
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[1].kind, MsgDlgType::Error);
    EXPECT_TRUE(rec.boxes[1].text.startsWith("ErrDeleteTableRecord \"streets\"!!!\n\rError "));
    EXPECT_TRUE(rec.boxes[1].text.contains("streets are kept"));
    EXPECT_EQ(streets->Data().RowCount(), 2);

    // A journal that cannot be written takes the delete back with it.
    Sql({"create trigger `no_journal` before insert on `jurop` for each row "
         "signal sqlstate '45000' set message_text='the journal is full'"});
    rec.Clear();
    rec.answers = {mrYes};
    TFormListOne* houses = Window(Exec("houses"), "3");
    houses->DeleteClick();
    EXPECT_TRUE(Exists("houses", 3));
    EXPECT_TRUE(rec.Texts().last().contains("the journal is full"));
    EXPECT_EQ(houses->Data().RowCount(), 3);
    EXPECT_EQ(shell.Alerts.size(), 1);  // no alert for a delete refused or taken back
}

// The row a list window stands on when it opens is the table's current record without a move: the houses list's
// first house is the one the receipts of a house are printed for.
TEST_F(ListTest, AListWindowJustOpenedMakesItsRowTheCurrentRecord) {
    shell.SetCurrentHouse(0);
    TFormListOne* houses = Window(Exec("houses"));
    const qint64 first = houses->Data().CurrentId();
    EXPECT_GT(first, 0);
    EXPECT_EQ(shell.CurrentAccount().HouseId, first);
    EXPECT_EQ(dm.Registry().CurrentId("houses"), first);
    houses->Data().SetCurrentRow(1);
    EXPECT_EQ(shell.CurrentAccount().HouseId, houses->Data().CurrentId());
    EXPECT_NE(shell.CurrentAccount().HouseId, first);
}

TEST_F(ListTest, EditCommandsOpenTheirEditorsThroughTheFactory) {
    Record({"editor", "tariffeditor", "serviceeditor", "addfolder"});
    // The record editor of the view's edit form, on the current row.
    TFormListOne* accounts = Window(Exec("accounts"), "3");
    accounts->EditClick(editor::TRecordMode::Edit, accounts->ButtonIndex("edit"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Name, "editor");
    EXPECT_EQ(opened[0].Args["Id"].toString(), "3");
    EXPECT_EQ(opened[0].Args["Mode"].toString(), "e");
    EXPECT_EQ(opened[0].Args["Execute"].value<TExecute>().FormAlias, "main");
    EXPECT_EQ(opened[0].Args["Execute"].value<TExecute>().ObjectKind, "form");
    EXPECT_EQ(opened[0].Args["Execute"].value<TExecute>().ObjectAlias, "accounts");
    EXPECT_TRUE(opened[0].Args["EditForm"].toString().isEmpty());

    // Rights that name an edit form the table lacks.
    opened.clear();
    TExecute exec = Exec("accounts");
    exec.Access.FormE = "nosuch";
    TFormListOne* other = Window(exec);
    other->EditClick(editor::TRecordMode::Edit, other->ButtonIndex("edit"));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(rec.Texts().last(), "NotFoundDescForm \"nosuch\" (accounts)!!!");

    // Tariffs and services have editors of their own; services only for administrators.
    Sql({"insert into `price` (`id`, `alias`, `name`) values (20, 'T1', 'Тариф')"});
    TFormListOne* price = Window(Exec("price"), "20");
    price->EditClick(editor::TRecordMode::Copy, price->ButtonIndex("edit"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Name, "tariffeditor");
    EXPECT_EQ(opened[0].Args["Mode"].toString(), "c");
    EXPECT_EQ(opened[0].Args["Id"].toString(), "20");
    TFormListOne* services = Window(Exec("services"));
    services->EditClick(editor::TRecordMode::Edit, services->ButtonIndex("edit"));
    EXPECT_EQ(opened.back().Name, "serviceeditor");
    Sql({"update `users` set `stat`=2 where `id`=1"});
    TFormListOne* user = Window(Exec("services"));
    const size_t before = opened.size();
    user->EditClick(editor::TRecordMode::Edit, user->ButtonIndex("edit"));
    EXPECT_EQ(opened.size(), before);
    EXPECT_EQ(rec.Texts().last(), "NoAuthority!!!");

    // Edit on a folder row opens the folder dialog.
    TFormListOne* sector = Window(Exec("sector"), "10");
    sector->OpenCurrentRow();  // Enter on a folder enters it
    EXPECT_EQ(sector->Data().Folder, 10);
    sector->EditClick(editor::TRecordMode::Edit, sector->ButtonIndex("edit"));
    EXPECT_EQ(opened.back().Name, "addfolder");
    EXPECT_EQ(opened.back().Args["Mode"].toString(), "e");
}

TEST_F(ListTest, ButtonScriptsChooseTheEditFormAndKnowANewRecord) {
    Record({"editor"});
    // The New and Edit buttons redefined with scripts: New chooses a form by NewRecord, Edit by SETFORMEDIT.
    Sql({"insert into `forml` (`file`, `alias`, `list`, `buttons`) values ('streets', 'scripted', "
         "'Name=\"street\",Caption=\"Улица\",Width=\"200\",Sort=\"y\",FieldsSort=\"street\";', "
         "concat_ws('\\r\\n', "
         "'\"type\":\"button\", \"name\":\"New\", \"caption\":\"Новая\", \"parent\":\"panellist1\", \"object\":\"system\";', "
         "'<OnClick>', 'IF NewRecord', 'SETFORMEDIT(\"fresh\")', 'ENDIF', '</OnClick>', "
         "'\"type\":\"button\", \"name\":\"Edit\", \"caption\":\"Правка\", \"parent\":\"panellist1\", \"object\":\"system\";', "
         "'<OnClick>', 'SETFORMEDIT(\"special\")', '</OnClick>'))"});
    TFormListOne* w = Window(Exec("streets", QString(), "scripted"));
    // The context menu's New runs the New button's script.
    ASSERT_TRUE(w->ContextItemEnabled("NewItem"));
    w->TriggerContextItem("NewItem");
    w->EditClick(editor::TRecordMode::Edit, w->ButtonIndex("edit"));
    // The editor builds the form the script chose; the check before opening still looks for the user's edit
    // form, "main".
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].Args["EditForm"].toString(), "fresh");
    EXPECT_EQ(opened[0].Args["Mode"].toString(), "n");
    EXPECT_EQ(opened[1].Args["EditForm"].toString(), "special");
    EXPECT_EQ(opened[1].Args["Execute"].value<TExecute>().FormAlias, "main");
}

TEST_F(ListTest, ButtonStatesFollowRightsAndRows) {
    TExecute readOnly = Exec("accounts");
    readOnly.Access.Insert = readOnly.Access.Edit = readOnly.Access.Delete = false;
    TFormListOne* w = Window(readOnly);
    for (const char* name : {"new", "edit", "delete"}) EXPECT_FALSE(w->StdButtonEnabled(name)) << name;
    for (const char* name : {"find", "filter", "report"}) EXPECT_TRUE(w->StdButtonEnabled(name)) << name;
    // Without rows only New stays.
    TFormListOne* empty = Window(Exec("bank"));
    EXPECT_TRUE(empty->StdButtonEnabled("new"));
    for (const char* name : {"edit", "delete", "filter", "report"}) EXPECT_FALSE(empty->StdButtonEnabled(name)) << name;
    // The context menu follows the buttons.
    EXPECT_FALSE(empty->ContextItemEnabled("EditItem"));
    EXPECT_TRUE(empty->ContextItemEnabled("NewItem"));
    EXPECT_TRUE(empty->ContextItemEnabled("ViewItem"));
    // The view designer is not offered to a user below the administrators, whom it would refuse.
    SetAuthorLevel(dm, 2);
    TFormListOne* limited = Window(Exec("bank"));
    EXPECT_FALSE(limited->ContextItemEnabled("ViewItem"));
    EXPECT_FALSE(limited->StdButtonEnabled("view"));
    SetAuthorLevel(dm, 0);
}

TEST_F(ListTest, APickerHandsTheChosenRowBackToItsCaller) {
    struct Caller : public TWorkWindow, public TPickedValueTaker {
        Caller() : TWorkWindow("FormCaller", "mvqtest.htm") { edit = new QLineEdit(this); }
        void TakePickedValue(int element, qint64 id, QLineEdit* e) override {
            taken = {element, id};
            e->setText("picked");
        }
        QLineEdit* edit;
        std::pair<int, qint64> taken{0, 0};
    } caller;

    auto* w = new TFormListOne(dm);
    QPointer<TFormListOne> guard = w;
    ASSERT_TRUE(w->Execute(Exec("accounts"), "", "", "FormCaller", "", caller.edit));
    ASSERT_TRUE(w->HasStdButton("select"));  // added for the picker
    w->Data().LocateId(3);
    Focus(w);
    w->KeyInGrid(Qt::Key_Return);
    EXPECT_EQ(caller.edit->text(), "0000000003");
    EXPECT_EQ(dm.Registry().CurrentId("accounts"), 3);
    Settle();
    EXPECT_TRUE(guard.isNull());  // the picker closes

    // The record editor's way: the element index in the edit's Tag.
    caller.edit->setProperty("Tag", 2);
    auto* hash = new TFormListOne(dm);
    ASSERT_TRUE(hash->Execute(Exec("houses"), "", "", "FormCaller", "#", caller.edit));
    hash->Data().LocateId(2);
    hash->SelectClick();
    EXPECT_EQ(caller.taken, (std::pair<int, qint64>{2, 2}));
    EXPECT_EQ(caller.edit->text(), "picked");
    Settle();
}

TEST_F(ListTest, KeysOfTheGrid) {
    Record({"editor", "command"});
    TFormListOne* w = Window(Exec("accounts"));
    Focus(w);
    // Typing searches; the find edit shows what was typed.
    w->KeyInGrid(Qt::Key_1, "1");
    w->KeyInGrid(Qt::Key_2, "2");
    w->KeyInGrid(Qt::Key_3, "3");
    EXPECT_EQ(w->Data().CurrentValue("code"), "0000000123");
    EXPECT_EQ(w->GridRow(), w->Data().CurrentRow());
    // F4 edits, Insert makes a new record, Enter opens the row for editing.
    w->KeyInGrid(Qt::Key_F4);
    w->KeyInGrid(Qt::Key_Insert);
    w->KeyInGrid(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].Args["Mode"].toString(), "e");
    EXPECT_EQ(opened[1].Args["Mode"].toString(), "n");
    EXPECT_EQ(opened[2].Args["Mode"].toString(), "e");
    // Ctrl+F shows the find panel and puts the focus in its edit.
    EXPECT_FALSE(w->FindShown());
    w->KeyInGrid(Qt::Key_F, QString(), Qt::ControlModifier);
    EXPECT_TRUE(w->FindShown());
    // Its label, the sorted column's title, shows whole; a search that finds nothing says so in the status bar, and
    // one that finds a row clears that.
    EXPECT_TRUE(w->FindLabelWhole());
    w->SetFindText("99999");
    w->FindText();
    EXPECT_EQ(w->FindStatusText(), "«99999» не найдено");
    EXPECT_EQ(w->Data().CurrentValue("code"), "0000000123");
    w->SetFindText("0000000001");
    w->FindText();
    EXPECT_EQ(w->FindStatusText(), "");
    // Esc in the find edit ends the search, not the list: the panel Ctrl+F showed hides, the grid takes the keys;
    // the next Esc closes the list.
    auto* edit = w->findChild<QLineEdit*>("EditFind");
    ASSERT_TRUE(edit);
    edit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &esc);
    EXPECT_FALSE(w->FindShown());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w->findChild<QTableView*>("RxDBGrid1"));
}

TEST_F(ListTest, RowsSortedInMemoryStandAsTheServerOrdersThem) {
    Sql({"create table `sorted` (`id` int unsigned not null primary key, `t` varchar(20) null, `n` decimal(10,2) null, "
         "`d` datetime null) engine=InnoDB default charset=cp1251",
         "insert into `sorted` values (1, 'ёлка', 5, '2024-01-02 10:00:00'), (2, 'Елка', -5, '2023-12-31 00:00:00'),"
         "(3, 'елка ', 12.5, null), (4, 'ЯБЛОКО', null, '2024-01-02 09:00:00'), (5, 'apple', 100, '0000-00-00 00:00:00'),"
         "(6, 'Apple', 2, '2024-01-01 00:00:00'), (7, null, 7, '2024-05-01 00:00:00'), (8, 'абв', 7, '2024-05-01 00:00:00'),"
         "(9, 'Абв\t', 0.01, '2024-05-01 00:00:01'), (10, 'zeta', -100, '2022-01-01 00:00:00'), (11, '10', 3, null),"
         "(12, '9', 4, null), (13, '', 1, null), (14, 'Ёж', 8, null)"});
    const char* orders[] = {"t,id", "t desc,id desc", "n,id", "n desc,id", "d,id", "d desc,n,id", "t,n desc,id"};
    for (const char* order : orders) {
        auto rows = db.Conn().Open("select * from `sorted` order by `id` desc");
        QStringList items;
        QList<bool> descending;
        for (const QString& part : QString(order).split(',')) {
            items << part.section(' ', 0, 0);
            descending << part.endsWith(" desc");
        }
        ASSERT_TRUE(SortRowsLikeServer(*rows, items, descending)) << order;
        auto server = db.Conn().Open(QString("select `id` from `sorted` order by %1").arg(order));
        QStringList mine, theirs;
        for (int r = 0; r < rows->RecordCount(); ++r) mine << rows->AsStringAt(r, 0);
        for (int r = 0; r < server->RecordCount(); ++r) theirs << server->AsStringAt(r, 0);
        EXPECT_EQ(mine, theirs) << order;
    }
    // An order only the server can evaluate leaves the rows alone.
    auto rows = db.Conn().Open("select * from `sorted` order by `id`");
    EXPECT_FALSE(SortRowsLikeServer(*rows, {"cast(t as unsigned)"}, {false}));
    EXPECT_EQ(rows->AsStringAt(0, 0), "1");
}

TEST_F(ListTest, TheDateCommandAsksForAPeriodAndNamesItInTheCaption) {
    TFormListOne* w = Window(Exec("pay"));
    ASSERT_TRUE(w->HasStdButton("date"));
    struct Asked {
        QString From, To, Format;
        bool Days = false;
    } asked;
    bool answer = false;
    TFormListOne::PeriodDialog = [&](QString& from, QString& to, QString& format, const QString&, bool days) {
        asked = {from, to, format, days};
        from = "20240301";
        to = "20240310";
        return answer;
    };
    w->ClickStdButton("date");  // cancelled: nothing changes
    EXPECT_EQ(asked.From + "-" + asked.To, "202403-202403");
    EXPECT_EQ(asked.Format, "00");
    EXPECT_TRUE(asked.Days);  // the payments' date mode offers days
    EXPECT_EQ(w->windowTitle(), "Оплата март 2024 года");
    EXPECT_EQ(w->Data().RowCount(), 3);

    answer = true;
    w->ClickStdButton("date");
    EXPECT_EQ(w->windowTitle(), "Оплата 1 марта - 10 марта 2024 года");
    EXPECT_EQ(w->Data().RowCount(), 2);
    EXPECT_EQ(w->Data().CurrentId(), 3);  // a document list stands on its newest row
    EXPECT_TRUE(w->CountText().endsWith(": 2"));
    TFormListOne::PeriodDialog = nullptr;
}
