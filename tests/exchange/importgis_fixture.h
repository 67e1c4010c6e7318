// The fixture of the exchange window: a main window with a data module on a scratch copy of the template base, the
// working month March 2026, the settings folder in a temporary folder (so "Gis/" and "GisOut/" lie there),
// messages and folder choices recorded, protocols kept instead of shown; a base whose requisites are complete.
#pragma once

#include "common/captions.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "exchange/importgis_window.h"
#include "shell/window_factory.h"
#include "platform/appdirs.h"
#include "platform/richdoc/document.h"
#include "platform/tdatetime.h"
#include "shell/main_window.h"
#include "support/author.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTextTable>

// Stands up everything the exchange window needs, so that tests can drive it without a user. The
// constructor fills the scratch base and registers the windows. OpenByCommand then dispatches the
// menu command and redirects the new window's protocols into the fixture. A test changes rows
// through Sql, runs the window and reads back with Value, ProtocolErrors or the recorders. The
// destructor closes the windows while the data module and the base still exist, then gives back
// the global state.
class ImportGisTest : public ::testing::Test {
protected:
    ImportGisTest() : dm(form) {
        SetShell(&form);
        appdirs::SetSettingsFolder(folder.path());
        tdt::SetClock([] { return tdt::EncodeDate(2026, 3, 10) + tdt::EncodeTime(12, 0, 0); });
        const auto p = db.Params();
        // Throws because gtest's fatal assertions cannot be used in a constructor.
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        form.AttachDataModule(&dm);
        SetAuthorId(dm, 1);
        dm.SetWorkDate(tdt::EncodeDate(2026, 3, 1));
        form.resize(1200, 800);
        LoadCaptions();
        RegisterExchangeWindows(Windows(), dm, dm.Registers(), &dm.Charges);
        form.SetSetting(QStringLiteral("setup.name"), QStringLiteral("ООО Уютный дом"));
        form.SetSetting(QStringLiteral("setup.type_org"), QStringLiteral("УО"));
        // Both houses have a FIAS value and the organisation has a bank, BIK and account, so a
        // test gets an error only for what it blanks itself.
        Sql({"insert into `bank` (`id`,`name`,`bik`) values (7,'Банк','044525225')",
             "update `org` set `bank1`=7, `rs1`='40702810900000000001' where `id`=1",
             "insert into `services` (`id`,`name`,`flag_nac`,`gr1`,`gr2`,`spr_gisjkh`,`cod_gisjkh`) values "
             "(1,'Содержание',1,1,0,'50','1'),(5,'Холодное водоснабжение',1,0,3,'51','2'),(36,'Капремонт',1,1,0,'50','3'),"
             "(40,'Пени',0,0,0,'','')",
             "insert into `houses` (`id`,`street`,`home`,`home_alpha`,`flras`,`kolkv`,`fias`,`cadastral`,`kole`,`kolp`) "
             "values (1,'ул. Лесная',7,'а',1,40,'f-1','66:01',5,4),(2,'ул. Садовая',3,'',1,1,'f-2','',1,1)"});
    }
    ~ImportGisTest() override {
        form.ActionCloseAllExecute();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &form && w->inherits("TWorkWindow")) delete w;
        // Closing may only post a deferred deletion; it is carried out here, before the members
        // are destroyed.
        Settle();
        appdirs::SetSettingsFolder(settingsBefore_);
        tdt::SetClock({});
        SetShell(nullptr);
    }

    void Sql(std::initializer_list<const char*> statements) {
        for (const char* s : statements) db.Conn().Execute(QString::fromUtf8(s));
        db.Conn().Commit();
    }
    QString Value(const QString& select) {
        auto ds = db.Conn().Open(select);
        return ds->IsEmpty() ? QStringLiteral("<none>") : ds->AsString(0);
    }
    // processEvents alone does not deliver DeferredDelete events, so they are sent explicitly
    // first.
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Opens the window through the real dispatcher, as the menu command does; the open window.
    TFormImportGIS* OpenByCommand() {
        TExecute e;
        e.ObjectKind = QStringLiteral("system");
        e.ObjectAlias = QStringLiteral("importgis");
        e.Command = QStringLiteral("importgis");
        e.Access.Show = e.Access.Read = e.Access.Write = true;
        form.Dispatcher().ActionOneExecute(e);
        // All widgets are searched, not just top-level ones, so a window embedded in the main
        // window is found too; null when none is open.
        TFormImportGIS* found = nullptr;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* x = qobject_cast<TFormImportGIS*>(w)) found = x;
        if (found) KeepProtocols(found);
        return found;
    }
    // The callback belongs to one window's model, so each newly opened window needs it set again.
    void KeepProtocols(TFormImportGIS* w) {
        w->Model().ShowProtocol = [this](std::unique_ptr<richdoc::Document> doc) { protocols.push_back(std::move(doc)); };
    }
    // The error texts of the last protocol.
    QStringList ProtocolErrors() const {
        QStringList errors;
        if (protocols.empty()) return errors;
        QTextTable* t = protocols.back()->Tables().first();
        // Row 0 holds the headings; column 1 holds the error text.
        for (int r = 1; r < t->rows(); ++r) errors << richdoc::CellText(t, r, 1);
        return errors;
    }
    static void Select(TFormImportGIS* w, int row) { w->SelectTemplate(row); }

    QTemporaryDir folder;
    // Initialised before the constructor body runs, so it still sees the earlier folder.
    const QString settingsBefore_ = appdirs::SettingsFolder();  // given back at the end
    testing_support::ScratchDatabase db;
    // Must stay declared before dm, which is constructed from it.
    TForm1 form;
    TDMform dm;
    ScopedMessageRecorder messages;
    ScopedFileDialogRecorder dialogs;
    std::vector<std::unique_ptr<richdoc::Document>> protocols;
};
