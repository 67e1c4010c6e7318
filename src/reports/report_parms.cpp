/*
 * Builds a modal dialog from a list of parameters and writes the entries back into that list as
 * texts. Execute stores a pointer to the caller's list, BuildRows makes the label and editor of
 * each row, the modal loop runs, and ReadBack collects the values. Rows are not kept in a member:
 * editors are found again by object names made from the row index, so naming and lookup must
 * agree. The result comes from confirmed_, which the buttons and reject set, not from the modal
 * loop's return value.
 */
#include "reports/report_parms.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "common/text_helpers.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kWidth = 511;
constexpr int kDesignedHeight = 110;  // one parameter
constexpr int kEditorLeft = 200;

QString Zeros(int n) { return QString(n, QLatin1Char('0')); }

}  // namespace

// Cuts the list at each semicolon: "a;bc;d" gives "a" and "bc" with longest 2, and "d" is dropped.
// Empty choices count, so "a;;b;" gives three, which matters because a numeric parameter stores
// the position. A blank list gives no choices and longest 0.
QStringList ParmChoices(const QString& list, int& longest) {
    QStringList out;
    longest = 0;
    if (IsBlank(list)) return out;
    QString rest = list;
    for (;;) {
        const qsizetype semi = rest.indexOf(QLatin1Char(';'));
        if (semi < 0) break;
        const QString choice = rest.left(semi);
        out << choice;
        longest = std::max(longest, static_cast<int>(choice.size()));
        // The cut comes after a choice is taken, so the first one may be longer than 250. A later
        // choice whose semicolon falls beyond the cut is lost.
        rest = rest.mid(semi + 1, 250);
    }
    return out;
}

QString ParmsKindWord(const QString& kind) {
    if (kind == u"report") return QStringLiteral("отчета");
    if (kind == u"calculation") return QStringLiteral("расчета");
    if (kind == u"processing") return QStringLiteral("обработки");
    return QString();
}

QString ParmsCaption(const QString& kind, const QString& title) {
    return QStringLiteral("Параметры ") + ParmsKindWord(kind) + QStringLiteral(" \"") + title + QLatin1Char('"');
}

// Length 3 gives 999. Multiplying stops before a 64-bit overflow, so lengths from 18 up all give
// eighteen nines.
qint64 ParmSpinMaximum(int len) {
    if (len <= 0) return 0;
    qint64 v = 1;
    for (int i = 0; i < len && v <= std::numeric_limits<qint64>::max() / 10; ++i) v *= 10;
    return v - 1;
}

