// Times the form designer on a form of 300 elements (the form, three sheets and 296 controls of the usual kinds),
// against its description alone in the same run:
//   designer:    the window opened on the form (its row read, the text parsed, every control built on the canvas,
//                the first picture of a 1000 x 700 window) and saved (the text written from the elements, the UPDATE in its transaction);
//   description: the same SELECT, ReadFormInfo, FormInfoToText and the same UPDATE, nothing built.
// Target: the designer's median at most 3 times the description's. After a warm-up each figure is taken seven
// times.
//   form_designer_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD; the base is a fresh one)
#include "common/form_desc.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "designers/form_designer_model.h"
#include "designers/form_designer_window.h"

#include "bench_args.h"
#include "bench_figure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 7;
constexpr const char* kAlias = "bench300";

// Boxes answered at once (the designer's "saved" notice).
class QuietMessages : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        if (!text.startsWith(QLatin1String("SaveFormEditing")))
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
        return DefaultButtonResult(buttons);
    }
};

// The form: three sheets, each with rows of a caption label and an input, check boxes, panels and buttons.
QString BenchForm() {
    QStringList lines{QStringLiteral("Type=Form,Top=0,Left=0,Height=700,Width=900,Style=,Tabs=y,Size=9,Font=\"\","
                                     "FontColor=\"0\";")};
    for (int s = 0; s < 3; ++s)
        lines << QStringLiteral("Type=List,Name=LIST%1,Hint=\"\",Image=\"-1\",Caption=\"Лист %1\";").arg(s);
    static const char* const inputs[] = {"MaskEdit", "NumericEdit", "SpinEdit", "DateEdit", "ComboEdit"};
    int n = 0;
    while (lines.size() < 300) {
        const int s = n % 3;
        const int row = n / 3;
        const int top = 8 + (row % 24) * 26;
        const int left = 8 + (row / 24) * 300;
        const QString parent = QStringLiteral("LIST%1").arg(s);
        switch (n % 4) {
        case 0:
            lines << QStringLiteral("Type=Label,Name=L_%1,Caption=\"Реквизит %1:\",Parent=%2,Top=%3,Left=%4,Height=0,"
                                    "Width=120;")
                         .arg(n).arg(parent).arg(top + 3).arg(left);
            break;
        case 1:
        case 2:
            lines << QStringLiteral("Type=%1,Name=F_%2,Parent=%3,Field=\"f%2\",Top=%4,Left=%5,Height=22,Width=150,"
                                    "TabOrder=0,Len=10,Dec=2;")
                         .arg(QString::fromLatin1(inputs[n % 5])).arg(n).arg(parent).arg(top).arg(left + 125);
            break;
        default:
            lines << QStringLiteral("Type=CheckBox, Name=C_%1,Caption=\"Флаг %1\",Parent=%2,Top=%3,Left=%4,Height=15,"
                                    "Width=120,Enabled=y;")
                         .arg(n).arg(parent).arg(top + 4).arg(left + 180);
            break;
        }
        ++n;
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The time of one run in milliseconds.
template <class F>
double Ms(F&& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sql::ConnectParams params;
    if (!BenchServerArgs(app.arguments(), 5, "form_designer_bench HOST PORT USER DATABASE", params)) return 2;

    MapShell shell;
    SetShell(&shell);
    QuietMessages quiet;
    SetMessageService(&quiet);
    TDMform dm(shell);
    if (!dm.Connection(params.host, QStringLiteral("mysql-5"), params.user, params.password, params.database,
                       params.port))
        return 1;
    dm.SetAuthor({.Id = 1});
    WriteResult prepared =
        ExecWrite(dm, {QStringLiteral("delete from `forme` where `file`='accounts' and `alias`=:alias")},
                  {{QStringLiteral("alias"), QString::fromLatin1(kAlias)}});
    if (prepared.Ok())
        prepared = ExecWrite(dm,
                             {QStringLiteral("insert into `forme` (`file`, `alias`, `name`, `caption`, `forms`, `formula`) "
                                             "values ('accounts', :alias, 'Bench', 'Bench', :forms, '')")},
                             {{QStringLiteral("alias"), QString::fromLatin1(kAlias)}, {QStringLiteral("forms"), BenchForm()}});
    if (!prepared.Ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(prepared.Message));
        return 1;
    }

    int elements = 0;
    // The designer opened and saved.
    const auto designer = [&] {
        auto* w = new TFormAdminForm(dm);
        w->Execute(QStringLiteral("form"), QStringLiteral("Bench"), QStringLiteral("accounts"),
                   QString::fromLatin1(kAlias), editor::TRecordMode::Edit);
        elements = w->Model().Elements.Count();
        // Its first picture, as the screen shows it.
        w->resize(1000, 700);
        const QImage picture = w->grab().toImage();
        w->SetModified();
        if (!w->SaveDesign()) std::fprintf(stderr, "the designer's save failed\n");
        delete w;
    };
    // The description alone: the same statements around the reader and the writer.
    const auto description = [&] {
        auto ds = dm.OpenRead(formdesign::LoadFormLines(), {{QStringLiteral("file"), QStringLiteral("accounts")},
                                                            {QStringLiteral("alias"), QString::fromLatin1(kAlias)}});
        TArrObjInfo items;
        ReadFormInfo(SplitPropLines(ds->AsString(QStringLiteral("forms"))), items);
        const QString text = FormInfoToText(items).join(QStringLiteral("\r\n"));
        (void)ExecTransaction(
            dm,
            [&](sql::Connection& c) {
                sql::Query q(c);
                for (const QString& line : formdesign::UpdateFormLines(false)) q.Add(line);
                q.BindText(QStringLiteral("name"), ds->AsString(QStringLiteral("name")))
                    .BindText(QStringLiteral("caption"), ds->AsString(QStringLiteral("caption")))
                    .BindText(QStringLiteral("forms"), text)
                    .BindText(QStringLiteral("date_upd"), QStringLiteral("2026-12-01 00:00:00"))
                    .Bind(QStringLiteral("author"), dm.AuthorId())
                    .BindText(QStringLiteral("file"), QStringLiteral("accounts"))
                    .BindText(QStringLiteral("oldalias"), QString::fromLatin1(kAlias));
                q.Exec();
            });
    };

    designer();
    description();
    Figure a, b;
    for (int i = 0; i < kRounds; ++i) {
        b.Times.push_back(Ms(description));
        a.Times.push_back(Ms(designer));
    }
    std::printf("form of %d elements\n", elements);
    b.Print("description: SELECT, read, write, UPDATE");
    a.Print("designer: opened and saved");
    const double ratio = a.At(0.5) / b.At(0.5);
    std::printf("designer / description: %.2f (target at most 3)\n", ratio);
    SetMessageService(nullptr);
    SetShell(nullptr);
    return ratio <= 3.0 ? 0 : 3;
}
