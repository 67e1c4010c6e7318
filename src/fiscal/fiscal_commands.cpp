#include "fiscal/fiscal_commands.h"

#include "fiscal/fiscal_abort.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_driver.h"
#include "platform/richdoc/document.h"
#include "reports/document_window.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QObject>
#include <QVariantMap>

namespace {

void ShowOn(const QVariantMap& args, const QString& device, const QString& dateTime) {
    if (QObject* target = args.value(QStringLiteral("target")).value<QObject*>())
        QMetaObject::invokeMethod(target, "ShowDeviceStatus", Q_ARG(QString, device), Q_ARG(QString, dateTime));
}

// A driver object for one command: the options window drops its object whenever the driver name changes, and
// every object of a ProgID talks to the same register.
template <class Run>
bool WithDriver(Tk_DMform& kkm, const QVariantMap& args, Run run) {
    return FiscalGuard([&] {
        std::unique_ptr<IFiscalDriver> driver;
        IFiscalDriver* d = GetDriver(kkm, driver, args.value(QStringLiteral("driver")).toString());
        if (d) run(d);
    });
}

// The test mode's receipts and shift reports open read-only in the document window.
class ReportDocumentWindow : public IKkmDocumentWindow {
public:
    void ShowDocument(const QString& caption, std::unique_ptr<richdoc::Document> document) override {
        OpenDocumentWindow(caption, std::move(document), true);
    }
};

}  // namespace

void RegisterFiscalCommands(WindowFactory& factory, Tk_DMform& kkm) {
    static ReportDocumentWindow documentWindow;
    if (!kkm.DocumentWindow) kkm.DocumentWindow = &documentWindow;
    factory.Register(QLatin1String(winname::kKkmDriverProperties), [&kkm](const QVariantMap& args) {
        return WithDriver(kkm, args, [&](IFiscalDriver* d) { KkmDriverProperties(kkm, d); });
    });
    factory.Register(QLatin1String(winname::kKkmStatus), [&kkm](const QVariantMap& args) {
        return WithDriver(kkm, args, [&](IFiscalDriver* d) {
            QString device, dateTime;
            KkmStatusQuery(kkm, d, device, dateTime, [&] { ShowOn(args, device, dateTime); });
        });
    });
    factory.Register(QLatin1String(winname::kKkmTestModeInfo), [&kkm](const QVariantMap& args) {
        return FiscalGuard([&] { ShowOn(args, KkmTestModeInfo(kkm), QString()); });
    });
}
