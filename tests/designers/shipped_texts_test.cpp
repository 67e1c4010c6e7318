// The metadata texts that the creation scripts ship are in the writers' form: every `interface`, `forml`,
// `forme` and `reports` row that db/work_db.sql or db/demo_db.sql inserts is read and written again by the
// designers' writers, and the result equals the stored text byte for byte. A designer that opens a shipped row
// and saves it unchanged therefore changes nothing, and content added to the scripts later is held to the same
// form. An empty text stands for the defaults and is left as it is.
#include "common/form_desc.h"
#include "common/interface_items.h"
#include "common/listview_desc.h"
#include "common/proptext.h"
#include "common/report_desc.h"
#include "platform/sql.h"
#include "support/testdb.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using testing_support::ScratchDatabase;

namespace {

using Rewrite = std::function<QStringList(const QStringList&)>;

// Reads a text into its records with Read and writes them with Write.
template <class R, class Read, class Write>
Rewrite Via(Read read, Write write) {
    return [=](const QStringList& lines) {
        R records{};
        read(lines, records);
        return write(records);
    };
}

// The designers save item texts in their tree order.
QStringList MenuSet(const TArrMyInterface& items) {
    return InterfaceListToText(InterfaceTreeOrder(items), ItemDialect::MenuSet);
}
QStringList Buttons(const TArrMyInterface& items) { return ListButtonsToText(InterfaceTreeOrder(items)); }
void ReadButtons(const QStringList& lines, TArrMyInterface& items) {
    TArrMyInterface none;
    ReadListButtons(lines, items, none);
}
QStringList OneLine(const QString& line) { return line.isEmpty() ? QStringList() : QStringList{line}; }
// The form designer's save: its own changes, then the writer.
QStringList Form(TArrObjInfo items) {
    PrepareFormInfoForSave(items);
    return FormInfoToText(items);
}

struct TextColumn {
    const char* table;
    const char* column;
    Rewrite rewrite;
};

const std::vector<TextColumn>& MetadataTexts() {
    static const std::vector<TextColumn> texts = {
        {"interface", "menu", Via<TArrMyInterface>(ReadInterfaceList, MenuSet)},
        {"interface", "panel", Via<TArrMyInterface>(ReadInterfaceList, MenuSet)},
        {"forml", "list", Via<TArrInfoGrid>(ReadGridColumns, GridColumnsToText)},
        {"forml", "buttons", Via<TArrMyInterface>(ReadButtons, Buttons)},
        {"forml", "colors", Via<TArrInfoColors>(ReadColorList, ColorListToText)},
        {"forml", "sort", Via<TArrSort>(ReadSortList, SortListToText)},
        {"forml", "properties",
         Via<TGridProps>([](const QStringList& l, TGridProps& r) { ReadGridProps(l.join(QString()), r); },
                         [](const TGridProps& r) { return OneLine(GridPropsToText(r)); })},
        {"forme", "forms", Via<TArrObjInfo>(ReadFormInfo, Form)},
        {"reports", "parm", Via<TArrInfoParm>(ReadParmList, ParmListToText)},
        {"reports", "template",
         Via<TInfoMask>([](const QStringList& l, TInfoMask& r) { ReadInfoMask(l, r, nullptr); },
                        [](const TInfoMask& r) { return OneLine(InfoMaskToText(r)); })},
        {"reports", "details", Via<TReportDefine>(ReadReportDefine, ReportDefineToText)},
        {"reports", "items", Via<TArrInfoColumn>(ReadColumnList, ColumnListToText)},
        {"reports", "items_sum", Via<TArrInfoColumn>(ReadColumnList, ColumnListToText)},
        {"reports", "dialog1", Via<TArrObjInfo>(ReadFormInfo, Form)}};
    return texts;
}

void LoadScript(ScratchDatabase& db, const char* file) {
    QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/") + QLatin1String(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    try {
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
    } catch (const sql::ScriptError& e) {
        FAIL() << file << ": statement " << e.index + 1 << " failed: " << e.Message().toStdString();
    }
}

class ShippedTexts : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(ShippedTexts, AreInTheWritersForm) {
    ScratchDatabase db(ScratchDatabase::Empty);
    LoadScript(db, GetParam());
    ASSERT_FALSE(HasFatalFailure());
    int checked = 0;
    for (const TextColumn& t : MetadataTexts()) {
        auto rows = db.Conn().Open(
            QStringLiteral("select `id`, `alias`, `%1` from `%2` order by `id`").arg(t.column, t.table));
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString stored = rows->AsString(2);
            if (stored.isEmpty()) continue;
            ++checked;
            const QStringList lines = SplitPropLines(stored);
            const QString written = JoinPropLines(t.rewrite(lines));
            // The lines first, for a readable difference (as the written text splits: a writer that ends its text
            // with an empty line, as the item list's does, stores a final line break); then the bytes, line ends
            // included.
            EXPECT_EQ(SplitPropLines(written), lines) << t.table << "." << t.column << " of row " << rows->AsString(0).toStdString()
                                               << " (" << rows->AsString(1).toStdString() << ")";
            EXPECT_EQ(written, stored) << t.table << "." << t.column << " of row " << rows->AsString(0).toStdString()
                                       << ": lines must end with CR LF, the last one without";
        }
    }
    RecordProperty("texts_checked", checked);
}

INSTANTIATE_TEST_SUITE_P(CreationScripts, ShippedTexts, ::testing::Values("work_db.sql", "demo_db.sql"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param[0] == 'w' ? "WorkBase" : "DemoBase");
                         });
