// Every window of the factory, opened in Russian as the program starts for an administrator, on a fresh information
// base with a few rows of demo data, with the main window at 1024x768:
// - speaks Russian: its title, labels, buttons, group titles, tabs, choices of its combo boxes, column titles and
//   menus hold no word in Latin letters but the few that are the system's own texts, names or identifiers (each
//   listed with where it comes from); names of formats and abbreviations written in capitals (SQL, PDF, XLSX...)
//   are no words;
// - cuts no column title and squeezes no group below the height its contents need;
// - takes the keyboard focus, keeps it inside on Tab, and answers F1 with its own help page;
// - as a dialog with push buttons, has a default one that Enter presses;
// - as a work window made small in the work area (420x260), lays no control over another and cuts no label: it
//   scrolls its contents instead.
// Dialogs a window shows modally are read and closed as they come up, and messages are read as well. The windows
// come from the factory itself, so a window registered later is read too; one that opens nothing fails the test
// until it gets its arguments below. Pictures of every window are left under the temporary folder's
// "russian-windows" to be looked at.
#include "app/program_windows.h"
#include "billing/payment_window.h"
#include "common/captions.h"
#include "common/help.h"
#include "database/dmform.h"
#include "fiscal/kkm_dmform.h"
#include "fiscalemu/emulator.h"
#include "platform/fiscal/driver.h"
#include "shell/help_viewer.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "shell/window_factory.h"
#include "shell/work_window.h"
#include "support/recorders.h"
#include "support/testdb.h"
#include "support/wait.h"
#include "windows/period_dialog.h"
#include "windows/report_filter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QStyleOption>
#include <QSysInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <map>

namespace {

// Words in Latin letters that stand in a Russian window on purpose, by window ("*" for every window).
const std::multimap<QString, QString> kAllowed = {
    // The OK buttons' caption of the language catalogue is "Ok" in both languages.
    {"*", "Ok"},
    // Names of the programs and file kinds the output goes to.
    {"*", "Word"}, {"*", "Excel"}, {"*", "zip"}, {"*", "txt"},
    // Identifiers a user types and the windows show: the key field, the fixture's table and view.
    {"*", "id"}, {"*", "accounts"}, {"*", "main"},
    // The bar-code window: the symbology names of the linear types, their check-digit method "Modulo10", the
    // character sets of the QR code and its error levels, as the system names them.
    {"barcode", "Code"}, {"barcode", "Interleaved"}, {"barcode", "Industrial"}, {"barcode", "Matrix"},
    {"barcode", "Extended"}, {"barcode", "Codabar"}, {"barcode", "PostNet"}, {"barcode", "Supp"},
    {"barcode", "Modulo"}, {"barcode", "Auto"}, {"barcode", "Numeric"}, {"barcode", "Alphanumeric"},
    {"barcode", "without"}, {"barcode", "with"}, {"barcode", "encoding"}, {"barcode", "Windows"},
    {"barcode", "correction"}, {"barcode", "code"},
    // The report definition editor: the kind "NoCycle" and the output format "Default" stay untranslated.
    {"reportdesigner", "NoCycle"}, {"reportdesigner", "Default"},
    // The register builder's width line under its preview: "Width = 292 mm ( max = 297 )".
    {"reestr", "Width"}, {"reestr", "mm"}, {"reestr", "max"},
    // The styles of a toolbar button as its item text stores them.
    {"menusetdesigner", "Button"}, {"menusetdesigner", "DropDown"},
    // The cash-register emulator's failure to arm: the driver method a user types ("Registration", "Sale").
    {"kkm.driverproperties", "Registration"}, {"kkm.driverproperties", "Sale"},
    // The settings' label "Часовая зона по Olson".
    {"setup", "Olson"},
    // The self-test's message names the kind of the value it shows: "... (String)".
    {"test", "String"},
};

// A text that is a name or a code and no word of the program: a time zone as its database names it
// ("Europe/Moscow", written by the exchange as it stands), a font with its size ("Times New Roman, 8"), this
// computer's name; in the working month's window, the code to type back (twelve random letters and digits).
bool IsName(const QString& window, const QString& text) {
    static const QRegularExpression zone(QStringLiteral("^[A-Z][a-z]+/[A-Z][A-Za-z_]+$"));
    static const QRegularExpression font(QStringLiteral("^[A-Z][A-Za-z ]+, \\d+$"));
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9]{12}$"));
    return zone.match(text).hasMatch() || font.match(text).hasMatch() || text == QSysInfo::machineHostName() ||
           (window == QLatin1String("setperiod") && code.match(text).hasMatch());
}

