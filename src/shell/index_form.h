// The reindex window: shows the progress of an index rebuild of an xBase table. One per program, created hidden on
// first use and reused; the program installs it as the data module's reindex observer.
#pragma once

#include "database/xbase_dm.h"

#include <QDialog>

class QLabel;
class QProgressBar;

class TIndexForm : public QDialog, public ReindexObserver {
public:
    explicit TIndexForm(QWidget* parent = nullptr);
    // Shows the window for the rebuild of fileName and makes it the receiver of the table's progress.
    void Execute(const QString& fileName, xbase::Table& table);
    // Stops receiving the table's progress.
    void Release(xbase::Table& table);
    int Position() const;
    int Maximum() const;
    QString Lines() const;

    void Begin(const QString& fileName, xbase::Table& table) override { Execute(fileName, table); }
    void End(xbase::Table& table) override {
        Release(table);
        close();
    }

private:
    QProgressBar* gauge_;
    QLabel* text_;
};
TIndexForm& IndexForm();
