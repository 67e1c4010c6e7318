#include "exchange/template_files.h"

#include "common/file_dialogs.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "exchange/exchange_workbook.h"
#include "exchange/importgis_model.h"
#include "exchange/payment_documents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace exchange {

namespace {

const QString kFilter = QStringLiteral("All files (*.xlsx)");

// The chosen file, or empty after the message (cancelled, or a file that is not there).
QString ChooseTemplateFile() {
    FileDialogRequest request;
    request.Kind = FileDialogKind::Open;
    request.Filter = kFilter;
    const QString path = FileDialogs().Choose(request);
    if (path.isEmpty()) {
        ShowError(nullptr, kNoTemplateChosen);
        return {};
    }
    if (!QFileInfo(path).isFile()) {
        ShowError(nullptr, MissingFileText(path));
        return {};
    }
    return path;
}

}  // namespace

QStringList TemplateCheckCaptions() {
    return {QStringLiteral("Шаблон импорт сведений о ЖД"),   QStringLiteral("Шаблон импорт сведений о МКД"),
            QStringLiteral("Шаблон импорта ЛС"),             QStringLiteral("Шаблон импорта сведений о ПУ"),
            QStringLiteral("Шаблон импорта показаний ИПУ"),  QStringLiteral("Шаблон импорта показаний ОДПУ"),
            QStringLiteral("Шаблон импорта ПД")};
}

QString MissingFileText(const QString& path) {
    return QStringLiteral("Файл \"") + QDir::toNativeSeparators(path) + QStringLiteral("\" не существует!!!");
}

QString WrongTemplateText(const QString& fileName) {
    return QStringLiteral("Выбраный файл \"") + fileName + QStringLiteral("\" не соответствует шаблону!!!");
}

TemplateNameCheck CheckTemplateName(const QString& caption, const QString& path) {
    const QFileInfo info(path);
    const QString wanted = caption.toUpper();
    const QString name = info.completeBaseName().toUpper();
    if (!name.startsWith(wanted)) return {QString(), WrongTemplateText(info.fileName())};
    const int dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash < 0) return {QString(), kTemplateVersionUnknown};
    return {info.completeBaseName().mid(dash + 1).left(20), QString()};
}

QString RunTemplateCheck(const QString& caption) {
    const QString path = ChooseTemplateFile();
    if (path.isEmpty()) return {};
    const TemplateNameCheck check = CheckTemplateName(caption, path);
    if (!check.Error.isEmpty()) ShowError(nullptr, check.Error);
    return check.Version;
}

bool AcceptPaymentTemplate(ImportGisModel& model) {
    const QString chosen = ChooseTemplateFile();
    if (chosen.isEmpty()) return false;
    // The file is checked where it lies; a refused one is neither copied nor deleted.
    QString error;
    auto book = ExchangeWorkbook::Open(chosen, QLatin1Char(','), error);
    if (!book) {
        // A file that cannot be read says why; the format's message is for a readable workbook of other sheets.
        ShowError(nullptr, error);
        return false;
    }
    if (book->SheetCount() < 2 || !IsPdTemplateSheets(book->Sheet(0)->Name(), book->Sheet(1)->Name())) {
        ShowError(nullptr, kNotPdFormat);
        return false;
    }
    book.reset();

    const QString fileName = QFileInfo(chosen).fileName();
    const QString target = TemplateFolder() + fileName;
    const QString canonicalChosen = QFileInfo(chosen).canonicalFilePath();
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();
    // Another spelling or a link of the template already in "Gis/" is the same file: copying it onto itself
    // would empty it.
    if (canonicalTarget.isEmpty() || canonicalTarget != canonicalChosen) {
        QDir().mkpath(TemplateFolder());
        const QString temp = TemplateFolder() + QStringLiteral(".~") + fileName + QStringLiteral(".tmp");
        QFile::remove(temp);
        std::error_code ec;
        if (!QFile::copy(chosen, temp)) {
            QFile::remove(temp);
            ShowError(nullptr, QStringLiteral("Не удалось скопировать файл \"%1\" в папку \"%2\"")
                                   .arg(QDir::toNativeSeparators(chosen), QDir::toNativeSeparators(TemplateFolder())));
            return false;
        }
        std::filesystem::rename(temp.toStdString(), target.toStdString(), ec);
        if (ec) {
            QFile::remove(temp);
            ShowError(nullptr, QStringLiteral("Не удалось скопировать файл \"%1\" в папку \"%2\": %3")
                                   .arg(QDir::toNativeSeparators(chosen), QDir::toNativeSeparators(TemplateFolder()),
                                        QString::fromStdString(ec.message())));
            return false;
        }
    }
    Shell().SetSetting(QStringLiteral("gis.templatepd"), fileName);
    model.PaymentTemplate = fileName;
    model.Templates = TemplateList(model.OrgType, fileName);
    // The list shows the new templates before the message box lets the window paint again.
    model.TemplateRows().Reset();
    ShowInfo(nullptr, kDoneMessage);
    return true;
}

}  // namespace exchange
