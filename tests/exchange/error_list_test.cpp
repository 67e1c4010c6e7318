// The error list merges entries by their text and keeps eleven objects while counting on; the protocol shows them
// in a table with the count after the objects.
#include "exchange/error_list.h"
#include "platform/richdoc/document.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

#include <QTextTable>

using namespace exchange;

TEST(ExchangeErrorList, MergesByTextAndCapsTheObjects) {
    ErrorList list;
    // Add returns the index of the entry that took the text, so fifteen adds under one text must
    // all give 0.
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(list.Add(QStringLiteral("Нет FIAS"), QStringLiteral("Заполнить поле"), QStringLiteral("д%1").arg(i)), 0);
    EXPECT_EQ(list.Add(QStringLiteral("Пусто"), QStringLiteral("a")), 1);
    EXPECT_EQ(list.Add(QStringLiteral("Пусто"), QStringLiteral("b")), 1);
    EXPECT_EQ(list.Add(QStringLiteral("Один"), QStringLiteral("c")), 2);
    EXPECT_EQ(list.Add(QStringLiteral("нет fias"), QStringLiteral("c")), 3);  // texts compare with case
    // Nineteen adds leave four entries, 15 + 2 + 1 + 1. The check is an ASSERT because the lines
    // below index into the entries.
    ASSERT_EQ(list.Size(), 4);
    const auto& e = list.Entries();
    EXPECT_EQ(e[0].Count, 15);
    // Objects is one string joined with ", ", so the split counts what was kept: д12 to д15 raise
    // Count to 15 but are not stored.
    EXPECT_EQ(e[0].Objects.split(QStringLiteral(", ")).size(), 11);
    EXPECT_EQ(ObjectsCell(e[0]), QStringLiteral("д1, д2, д3, д4, д5, д6, д7, д8, д9, д10, д11... Всего 15"));
    EXPECT_EQ(e[1].Action, QStringLiteral("a"));  // the first action stays
    // An add without an object still joins an empty one, so two of them leave only the separator.
    // The total follows although nothing was cut off.
    EXPECT_EQ(ObjectsCell(e[1]), QStringLiteral(", ... Всего 2"));
    // With a count of one there is no total, and without an object the cell stays empty.
    EXPECT_EQ(ObjectsCell(e[2]), QString());
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ExchangeErrorList, ProtocolListsTheEntries) {
    ErrorList list;
    list.Add(QStringLiteral("Ошибка А"), QStringLiteral("Сделать А"), QStringLiteral("x"));
    list.Add(QStringLiteral("Ошибка А"), QStringLiteral("Сделать А"), QStringLiteral("y"));
    list.Add(QStringLiteral("Ошибка Б"), QStringLiteral("Сделать Б"));
    // The moment is fixed and passed in, so the heading and the footer can be compared to the
    // second.
    const double now = tdt::EncodeDate(2026, 3, 10) + tdt::EncodeTime(14, 5, 9);
    auto doc = BuildErrorProtocol(list, QStringLiteral("ООО Уют"), now);
    const QString text = doc->Text().toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Протокол ошибок импорта данных в ГИС ЖКХ\nОрганизация ООО Уют\n"
                                               "Дата/время 10.03.2026 14:05:09")))
        << text.toStdString();
    ASSERT_EQ(doc->Tables().size(), 1);
    QTextTable* t = doc->Tables().first();
    // The header row and one row for each of the two entries; the two adds of the first error
    // share a row.
    ASSERT_EQ(t->rows(), 3);
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << richdoc::CellText(t, r, c);
        return cells.join(QStringLiteral(" | "));
    };
    EXPECT_EQ(row(0), QStringLiteral("№ | Ошибка | Объекты | Действия"));
    EXPECT_EQ(row(1), QStringLiteral("1 | Ошибка А | x, y... Всего 2 | Сделать А"));
    // The entry has no object and a count of one, so its empty third cell shows as two spaces
    // between the bars.
    EXPECT_EQ(row(2), QStringLiteral("2 | Ошибка Б |  | Сделать Б"));
    EXPECT_TRUE(doc->page.landscape);
    EXPECT_TRUE(doc->page.readOnly);
    EXPECT_EQ(doc->page.footer, QStringLiteral("10.03.2026 14:05:09"));
}
