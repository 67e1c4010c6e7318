// The grid model over an accounts list read the way a list window reads it: the columns and colour rules of a
// list view, one SELECT with the house and the enumeration joined.
#include "shell/dataset_model.h"

#include "common/messages.h"
#include "shell/dataset_view.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QStyleOptionHeader>
#include <QTableView>

using testing_support::ScratchDatabase;

namespace {

// The view's columns as stored in `forml`.`list`. Column 9 is a logical field without a mode, the last one a
// column the table does not have.
const QStringList kColumns = {
    "Name=\"code\",Caption=\"Лицевой счет\",Width=\"120\",Sort=\"y\";",
    "Name=\"last_name\",Caption=\"Фамилия\",Width=\"90\",Sort=\"y\";",
    "Name=\"addres\",Caption=\"Адрес\",Ref=\"houses\",Fields=\"street,home,home_alpha\",Width=\"110\",Sort=\"y\";",
    "Name=\"space_total\",Caption=\"Площадь\",Align=\"2\",Width=\"70\";",
    "Name=\"space_total\",Caption=\"Площадь F\",Mode=\"F-XXX\",Align=\"2\",Width=\"80\";",
    "Name=\"num_reg\",Caption=\"Пропис.\",ZeroEmpty=\"y\",Align=\"1\",Width=\"60\";",
    "Name=\"close_is\",Caption=\"Закрыт\",Mode=\"L\",Width=\"55\";",
    "Name=\"close_date\",Caption=\"Закрыт с\",Width=\"85\";",
    "Name=\"priv_is\",Caption=\"Собственность\",Ref=\"listings\",IdEnum=\"privat\",Width=\"135\";",
    "Name=\"priv_is\",Caption=\"Флаг\",Width=\"40\";",
    "Name=\"comment\",Caption=\"Период\",Mode=\"D-YM\",Width=\"70\";",
    "Name=\"date_ins\",Caption=\"Внесен\",Width=\"145\";",
    "Name=\"nosuch\",Caption=\"Нет\",Width=\"40\";",
};

// The list query of those columns, as the list window builds it (the invalid column selects nothing).
const char* kBaseQuery =
    "select m.code,m.last_name,m.addres,r2.street as street2,r2.home as home2,r2.home_alpha as home_alpha2,"
    "m.space_total,m.space_total,m.num_reg,m.close_is,m.close_date,m.priv_is,r8.name as name8,m.priv_is,"
    "m.comment,m.date_ins,m.close_is,m.num_reg,m.id\n"
    "from `accounts` as `m`\n"
    "left join `houses` as r2 on (m.addres=r2.id )\n"
    "left join `listings` as r8 on (m.priv_is=r8.`code` and Lower(r8.`alias`)='privat')";

// The colour rules as stored in `forml`.`colors`: the default look, a closed account's row in red with white
// text, a crowded flat's number of residents on green in bold, a condition on a field the list lacks, one that
// does not compile and one switched off.
const QStringList kColors = {
    "\"Name\"=\"default\", \"FontColor\"=\"0\", \"Background\"=\"16777215\", \"FontSize\"=\"10\";",
    "\"Name\"=\"closed\", \"Condition\"=\"accounts.close_is\", \"Background\"=\"255\", \"FontColor\"=\"16777215\";",
    "\"Name\"=\"crowded\", \"Condition\"=\"accounts.num_reg>2\", \"Column\"=\"6\", \"FontBold\"=\"y\", "
    "\"Background\"=\"65280\", \"FontColor\"=\"0\";",
    "\"Name\"=\"lacking\", \"Condition\"=\"accounts.nosuch=1\", \"Background\"=\"0\";",
    "\"Name\"=\"broken\", \"Condition\"=\"nosuchvariable>1\", \"Background\"=\"0\";",
    "\"Name\"=\"off\", \"Condition\"=\"1=1\", \"Active\"=\"n\", \"Background\"=\"0\";",
};

class DatasetModelTest : public ::testing::Test {
protected:
    DatasetModelTest() {
        for (const char* s :
             {"insert into `houses` (`id`, `street`, `home`, `home_alpha`) values (1, 'Ленина', 3, ''), "
              "(2, 'Мира', 12, 'а')",
              "insert into `listings` (`alias`, `code`, `name`) values ('privat', 0, 'Муниципальная'), "
              "('privat', 1, 'Приватизирована'), ('other', 1, 'Чужая')",
              "insert into `accounts` (`id`, `code`, `last_name`, `addres`, `space_total`, `num_reg`, `close_is`, "
              "`close_date`, `priv_is`, `comment`, `date_ins`) values "
              "(1, '0000000001', 'Иванов', 1, 1234.5, 3, 0, '0000-00-00', 1, '202403', '2024-02-01 10:20:30'), "
              "(2, '0000000002', 'Петров', 2, 0, 0, 1, '2024-03-15', 0, '', '2024-02-01 00:00:00'), "
              "(3, '0000000003', 'Сидоров', 99, 48, 1, 0, '0000-00-00', 0, '', '2024-02-02 00:00:00')"})
            c.Execute(QString::fromUtf8(s));
        c.Commit();
        TArrInfoGrid infos;
        ReadGridColumns(kColumns, infos);
        for (qsizetype n = 0; n < infos.size(); ++n) columns.append(GridColumnOf(infos[n], static_cast<int>(n)));
        columns.last().Fields.clear();  // the list window marks a column the table lacks as invalid
        model.SetColumns(columns);
    }