// Words in Latin letters, two letters or more.
QStringList LatinWords(const QString& window, const QString& text) {
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList out;
    if (IsName(window, text)) return out;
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

// The texts a user reads on a window and its children (tips aside).
QStringList ShownTexts(QWidget* window) {
    QStringList out{window->windowTitle()};
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (auto* l = qobject_cast<QLabel*>(w)) out << PlainText(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
        if (auto* g = qobject_cast<QGroupBox*>(w)) out << g->title();
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
        if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
            for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        if (auto* e = qobject_cast<QLineEdit*>(w)) out << e->placeholderText();
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model())
            for (int c = 0; c < v->model()->columnCount(); ++c)
                out << v->model()->headerData(c, Qt::Horizontal).toString();
        for (QAction* a : w->actions()) out << a->text();
    }
    for (QMenu* m : window->findChildren<QMenu*>())
        for (QAction* a : m->actions()) out << a->text();
    return out;
}

// Texts a window cuts at the size it opens with: a column title narrower than its text (in bold, as the sorted
// column shows it), a group squeezed below the height its contents need.
QStringList ClippedTexts(QWidget* window) {
    QStringList out;
    for (auto* header : window->findChildren<QHeaderView*>()) {
        if (!header->isVisibleTo(window) || header->orientation() != Qt::Horizontal || !header->model()) continue;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
            // The size the header's style asks for the title, in the title's own font, as the header measures it.
            QStyleOptionHeader o;
            o.initFrom(header);
            o.section = c;
            o.text = header->model()->headerData(c, Qt::Horizontal).toString();
            if (o.text.isEmpty()) continue;
            const QVariant font = header->model()->headerData(c, Qt::Horizontal, Qt::FontRole);
            if (font.canConvert<QFont>()) o.fontMetrics = QFontMetrics(font.value<QFont>());
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == c)
                o.sortIndicator = QStyleOptionHeader::SortDown;
            const int need = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &o, QSize(), header).width();
            if (need > header->sectionSize(c))
                out << QStringLiteral("column «%1» %2 < %3").arg(o.text).arg(header->sectionSize(c)).arg(need);
        }
    }
    for (auto* group : window->findChildren<QGroupBox*>())
        if (group->isVisibleTo(window) && group->height() < group->minimumSizeHint().height())
            out << QStringLiteral("group «%1» %2 < %3").arg(group->title()).arg(group->height()).arg(group->minimumSizeHint().height());
    return out;
}

// The help pages F1 shows, by file name (with the section after "#" where the window names one), shown in the
// program's viewer: while a modal dialog is open the help window must belong to it, as the dialog blocks every other
// window (Help.Blocked names the pages shown elsewhere).
class HelpRecorder : public TextBrowserHelpViewer {
public:
    void ShowPage(const QString& path, const QString& folder) override {
        pages << QFileInfo(path).fileName();
        TextBrowserHelpViewer::ShowPage(path, folder);
        if (QWidget* modal = QApplication::activeModalWidget(); modal && Window()->parentWidget() != modal)
            blocked << QFileInfo(path).fileName();
        ClosePage();
    }
    QStringList pages, blocked;
};

// The control of the window that has the keyboard focus (or has it once its top-level window is the active one);
// null when the focus is outside the window.
QWidget* FocusIn(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window->window()) focus = window->window()->focusWidget();
    return focus && (focus == window || window->isAncestorOf(focus)) ? focus : nullptr;
}

