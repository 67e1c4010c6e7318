#include "shell/index_form.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

TIndexForm::TIndexForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    gauge_ = new QProgressBar(this);
    layout->addWidget(text_);
    layout->addWidget(gauge_);
    setModal(false);
    resize(360, 110);
}

void TIndexForm::Execute(const QString& fileName, xbase::Table& table) {
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    QPointer<TIndexForm> self(this);
    table.SetProgress([self](qint64 done, qint64 total) {
        if (!self) return;
        self->gauge_->setRange(0, int(std::min<qint64>(total, 1 << 30)));
        self->gauge_->setValue(int(std::min<qint64>(done, 1 << 30)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    setWindowTitle(QStringLiteral("Восстановление ") + fileName);
    text_->setText(QStringLiteral("Реиндексация файла...\n") + fileName + QStringLiteral(".DBF"));
    setEnabled(true);
    show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TIndexForm::Release(xbase::Table& table) { table.SetProgress({}); }

int TIndexForm::Position() const { return gauge_->value(); }
int TIndexForm::Maximum() const { return gauge_->maximum(); }
QString TIndexForm::Lines() const { return text_->text(); }

TIndexForm& IndexForm() {
    static QPointer<TIndexForm> form;
    if (!form) {
        form = new TIndexForm;
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->setEnabled(false);
    }
    return *form;
}