    std::unique_ptr<sql::Dataset> Open(const QString& orderBy) {
        return c.Open(QString::fromUtf8(kBaseQuery) + QStringLiteral("\nORDER BY ") + orderBy);
    }

    void ShowColors() {
        TArrInfoColors colors;
        ReadColorList(kColors, colors);
        model.SetColors(colors, nullptr);
    }

    QVariant Role(int row, int column, int role) { return model.data(model.index(row, column), role); }
    QColor Background(int row, int column) { return Role(row, column, Qt::BackgroundRole).value<QBrush>().color(); }
    QColor Foreground(int row, int column) { return Role(row, column, Qt::ForegroundRole).value<QBrush>().color(); }
    QFont Font(int row, int column) { return Role(row, column, Qt::FontRole).value<QFont>(); }

    ScratchDatabase db;
    sql::Connection& c = db.Conn();
    ScopedMessageRecorder rec;
    TGridColumns columns;
    TDatasetModel model;
};

TEST_F(DatasetModelTest, CellsShowTheirFieldsByTypeAndDisplayMode) {
    auto ds = Open("m.code ASC");
    model.SetDataset(ds.get());
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 13);
    const QStringList want[] = {
        {"0000000001", "Иванов", "Ленина 3", "1234.5", "1 234.50", "3", "", "", "Приватизирована", "1", "2024-03",
         "01.02.2024 10:20:30", ""},
        {"0000000002", "Петров", "Мира 12 а", "0", "0.00", "", "X", "15.03.2024", "Муниципальная", "0", "",
         "01.02.2024", ""},
        {"0000000003", "Сидоров", "", "48", "48.00", "1", "", "", "Муниципальная", "0", "", "02.02.2024", ""},
    };
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 13; ++col)
            EXPECT_EQ(Role(r, col, Qt::DisplayRole).toString(), want[r][col]) << "row " << r << " column " << col;

    // Alignment from the view; a logical "L" column is centred whatever it says.
    const struct {
        int column;
        Qt::Alignment align;
    } aligns[] = {{0, Qt::AlignLeft}, {3, Qt::AlignRight}, {5, Qt::AlignHCenter}, {6, Qt::AlignHCenter}};
    for (const auto& a : aligns)
        EXPECT_EQ(Role(0, a.column, Qt::TextAlignmentRole).toInt(), static_cast<int>(a.align | Qt::AlignVCenter))
            << a.column;
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Адрес"));
    EXPECT_EQ(Role(1, 0, TDatasetModel::KeyRole).toLongLong(), 2);
    EXPECT_FALSE(Role(0, 0, Qt::BackgroundRole).isValid());  // no colour rules: the view's own look
    EXPECT_EQ(ds->RecNo(), 1);  // painting never moved the cursor
}

