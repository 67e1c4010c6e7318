#include "reports/document_window.h"

#include "common/messages.h"
#include "platform/richdoc/container.h"
#include "reports/print_form.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QTextEdit>

TPrintForm* OpenDocumentWindow(const QString& caption, std::unique_ptr<richdoc::Document> document, bool readOnly) {
    auto* window = new TPrintForm();
    if (!caption.isEmpty()) window->setWindowTitle(caption);
    if (document) window->SetDocument(std::move(document));
    if (readOnly) window->SetReadOnly(true);
    window->ExecuteOt(QString(), nullptr);
    return window;
}

void RegisterReportWindows(WindowFactory& factory) {
    factory.Register(QLatin1String(winname::kDocument), [](const QVariantMap& args) {
        auto document = std::make_unique<richdoc::Document>();
        const QByteArray bytes = args.value(QStringLiteral("Document")).toByteArray();
        if (!bytes.isEmpty()) {
            const richdoc::LoadResult r = richdoc::LoadDocument(bytes, *document);
            if (!r.ok) {
                ShowError(nullptr, r.error);
                return false;
            }
        }
        auto* window = new TPrintForm();
        const QString caption = args.value(QStringLiteral("Caption")).toString();
        if (!caption.isEmpty()) window->setWindowTitle(caption);
        window->SetDocument(std::move(document));
        window->FileToOpen = args.value(QStringLiteral("FileToOpen")).toString();
        window->FileToSaveBack = args.value(QStringLiteral("FileToSaveBack")).toString();
        if (args.contains(QStringLiteral("PageOrientation")))
            window->PageOrientation = args.value(QStringLiteral("PageOrientation")).toInt();
        if (args.contains(QStringLiteral("PageNumbering")))
            window->PageNumbering = args.value(QStringLiteral("PageNumbering")).toBool();
        if (args.contains(QStringLiteral("PageNumberPrefix")))
            window->PageNumberPrefix = args.value(QStringLiteral("PageNumberPrefix")).toString();
        if (args.value(QStringLiteral("ReadOnly")).toBool()) window->SetReadOnly(true);
        window->ExecuteOt(QString(), nullptr);
        return true;
    });
}
