/*
 * Builds the widgets the payment windows share and holds the rules for their keys, focus and
 * dates. NewAmountsArea makes the scroll area and its panel, and BuildAmountRows then fills that
 * panel with one label and field per service. TFieldWatch sits behind a window's event filter:
 * KeyTaken notes the last key, and FieldLeft reads that note to decide whether a field was really
 * left. The date checks show their message first and hand the focus back through FocusLater.
 */
#include "billing/amount_fields.h"

#include "common/interface_items.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace payment {

namespace {
// Height in pixels counted for one row. The grid's vertical gap is taken from it (25 - 22 = 3),
// and so is the height limit: 8 visible rows give 8 * 25 + 16 = 216, the 16 being the panel's top
// and bottom margins.
constexpr int kRowPitch = 25;
// The card's height when the settings keep none (or one too small to read).
constexpr int kCardHeight = 170;
constexpr int kCardMinHeight = 60;
}  // namespace

QWidget* NewCardPanel(QWidget* parent, QTextBrowser*& view) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("Panel1"));
    view = new QTextBrowser(panel);
    view->setObjectName(QStringLiteral("rvInfo"));
    view->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return panel;
}

// A kept height of 59, 0 or less gives 170, while 60 and above is used as it stands.
int CardHeight(int kept) { return kept < kCardMinHeight ? kCardHeight : kept; }

void ShowCardText(QTextBrowser* view, const QString& html) {
    view->setHtml(html);
    // textCursor() returns a copy, so moving it has no effect on the view until it is set back.
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End);
    view->setTextCursor(cursor);
}

QScrollArea* NewAmountsArea(QWidget* parent, QWidget*& panel) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("PanelInfo"));
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below hands its ownership to the scroll area.
    panel = new QWidget;
    panel->setObjectName(QStringLiteral("PanelAmounts"));
    area->setWidget(panel);
    return area;
}

bool TFieldWatch::KeyTaken(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    // isAncestorOf is false for the window itself and for widgets of other windows, so their keys
    // leave LastKey alone.
    if (event->type() != QEvent::KeyPress || !w || !window_->isAncestorOf(w)) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    LastKey = key->key();
    // "," typed anywhere is the decimal point.
    return TypeCommaAsPoint(w, key);
}

QWidget* TFieldWatch::FieldLeft(QObject* watched, QEvent* event) const {
    auto* w = qobject_cast<QWidget*>(watched);
    // Checking is raised by the window around its own checks; without it the focus moves those
    // checks cause would be reported as fields being left. The event type is tested first because
    // LeavesForAnotherControl casts the event unseen.
    if (event->type() != QEvent::FocusOut || !w || !window_->isAncestorOf(w) || Checking || !window_->isVisible())
        return nullptr;
    if (!LeavesForAnotherControl(event)) return nullptr;
    // Esc pressed or the focus going to Cancel: the window is left, nothing is checked.
    if (LastKey == Qt::Key_Escape || QApplication::focusWidget() == cancel_) return nullptr;
    return w;
}

QLineEdit* NewAmountEdit(QWidget* parent, const QString& name, int width) {
    // The 14 places before the decimals count digits and blanks together. "-1 234,50" is accepted
    // and "1.234" is refused; an empty text matches too, so whoever reads the field has to deal
    // with it.
    static const QRegularExpression kAmountPattern(QStringLiteral("^[-+]?[0-9 ]{0,14}([.,][0-9]{0,2})?$"));
    auto* e = new QLineEdit(QStringLiteral("0.00"), parent);
    e->setObjectName(name);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    e->setValidator(new QRegularExpressionValidator(kAmountPattern, e));
    return e;
}