void Press(QWidget* target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// What a user finds on pressing keys in a window that has just opened: where the focus is, whether Tab keeps it in
// the window, the help page F1 shows. Empty texts stand for "as it should be".
struct KeyFindings {
    QString focus;
    QString help;
};

// The page each window's F1 shows: its own. The record editor's report mode ("editreport") shows the editor's page
// at its section on a report's form. A window that has no page of its own shows the page of the window it belongs
// to: a window opened here with no window behind it (the program's card, the report filter, the register's driver
// settings) the main window's. The address
// finder has its own page (the streets page's address section) whichever window owns it.
const std::map<QString, QString> kHelpPages = {
    {"about-top", "mvqmain.htm"}, {"addfolder", "mvqaddfolder.htm"}, {"adminaccessedit", "mvqadminright.htm"},
    {"adminbrowser", "mvqadminreport.htm"}, {"adminconstant", "mvqadminconst.htm"}, {"admindb", "mvqadmin.htm"},
    {"admindumpsave", "mvqsave.htm"}, {"adminenum", "mvqadminenum.htm"}, {"adminforms-modal", "mvqadmin.htm"},
    {"adminico", "mvqadminico.htm"}, {"admininterfaces", "mvqadmininter.htm"},
    {"adminmenusets-modal", "mvqadmininter.htm"}, {"adminproc", "mvqadminproc.htm"}, {"adminref", "mvqadmininfo.htm"},
    {"adminreportdefs-modal", "mvqadminreport.htm"}, {"admintemplatedefs-modal", "mvqadmintemplate.htm"},
    {"adminuseredit", "mvqadminusers.htm"}, {"balancestart", "mvqbalancestart.htm"}, {"barcode", "mvqbarcode.htm"},
    {"calculator", "mvqcalc.htm"}, {"editor", "mvqeditn.htm"}, {"editreport", "mvqeditn.htm#report"},
    {"endodkkm", "mvqendodkkm.htm"}, {"endperiod", "mvqendmonth.htm"}, {"entercount", "mvqpuenter.htm"},
    {"enterpay", "mvqplatenter.htm"}, {"enterpaykkm", "mvqkkmplat.htm"}, {"enumeration", "mvqsprone.htm"},
    {"filterreport-top", "mvqmain.htm"}, {"findhome-top", "mvqstreet.htm"}, {"formdesigner", "mvqadmin.htm"},
    {"importgis", "mvqgis.htm"}, {"kkm.driverproperties-modal", "mvqmain.htm"}, {"korkkm", "mvqkorkkm.htm"},
    {"launcher", "mvqadminformi.htm"}, {"list", "mvqlist.htm"}, {"listcount", "mvqpulist.htm"},
    {"listcounthouse", "mvqpulist.htm"}, {"listfilter", "mvqfilter.htm"}, {"listviewdesigner", "mvqadminlist.htm"},
    {"menusetdesigner", "mvqadmininter.htm"}, {"meterlist", "mvqpulist.htm"}, {"meterparams", "mvqpuparm.htm"},
    {"meterreport", "mvqpuprint.htm"}, {"movefolder", "mvqmoveinfolder.htm"}, {"penirecalc", "mvqpenirecalc.htm"},
    {"reclama", "mvqreclama.htm"}, {"reestr", "mvqreport.htm"}, {"reportdesigner", "mvqadminreport.htm"},
    {"runreport", "mvqprint.htm"}, {"serviceeditor", "mvqservedit.htm"}, {"setdates-modal", "mvqinterval.htm"},
    {"setperiod", "mvqdate.htm"}, {"setup", "mvqsetup.htm"}, {"start", "mvqstart.htm"}, {"streets", "mvqstreet.htm"},
    {"tariffeditor", "mvqtaredit.htm"}, {"templateeditor", "mvqadmintemplate.htm"}, {"tools", "mvqgroup.htm"},
    {"tprintform", "mvqprint.htm"},
};

// A dialog with push buttons has a default one, which Enter presses wherever the focus is not on another button.
bool HasDefaultButton(QWidget* window) {
    if (!qobject_cast<QDialog*>(window)) return true;
    bool buttons = false;
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (!b->isVisibleTo(window)) continue;
        if (b->isDefault()) return true;
        buttons = true;
    }
    return !buttons;
}

