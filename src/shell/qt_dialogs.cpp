#include "shell/qt_dialogs.h"

#include "platform/appdirs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QTranslator>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {

// Qt's Russian catalogue. The kind of a folder the file dialog shows in its «Тип» column is asked for under the
// file icon provider's name, while the catalogue holds it (with the drive, file and shortcut kinds) under the
// dialog's own: such a text is looked up there too.
class QtRussianTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        QString text = QTranslator::translate(context, source, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
            text = QTranslator::translate("QFileDialog", source, disambiguation, n);
        return text;
    }
};

// Qt's own dialog (where the desktop has none of its own) sizes its date column for a short American date and cuts
// a date of this computer's format: once a folder is listed, the column takes the width of its dates, and the names'
// column gives up what then lies past the view's edge (down to half its width).
void ShowDatesWhole(QFileDialog& dialog) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>();
    if (!model || !view) return;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [view] {
        constexpr int kNameColumn = 0;
        constexpr int kDateColumn = 3;
        view->resizeColumnToContents(kDateColumn);
        QHeaderView* header = view->header();
        const int past = header->sectionViewportPosition(kDateColumn) + header->sectionSize(kDateColumn) -
                         view->viewport()->width();
        const int names = header->sectionSize(kNameColumn);
        if (past > 0) header->resizeSection(kNameColumn, std::max(names - past, names / 2));
    });
}

}  // namespace

bool UseQtTranslations(const QString& languageCode) {
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (languageCode.compare(QLatin1String("rus"), Qt::CaseInsensitive) != 0) return true;
    auto translator = std::make_unique<QtRussianTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

QString QtFileDialogService::Choose(const FileDialogRequest& r) { return ChooseWithFilter(r).Path; }

FileDialogAnswer QtFileDialogService::ChooseWithFilter(const FileDialogRequest& r) {
    QWidget* parent = QApplication::activeWindow();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QFileInfo(documents).isDir()) documents = QDir::homePath();
    const FileDialogStart start = DialogStart(r, appdirs::ProgramFolder(), documents);
    switch (r.Kind) {
    case FileDialogKind::Folder:
        return {QFileDialog::getExistingDirectory(parent, r.Caption, start.Folder), QString()};
    case FileDialogKind::Save: {
        QFileDialog dialog(parent, r.Caption, start.Folder, r.Filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!r.DefaultExt.isEmpty()) dialog.setDefaultSuffix(r.DefaultExt);
        if (!r.SelectedFilter.isEmpty()) dialog.selectNameFilter(r.SelectedFilter);
        if (!start.FileName.isEmpty()) dialog.selectFile(start.FileName);
        ShowDatesWhole(dialog);
        if (dialog.exec() != QDialog::Accepted) return {};
        return {dialog.selectedFiles().value(0), dialog.selectedNameFilter()};
    }
    case FileDialogKind::Open:
    case FileDialogKind::OpenPicture: {
        QFileDialog dialog(parent, r.Caption, start.Folder, r.Filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (!r.SelectedFilter.isEmpty()) dialog.selectNameFilter(r.SelectedFilter);
        ShowDatesWhole(dialog);
        if (dialog.exec() != QDialog::Accepted) return {};
        return {dialog.selectedFiles().value(0), dialog.selectedNameFilter()};
    }
    }
    return {};
}
