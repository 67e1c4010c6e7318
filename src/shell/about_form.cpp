/*
 * Shows the About window with facts about the program, database server, computer and user.
 * GatherAboutFacts collects them into one plain structure, FillAboutText turns that into styled
 * lines and links, and TFormAbout sizes itself to the result. The form keeps the facts it last
 * showed, because a clicked link is judged against them. The registered opener reuses a window
 * that still exists and gathers the facts anew on each opening.
 */
#include "shell/about_form.h"

#include "common/shell_services.h"
#include "database/dmform.h"
#include "shell/styled_text_view.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// The value of the first "key : value" line of a /proc text whose key is one of keys (in that order of choice).
QString ProcValue(const QByteArray& text, const QStringList& keys) {
    // Keys form the outer loop, so an earlier key wins even if a later one stands higher in the
    // text. /proc/cpuinfo repeats its block per processor, and the first block is used. The value
    // runs from the first colon, so further colons stay in it.
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString& key : keys)
        for (const QString& line : lines) {
            const int colon = line.indexOf(QLatin1Char(':'));
            if (colon > 0 && line.left(colon).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
    return {};
}

// A file that cannot be opened reads as empty, which the parsers treat like a missing key.
QByteArray ReadProcFile(const QString& path) {
    QFile f(path);
    // /proc files report a size of 0: read them to the end.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A size line of /proc/meminfo ("MemTotal:  16318856 kB") in megabytes; negative when absent.
double MeminfoMb(const QByteArray& meminfo, const QString& key) {
    // 16318856 kB gives about 15936.4 MB. A number without a unit is taken as bytes. The -1 for a
    // missing or malformed line keeps it apart from a real zero.
    const QString v = ProcValue(meminfo, {key});
    static const QRegularExpression number(QStringLiteral("^(\\d+)\\s*(kB)?$"), QRegularExpression::CaseInsensitiveOption);
    const auto m = number.match(v);
    if (!m.hasMatch()) return -1;
    const double n = m.captured(1).toDouble();
    return m.captured(2).isEmpty() ? n / (1024.0 * 1024.0) : n / 1024.0;
}

}  // namespace

QString ProcessorName(const QByteArray& cpuinfo) {
    // The keys cover different processor families, as the kernel names this line differently on
    // each. Runs of blanks inside the name are collapsed.
    return ProcValue(cpuinfo, {QStringLiteral("model name"), QStringLiteral("Hardware"), QStringLiteral("cpu model")})
        .simplified();
}

// Both outputs are set on every path. Without a total the pair becomes 0 and the result is false;
// a missing free figure alone becomes 0 and still succeeds.
bool MemoryFromMeminfo(const QByteArray& meminfo, double& totalMb, double& freeMb) {
    totalMb = MeminfoMb(meminfo, QStringLiteral("MemTotal"));
    freeMb = MeminfoMb(meminfo, QStringLiteral("MemAvailable"));
    if (freeMb < 0) freeMb = MeminfoMb(meminfo, QStringLiteral("MemFree"));  // kernels before 3.14
    if (totalMb < 0) {
        totalMb = freeMb = 0;
        return false;
    }
    if (freeMb < 0) freeMb = 0;
    return true;
}

AboutFacts GatherAboutFacts(TDMform& dm) {
    AboutFacts f;
    ShellServices& shell = dm.Shell();
    f.russian = dm.RussianCaptions();
    f.productName = f.russian ? ProductInfo().NameRu : ProductInfo().Name;
    f.version = ProductInfo().VersionText;
    f.versionDate = ProductInfo().VersionDate;
    f.serverVersion = dm.RetVersionMySQL(false);
    // The path is asked for only when the server has reported a version.
    if (!f.serverVersion.isEmpty()) f.serverPath = dm.PathMySQL(false);
    f.systemName = QSysInfo::prettyProductName();
    f.kernel = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    f.architecture = QSysInfo::currentCpuArchitecture();
    f.processor = ProcessorName(ReadProcFile(QStringLiteral("/proc/cpuinfo")));
    // There may be no primary screen, and the display fields then keep their initial values. The
    // label falls back from maker and model to the screen's name, then to the Qt platform name.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        f.display = (screen->manufacturer() + QLatin1Char(' ') + screen->model()).trimmed();
        if (f.display.isEmpty()) f.display = screen->name();
        if (f.display.isEmpty()) f.display = QGuiApplication::platformName();
        f.screenWidth = screen->size().width();
        f.screenHeight = screen->size().height();
        f.refreshRate = screen->refreshRate();
    }
    // The result can be ignored because a failure leaves zeros in both fields.
    MemoryFromMeminfo(ReadProcFile(QStringLiteral("/proc/meminfo")), f.memoryTotalMb, f.memoryFreeMb);
    f.computerName = QSysInfo::machineHostName();
    const QString domain = QString::fromUtf8(ReadProcFile(QStringLiteral("/proc/sys/kernel/domainname"))).trimmed();
    // The kernel reports "(none)" when no domain name is set, and the group then stays empty so
    // that its label is left out.
    if (domain != QLatin1String("(none)")) f.group = domain;
    // The first variable with a non-empty value wins.
    for (const char* var : {"USER", "LOGNAME", "USERNAME"}) {
        f.userName = qEnvironmentVariable(var);
        if (!f.userName.isEmpty()) break;
    }
    if (f.userName.isEmpty())  // started without a login environment: the account's name
        if (const passwd* account = getpwuid(getuid())) f.userName = QString::fromLocal8Bit(account->pw_name);
    // Trimming makes a setting of blanks count as absent, which is what the isEmpty tests on site
    // and mail rely on.
    f.site = shell.Setting(QStringLiteral("about.site")).toString().trimmed();
    f.mail = shell.Setting(QStringLiteral("about.mail")).toString().trimmed();
    return f;
}