// What a user cannot read in a widget's tree as it is laid out: controls drawn over a sibling, labels cut short
// (narrower than their widest line or lower than their lines).
// Left out, as they are drawn so on purpose: a tab bar's two scroll buttons, which Qt lays one pixel over the other
// so they share a border; a page control lowered under its siblings, as a form described in the base puts it under
// the controls of the form itself; and what a form designer shows of the form being designed (its controls over its
// page control, as the form itself will show them), which the designer's own controls are not.
QStringList HiddenByLayout(QWidget* root, const QWidget* designedForm = nullptr) {
    QStringList out;
    const auto name = [](const QWidget* w) {
        const auto* l = qobject_cast<const QLabel*>(w);
        return w->objectName() + (l ? QStringLiteral(" «%1»").arg(l->text()) : QString());
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* parent : widgets) {
        if (!parent->isVisibleTo(root) || (designedForm && (parent == designedForm || designedForm->isAncestorOf(parent))))
            continue;
        QList<QWidget*> children;
        for (QWidget* c : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(root) && !c->isWindow() && !c->geometry().isEmpty()) children << c;
        const bool tabBar = qobject_cast<QTabBar*>(parent) != nullptr;
        for (qsizetype i = 0; i < children.size(); ++i)
            for (qsizetype j = i + 1; j < children.size(); ++j)
                if (children[i]->geometry().intersects(children[j]->geometry()) &&
                    !(i == 0 && qobject_cast<QTabWidget*>(children[i])) &&
                    !(tabBar && children[i]->objectName().startsWith(QLatin1String("Scroll")) &&
                      children[j]->objectName().startsWith(QLatin1String("Scroll"))))
                    out << name(children[i]) + QStringLiteral(" over ") + name(children[j]);
        if (auto* l = qobject_cast<QLabel*>(parent); l && !l->wordWrap() && !l->text().isEmpty() && !Qt::mightBeRichText(l->text())) {
            const QSize need = l->fontMetrics().size(Qt::TextShowMnemonic, l->text());
            if (l->contentsRect().width() < need.width() || l->contentsRect().height() < need.height())
                out << QStringLiteral("cut ") + name(l);
        }
    }
    return out;
}

TExecute Exec(const QString& kind, const QString& alias) {
    TExecute e;
    e.ObjectKind = kind;
    e.ObjectAlias = e.Table = alias;
    e.FormAlias = QStringLiteral("main");
    e.Access.Show = e.Access.Read = e.Access.Write = e.Access.Insert = e.Access.Edit = e.Access.Delete = true;
    return e;
}

// Commands of the factory that open no window of their own: the cash register's state and the test mode's
// summary are written into the boxes of the settings window that asks for them.
const QStringList kNoWindow = {QStringLiteral("kkm.status"), QStringLiteral("kkm.testmodeinfo")};