TEST_F(DatasetModelTest, ColourRulesRunOncePerRowAndApplyInOrder) {
    ShowColors();
    EXPECT_EQ(model.ConditionFields(), "CLOSE_IS,NUM_REG,NOSUCH,");
    auto ds = Open("m.code ASC");
    model.SetDataset(ds.get());
    // Each compiled condition ran once on the current row; the one reading a field the list lacks is out.
    EXPECT_EQ(model.ConditionRuns(), 3);
    const bool inUse[] = {true, true, true, false, false, false};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(model.RuleInUse(k), inUse[k]) << k;

    const QColor white(255, 255, 255), red(255, 0, 0), green(0, 255, 0), black(0, 0, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < model.columnCount(); ++col) Role(r, col, Qt::BackgroundRole);
        EXPECT_EQ(model.ConditionRuns(), 3 + 2 * 2) << "pass " << pass;  // rows 2 and 3 once each, never again
    }
    // Row 1 has three residents: only the rule's column is green and bold; the rest is the default look.
    EXPECT_EQ(Background(0, 0), white);
    EXPECT_EQ(Foreground(0, 0), black);
    EXPECT_EQ(Font(0, 0).pointSize(), 10);
    EXPECT_FALSE(Font(0, 0).bold());
    EXPECT_EQ(Background(0, 5), green);
    EXPECT_TRUE(Font(0, 5).bold());
    // Row 2 is closed: the whole row is red with white text.
    for (int col : {0, 5, 12}) {
        EXPECT_EQ(Background(1, col), red) << col;
        EXPECT_EQ(Foreground(1, col), white) << col;
    }
    EXPECT_EQ(Background(2, 5), white);
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join('\n').toStdString();
}

TEST_F(DatasetModelTest, SortingAsksTheServerAndShowsTheIndicator) {
    auto ds = Open("m.code ASC");
    model.SetDataset(ds.get());
    model.SetSortState(0, Qt::AscendingOrder);
    QStringList orders;
    bool fail = false;
    model.SetSortHandler([&](const QString& orderBy, int, Qt::SortOrder) -> sql::Dataset* {
        orders.append(orderBy);
        if (fail) return nullptr;
        ds = Open(orderBy);
        return ds.get();
    });
    QTableView view;
    AttachDatasetView(view, model);
    QHeaderView* header = view.horizontalHeader();
    EXPECT_EQ(header->sortIndicatorSection(), 0);

    const auto firstCodes = [&] {
        QStringList codes;
        for (int r = 0; r < model.rowCount(); ++r) codes.append(model.CellText(r, 0).right(1));
        return codes.join(QString());
    };
    // A title click on the sort column flips it; another sortable column sorts ascending; a column that
    // cannot sort, and a reopen that fails, leave the rows and the indicator alone.
    const struct {
        int click;
        bool fails;
        const char* orderAsked;  // nullptr: the server is not asked
        int indicator;
        Qt::SortOrder order;
        const char* codes;
    } steps[] = {
        {0, false, "code DESC", 0, Qt::DescendingOrder, "321"},
        {0, false, "code ASC", 0, Qt::AscendingOrder, "123"},
        {2, false, "street2 ASC,home2 ASC,home_alpha2 ASC", 2, Qt::AscendingOrder, "312"},
        {3, false, nullptr, 2, Qt::AscendingOrder, "312"},
        {2, true, "street2 DESC,home2 DESC,home_alpha2 DESC", 2, Qt::AscendingOrder, "312"},
        {2, false, "street2 DESC,home2 DESC,home_alpha2 DESC", 2, Qt::DescendingOrder, "213"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.click);
        orders.clear();
        fail = s.fails;
        emit header->sectionClicked(s.click);
        EXPECT_EQ(orders, s.orderAsked ? QStringList{s.orderAsked} : QStringList{});
        EXPECT_EQ(header->sortIndicatorSection(), s.indicator);
        EXPECT_EQ(header->sortIndicatorOrder(), s.order);
        EXPECT_EQ(model.SortColumn(), s.indicator);
        EXPECT_EQ(firstCodes(), s.codes);
    }
    // The sort column's title is bold, sortable titles are underlined.
    EXPECT_TRUE(model.headerData(2, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().underline());
    EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.headerData(3, Qt::Horizontal, Qt::FontRole).isValid());
    EXPECT_EQ(view.columnWidth(2), 110);  // widths survive the reloads
}

