// Main of every test program: a QApplication on the offscreen platform, then GoogleTest. The tests run in the
// folder of the test program, where the relative BILLING_SOURCE_DIR and BILLING_BIN_DIR lead; the settings files the
// code under test writes go to a temporary folder of the run, never into the test program's folder.
#include "platform/appdirs.h"
#include "platform/numeric_locale.h"
#include "platform/read_child.h"
#include "platform/richdoc/fonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <unistd.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QDir::temp().filePath(QStringLiteral("runtime-%1").arg(getuid())).toUtf8();
        QDir().mkpath(QString::fromUtf8(dir));
        QFile::setPermissions(QString::fromUtf8(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QApplication app(argc, argv);
    UseCNumbers();  // as the program does
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    readchild::SetReaderProgram(QDir(QStringLiteral(BILLING_BIN_DIR)).absoluteFilePath(QStringLiteral("talvex-reader")));
    const QTemporaryDir settings;
    appdirs::SetSettingsFolder(settings.path());
    richdoc::InstallDocumentFontSubstitutions();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