// The windows that need arguments to show anything, with those arguments on the demo rows; the others open with
// none.
QVariantMap ArgsOf(const QString& name, TReportListFilter& filter) {
    const auto v = [](const TExecute& e) { return QVariant::fromValue(e); };
    static const QString accounts = QStringLiteral("accounts");
    const std::map<QString, QVariantMap> args = {
        {QStringLiteral("list"), {{"Execute", v(Exec("file", accounts))}}},
        {QStringLiteral("listfilter"), {{"Execute", v(Exec("file", accounts))}}},
        {QStringLiteral("editor"), {{"Execute", v(Exec("form", accounts))}, {"Id", 1}, {"Mode", "k"}}},
        {QStringLiteral("enumeration"), {{"Table", "prper"}}},
        {QStringLiteral("addfolder"), {{"Table", accounts}, {"Mode", "n"}}},
        {QStringLiteral("movefolder"), {{"Table", "sector"}, {"Id", 1}}},
        {QStringLiteral("filterreport"), {{"Filter", QVariant::fromValue(&filter)}}},
        {QStringLiteral("editreport"), {{"Execute", v(Exec("report", "accruals"))}}},
        {QStringLiteral("runreport"), {{"Execute", v(Exec("report", "receipt"))}, {"Account", "000001"}}},
        {QStringLiteral("kkm.driverproperties"), {{"driver", fiscal::kAtolProgId}, {"type", 0}}},
        {QStringLiteral("reestr"), {{"Table", accounts}}},
        {QStringLiteral("meterparams"), {{"Mode", "n"}, {"Kind", "flat"}, {"OwnerId", 1}}},
        {QStringLiteral("meterreport"), {{"OwnerId", "1"}, {"Kind", "flat"}}},
        {QStringLiteral("serviceeditor"), {{"Id", 1}, {"Mode", "k"}}},
        {QStringLiteral("tariffeditor"), {{"Execute", v(Exec("file", "price"))}, {"Id", 1}, {"Mode", "k"}}},
        {QStringLiteral("adminbrowser"), {{"Kind", "reports"}}},
        {QStringLiteral("adminaccessedit"), {{"Id", 1}, {"Mode", "e"}}},
        {QStringLiteral("adminuseredit"), {{"Id", 1}, {"Mode", "e"}}},
        {QStringLiteral("adminconstant"), {{"Id", 1}, {"Mode", "e"}}},
        {QStringLiteral("adminproc"), {{"Id", 1}, {"Mode", "e"}}},
        {QStringLiteral("adminref"), {{"Kind", "ref"}, {"Alias", accounts}, {"Mode", "k"}}},
        {QStringLiteral("adminenum"), {{"Alias", "prper"}, {"Mode", "k"}}},
        {QStringLiteral("menusetdesigner"), {{"Id", 1}, {"Mode", "e"}}},
        {QStringLiteral("listviewdesigner"), {{"Table", accounts}, {"View", "main"}, {"Mode", "e"}}},
        {QStringLiteral("formdesigner"),
         {{"Kind", "form"}, {"Table", accounts}, {"Alias", "main"}, {"Caption", "main"}, {"Mode", "e"}}},
        {QStringLiteral("reportdesigner"), {{"Alias", "accruals"}, {"Mode", "e"}}},
        {QStringLiteral("templateeditor"), {{"Id", 1}, {"Mode", "e"}}},
    };
    const auto it = args.find(name);
    return it == args.end() ? QVariantMap() : it->second;
}

