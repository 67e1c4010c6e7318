// Qt's own file dialog in a Russian program: the kinds of its entries are Russian too.
#include "shell/qt_dialogs.h"
#include "support/wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

TEST(QtFileDialogs, TheDetailViewOfARussianProgramNamesAFolderInRussian) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Отчеты")));
    ASSERT_TRUE(UseQtTranslations(QStringLiteral("rus"))) << "Qt's Russian catalogue is not installed";
    {
        QFileDialog dialog(nullptr, QStringLiteral("Сохранить"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.show();
        auto* model = dialog.findChild<QFileSystemModel*>();
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(model && view);
        const auto folderRow = [&] { return model->index(dir.filePath(QStringLiteral("Отчеты")), 2); };
        ASSERT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return folderRow().isValid() && !folderRow().data().toString().isEmpty();
        })) << "the folder was not listed";
        EXPECT_EQ(folderRow().data().toString(), QStringLiteral("Папка"));
        EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Тип"));
        dialog.grab().save(QDir::temp().filePath(QStringLiteral("qt-file-dialog.png")));
    }
    UseQtTranslations(QStringLiteral("eng"));
}