QWidget* BuildAmountRows(QScrollArea* scroll, QWidget* panel, const std::vector<TPayService>& services,
                         const TAmountLayout& layout, std::vector<TAmountRow>& rows, QWidget* first) {
    // The rows hold bare pointers, so the old widgets are deleted here by hand. Field pointers
    // obtained earlier, also through AmountEditOf, are invalid after a rebuild, and First must not
    // be one of the old fields.
    for (TAmountRow& r : rows) {
        delete r.Label();
        delete r.Edit();
    }
    rows.clear();
    // A widget that still has a layout does not take a second one, so the old grid has to go
    // first.
    delete panel->layout();
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(kRowPitch - 22);
    QWidget* previous = first;
    for (size_t i = 0; i < services.size(); ++i) {
        const TPayService& s = services[i];
        const int n = static_cast<int>(i) + 1;
        auto* label = new QLabel(s.Name, panel);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        label->setFixedWidth(layout.LabelWidth);
        // A long service name takes a second line rather than being cut.
        label->setWordWrap(true);
        QLineEdit* edit = NewAmountEdit(panel, QStringLiteral("Edit%1").arg(n), layout.EditWidth);
        edit->setProperty("Tag", s.Id);
        const QString hint = PayServiceHint(s);
        label->setToolTip(hint.isEmpty() ? s.Name : hint);
        edit->setToolTip(hint);
        edit->setProperty("Hint", hint);
        if (s.OutsideBalance) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        if (s.Penalty) label->setStyleSheet(QStringLiteral("color: #0000ff;"));
        // The grid is filled row by row, three grid columns (name, field, gap) to each layout
        // column. With Columns = 2 the sixth service gets r = 5 / 2 = 2 and c = 1, so its label
        // stands in grid column 3 and its field in 4. Columns must be at least 1.
        const int r = (n - 1) / layout.Columns;
        const int c = (n - 1) % layout.Columns;
        grid->addWidget(label, r, c * 3);
        grid->addWidget(edit, r, c * 3 + 1);
        if (previous) QWidget::setTabOrder(previous, edit);
        previous = edit;
        rows.emplace_back(s, label, edit);
    }
    // A gap after each amount keeps it apart from the next column's name.
    for (int c = 0; c + 1 < layout.Columns; ++c) grid->setColumnMinimumWidth(c * 3 + 2, 18);
    // The column and the row just past the last used ones take the spare space, which keeps the
    // rows together at the top left. Five services in two columns fill rows 0 to 2, and (5 + 1) /
    // 2 = 3 is the row stretched.
    grid->setColumnStretch(layout.Columns * 3, 1);
    grid->setRowStretch(static_cast<int>((services.size() + layout.Columns - 1) / layout.Columns), 1);

    // Every service has its field; beyond VisibleRows rows the amounts scroll.
    const int frame = 2 * scroll->frameWidth();
    const int height = std::min(panel->sizeHint().height(), layout.VisibleRows * kRowPitch + 16) + frame;
    // The area may shrink to about two rows (2 * 25 + 16 = 66 plus the frame) but never needs more
    // than its content.
    scroll->setMinimumHeight(std::min(height, 2 * kRowPitch + 16 + frame));
    scroll->setMaximumHeight(height);
    return previous;
}

QLineEdit* AmountEditOf(const std::vector<TAmountRow>& rows, int serviceId) {
    for (const TAmountRow& r : rows)
        if (r.Service.Id == serviceId) return r.Edit();
    return nullptr;
}

bool CheckDateField(double workDate, QLineEdit* date, const QString& wrongDate) {
    double value = 0;
    switch (CheckPaymentDate(workDate, date->text(), value)) {
        case TDateCheck::Ok: return true;
        case TDateCheck::NotADate: ShowError(date, wrongDate); break;
        case TDateCheck::BeforeWorkMonth:
            ShowError(date, Lang(QStringLiteral("PayDateNoLessCurrentDate!!!")));
            break;
    }
    FocusLater(date);
    return false;
}

bool ConfirmDateAfterMonth(double workDate, QLineEdit* date) {
    const QString question = DateAfterMonthQuestion(workDate, date->text());
    // An empty question means the date needs no confirmation, and then no dialog appears.
    if (question.isEmpty() || AskYesNoDefaultNo(date, question)) return true;
    FocusLater(date);
    return false;
}

void PickAccount(QLineEdit* edit, const QString& callerName) {
    TExecute exec;
    exec.Action = QStringLiteral("command");
    exec.ObjectKind = QStringLiteral("file");
    exec.ObjectAlias = QStringLiteral("accounts");
    exec.Table = QStringLiteral("accounts");
    exec.Command = QStringLiteral("list");
    exec.Dialog = QStringLiteral("form");
    // The picker shows and picks; it changes nothing.
    exec.Access.Table = exec.Table;
    exec.Access.Show = exec.Access.Read = true;
    Windows().Open(QLatin1String(winname::kList),
                   {{QStringLiteral("Execute"), QVariant::fromValue(exec)},
                    {QStringLiteral("LocateValue"), TLookups::Ret_acc(edit->text().trimmed(), true)},
                    {QStringLiteral("CallerName"), callerName},
                    {QStringLiteral("LocateField"), QStringLiteral("code")},
                    {QStringLiteral("CallerEdit"), QVariant::fromValue(static_cast<QObject*>(edit))}});
}

void FocusLater(QWidget* w) {
    // The widget is also the timer's context, so the call is dropped if the widget is destroyed
    // before the event loop gets to it.
    QTimer::singleShot(0, w, [w] {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    });
}

bool TypeCommaAsPoint(QWidget* w, QKeyEvent* key) {
    // The typed text is compared, not the key code, so the keypad and other keyboard layouts work
    // as well.
    if (key->text() != QStringLiteral(",")) return false;
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || edit != QApplication::focusWidget()) return false;
    // insert() replaces the selection and passes the validator, so a second point in an amount is
    // refused, yet the key still counts as taken.
    edit->insert(QStringLiteral("."));
    return true;
}

// The event must be a focus-out, as it is cast without a test. Opening a context menu or switching
// to another window does not count as leaving the field.
bool LeavesForAnotherControl(QEvent* focusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(focusOut)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

}  // namespace payment
