#include "shell/startup.h"

#include "shell/widget_helpers.h"

#include "common/captions.h"
#include "common/files_helpers.h"
#include "common/text_helpers.h"
#include "database/connection_guard.h"
#include "common/messages.h"
#include "database/dmform.h"
#include "database/model_result.h"
#include "database/tariffs.h"
#include "platform/appdirs.h"
#include "platform/tdatetime.h"
#include "script/charges.h"
#include "script/month_state.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

int SettingInt(const QVariantMap& s, const char* key, int fallback = 0) {
    const QVariant v = s.value(QLatin1String(key));
    return v.isValid() ? v.toInt() : fallback;
}

bool SettingBool(const QVariantMap& s, const char* key) {
    const QVariant v = s.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        return t == u"y" || t == u"yes" || t == u"true" || t == u"1";
    }
    return v.toInt() != 0;
}

// A TColor setting as a colour; invalid for none, 0 or a system colour.
QColor SettingColour(const QVariantMap& s, const char* key) {
    const int c = SettingInt(s, key);
    if (c <= 0) return {};
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Reads the settings files of a user (0: the workstation's) into the shell's block.
void ReadInto(ShellServices& shell, const std::function<void(QVariantMap&, int)>& read, int userId) {
    if (!read) return;
    QVariantMap settings = shell.AllSettings();
    read(settings, userId);
    shell.ReplaceSettings(settings);
}

}  // namespace

TStartUp::TStartUp(TForm1& form, TDMform& dm) : form_(form), dm_(dm) {
    WorkRoot = SpecialFolder(0);
    ExportFolder = appdirs::ProgramFolder() + QStringLiteral("/Export");
    VersionText = dm.Product().VersionText;
}

bool TStartUp::Run() {
    Outcome = Ended::Running;
    // 1. A fresh user state.
    form_.Level = 0;
    form_.MenuSetId = form_.RightsSetId = form_.FormSetId = 1;
    User.reset();
    QDir::setCurrent(appdirs::ProgramFolder());
    // 2-5. Settings before any login, the database list and the choice; the list is written in any case.
    ReadInto(form_, ReadSettings, 0);
    const bool ask = ReadDatabaseList ? ReadDatabaseList() : true;
    const bool chosen = ChooseDatabase && ChooseDatabase(ask);
    if (SaveDatabaseList) SaveDatabaseList();
    if (!chosen) {
        Outcome = Ended::NoDatabase;
        return false;
    }
    form_.SetLanguage(form_.Setting(QStringLiteral("lang.code"), dm_.LanguageCode()).toString());
    // 6-7. The chosen database and its work folders.
    if (!dm_.UseDbase()) {
        Outcome = Ended::NoDatabase;
        return false;
    }
    dm_.SetCurrentFolder();
    if (!MakeWorkFolders()) {
        Outcome = Ended::NoWorkFolder;
        return false;
    }
    // 8. Captions, the standard buttons that carry them, the charged services, the bar-code definitions of
    // report columns.
    form_.PreloadCaptions();
    LoadCaptions();
    form_.SetStdButtons(DefaultStdButtons());
    form_.TranslateFixedMenus();
    dm_.InitListNacService();
    dm_.InitBarCodes();
    // 9-11. Splash with the structure upgrade and the login.
    if (SplashLogin) User = SplashLogin();
    if (!User) {
        Outcome = Ended::NoLogin;
        return false;
    }
    // 12. The user, also for the data module's `author` of every row.
    form_.UserName = User->UserName.isEmpty() ? dm_.RetUser(User->Id, 0) : User->UserName;
    form_.UserText = User->StatusText;
    form_.Level = User->Level;
    form_.MenuSetId = User->MenuSet == 0 ? 1 : User->MenuSet;
    form_.RightsSetId = User->RightsSet;
    form_.FormSetId = User->FormSet == 0 ? 1 : User->FormSet;
    dm_.SetAuthor({form_.UserName, User->Id, User->Level, dm_.AuthorRights()});
    dm_.SetMarkedRow(0);
    ShowResult(nullptr, ClearStaleExclusiveMarks(dm_));  // marks left by a month closing that was killed
    ReadInto(form_, ReadSettings, User->Id);
    if (ApplyLogin) ApplyLogin(*User);
    // 13. Rights, the last cash-register shift, the administrators' popup menu; the window shows.
    form_.LoadRights(form_.RightsSetId);
    ReadLastShift();
    form_.BuildSystemPopup(form_.Level <= 1);
    PlaceWindow();
    // 14-15. Icon sets and the look.
    QByteArray ico16, ico24, ico32;
    ShowResult(nullptr, AttemptSql([&] {
        dm_.InitIcon(QStringLiteral("Ico16"), ico16);
        dm_.InitIcon(QStringLiteral("Ico24"), ico24);
        dm_.InitIcon(QStringLiteral("Ico32"), ico32);
    }));
    form_.SetIconSets(ico16, ico24, ico32);
    const QVariantMap& s = form_.AllSettings();
    form_.PanelHeight = SettingInt(s, "view.panel.height", form_.PanelHeight);
    const QColor selected = SettingColour(s, "view.panel.selectedcolor");
    form_.SelectedColor = selected.isValid() ? selected : QColor(255, 215, 174);
    form_.SetHintStyle(SettingInt(s, "view.hint.style", 1), SettingInt(s, "view.hint.corner", 4),
                       SettingColour(s, "view.hint.color"));
    // 16-17. The organisation row, the versions written back, the caption with the working month.
    ReadSetupTable();
    ReadWorkingMonth();
    ShowResult(nullptr, dm_.Replace(QStringLiteral("setup"), QStringLiteral("Version"),
                                    sql::ColumnValues{{QStringLiteral("id"), 1}}, VersionText));
    ShowResult(nullptr, dm_.Replace(QStringLiteral("setup"), QStringLiteral("VersionSQL"),
                                    sql::ColumnValues{{QStringLiteral("id"), 1}}, dm_.RetVersionMySQL(true)));
    form_.ComputerName = dm_.ComputerName();
    form_.VersionText = VersionText;
    form_.ViewDateRas();
    // 18. Caches of the working month.
    LoadCaches();
    // 19. Menus and toolbars of the user's menu set; the status bar.
    form_.BuildInterface(form_.MenuSetId);
    form_.DefineStatus();
    // 20. The accounts list opens on the account that was current when the program last closed.
    ShowResult(nullptr, AttemptSql([&] {
        const int index = dm_.InitDbSet(QStringLiteral("accounts"), false);
        if (index >= 0) dm_.Registry().SetCurrentId(QStringLiteral("accounts"), SettingInt(s, "autosave.accounts"));
    }));
    // 21. The tab strip.
    form_.SetTabShow(SettingInt(s, "view.panel.tabplace", 1), SettingBool(s, "view.panel.tabplacehv"), 0,
                     SettingInt(s, "view.panel.tabwidth", 150));
    form_.SetTabStyle(SettingInt(s, "view.panel.tabstyle"));
    form_.FitTabs();
    // 22-23. The start table, then the journal entry of program start.
    OpenStartTable();
    WriteJournal(1);
    // 24-25. The getting-started window (once it exists in this version), a maximised first window.
    if (SettingBool(s, "other.starthelp") && form_.Factory && form_.Factory->Has(QLatin1String(winname::kStart)))
        form_.Dispatcher().ActionStartExecute();
    if (SettingBool(s, "other.winmax")) form_.MaximizeActiveWindow();
    return true;
}

namespace {

// The normal place of a window opened maximised: four fifths of the area, centred, its frame inside the area.
QRect NormalPlaceIn(const QRect& available, const QMargins& frame) {
    const QRect inside = available.marginsRemoved(frame);
    QRect place(QPoint(0, 0), QSize(inside.width() * 4 / 5, inside.height() * 4 / 5));
    place.moveCenter(inside.center());
    return place;
}

// A window shown maximised that no window manager maximised (none runs: the window has no frame) keeps the place it
// was shown at; at its first exposure it takes the whole area itself.
class FillAreaWithoutManager : public QObject {
public:
    FillAreaWithoutManager(QWidget* window, const QRect& area) : QObject(window), window_(window), area_(area) {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || !window_->windowHandle()->isExposed()) return false;
        watched->removeEventFilter(this);
        if (window_->windowHandle()->frameMargins().isNull() && window_->isMaximized() && window_->geometry() != area_)
            window_->setGeometry(area_);
        deleteLater();
        return false;
    }

private:
    QWidget* window_;
    QRect area_;
};

}  // namespace

