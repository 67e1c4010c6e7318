// A data module on a scratch information base for the bar-code and advertising tests: captions of the keys the
// windows show, recorded messages and file dialogs, and the work folder of the base in Qt's test location.
#pragma once

#include "support/recorders.h"
#include "support/testdb.h"

#include "common/shell_services.h"
#include "database/dmform.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>

class BarCodeDbTest : public ::testing::Test {
protected:
    BarCodeDbTest();
    ~BarCodeDbTest() override;

    // Runs statements on the test's own connection and commits them.
    void Sql(std::initializer_list<QString> statements);
    // The rows of a query on the test's own connection, each row its fields joined by "|".
    QStringList Rows(const QString& query);
    // Deletes the windows the test opened and lets deferred deletions run.
    static void CloseWindows();

    testing_support::ScratchDatabase db;
    ScopedMessageRecorder messages;
    ScopedFileDialogRecorder dialogs;
    MapShell shell;
    TDMform dm;
};

// An entry of a zip archive (DOCX, XLSX) whose name ends with the suffix; empty when there is none.
QByteArray ZipEntryEndingWith(const QByteArray& archive, const QString& suffix);
