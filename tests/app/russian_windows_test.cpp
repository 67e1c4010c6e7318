// Every window of the factory, opened in Russian on a fresh information base, speaks Russian: its title, labels,
// buttons, group titles, tabs, choices of its combo boxes, column titles, menus and tips hold no English word but
// the few that the system's own texts keep (each listed with where it comes from). Names of formats and
// abbreviations written in capitals (SQL, HTML, ККМ's INN...) are no words. Dialogs a window shows modally are read
// and closed as they come up.
#include "app/program_windows.h"
#include "fiscal/kkm_dmform.h"
#include "shell/shell_db_fixture.h"
#include "shell/window_factory.h"
#include "shell/work_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// English texts of the system's own (given as they stand), with where they come from. A finding is allowed when
// the word is listed for that window (or for every window under "*").
const std::multimap<QString, QString> kAllowed = {
    {QStringLiteral("*"), QStringLiteral("Ok")},  // the OK buttons' design caption "Ok"
};

// Words in Latin letters, two letters or more.
QStringList LatinWords(const QString& text) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList out;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured(0);
        if (w == w.toUpper()) continue;  // an abbreviation or a format's name
        out << w;
    }
    return out;
}

QString PlainText(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument d;
    d.setHtml(text);
    return d.toPlainText();
}

// The texts a user reads on a window and its children.
QStringList ShownTexts(QWidget* window) {
    QStringList out{window->windowTitle()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->toolTip().isEmpty()) out << PlainText(w->toolTip());
        if (auto* l = qobject_cast<QLabel*>(w)) out << PlainText(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) out << t->tabText(i) << t->tabToolTip(i);
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model())
            for (int c = 0; c < v->model()->columnCount(); ++c)
                out << v->model()->headerData(c, Qt::Horizontal).toString();
        for (QAction* a : w->actions()) out << a->text() << a->toolTip();
    }
    for (QMenu* m : window->findChildren<QMenu*>())
        for (QAction* a : m->actions()) out << a->text();
    return out;
}

// The arguments a window needs to show anything; the others open with none.
QVariantMap ArgsOf(const QString& name) {
    static const std::map<QString, QVariantMap> args = {
        {QStringLiteral("list"), {{QStringLiteral("Table"), QStringLiteral("accounts")}}},
        {QStringLiteral("enumeration"), {{QStringLiteral("Alias"), QStringLiteral("typehouse")}}},
        {QStringLiteral("adminbrowser"), {{QStringLiteral("Kind"), QStringLiteral("reports")}}},
        {QStringLiteral("adminref"), {{QStringLiteral("Kind"), QStringLiteral("ref")}, {QStringLiteral("Alias"), QStringLiteral("bank")}, {QStringLiteral("Mode"), QStringLiteral("k")}}},
    };
    const auto it = args.find(name);
    return it == args.end() ? QVariantMap() : it->second;
}

class RussianWindows : public ShellEditorTest {
protected:
    RussianWindows() : kkm(dm) {
        form.Level = 0;
        dm.AuthorId = 7;
        dm.AuthorLevel = 1;
        RegisterProgramWindows(Windows(), form, dm, kkm);
    }
    Tk_DMform kkm;
};

}  // namespace

TEST_F(RussianWindows, EveryWindowOfTheFactorySpeaksRussian) {
    std::map<QString, QStringList> findings;  // window -> "word in «text»"
    QStringList unopened;
    QString current;
    const auto check = [&](QWidget* window) {
        for (const QString& text : ShownTexts(window))
            for (const QString& word : LatinWords(text)) {
                bool allowed = false;
                for (const QString& key : {current, QStringLiteral("*")})
                    for (auto [it, end] = kAllowed.equal_range(key); it != end; ++it) allowed |= it->second == word;
                if (!allowed) findings[current] << word + QStringLiteral(" in «") + text.left(80) + QStringLiteral("»");
            }
    };
    // Modal dialogs are read and closed as they come up.
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            check(w);
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            else w->close();
        }
    });
    modal.start(20);

    QStringList names = Windows().Names();
    names.sort();
    for (const QString& name : names) {
        current = name;
        const QList<TWorkWindow*> before = form.WorkWindows();
        const QWidgetList topBefore = QApplication::topLevelWidgets();
        const bool opened = Windows().Open(name, ArgsOf(name));
        Settle();
        bool seen = false;
        for (TWorkWindow* w : form.WorkWindows())
            if (!before.contains(w)) {
                check(w);
                seen = true;
            }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!topBefore.contains(w) && w->isVisible() && w != &form) {
                check(w);
                seen = true;
            }
        if (!opened && !seen) unopened << name;
        form.ActionCloseAllExecute();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!topBefore.contains(w) && w->isVisible() && w != &form) w->close();
        Settle();
    }
    modal.stop();

    for (const auto& [window, words] : findings)
        ADD_FAILURE() << window.toStdString() << ": " << words.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(unopened.isEmpty()) << "not opened: " << unopened.join(u' ').toStdString();
}