TMainPlace FitMainPlace(const QString& stored, const QRect& available, const QMargins& frame) {
    QList<int> v;
    for (const QString& part : stored.split(QLatin1Char(','))) {
        bool ok = false;
        v << part.trimmed().toInt(&ok);
        if (!ok) break;
    }
    TMainPlace place;
    const QRect saved(v.size() == 4 ? v[1] : 0, v.size() == 4 ? v[0] : 0, v.size() == 4 ? v[3] : 0, v.size() == 4 ? v[2] : 0);
    // Maximised at the last close, nothing stored (a first start) or a size the area cannot hold: the area,
    // maximised. Its normal place is a smaller one inside the area: given the whole area as its own place, the
    // window would keep its inside there when un-maximised, its title bar above the screen.
    if ((v.size() == 4 && v[2] == 0 && v[3] == 0) || saved.width() <= 100 || saved.height() <= 100 ||
        saved.width() > available.width() || saved.height() > available.height()) {
        place.Geometry = available;
        place.Maximised = true;
        place.Normal = NormalPlaceIn(available, frame);
        return place;
    }
    // A place wholly inside the area is the one the window had: kept as it is. One partly off the screen moves in,
    // its frame (guessed: it is not known before the window shows) inside the area too.
    place.Geometry = available.contains(saved) ? saved
                                               : PlaceInside(saved.marginsAdded(frame), available).marginsRemoved(frame);
    place.Normal = place.Geometry;
    return place;
}