// The program started in Russian on a scratch copy of the fresh base as an administrator logs in: the real
// start-up sequence with the database choice, the login and the settings files replaced, every window of the
// program in the factory, the main window at the smallest screen size the program is made for.
class RussianWindows : public ::testing::Test {
protected:
    RussianWindows() : dm(form), kkm(dm), start(form, dm) {
        SetShell(&form);
        const QString ini = dir.filePath(QStringLiteral("registry.ini"));
        form.Registry = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
        form.AttachDataModule(&dm);
        form.Factory = &Windows();
        RegisterProgramWindows(Windows(), form, dm, kkm);
        fiscalemu::RegisterEmulator([this] { return dir.filePath(QStringLiteral("FR")); });
        start.WorkRoot = dir.filePath(QStringLiteral("work"));
        start.ExportFolder = dir.filePath(QStringLiteral("Export"));
        start.ReadSettings = [](QVariantMap& s, int) {
            s.insert(QStringLiteral("lang.code"), QStringLiteral("rus"));
            s.insert(QStringLiteral("other.starthelp"), false);
        };
        start.ReadDatabaseList = [] { return false; };
        start.ChooseDatabase = [this](bool) {
            const auto p = db.Params();
            return dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port);
        };
        start.SaveDatabaseList = [] {};
        start.SplashLogin = []() -> std::optional<TStartUser> {
            TStartUser admin;
            admin.Id = 1;
            admin.UserName = QStringLiteral("admin");
            admin.Level = 0;
            return admin;
        };
        start.SaveSettings = [](int) { return true; };
        start.ConfirmExit = [] { return true; };
        SetHelpViewer(&help);
        // A street, a house with one account and a service: what the windows of an account show.
        Sql({"insert into `streets` (`id`, `street`) values (1, 'Ленина')",
             "insert into `houses` (`id`, `street`, `home`, `flras`) values (1, 'Ленина', 1, 1)",
             "insert into `accounts` (`id`, `code`, `addres`, `last_name`, `space_total`) values "
             "(1, '000001', 1, 'Иванов', 50)",
             "insert into `services` (`id`, `name`, `name_short`) values (1, 'Отопление', 'Отопл.')",
             "insert into `sector` (`id`, `code`, `name`) values (1, '1', 'Первый участок')"});
        if (!start.Run()) throw std::runtime_error("the program did not start");
        // A first start opens maximised over the screen; the windows are looked at on the smallest screen.
        form.setWindowState(Qt::WindowNoState);
        form.resize(1024, 768);
        form.show();
    }
    ~RussianWindows() override {
        form.ActionCloseAllExecute();
        Settle();
        SetShell(nullptr);
        SetHelpViewer(nullptr);
        ClearCaptions();
    }
    void Sql(std::initializer_list<const char*> statements) {
        for (const char* s : statements) db.Conn().Execute(QString::fromUtf8(s));
        db.Conn().Commit();
    }
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Saves a picture of a widget under the temporary folder's "russian-windows", to be looked at.
    static void Grab(QWidget* w, const QString& name) {
        const QDir folder(QDir::temp().filePath(QStringLiteral("russian-windows")));
        folder.mkpath(QStringLiteral("."));
        QCoreApplication::processEvents();
        w->grab().save(folder.filePath(name));
    }

    // Presses Tab and F1 where the user is in a window just opened (at the window itself when its controls have no
    // focus) and says what was wrong: no focus, a focus Tab moves out of the window, a page not the window's own.
    KeyFindings PressKeys(QWidget* window, const QString& name) {
        KeyFindings out;
        QWidget* focus = FocusIn(window);
        if (!focus) {
            out.focus = QStringLiteral("no focus");
        } else {
            Press(focus, Qt::Key_Tab);
            const auto named = [](const QWidget* w) {
                return w ? QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName() : QString();
            };
            if (!FocusIn(window))
                out.focus = QStringLiteral("Tab from «%1» leaves for «%2»")
                                .arg(named(focus), named(QApplication::focusWidget() ? QApplication::focusWidget() : window->window()->focusWidget()));
        }
        help.pages.clear();
        help.blocked.clear();
        Press(FocusIn(window) ? FocusIn(window) : window, Qt::Key_F1);
        const auto it = kHelpPages.find(name);
        const QString want = it == kHelpPages.end() ? QString() : it->second;
        const QString shown = help.pages.join(u' ');
        if (shown != want || want.isEmpty()) out.help = QStringLiteral("«%1» instead of «%2»").arg(shown, want);
        if (!help.blocked.isEmpty()) out.help += QStringLiteral(" help «%1» not owned by the modal dialog").arg(help.blocked.join(u' '));
        return out;
    }

    // Says what a work window hides: at its opening size a scroll bar (it opens at the size its contents need, the
    // work area having room for every window here); made small in the work area (its frame 420x260, as the user drags
    // it or the area tiles it), what its layout lays over other controls or cuts. A picture of the small window is
    // left beside the one at its opening size.
    static QStringList HiddenWhenSmall(TWorkWindow* window, const QString& name) {
        auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        if (!frame) return {};
        QStringList out;
        if (window->ContentsScroll())
            out << QStringLiteral("a scroll bar at its opening size %1x%2").arg(frame->width()).arg(frame->height());
        frame->resize(420, 260);
        Settle();
        Grab(frame, name + QStringLiteral("-small.png"));
        for (const QString& hidden : HiddenByLayout(window, window->findChild<QWidget*>(QStringLiteral("PanelMain"))))
            out << QStringLiteral("at 420x260: ") + hidden;
        return out;
    }

    QTemporaryDir dir;
    HelpRecorder help;
    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm;
    Tk_DMform kkm;
    TStartUp start;
};

}  // namespace