TFormParms::TFormParms(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormParms"));
    setWindowTitle(QStringLiteral("Параметры отчета"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    body_ = new QWidget(this);
    outer->addWidget(body_, 1);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QHBoxLayout(panel);
    buttons->addStretch();
    ButtonOk = new QPushButton(QStringLiteral("Установить"), panel);
    ButtonCancel = new QPushButton(QStringLiteral("Отменить"), panel);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    for (QPushButton* b : {ButtonOk, ButtonCancel}) {
        b->setFixedWidth(100);
        // Without this QDialog would let Enter press a button; keyPressEvent uses Enter to go to
        // the next field instead.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addWidget(panel);
    // The flag is set before done, which ends the modal loop; Execute returns it after reading the
    // editors.
    connect(ButtonOk, &QPushButton::clicked, this, [this] {
        confirmed_ = true;
        done(QDialog::Accepted);
    });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        confirmed_ = false;
        done(QDialog::Rejected);
    });
    resize(kWidth, kDesignedHeight);
}

int TFormParms::DefItems(QComboBox* box, const QString& list) {
    int longest = 0;
    box->addItems(ParmChoices(list, longest));
    return longest;
}

// Null before Execute has set the list, for an index out of range or when no such widget exists.
// The prefix depends only on whether the parameter has a list, not on its type, exactly as
// BuildRows names its widgets.
QWidget* TFormParms::Editor(int index) const {
    if (!parms_ || index < 0 || index >= parms_->size()) return nullptr;
    const QString name = ((*parms_)[index].List.isEmpty() ? QStringLiteral("Edit") : QStringLiteral("Combo")) +
                         QString::number(index);
    return body_->findChild<QWidget*>(name);
}

// BuildRows makes a border only for dates without a list, so other rows give null.
QFrame* TFormParms::DateBorder(int index) const {
    QWidget* e = Editor(index);
    return e ? body_->findChild<QFrame*>(e->objectName() + QStringLiteral("_Border")) : nullptr;
}

// Picks the editor by list first, then by type: a list makes a choice box whatever the type, D a
// masked date, N without decimals a spin box or digits, N with decimals a checked number, and the
// rest a plain line. Rows are only added here, so a dialog object serves one Execute.
void TFormParms::BuildRows() {
    const QFontMetrics fm(font());
    const int xWidth = fm.horizontalAdvance(QLatin1Char('X'));
    // A number box is 100 wide, or as wide as the longest number of its length (digits, sign and point) with the
    // box's frame, so no digit of a full-length value is hidden.
    const auto numberWidth = [&fm](int len) {
        // Length 5 is measured as seven zeros plus 16 pixels, and the result is never below 100.
        return std::max(100, fm.horizontalAdvance(QString(std::max(len, 1) + 2, QLatin1Char('0'))) + 16);
    };
    for (int i = 0; i < parms_->size(); ++i) {
        const TInfoParm& p = (*parms_)[i];
        // Rows are 25 pixels apart: 10, 35, 60 and so on. Execute allows 30 for each plus 70, so
        // the height keeps pace with the rows.
        const int top = 10 + 25 * i;
        auto* label = new QLabel(p.Msg.isEmpty() ? p.Name : p.Msg, body_);
        label->setObjectName(QStringLiteral("Label") + QString::number(i));
        label->move(20, top + 3);
        QWidget* editor = nullptr;
        if (!p.List.isEmpty()) {
            auto* box = new QComboBox(body_);
            box->setObjectName(QStringLiteral("Combo") + QString::number(i));
            const int longest = DefItems(box, p.List);
            box->setFixedWidth(std::max(xWidth * (longest + 2), 145));
            if (p.Type == u"N") {
                box->setEditable(false);
                // For a numeric parameter Init is a position in the list, not a text. It is held
                // inside the list: with three choices "7" selects index 2, a negative number or a
                // blank selects index 0.
                box->setCurrentIndex(std::min(std::max(0, TextToInt(p.Init.trimmed().isEmpty() ? QStringLiteral("0") : p.Init)),
                                              std::max(0, box->count() - 1)));
            } else {
                // An editable box can show an Init that is not among the choices, and lets the
                // user type one.
                box->setEditable(true);
                box->setEditText(p.Init);
            }
            editor = box;
        } else if (p.Type == u"D") {
            // Created before the edit so it lies beneath it; being one pixel larger on each side,
            // it shows as a coloured frame round the field.
            auto* border = new QFrame(body_);
            border->setObjectName(QStringLiteral("Edit") + QString::number(i) + QStringLiteral("_Border"));
            border->setFrameShape(QFrame::Box);
            border->setLineWidth(1);
            border->setAutoFillBackground(true);
            auto* edit = new QLineEdit(body_);
            edit->setObjectName(QStringLiteral("Edit") + QString::number(i));
            edit->setInputMask(QStringLiteral("99.99.9999;_"));
            edit->setText(p.Init.trimmed().isEmpty() ? DateToStr(TextToDateOrToday(QString())) : p.Init);
            edit->setFixedWidth(100);
            border->setGeometry(kEditorLeft - 1, top - 1, 102, edit->sizeHint().height() + 2);
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { CheckDate(edit); });
            // The filter lets the dialog see the field's key presses and its loss of focus, which
            // eventFilter needs to bring the user back to a wrong date.
            edit->installEventFilter(this);
            editor = edit;
            // The first text was set before textChanged was connected, so the border has to be
            // coloured once by hand.
            CheckDate(edit);
        } else if (p.Type == u"N" && p.Dec == 0) {
            const qint64 max = ParmSpinMaximum(p.Len);
            // Nine digits give 999999999, which fits an int; ten give 9999999999, which does not,
            // and go to the typed field.
            if (max <= std::numeric_limits<int>::max()) {
                auto* spin = new QSpinBox(body_);
                spin->setRange(std::numeric_limits<int>::min(), static_cast<int>(max));
                spin->setValue(TextToInt(p.Init.trimmed().isEmpty() ? QStringLiteral("0") : p.Init));
                spin->setFixedWidth(numberWidth(p.Len + 2));  // two digits more for the arrows
                editor = spin;
            } else {
                // A length beyond a 32-bit spin box: digits up to the length, typed.
                auto* edit = new QLineEdit(p.Init, body_);
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("-?\\d{0,%1}").arg(p.Len)), edit));
                edit->setFixedWidth(numberWidth(p.Len));
                editor = edit;
            }
            editor->setObjectName(QStringLiteral("Edit") + QString::number(i));
        } else if (p.Type == u"N") {
            auto* edit = new QLineEdit(body_);
            edit->setObjectName(QStringLiteral("Edit") + QString::number(i));
            double v = 0;
            // An Init that is not a number leaves 0, which is then written with the parameter's
            // decimals: "1.5" with two decimals appears as "1.50".
            if (IsFloatText(p.Init.trimmed())) v = TextToFloat(p.Init.trimmed());
            edit->setText(QString::number(v, 'f', p.Dec));
            auto* validator = new QDoubleValidator(edit);
            validator->setDecimals(p.Dec);
            validator->setNotation(QDoubleValidator::StandardNotation);
            // The C locale makes the validator expect a decimal point, as QString::number writes
            // it, whatever the system's locale.
            validator->setLocale(QLocale::c());
            edit->setValidator(validator);
            edit->setFixedWidth(numberWidth(p.Len));
            edit->setToolTip(QStringLiteral("0.") + Zeros(p.Dec) + QStringLiteral(";(0.") + Zeros(p.Dec) + QLatin1Char(')'));
            editor = edit;
        } else {
            auto* edit = new QLineEdit(p.Init, body_);
            edit->setObjectName(QStringLiteral("Edit") + QString::number(i));
            // Texts of up to 10 characters keep the default width; longer ones get the width of
            // that many X, but of no more than 50.
            if (p.Type == u"C" && p.Len > 10) edit->setFixedWidth(xWidth * std::min<int>(p.Len, 50));
            editor = edit;
        }
        editor->move(kEditorLeft, top);
        editor->show();
        label->show();
    }
    // Tab order follows the rows.
    QWidget* previous = nullptr;
    // A second pass, once all editors exist, links each one to the one before; the last leads to
    // the two buttons.
    for (int i = 0; i < parms_->size(); ++i) {
        QWidget* e = Editor(i);
        if (previous && e) setTabOrder(previous, e);
        if (e) previous = e;
    }
    if (previous) {
        setTabOrder(previous, ButtonOk);
        setTabOrder(ButtonOk, ButtonCancel);
    }
}