void TStartUp::PlaceWindow() {
    const QScreen* screen = form_.screen() ? form_.screen() : QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The window manager's frame is not known before the window is shown: a usual title bar and borders.
    const TMainPlace place = FitMainPlace(form_.ReadReestr(QStringLiteral("TalvexMvq4"), QStringLiteral("\\Software\\TalvexSQL")),
                                          work, QMargins(4, 30, 4, 4));
    // Shown at its normal place and maximised: the window manager keeps that place for un-maximising.
    form_.setGeometry(place.Normal);
    if (!place.Maximised) {
        form_.show();
        return;
    }
    form_.winId();  // its native window, watched before it shows
    new FillAreaWithoutManager(&form_, place.Geometry);
    form_.showMaximized();
}

bool TStartUp::MakeWorkFolders() {
    QStringList folders{ExportFolder};
    // The same folder DatabaseWorkFolder() names for the other windows.
    DatabaseFolder = WorkRoot + QLatin1Char('/') + SafeFileName(dm_.DatabaseName());
    folders << DatabaseFolder;
    for (const char* sub : {"Backup", "Cookies", "Work", "Txt", "FR"}) folders << DatabaseFolder + QLatin1Char('/') + QLatin1String(sub);
    for (const QString& folder : folders) {
        if (QDir(folder).exists() || QDir().mkpath(folder)) continue;
        ShowError(nullptr, form_.GetLangItem(QStringLiteral("FolderNotCreated")) + QStringLiteral(" \"") +
                               QDir::toNativeSeparators(folder) + QStringLiteral("\""));
        return false;
    }
    return true;
}

void TStartUp::ReadSetupTable() {
    ShowResult(nullptr, AttemptSql([&] {
        auto ds = dm_.OpenRead({QStringLiteral("select * from `setup` where `id`=1 ")});
        if (ds->IsEmpty()) return;
        QVariantMap s;  // the organisation's keys of the block
        form_.OrganisationName = ds->AsString(QStringLiteral("name"));
        s.insert(QStringLiteral("setup.name"), form_.OrganisationName);
        for (const char* text : {"addres", "email", "type_org", "oktmo"})
            if (ds->HasField(QLatin1String(text))) s.insert(QStringLiteral("setup.") + QLatin1String(text), ds->AsString(QLatin1String(text)));
        for (const char* number : {"Olson", "MaxPd", "ServKr", "VarKr", "balance_mode"})
            if (ds->HasField(QLatin1String(number)))
                s.insert(QStringLiteral("setup.") + QString::fromLatin1(number).toLower(), static_cast<int>(ds->AsInteger(QLatin1String(number))));
        for (const char* flag : {"NoServNul", "GisMop", "GisPayIns", "GisAllPay"})
            if (ds->HasField(QLatin1String(flag)))
                s.insert(QStringLiteral("setup.") + QString::fromLatin1(flag).toLower(), ds->AsInteger(QLatin1String(flag)) == 1);
        form_.MergeSettings(s);
    }));
}