TEST_F(DatasetModelTest, RefreshRowUpdatesOneRowInPlaceAndRemovesAGoneOne) {
    ShowColors();
    auto ds = Open("m.code ASC");
    model.SetDataset(ds.get());
    model.SetRowReader(ListRowReader(c, QString::fromUtf8(kBaseQuery), QString()));
    for (int r = 0; r < 3; ++r) Role(r, 0, Qt::BackgroundRole);
    const qint64 runs = model.ConditionRuns();
    std::vector<std::pair<int, int>> changed, removed;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& a, const QModelIndex& b) {
        changed.push_back({a.row(), b.row()});
        EXPECT_EQ(a.column(), 0);
        EXPECT_EQ(b.column(), model.columnCount() - 1);
    });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int first, int last) { removed.push_back({first, last}); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    c.Execute(QStringLiteral("update `accounts` set `last_name`='Иванова', `close_is`=1 where `id`=1"));
    c.Execute(QStringLiteral("delete from `accounts` where `id`=2"));
    c.Commit();
    EXPECT_EQ(model.RefreshRow(1), TDatasetModel::RowRefresh::Updated);
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(model.CellText(0, 1), QStringLiteral("Иванова"));
    EXPECT_EQ(model.CellText(0, 6), "X");
    EXPECT_EQ(Background(0, 0), QColor(255, 0, 0));  // its colours worked out again: now closed
    EXPECT_EQ(model.ConditionRuns(), runs + 2);
    EXPECT_EQ(model.CellText(1, 1), QStringLiteral("Петров"));  // the other rows are as they were read

    EXPECT_EQ(model.RefreshRow(2), TDatasetModel::RowRefresh::Removed);
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{1, 1}}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.CellText(1, 1), QStringLiteral("Сидоров"));
    EXPECT_EQ(Background(1, 0), QColor(255, 255, 255));  // its kept colours moved with it
    EXPECT_EQ(model.ConditionRuns(), runs + 2);

    EXPECT_EQ(model.RefreshRow(77), TDatasetModel::RowRefresh::NotListed);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(resets, 0);
}

TEST_F(DatasetModelTest, GridPaintsTheListWithItsColours) {
    ShowColors();
    auto ds = Open("m.code ASC");
    model.SetDataset(ds.get());
    model.SetSortState(0, Qt::AscendingOrder);
    QTableView view;
    AttachDatasetView(view, model);
    view.verticalHeader()->hide();
    view.resize(1200, 160);
    view.show();
    QApplication::processEvents();
    const QImage img = view.grab().toImage();
    const QString out = QDir::temp().filePath("dataset_model_grid.png");
    EXPECT_TRUE(img.save(out));
    // The closed account's row is painted red, the crowded flat's residents green.
    const int rowY = view.rowViewportPosition(1) + view.rowHeight(1) / 2 + view.viewport()->y();
    const int greenY = view.rowViewportPosition(0) + view.rowHeight(0) / 2 + view.viewport()->y();
    const int x = view.columnViewportPosition(5) + 4 + view.viewport()->x();
    EXPECT_EQ(img.pixelColor(x, rowY), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(x, greenY), QColor(0, 255, 0));

    // The sort column's marker points up while the rows ascend and down once a title click made them descend.
    model.SetSortHandler([&](const QString& orderBy, int, Qt::SortOrder) -> sql::Dataset* {
        ds = Open(orderBy);
        return ds.get();
    });
    QHeaderView* header = view.horizontalHeader();
    const auto markerPointsUp = [&](const char* file) {
        const QImage title = header->grab().toImage();
        EXPECT_TRUE(title.save(QDir::temp().filePath(file)));
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.state |= QStyle::State_Horizontal;
        opt.rect = QRect(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
        const QRect marker = header->style()->subElementRect(QStyle::SE_HeaderArrow, &opt, header);
        // The width of the marker's dark pixels in its first and last drawn line: an up arrow widens downwards.
        std::vector<int> widths;
        for (int y = marker.top(); y <= marker.bottom(); ++y) {
            int n = 0;
            for (int x = marker.left(); x <= marker.right(); ++x) n += title.pixelColor(x, y).lightness() < 200;
            if (n > 0) widths.push_back(n);
        }
        EXPECT_GE(widths.size(), 3u) << "no marker drawn in " << file;
        return widths.size() >= 3 && widths.front() < widths.back();
    };
    EXPECT_TRUE(markerPointsUp("dataset_model_title_ascending.png"));
    emit header->sectionClicked(0);
    ASSERT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_FALSE(markerPointsUp("dataset_model_title_descending.png"));
}

}  // namespace