TEST_F(RussianWindows, EveryWindowOfTheFactorySpeaksRussian) {
    std::map<QString, QStringList> findings;  // window -> "word in «text»"
    QStringList unopened;
    QString current;
    TReportListFilter filter;
    const auto checkTexts = [&](const QStringList& texts) {
        for (const QString& text : texts)
            for (const QString& word : LatinWords(current, text)) {
                bool allowed = false;
                for (const QString& key : {current, QStringLiteral("*")})
                    for (auto [it, end] = kAllowed.equal_range(key); it != end; ++it) allowed |= it->second == word;
                if (!allowed) findings[current] << word + QStringLiteral(" in «") + text.left(80) + QStringLiteral("»");
            }
    };
    std::map<QString, QStringList> clipped;  // window -> cut texts
    std::map<QString, KeyFindings> keys;     // window -> what its keys do wrong
    QStringList noDefault;                   // dialogs without a default button
    std::map<QString, QStringList> narrow;   // window -> what it hides when made small
    const auto check = [&](QWidget* window, const QString& name) {
        checkTexts(ShownTexts(window));
        if (const QStringList cut = ClippedTexts(window); !cut.isEmpty()) clipped[current] << cut;
        if (const KeyFindings k = PressKeys(window, name); !k.focus.isEmpty() || !k.help.isEmpty()) keys[name] = k;
        if (!HasDefaultButton(window)) noDefault << name;
    };
    // Modal dialogs are read and closed as they come up.
    bool modalSeen = false;
    bool inModal = false;
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget(); w && !inModal) {
            // A dialog just shown gets the keyboard once the desktop has made it the active window: the platform
            // says so through the event loop, which has to run meanwhile (on a loaded machine this timer can come
            // first).
            inModal = true;
            w->activateWindow();
            WaitUntil([w] {
                QCoreApplication::processEvents();
                return FocusIn(w) != nullptr;
            });
            inModal = false;
            check(w, current + QStringLiteral("-modal"));
            modalSeen = true;
            Grab(w, current + QStringLiteral("-modal.png"));
            if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
            else w->close();
        }
    });
    modal.start(20);

    current = QStringLiteral("main window");
    checkTexts(ShownTexts(&form));
    Grab(&form, QStringLiteral("main.png"));

    QStringList names = Windows().Names();
    names.sort();
    for (const QString& name : names) {
        current = name;
        modalSeen = false;
        rec.Clear();
        const QList<TWorkWindow*> before = form.WorkWindows();
        const QWidgetList topBefore = QApplication::topLevelWidgets();
        Windows().Open(name, ArgsOf(name, filter));
        Settle();
        bool seen = modalSeen;
        for (TWorkWindow* w : form.WorkWindows())
            if (!before.contains(w)) {
                check(w, name);
                seen = true;
                Grab(&form, name + QStringLiteral(".png"));
                if (const QStringList hidden = HiddenWhenSmall(w, name); !hidden.isEmpty()) narrow[name] = hidden;
            }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!topBefore.contains(w) && w->isVisible() && w != &form) {
                // A popup (the report filter) closes itself when the help window its F1 shows comes up.
                const QPointer<QWidget> open = w;
                Grab(w, name + QStringLiteral("-top.png"));
                check(w, name + QStringLiteral("-top"));
                seen = true;
                if (!open) continue;
            }
        // A message the window shows on opening is read as well.
        checkTexts(rec.Texts());
        // A command that answers with a message alone (no connection for the update check, the self-test) has
        // shown what it shows.
        seen = seen || !rec.Texts().isEmpty() || kNoWindow.contains(name);
        if (!seen) unopened << name + (rec.Texts().isEmpty() ? QString() : QStringLiteral(" («%1»)").arg(rec.Texts().join(u' ')));
        form.ActionCloseAllExecute();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!topBefore.contains(w) && w->isVisible() && w != &form) w->close();
        Settle();
    }

    for (const auto& [window, words] : findings)
        ADD_FAILURE() << window.toStdString() << ": " << words.join(QStringLiteral("; ")).toStdString();
    for (const auto& [window, texts] : clipped)
        ADD_FAILURE() << window.toStdString() << " cuts: " << texts.join(QStringLiteral("; ")).toStdString();
    // The period dialog the reports ask, which is no window of the factory.
    current = QStringLiteral("setdates");
    QString from, to, format;
    TFormSetDate::Execute(from, to, format, QString(), false, &form);
    modal.stop();

    for (const auto& [window, hidden] : narrow)
        ADD_FAILURE() << window.toStdString() << ": " << hidden.join(QStringLiteral("; ")).toStdString();
    for (const auto& [window, k] : keys)
        ADD_FAILURE() << window.toStdString() << ": " << QStringList{k.focus, k.help}.join(u' ').trimmed().toStdString();
    EXPECT_TRUE(noDefault.isEmpty()) << "no default button: " << noDefault.join(u' ').toStdString();
    EXPECT_TRUE(unopened.isEmpty()) << "not opened: " << unopened.join(u' ').toStdString();
}