// Colours the border red while the text cannot be a date and in the dialog's own colours
// otherwise. It only marks the field; eventFilter is what holds the focus there.
void TFormParms::CheckDate(QWidget* editor) {
    auto* edit = qobject_cast<QLineEdit*>(editor);
    auto* border = body_->findChild<QFrame*>(editor->objectName() + QStringLiteral("_Border"));
    if (!edit || !border) return;
    const bool possible = DatePartsValid(edit->text(), true);
    QPalette pal = border->palette();
    pal.setColor(QPalette::Window, possible ? palette().color(QPalette::Button) : QColor(Qt::red));
    // A box-shaped QFrame draws its line with WindowText and fills itself with Window, so both are
    // changed.
    pal.setColor(QPalette::WindowText, possible ? palette().color(QPalette::Mid) : QColor(Qt::red));
    border->setPalette(pal);
}

// Needs a list set by Execute and a valid index, as the parameter is read before the editor is
// looked up. A choice box gives its position for N and its text for C; with another type, or with
// no editor, Init stays as it was.
QString TFormParms::EditorValue(int index) const {
    const TInfoParm& p = (*parms_)[index];
    QWidget* e = Editor(index);
    if (auto* box = qobject_cast<QComboBox*>(e)) {
        if (p.Type == u"N") return QString::number(box->currentIndex());
        if (p.Type == u"C") return box->currentText();
        return p.Init;
    }
    if (auto* spin = qobject_cast<QSpinBox*>(e)) return spin->text();
    if (auto* edit = qobject_cast<QLineEdit*>(e)) return edit->text();
    return p.Init;
}

// Overwrites Init in the caller's own list, since parms_ points at it.
void TFormParms::ReadBack() {
    for (int i = 0; i < parms_->size(); ++i) (*parms_)[i].Init = EditorValue(i);
}

// The list is the caller's and must stay alive while the dialog's methods are used, because parms_
// keeps pointing at it after the return.
bool TFormParms::Execute(TArrInfoParm& parms, const QString& kind, const QString& title) {
    parms_ = &parms;
    confirmed_ = false;
    BuildRows();
    if (parms.size() >= 2) resize(kWidth, 30 * static_cast<int>(parms.size()) + 70);
    else resize(kWidth, kDesignedHeight);
    setWindowTitle(ParmsCaption(kind, title));
    if (QWidget* first = Editor(0)) first->setFocus();
    if (RunModal) RunModal(*this);
    else exec();
    // Runs after a cancel as well, so the list then holds the edited texts too; only the returned
    // value tells the caller whether to use them.
    ReadBack();
    return confirmed_;
}

void TFormParms::reject() {
    // Esc and the close box: the dialog counts as cancelled.
    confirmed_ = false;
    QDialog::reject();
}

// Receives the keys the focused editor did not use. Ctrl+Enter confirms, Enter alone goes to the
// next field, and Esc goes through the cancel button so that confirmed_ is cleared.
void TFormParms::keyPressEvent(QKeyEvent* event) {
    lastKey_ = event->key();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        ButtonOk->click();
        return;
    }
    if (enter) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        ButtonCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Notes the last key pressed in a date field, because a key the field handles itself does not
// reach keyPressEvent, and checks the date when focus leaves.
bool TFormParms::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) lastKey_ = static_cast<QKeyEvent*>(event)->key();
    if (event->type() == QEvent::FocusOut && lastKey_ != Qt::Key_Escape) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        double date = 0;
        // A text that is no valid date takes the focus back, unless the dialog is being left with Esc.
        if (edit && isVisible() && !TryStrToDate(edit->text(), date)) {
            // Queued so that the focus change in progress ends first; an immediate setFocus would
            // be made in the middle of it. With the edit as the context object, the call is
            // dropped if the edit is destroyed before it runs.
            QMetaObject::invokeMethod(edit, [edit] { edit->setFocus(); }, Qt::QueuedConnection);
        }
    }
    return QDialog::eventFilter(watched, event);
}
