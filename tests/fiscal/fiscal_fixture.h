// The register layer on a scratch information base: a data module, the fiscal data module, both emulated registers
// keeping their state in a folder of the test's own, a fixed computer clock, recorded messages and documents.
#pragma once

#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_operations.h"
#include "fiscalemu/emulator.h"
#include "platform/richdoc/document.h"
#include "platform/tdatetime.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

// The document window of the test mode: keeps what it is given.
struct DocumentRecorder : IKkmDocumentWindow {
    struct Shown {
        QString caption;
        std::unique_ptr<richdoc::Document> document;
    };
    std::vector<Shown> shown;
    void ShowDocument(const QString& caption, std::unique_ptr<richdoc::Document> document) override {
        shown.push_back({caption, std::move(document)});
    }
    QString LastText() const { return shown.empty() ? QString() : shown.back().document->Text().toPlainText(); }
};

// Registers the emulator over a temporary state folder and resets both registers.
class EmulatorScope {
public:
    EmulatorScope() {
        const QString folder = dir.path();
        fiscalemu::RegisterEmulator([folder] { return folder; });
        fiscalemu::hooks::Reset(fiscal::kAtolProgId);
        fiscalemu::hooks::Reset(fiscal::kShtrihProgId);
    }
    ~EmulatorScope() { fiscalemu::hooks::Restart(); }
    QTemporaryDir dir;
};

// Tuesday 05.03.2024 10:15:30 on the computer and, unless a test fixes it apart, on the registers.
inline double FixedNow() { return tdt::EncodeDate(2024, 3, 5) + tdt::EncodeTime(10, 15, 30); }

class FiscalDbTest : public ::testing::Test {
protected:
    FiscalDbTest() : dm(shell), kkm(dm) {
        QStandardPaths::setTestModeEnabled(true);
        SetShell(&shell);
        tdt::SetClock([this] { return now; });
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        dm.SetAuthor({.Name = QStringLiteral("Петрова"), .Id = 7});
        kkm.SaveParms = [this] { ++saves; };
        kkm.DocumentWindow = &documents;
    }
    ~FiscalDbTest() override {
        tdt::SetClock({});
        SetShell(nullptr);
    }

    // Chooses the driver kind the way the settings dialog does: kind and ProgID.
    void UseKind(int kind) {
        shell.SetSetting(kkmkeys::Type, kind);
        shell.SetSetting(kkmkeys::Driver, kind == kKkmAtol     ? fiscal::kAtolProgId
                                               : kind == kKkmShtrih ? fiscal::kShtrihProgId
                                                                    : QString());
    }
    QString ProgId() const {
        return shell.Setting(kkmkeys::Type).toInt() == kKkmShtrih ? fiscal::kShtrihProgId : fiscal::kAtolProgId;
    }
    // Runs statements on the test's own connection and commits them.
    void Sql(std::initializer_list<QString> statements) {
        for (const QString& s : statements) db.Conn().Execute(s);
        db.Conn().Commit();
    }
    std::unique_ptr<sql::Dataset> Rows(const QString& statement) { return db.Conn().Open(statement); }
    // The receipt lines to sell.
    void SetLines(std::initializer_list<std::pair<QString, double>> lines) {
        kkm.State.SaleLineCount = 0;
        for (const auto& [name, sum] : lines) {
            Tk_Plat& l = kkm.State.SaleLines[kkm.State.SaleLineCount++];
            l.Name = name;
            l.Sum = Money::FromDouble(sum);
            l.Service = l.ScodPlat = 1;
            l.Section = 1;
        }
    }

    double now = FixedNow();
    EmulatorScope emulator;
    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm;
    Tk_DMform kkm;
    DocumentRecorder documents;
    int saves = 0;
};
