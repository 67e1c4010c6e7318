/*
 * Lets the user edit a line-feed separated list in a modal text box and hands it back as one
 * string. Execute splits the text with ListLines, loads it with SetLines, and after Ok reads it
 * with Lines and joins it with LinesResult. Carriage returns at line ends travel beside the text,
 * as a mark on the editor's blocks, so they survive the round trip.
 */
#include "shell/caption_list.h"

#include "common/lang.h"
#include "common/shell_services.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A memo line that ended with a carriage return keeps it: its block is marked, since the editor itself would
// take the carriage return for a line break.
constexpr int kEndsWithCr = 1;

}  // namespace

TFormCaptionList::TFormCaptionList(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("FormCaptionList"));
    auto* layout = new QVBoxLayout(this);
    LineCount = new QLabel(this);
    LineCount->setObjectName(QStringLiteral("LineCount"));
    layout->addWidget(LineCount);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo);
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] {
        LineCount->setText(QStringLiteral("Line %1").arg(Memo->blockCount()));
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Ok"));
    buttons->button(QDialogButtonBox::Cancel)->setText(Lang(QStringLiteral("Cancel")));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(360, 260);
}

// The part after a final line feed is dropped when empty: "a\r\nb\n" gives "a\r" and "b". An empty
// string gives no lines, but an empty line in the middle is kept.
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

void TFormCaptionList::SetLines(const QStringList& lines) {
    QStringList shown;
    for (const QString& l : lines) shown << (l.endsWith(QLatin1Char('\r')) ? l.chopped(1) : l);
    Memo->setPlainText(shown.join(QLatin1Char('\n')));
    // The marks must be set after setPlainText, which replaces the document's blocks. The carriage
    // returns were cut off above, so block and line numbers agree; -1 is Qt's value for a block
    // without a state.
    QTextBlock block = Memo->document()->firstBlock();
    for (const QString& l : lines) {
        if (!block.isValid()) break;
        block.setUserState(l.endsWith(QLatin1Char('\r')) ? kEndsWithCr : -1);
        block = block.next();
    }
    LineCount->setText(QStringLiteral("Line %1").arg(Memo->blockCount()));
}

QStringList TFormCaptionList::Lines() const {
    QStringList lines;
    for (QTextBlock b = Memo->document()->firstBlock(); b.isValid(); b = b.next())
        lines << b.text() + (b.userState() == kEndsWithCr ? QStringLiteral("\r") : QString());
    return lines;
}

bool TFormCaptionList::Execute(const QString& list, const QString& title, QString& result) {
    TFormCaptionList dialog(QApplication::activeWindow());
    dialog.setWindowTitle(title);
    dialog.SetLines(ListLines(list));
    // Set before the dialog runs, so that leaving it without Ok returns the original text, even
    // one without a final line feed.
    result = list;
    if (dialog.exec() != QDialog::Accepted) return false;
    result = LinesResult(dialog.Lines());
    return true;
}
