#include "shell/caption_list.h"

#include "common/shell_services.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFormCaptionList::TFormCaptionList(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormCaptionList"));
    auto* layout = new QVBoxLayout(this);
    Memo = new QPlainTextEdit(this);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Shell().GetLangItem(QStringLiteral("Cancel")));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 260);
}

QStringList TFormCaptionList::ListLines(const QString& list) {
    QStringList lines = list.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString TFormCaptionList::LinesResult(const QStringList& lines) {
    QString out;
    for (const QString& l : lines) out += l + QLatin1Char('\n');
    return out;
}

bool TFormCaptionList::Execute(const QString& list, const QString& title, QString& result) {
    TFormCaptionList dialog;
    dialog.setWindowTitle(title);
    dialog.Memo->setPlainText(ListLines(list).join(QLatin1Char('\n')));
    result = list;
    if (dialog.exec() != QDialog::Accepted) return false;
    result = LinesResult(dialog.Memo->toPlainText().split(QLatin1Char('\n')));
    return true;
}
