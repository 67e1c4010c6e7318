// Times the menu and toolbar set designer on a set of 1,000 items (800 menu items in 40 groups, 200 buttons on 10
// toolbars), in one run beside a baseline of the same statements:
//   baseline: the designer's select of the row, ReadInterfaceList and InterfaceListToText of both texts, and the
//             designer's update of both texts;
//   model:    the designer's model opening the row (both trees built), one caption changed in each tree and the set
//             saved (both texts written by the trees);
//   window:   the designer window opened (both trees shown), a node of each tree selected, one caption changed in
//             each, OK (the save) and the window gone.
// Target: the window at most 3 times the baseline. After a warm-up each figure is taken nine times.
//   menuset_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD)
#include "common/interface_items.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "designers/interfaces_edit_model.h"
#include "designers/interfaces_edit_window.h"

#include "bench_args.h"
#include "bench_figure.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRounds = 9;

// Wall time of one call in milliseconds: 2,500,000 ns give 2.5.
double Time(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The value goes between the quotes as it is, without escaping, so it must contain no quote. Both
// places are filled in one call, so a percent sign in the value isn't taken for a place marker.
QString Pair(const char* key, const QString& value) {
    return QStringLiteral("\"%1\":\"%2\"").arg(QLatin1String(key), value);
}

// A line of the set designer's dialect.
QString Line(const QString& type, const QString& name, const QString& parent, const QString& caption, bool command,
             int image) {
    // The group mGroup0 starts "type":"menu","name":"mGroup0","item":"" and ends with a semicolon.
    // Only command lines carry the action pairs and the image; for the others the image argument
    // is ignored.
    QStringList p{Pair("type", type), Pair("name", name), Pair("item", QString()), Pair("caption", caption),
                  Pair("parent", parent)};
    if (command)
        p << Pair("action", "command") << Pair("IdObject", "system") << Pair("object", "calculator")
          << Pair("command", "execute") << Pair("image", QString::number(image));
    return p.join(QLatin1Char(',')) + QLatin1Char(';');
}

// Builds 40 groups with 19 items each, 40 + 760 = 800 lines, and 10 bars with 19 buttons each, 10
// + 190 = 200 lines.
void Texts(QString& menu, QString& panel) {
    QStringList m;
    QStringList children;
    for (int g = 0; g < 40; ++g) {
        m << Line("menu", QStringLiteral("mGroup%1").arg(g), "_root", QStringLiteral("Группа %1").arg(g), false, 0);
        for (int i = 0; i < 19; ++i)
            children << Line("menu", QStringLiteral("mItem%1_%2").arg(g).arg(i), QStringLiteral("mGroup%1").arg(g),
                             QStringLiteral("Пункт %1.%2").arg(g).arg(i), true, i);
    }
    menu = JoinPropLines(m + children);
    QStringList p;
    QStringList buttons;
    for (int t = 0; t < 10; ++t) {
        p << Line("Panel", QStringLiteral("Bar%1").arg(t), "_root", QStringLiteral("Панель %1").arg(t), false, 0);
        for (int i = 0; i < 19; ++i)
            buttons << Line("button", QStringLiteral("b%1_%2").arg(t).arg(i), QStringLiteral("Bar%1").arg(t),
                            QStringLiteral("Кнопка %1.%2").arg(t).arg(i), true, i);
    }
    panel = JoinPropLines(p + buttons);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sql::ConnectParams params;
    if (!BenchServerArgs(app.arguments(), 5, "menuset_bench HOST PORT USER DATABASE", params)) return 2;

    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    if (!dm.Connection(params.host, QStringLiteral("mysql-5"), params.user, params.password, params.database,
                       params.port))
        return 1;
    dm.SetAuthor({.Id = 1});

    QString menu, panel;
    Texts(menu, panel);
    // Replaces the menu and panel texts of row 1, and nothing puts the old ones back, so run it on
    // a base whose set can be lost.
    if (const WriteResult r = ExecWrite(dm, {QStringLiteral("update `interface` set `menu`=:menu, `panel`=:panel where `id`=1")},
                                        {{QStringLiteral("menu"), menu}, {QStringLiteral("panel"), panel}});
        !r.Ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.Message));
        return 1;
    }
    const QStringList update{QStringLiteral("UPDATE `interface` SET "), QStringLiteral("`name`=:name"),
                             QStringLiteral(",`comment`=:comment"), QStringLiteral(",`menu`=:menu"),
                             QStringLiteral(",`panel`=:panel"), QStringLiteral(",`date_upd`=:date_upd"),
                             QStringLiteral(",`author`=:author"), QStringLiteral("WHERE `id`=:id")};

    // Goes into every changed caption, so each save writes a text that differs from the stored
    // one. MySQL doesn't rewrite a row whose values stay the same, and the update would then look
    // too cheap.
    int round = 0;
    const auto baseline = [&] {
        auto ds = dm.OpenRead({QStringLiteral("select `id`, `alias`, `name`, `comment`, `menu`, `panel`"),
                               QStringLiteral("from `interface`"), QStringLiteral("where `id`=:id")},
                              {{QStringLiteral("id"), 1}});
        TArrMyInterface m, p;
        ReadInterfaceList(SplitPropLines(ds->AsString(4)), m);
        ReadInterfaceList(SplitPropLines(ds->AsString(5)), p);
        // Index 100 needs more than 100 entries in both lists, which the 800 and 200 generated
        // lines provide. The baseline raises the counter once for both texts, changeOne once per
        // tree.
        m[100].Caption = QStringLiteral("Изменено %1").arg(++round);
        p[100].Caption = QStringLiteral("Изменено %1").arg(round);
        const QString menuText = JoinPropLines(InterfaceListToText(m, ItemDialect::MenuSet));
        const QString panelText = JoinPropLines(InterfaceListToText(p, ItemDialect::MenuSet));
        (void)ExecWrite(dm, update,
                  {{QStringLiteral("name"), ds->AsString(2)}, {QStringLiteral("comment"), ds->AsString(3)},
                   {QStringLiteral("menu"), menuText}, {QStringLiteral("panel"), panelText},
                   {QStringLiteral("date_upd"), QStringLiteral("2026-12-15 00:00:00")},
                   {QStringLiteral("author"), 1}, {QStringLiteral("id"), 1}});
    };
    using designers::ItemTreeKind;
    const auto changeOne = [&](designers::TInterfacesEditModel& model, ItemTreeKind kind) {
        designers::TItemTree& tree = model.Tree(kind);
        // The fourth child of the sixth root. The smaller tree has 10 roots with 19 children each,
        // so the indexes hold for both; shrinking the generated set has to respect this.
        const int id = tree.Children(tree.Roots()[5])[3];
        tree.Item(id).Caption = QStringLiteral("Изменено %1").arg(++round);
        model.MarkChanged(kind);
        return id;
    };
    // The model is created inside the timed call, so building both trees is part of each figure.
    // The results are dropped here; the check after the rounds reads back the text the window
    // saved last.
    const auto viaModel = [&] {
        designers::TInterfacesEditModel model;
        static_cast<void>(model.Load(dm, 1, editor::TRecordMode::Edit));
        model.SetLoaded(true);
        changeOne(model, ItemTreeKind::Menu);
        changeOne(model, ItemTreeKind::Panel);
        static_cast<void>(model.Save(dm));
    };
    const auto viaWindow = [&] {
        auto* w = new TFormAdminInterfacesEdit(dm);
        w->Execute(1, editor::TRecordMode::Edit);
        for (ItemTreeKind kind : {ItemTreeKind::Menu, ItemTreeKind::Panel}) {
            const int id = changeOne(w->Model(), kind);
            w->SelectNode(kind, id);
        }
        w->OkClick();
        // No event loop runs here, so the deferred deletion is delivered by hand. That puts the
        // window's destruction inside the measured time and keeps windows from piling up over the
        // rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    baseline();
    viaModel();
    viaWindow();
    Figure bare, model, window;
    // The three ways take turns in each round instead of running in blocks, so a slow spell of the
    // machine or the server touches all of them.
    for (int i = 0; i < kRounds; ++i) {
        bare.Times.push_back(Time(baseline));
        model.Times.push_back(Time(viaModel));
        window.Times.push_back(Time(viaWindow));
    }
    const QString saved = dm.OpenRead({QStringLiteral("select `menu` from `interface` where `id`=1")})->AsString(0);
    // A pass raises the counter by 1 + 2 + 2 = 5, so the warm-up and nine rounds end at 50. The
    // last window changed the menu first, with 49, and the panel with 50; hence round - 1 for the
    // menu text.
    if (!saved.contains(QStringLiteral("Изменено %1").arg(round - 1))) {
        std::fprintf(stderr, "the designer did not save\n");
        return 1;
    }
    std::printf("a set of 1,000 items (800 menu items, 200 buttons), opened and saved\n");
    bare.Print("baseline: select, read, write texts, update");
    model.Print("designer model: open, change, save");
    window.Print("designer window: open, select, change, OK");
    const double ratio = window.At(0.5) / bare.At(0.5);
    std::printf("window / baseline (medians): %.2f (target at most 3)\n", ratio);
    std::printf("model / baseline (medians): %.2f\n", model.At(0.5) / bare.At(0.5));
    // The exit code tells a script the outcome: 0 when the ratio is at most 3, 3 when it is above,
    // 1 for a failed step and 2 for wrong arguments.
    return ratio <= 3.0 ? 0 : 3;
}