// The strings must equal the targets FillAboutText gives its links, including the "mailto:"
// prefix, so change both together. The emptiness tests stop an empty href from matching an unset
// site. Any other link means closing the window.
AboutLinkAction LinkAction(const QString& href, const AboutFacts& facts) {
    if (!facts.site.isEmpty() && href == facts.site) return AboutLinkAction::OpenSite;
    if (!facts.mail.isEmpty() && href == QStringLiteral("mailto:") + facts.mail) return AboutLinkAction::WriteMail;
    return AboutLinkAction::Close;
}

void FillAboutText(const AboutFacts& f, StyledTextView& view) {
    constexpr int kHeadline = 3, kLabel = 6, kValue = 7;
    // Starts a new line with a label and its value. The lambda "more" below only appends to the
    // current line, so each use of it must follow the line it extends.
    auto line = [&](const QString& label, const QString& value) {
        view.AddLine(label, kLabel);
        view.AddText(value, kValue);
    };
    auto more = [&](const QString& label, const QString& value) {
        view.AddText(label, kLabel);
        view.AddText(value, kValue);
    };
    // Every text of the box in the user's language: a Russian program shows no English label.
    const bool ru = f.russian;
    auto tr = [ru](const char* eng, const char* rus) { return ru ? QString::fromUtf8(rus) : QString::fromUtf8(eng); };
    view.Clear();
    view.AddLine(f.productName + tr(" ver. ", " вер. ") + f.version + tr(" dated ", " от ") + f.versionDate, kHeadline);
    view.AddLine(QString(), kValue);
    view.AddLine(tr("Client of the billing system for rent and housing-utility services.",
                    "Клиент системы расчёта квартплаты и коммунальных услуг."),
                 kValue);
    // With neither address set, the links and the blank line above them are both left out. The
    // spacer is added only between two links.
    if (!f.site.isEmpty() || !f.mail.isEmpty()) {
        view.AddLine(QString(), kValue);
        if (!f.site.isEmpty()) view.AddLink(f.site, f.site, tr("The site of the program", "Сайт программы"), kValue);
        if (!f.site.isEmpty() && !f.mail.isEmpty()) view.AddText(QStringLiteral("    "), kValue);
        if (!f.mail.isEmpty())
            view.AddLink(f.mail, QStringLiteral("mailto:") + f.mail, tr("Contact the author", "Написать автору"), kValue);
    }
    view.AddLine(QString(), kValue);
    line(tr("MySQL Database: ", "Сервер базы данных: "), f.serverVersion);
    line(tr("MySQL Path: ", "Папка сервера: "), f.serverPath);
    // Joining and then simplifying leaves no double blanks when one of the three parts is empty.
    line(tr("System: ", "Система: "), QStringList{f.systemName, f.kernel, f.architecture}.join(QLatin1Char(' ')).simplified());
    line(tr("Computer: ", "Процессор: "), f.processor.trimmed());
    line(tr("Video: ", "Видео: "), f.display);
    // The refresh rate is rounded to a whole number, so 59.94 is shown as 60: "1920x1080 60 Hz".
    more(tr(" Screen ", " экран "), QStringLiteral("%1x%2 %3 %4")
                                         .arg(f.screenWidth)
                                         .arg(f.screenHeight)
                                         .arg(QString::number(f.refreshRate, 'f', 0), tr("Hz", "Гц")));
    // The total is shown in whole megabytes, the free amount with three decimals.
    line(tr("Memory: all ", "Память: всего "), QString::asprintf("%0.0f ", f.memoryTotalMb) + tr("Mb", "МБ"));
    more(tr(" free ", " свободно "), QString::asprintf("%0.3f ", f.memoryFreeMb) + tr("Mb", "МБ"));
    line(tr("Computer name: ", "Имя компьютера: "), f.computerName);
    if (!f.group.isEmpty()) more(tr(" Group ", " группа "), f.group);
    more(tr(" User: ", " пользователь: "), f.userName);
}

