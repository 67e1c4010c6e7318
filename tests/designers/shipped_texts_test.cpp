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

QStringList MenuSet(const QStringList& lines) {
    TArrMyInterface items;
    ReadInterfaceList(lines, items);
    return InterfaceListToText(InterfaceTreeOrder(items), ItemDialect::MenuSet);
}

QStringList Buttons(const QStringList& lines) {
    TArrMyInterface items, none;
    ReadListButtons(lines, items, none);
    return ListButtonsToText(InterfaceTreeOrder(items));
}

QStringList Columns(const QStringList& lines) {
    TArrInfoGrid r;
    ReadGridColumns(lines, r);
    return GridColumnsToText(r);
}

QStringList Colours(const QStringList& lines) {
    TArrInfoColors r;
    ReadColorList(lines, r);
    return ColorListToText(r);
}

QStringList Sort(const QStringList& lines) {
    TArrSort r;
    ReadSortList(lines, r);
    return SortListToText(r);
}

QStringList Props(const QStringList& lines) {
    TGridProps r;
    ReadGridProps(lines.join(QString()), r);
    return {GridPropsToText(r)};
}

// The form designer's save: its own changes, then the writer.
QStringList Form(const QStringList& lines) {
    TArrObjInfo r;
    ReadFormInfo(lines, r);
    PrepareFormInfoForSave(r);
    return FormInfoToText(r);
}

QStringList Parms(const QStringList& lines) {
    TArrInfoParm r;
    ReadParmList(lines, r);
    return ParmListToText(r);
}

QStringList Template(const QStringList& lines) {
    TInfoMask r;
    ReadInfoMask(lines, r, nullptr);
    const QString line = InfoMaskToText(r);
    return line.isEmpty() ? QStringList() : QStringList{line};
}

QStringList Header(const QStringList& lines) {
    TReportDefine r;
    ReadReportDefine(lines, r);
    return ReportDefineToText(r);
}

QStringList ReportColumns(const QStringList& lines) {
    TArrInfoColumn r;
    ReadColumnList(lines, r);
    return ColumnListToText(r);
}

struct TextColumn {
    const char* table;
    const char* column;
    Rewrite rewrite;
};

const std::vector<TextColumn>& MetadataTexts() {
    static const std::vector<TextColumn> texts = {
        {"interface", "menu", MenuSet},  {"interface", "panel", MenuSet}, {"forml", "list", Columns},
        {"forml", "buttons", Buttons},   {"forml", "colors", Colours},    {"forml", "sort", Sort},
        {"forml", "properties", Props},  {"forme", "forms", Form},        {"reports", "parm", Parms},
        {"reports", "template", Template}, {"reports", "details", Header}, {"reports", "items", ReportColumns},
        {"reports", "items_sum", ReportColumns}, {"reports", "dialog1", Form}};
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
            // The lines first, for a readable difference; then the bytes, line ends included.
            EXPECT_EQ(t.rewrite(lines), lines) << t.table << "." << t.column << " of row " << rows->AsString(0).toStdString()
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