// At the smallest screen the program is made for, the status bar shows every pane whole, side by side; the payment
// window tiled beside a list, narrower than its controls need, scrolls instead of laying them over each other.
TEST_F(RussianWindows, TheStatusBarAndATiledPaymentWindowShowTheirTextsWhole) {
    Settle();
    QStatusBar* bar = form.statusBar();
    EXPECT_EQ(bar->width(), 1024);
    EXPECT_EQ(HiddenByLayout(bar), QStringList());
    for (QLabel* pane : bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (pane->isVisibleTo(bar)) {
            EXPECT_TRUE(bar->rect().contains(pane->geometry())) << pane->objectName().toStdString();
        }
    }
    // The server-and-base pane shows the base's name whole; the server may be shortened, the tooltip has it all.
    auto* database = bar->findChild<QLabel*>(QStringLiteral("PaneDatabase"));
    ASSERT_NE(database, nullptr);
    EXPECT_TRUE(database->text().endsWith(QStringLiteral(", ") + dm.DatabaseName())) << database->text().toStdString();
    EXPECT_GE(database->contentsRect().width(), database->fontMetrics().horizontalAdvance(database->text()))
        << database->text().toStdString();
    EXPECT_TRUE(database->toolTip().endsWith(QStringLiteral(":%1, %2").arg(dm.DatabasePort()).arg(dm.DatabaseName())));
    Grab(bar, QStringLiteral("status-bar.png"));

    TReportListFilter filter;
    ASSERT_TRUE(Windows().Open(QStringLiteral("enterpay")));
    ASSERT_TRUE(Windows().Open(QStringLiteral("list"), ArgsOf(QStringLiteral("list"), filter)));
    Settle();
    TFormEnterPlat* pay = nullptr;
    for (TWorkWindow* w : form.WorkWindows())
        if (auto* p = qobject_cast<TFormEnterPlat*>(w)) pay = p;
    ASSERT_NE(pay, nullptr);
    // At the size it opens with, the window shows its controls whole: no scroll bar.
    EXPECT_FALSE(pay->ContentsScroll()) << pay->width() << "x" << pay->height();
    EXPECT_EQ(HiddenByLayout(pay), QStringList());
    QAction* vertical = nullptr;
    for (QAction* a : form.findChildren<QAction*>())
        if (a->property("talvexLangKey").toString() == QLatin1String("Vertical")) vertical = a;
    ASSERT_NE(vertical, nullptr);
    vertical->trigger();
    Settle();
    ASSERT_LT(pay->width(), 520);
    // Tiled, and restored from minimised and from maximised, every window lies inside the work area.
    const QRect area(QPoint(0, 0), form.WorkAreaSize());
    for (TWorkWindow* w : form.WorkWindows()) {
        QMdiSubWindow* frame = form.FrameOf(w);
        EXPECT_TRUE(area.contains(frame->geometry())) << w->objectName().toStdString();
        frame->showMinimized();
        frame->showNormal();
        EXPECT_TRUE(area.contains(frame->geometry())) << w->objectName().toStdString();
        frame->showMaximized();
        frame->showNormal();
        EXPECT_TRUE(area.contains(frame->geometry())) << w->objectName().toStdString();
    }
    EXPECT_TRUE(pay->ContentsScroll());
    EXPECT_EQ(HiddenByLayout(pay), QStringList());
    Grab(&form, QStringLiteral("payment-tiled.png"));
    // A control out of view that takes the focus is scrolled into view: Cancel, at the right end of the window.
    auto* cancel = pay->findChild<QPushButton*>(QStringLiteral("BitBtnEsc"));
    const QWidget* viewport = pay->findChild<QScrollArea*>(QStringLiteral("ScrollContents"))->viewport();
    const auto inView = [&] { return viewport->rect().contains(QRect(cancel->mapTo(viewport, QPoint()), cancel->size())); };
    ASSERT_FALSE(inView());
    form.activateWindow();
    cancel->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return inView();
    }));
}