// Widgets get Qt parents and are deleted with the dialog. The data module is held by reference and
// must outlive it.
TFormAbout::TFormAbout(TDMform& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("About"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    text_ = new StyledTextView(this);
    text_->document()->setDocumentMargin(12);
    // The stretch gives all spare height to the text, so enlarging the window in Show enlarges the
    // text area and not the button panel.
    layout->addWidget(text_, 1);
    panel_ = new QWidget(this);
    auto* bottom = new QHBoxLayout(panel_);
    bottom->setContentsMargins(8, 6, 15, 8);  // Ok keeps 15 pixels from the panel's right edge
    bottom->addStretch(1);
    ok_ = new QPushButton(QStringLiteral("Ok"), panel_);
    ok_->setDefault(true);
    bottom->addWidget(ok_);
    layout->addWidget(panel_);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(text_, &QTextBrowser::anchorClicked, this, &TFormAbout::LinkClicked);
    // A starting size that also acts as a minimum for Show, which never makes the window smaller.
    resize(420, 240);
}

void TFormAbout::Execute() { Show(GatherAboutFacts(dm_)); }

void TFormAbout::Show(const AboutFacts& facts) {
    // Stored before the text is filled, so that LinkClicked compares against the same site and
    // mail the links were built from.
    facts_ = facts;
    setWindowTitle(facts_.russian ? QStringLiteral("О программе") : QStringLiteral("About"));
    FillAboutText(facts_, *text_);
    // The window takes the size its text needs on one line per paragraph, then grows 3 pixels at a time while
    // the text area still shows a scroll bar.
    const QSize need = text_->ContentSize();
    // The panel's size hint is used because its real size is not settled before the window is
    // first shown.
    const QSize panel = panel_->sizeHint();
    resize(std::max(width(), std::max(need.width(), panel.width())), std::max(height(), need.height() + panel.height()));
    // Must precede the loop: a scroll bar in a hidden window is never visible, so the loop would
    // end at once. The guard limits growth to 300 steps, 900 pixels, in case the bar never goes
    // away.
    show();
    for (int guard = 0; text_->verticalScrollBar()->isVisible() && guard < 300; ++guard) resize(width(), height() + 3);
    raise();
    activateWindow();
}

QString TFormAbout::Lines() const { return text_->toPlainText(); }

bool TFormAbout::WholeTextShows() const {
    // The document height is fractional and is cut to whole pixels, with one pixel of tolerance: a
    // height of 300.7 passes with a viewport of 299.
    return !text_->verticalScrollBar()->isVisible() &&
           text_->viewport()->height() >= int(text_->document()->size().height()) - 1;
}

// The button's position is relative to the panel, its parent, so the result is meaningful once the
// layout has placed both.
int TFormAbout::OkRightMargin() const { return panel_->width() - (ok_->x() + ok_->width()); }

void TFormAbout::LinkClicked(const QUrl& url) {
    switch (LinkAction(url.toString(), facts_)) {
    case AboutLinkAction::OpenSite:
    case AboutLinkAction::WriteMail:
        QDesktopServices::openUrl(url);  // the desktop's browser or mail program
        break;
    case AboutLinkAction::Close:
        accept();
        break;
    }
}

void RegisterAboutBox(WindowFactory& factory, TDMform& dm) {
    // The handler's copies share one guarded pointer through the shared_ptr. QPointer turns null
    // when the window is deleted on closing, so the next opening creates a new one; while it is
    // open, the same window is refreshed and raised. The data module is captured by reference and
    // must outlive the registration.
    auto box = std::make_shared<QPointer<TFormAbout>>();
    factory.Register(QLatin1String(winname::kAbout), [box, &dm](const QVariantMap&) {
        if (!*box) {
            *box = new TFormAbout(dm);
            (*box)->setAttribute(Qt::WA_DeleteOnClose);
        }
        (*box)->Execute();
        return true;
    });
}
