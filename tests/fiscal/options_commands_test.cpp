// The register page of the options window talks to the register layer through the window factory: the status
// query fills the device and clock fields on both makers, the "Драйвер" button opens the register's settings dialog,
// and the test mode gives its text.
#include "fiscal/fiscal_commands.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_operations.h"
#include "reports/document_window.h"
#include "fiscal_fixture.h"
#include "shell/org_settings_window.h"
#include "shell/shell_db_fixture.h"
#include "shell/window_factory.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>

#include <functional>

namespace {

namespace hooks = fiscalemu::hooks;

class OptionsRegisterPage : public ShellDbTest {
protected:
    OptionsRegisterPage() : kkm(dm) {
        RegisterFiscalCommands(Windows(), kkm);
        for (const QString& progId : {fiscal::kAtolProgId, fiscal::kShtrihProgId})
            hooks::SetFixedClock(progId, tdt::EncodeDate(2024, 3, 5) + tdt::EncodeTime(9, 8, 7));
        form.ReplaceSettings({{"kkm.on", true}, {"kkm.type", 0}, {"kkm.driver", fiscal::kAtolProgId}});
    }
    ~OptionsRegisterPage() override {
        for (const char* name : {"kkm.driverproperties", "kkm.status", "kkm.testmodeinfo"}) Windows().Register(name, {});
    }
    TFormSet* Open() {
        auto* w = new TFormSet(form, dm);
        w->Execute(5);  // the register page
        return w;
    }

    EmulatorScope emulator;
    Tk_DMform kkm;
};

// Reads the window's fields at the moment a box is shown.
class BoxWatcher : public RecordingMessageService {
public:
    explicit BoxWatcher(std::function<void()> seen) : seen_(std::move(seen)) { SetMessageService(this); }
    ~BoxWatcher() override { SetMessageService(nullptr); }
    int MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int offsetX,
                   int offsetY) override {
        seen_();
        return RecordingMessageService::MessageDlg(text, kind, buttons, control, offsetX, offsetY);
    }

private:
    std::function<void()> seen_;
};

TEST_F(OptionsRegisterPage, StatusQueryFillsTheDeviceOfBothMakers) {
    QPointer<TFormSet> w = Open();
    {
        // The fields show the answer behind its result box.
        QString deviceAtBox;
        BoxWatcher watcher([&] { deviceAtBox = w->FieldValue("device").toString(); });
        w->PressStatus();
        EXPECT_EQ(watcher.Texts(), QStringList({"(0) Ошибок нет"}));
        EXPECT_EQ(deviceAtBox, w->FieldValue("device").toString());
    }
    SetMessageService(&rec);
    w->SetFieldValue("device", QString());
    w->PressStatus();
    EXPECT_EQ(w->FieldValue("device").toString(), "АТОЛ 30Ф, № 00106100000001, версия 3.0.4700 Русская, НЕФИСК");
    EXPECT_EQ(w->FieldValue("devicedatetime").toString(), "2024-03-05 09:08:07, Смена закрыта");
    EXPECT_EQ(rec.Texts(), QStringList({"(0) Ошибок нет"}));
    EXPECT_EQ(hooks::CallTexts(fiscal::kAtolProgId).last(), "DeviceEnabled=false");
    Grab(w->window(), "fiscal_options_register_page.png");

    rec.Clear();
    w->SetFieldValue("kkm.type", 1);
    EXPECT_EQ(w->FieldValue("kkm.driver").toString(), fiscal::kShtrihProgId);
    w->PressStatus();
    EXPECT_EQ(w->FieldValue("device").toString(), "ШТРИХ-М-ФР-К (эмулятор), № 0000000002, версия 4.15.0.47 Русская");
    EXPECT_EQ(w->FieldValue("devicedatetime").toString(), "2024-03-05 09:08:07, Смена закрыта");

    // A register that does not answer: its result with the mode text, and the fields stay as they were.
    rec.Clear();
    hooks::SetNotResponding(fiscal::kShtrihProgId, true);
    w->SetFieldValue("device", QString());
    w->PressStatus();
    EXPECT_EQ(rec.Texts(), QStringList({"(-1) Нет связи. Закрытая смена"}));
    EXPECT_EQ(w->FieldValue("device").toString(), "");
    EXPECT_TRUE(w->StatusEnabled());

    // A driver name nobody registered: the creation message and nothing else.
    rec.Clear();
    w->SetFieldValue("kkm.driver", "Vendor.Unknown");
    w->PressStatus();
    EXPECT_EQ(rec.Texts(), QStringList({"Не удалось создать объект общего драйвера ККМ!"}));
    w->PressCancel();
    Settle();
}

TEST_F(OptionsRegisterPage, DriverButtonOpensTheRegisterSettingsAndTheTestModeShowsItsText) {
    QPointer<TFormSet> w = Open();
    QString title;
    fiscalemu::SetDialogRunner([&](QDialog& dialog) {
        title = dialog.windowTitle();
        return int(QDialog::Rejected);
    });
    w->PressDriver();
    fiscalemu::SetDialogRunner({});
    EXPECT_EQ(title, "Эмулятор ККМ АТОЛ");
    EXPECT_TRUE(rec.boxes.empty());

    w->SetFieldValue("kkm.type", 2);
    EXPECT_EQ(w->FieldValue("device").toString(), "Test mode, № 999999, eng");
    w->PressCancel();
    Settle();
}

TEST_F(OptionsRegisterPage, TheTestModeShiftEndDocumentOpensReadOnlyInTheDocumentWindow) {
    KkmState state;
    kkm.ShowDocument(kKkmTestShiftEndCaption, KkmTestShiftEndDocument(state, "ООО Ромашка", 0));
    EXPECT_TRUE(rec.boxes.empty());
    TPrintForm* shown = nullptr;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* f = qobject_cast<TPrintForm*>(w)) shown = f;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->IsReadOnly());
    EXPECT_TRUE(shown->Doc().Text().toPlainText().contains("ЗАВЕРШЕНИЕ СМЕНЫ"));
    shown->close();
    Settle();
}

}  // namespace
