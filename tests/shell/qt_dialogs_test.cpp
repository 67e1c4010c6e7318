// Qt's own file dialog in a Russian program: the kinds of its entries are Russian too and its dates are shown whole.
#include "shell/qt_dialogs.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

TEST(QtFileDialogs, TheDetailViewOfARussianProgramNamesAFolderInRussianAndShowsItsDateWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Отчеты")));
    ASSERT_TRUE(UseQtTranslations(QStringLiteral("rus"))) << "Qt's Russian catalogue is not installed";
    // Qt's dialog keeps its columns' widths in the user's Qt settings and starts with them: here it starts afresh, in
    // a settings folder of the test's own.
    QTemporaryDir settings;
    const QString userSettings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QString kind, header;
    int dateWidth = 0, dateNeeds = 0;
    bool listed = false;
    // The dialog is read once it lists the folder, then closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* model = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
        auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (model && view) {
            dialog->setViewMode(QFileDialog::Detail);
            const auto type = [&] { return model->index(dir.filePath(QStringLiteral("Отчеты")), 2); };
            // The width the folder's date needs, its text alone.
            const auto dateText = [&] {
                return view->fontMetrics().horizontalAdvance(type().siblingAtColumn(3).data().toString());
            };
            listed = WaitUntil([&] {
                QCoreApplication::processEvents();
                QHeaderView* h = view->header();
                return !type().data().toString().isEmpty() && h->sectionSize(3) >= dateText() &&
                       h->sectionViewportPosition(3) + h->sectionSize(3) <= view->viewport()->width();
            });
            kind = type().data().toString();
            header = model->headerData(2, Qt::Horizontal).toString();
            dateWidth = view->header()->sectionSize(3);
            dateNeeds = dateText();
            QCoreApplication::processEvents();
            dialog->grab().save(QDir::temp().filePath(QStringLiteral("qt-file-dialog.png")));
        }
        if (dialog) dialog->reject();
    });
    FileDialogRequest request;
    request.Kind = FileDialogKind::Open;
    request.Caption = QStringLiteral("Открыть");
    request.Folder = dir.path();
    QtFileDialogService().Choose(request);
    UseQtTranslations(QStringLiteral("eng"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings);
    EXPECT_TRUE(listed) << "the folder was not listed with its date whole in view: " << dateWidth << " < " << dateNeeds;
    EXPECT_EQ(kind, QStringLiteral("Папка"));
    EXPECT_EQ(header, QStringLiteral("Тип"));
}