void TStartUp::ReadWorkingMonth() {
    ShowResult(nullptr, AttemptSql([&] {
        monthstate::ReadWorkingMonth(dm_);
    }));
}

void TStartUp::ReadLastShift() {
    if (SettingInt(form_.AllSettings(), "kkm.on") == 0) return;
    ShowResult(nullptr, AttemptSql([&] {
        auto ds = dm_.OpenRead({QStringLiteral("select * from `kkm_inkass`"), QStringLiteral("order by `date` desc"),
                                QStringLiteral("limit 2")});
        if (ds->IsEmpty()) return;
        const double work = ds->AsDateTime(QStringLiteral("date"));
        double end = ds->AsDateTime(QStringLiteral("kkm_DateEnd"));
        if (end < 2 /* before 01.01.1900 */ && ds->RecordCount() > 1) {
            ds->Next();
            end = ds->AsDateTime(QStringLiteral("kkm_DateEnd"));
        }
        if (end > work) end = work;
        form_.SetSetting(QStringLiteral("kkm.dtwork"), work);
        form_.SetSetting(QStringLiteral("kkm.dtend"), end);
    }));
}

void TStartUp::LoadCaches() {
    ShowResult(nullptr, AttemptSql([&] {
        if (!form_.Charges) {
            form_.Charges = std::make_unique<TServiceCharges>(dm_);
            form_.Charges->Install();
        }
        monthstate::LoadWorkingMonthState(dm_, dm_.Registers(), *form_.Charges);
        // The main window's own rate of the working month, from the tariff cache.
        form_.RefinancingRate = TTariffs(dm_).GetTarif(QStringLiteral("ST_REF"), QStringLiteral("value"), QString());
    }));
}

void TStartUp::OpenStartTable() {
    const QString table = form_.Setting(QStringLiteral("other.starttable")).toString().trimmed();
    if (table.isEmpty()) return;
    TExecute exec;
    exec.Command = QStringLiteral("list");
    exec.ObjectKind = QStringLiteral("file");
    exec.ObjectAlias = exec.Table = table.toLower();
    exec.Access = form_.SetAccess(exec.Table, true);
    form_.CurrentCommand = exec;
    form_.ActionOneExecute(exec);
}

void TStartUp::WriteJournal(int func) {
    TDMform::TJurOp op;
    TDMform::InitJurOp(func, QString(), 0, QString(), op);
    ShowResult(nullptr, dm_.InsertJurOp(op));
}

// ------------------------------------------------------------------------------------------------- shut-down

bool TStartUp::CloseQuery() {
    const QRect g = form_.geometry();
    const bool maximised = form_.isMaximized();
    form_.WriteReestr(QStringLiteral("TalvexMvq4"), QStringLiteral("%1,%2,%3,%4")
                                                        .arg(g.top())
                                                        .arg(g.left())
                                                        .arg(maximised ? 0 : g.height())
                                                        .arg(maximised ? 0 : g.width()));
    if (!SettingBool(form_.AllSettings(), "other.closepgm")) return true;
    return ConfirmExit ? ConfirmExit() : true;
}

void TStartUp::Close() {
    dm_.SetClosing();
    form_.ActionCloseAllExecute();
    if (dm_.ServerAlive()) {
        if (SaveSettings) SaveSettings(dm_.AuthorId());
        WriteJournal(2);
    }
    dm_.Disconnect();
}

void TStartUp::AttachToWindow() {
    form_.OnCloseQuery = [this] { return CloseQuery(); };
    form_.OnClose = [this] { Close(); };
}
