/*
 * Checks against a scratch database how one stored view row becomes the columns, buttons and grid
 * properties of a list, and how template aliases in a mask become template names. Each test sets
 * up its own database, message recorder, shell and data module, and the module must connect before
 * any read. Rows go in through the scratch database's own connection and are committed first,
 * because the data module reads them over a separate one.
 */
#include "common/captions.h"
#include "support/recorders.h"
#include "common/messages.h"
#include "database/dmform.h"
#include "database/listview_read.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using testing_support::ScratchDatabase;

namespace {
bool Connect(TDMform& dm, const sql::ConnectParams& p) {
    return dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port);
}
}  // namespace

TEST(ListViewRow, ReadsTheViewRowAndBindsFileAndAlias) {
    ScratchDatabase db;
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm(shell);
    ASSERT_TRUE(Connect(dm, db.Params()));
    sql::Query insert(db.Conn());
    insert.Add("insert into `forml` (`file`, `alias`, `list`, `buttons`, `sort`, `colors`, `properties`)");
    insert.Add("values (:file, :alias, :list, :buttons, '', '', :props)");
    // The quote in the key would end a string literal if the value were pasted into the SQL.
    insert.Bind("file", "t'1");
    insert.Bind("alias", "main");
    insert.Bind("list", "Name=\"Code\",Caption=\"Code\";\r\nName=\"Name\";");
    insert.Bind("buttons", "type=\"button\", name=\"print\";\r\n<OnClick>\r\nx = 1\r\n</OnClick>");
    insert.Bind("props", "RowLines=\"n\";");
    insert.Exec();
    db.Conn().Commit();

    TArrInfoGrid columns;
    TArrMyInterface buttons;
    TArrSort sort;
    TArrInfoColors colors;
    TGridProps props;
    ASSERT_TRUE(ReadListFormInfo(dm, "t'1", "main", columns, buttons, sort, colors, props, false));
    ASSERT_EQ(columns.size(), 2);
    // The row says "Name", so column names come back in lower case.
    EXPECT_EQ(columns[1].Name, "name");
    EXPECT_FALSE(props.RowLines);
    ASSERT_EQ(buttons.size(), 8);  // the view's button and the seven standard ones
    EXPECT_EQ(buttons[0].OnClick, "x = 1");
    EXPECT_TRUE(rec.Texts().isEmpty());

    // A missing view: the error box, and only the standard buttons (with the panel, for editing).
    EXPECT_FALSE(ReadListFormInfo(dm, "t'1", "x' or '1'='1", columns, buttons, sort, colors, props, true));
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts()[0].contains("\"x' or '1'='1\"")) << rec.Texts()[0].toStdString();
    EXPECT_TRUE(columns.isEmpty());
    // Eight again, but by another sum: the panel plus the seven standard buttons. The print button
    // of the first call is gone, so the arrays are refilled, not appended to.
    ASSERT_EQ(buttons.size(), 8);
    EXPECT_EQ(buttons[0].Name, "PanelList1");
}

TEST(ListViewRow, TemplateNamesOfTheSheets) {
    ScratchDatabase db;
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm(shell);
    ASSERT_TRUE(Connect(dm, db.Params()));
    db.Conn().Execute("insert into `template` (`alias`, `name`, `type`) values ('act', 'Act of work', 'temp')");
    db.Conn().Commit();
    TInfoMask mask;
    // "ACT" finds the alias 'act' whatever its case; "nope" leaves an empty name and one message.
    ReadInfoMask(dm, {"TemplateItemExcelSheet=\"ACT\",TemplateTitleSheet=\"nope\""}, mask);
    EXPECT_EQ(mask.ItemExcelName, "Act of work");
    EXPECT_EQ(mask.TitleName, "");
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts()[0].contains("\"nope\""));
    EXPECT_EQ(dm.GetTemplate("", "name"), "");
}
