// The report-list filter.
#include "windows/report_filter.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/name_tables.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/report_filter_model.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* ClearButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_LineEditClearButton));
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// The Qt::Popup flag makes a click outside close the window. The filter is held by reference and
// written in OkClick, so the caller's object must live as long as the window.
TFormFilterReport::TFormFilterReport(TDbSession& dm, TReportListFilter& filter, QWidget* parent)
    : QFrame(parent, Qt::Popup), dm_(dm), filter_(filter) {
    setObjectName(QStringLiteral("FormFilterReport"));
    // Closing deletes the window, so it has to be created with new and the pointer must not be
    // used after close.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setWindowTitle(Lang(QStringLiteral("Filter")));
    Ref = new QComboBox(this);
    Ref->setObjectName(QStringLiteral("Ref"));
    Ref->setMinimumWidth(220);
    ComboBoxType = new QComboBox(this);
    ComboBoxType->setObjectName(QStringLiteral("ComboBoxType"));
    // The order of the items matters: Fill and OkClick translate between the box index and the
    // stored name through the nametables functions, so a new or moved item needs the same change
    // there. The same holds for ComboBoxView.
    ComboBoxType->addItems({QStringLiteral("Список "), QStringLiteral("Список по шаблону")});
    ComboBoxView = new QComboBox(this);
    ComboBoxView->setObjectName(QStringLiteral("ComboBoxView"));
    ComboBoxView->addItems({Lang(QStringLiteral("Report")), Lang(QStringLiteral("Calculation"))});
    ButtonTableClear = ClearButton(this, QStringLiteral("ButtonTableClear"));
    ButtonTypeClear = ClearButton(this, QStringLiteral("ButtonTypeClear"));
    ButtonViewClear = ClearButton(this, QStringLiteral("ButtonViewClear"));
    ButtonOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Lang(QStringLiteral("Cancel")), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));

    auto* title = new QLabel(Lang(QStringLiteral("Filter")), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(Lang(QStringLiteral("Table")), this), 0, 0);
    g->addWidget(Ref, 0, 1);
    g->addWidget(ButtonTableClear, 0, 2);
    g->addWidget(new QLabel(Lang(QStringLiteral("Type")), this), 1, 0);
    g->addWidget(ComboBoxType, 1, 1);
    g->addWidget(ButtonTypeClear, 1, 2);
    g->addWidget(new QLabel(Lang(QStringLiteral("View")), this), 2, 0);
    g->addWidget(ComboBoxView, 2, 1);
    g->addWidget(ButtonViewClear, 2, 2);
    g->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOk);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(g);
    layout->addLayout(buttons);

    // Index -1 means nothing is selected; OkClick stores that as an empty table, which stands for
    // all tables.
    connect(ButtonTableClear, &QToolButton::clicked, Ref, [this] { Ref->setCurrentIndex(-1); });
    connect(ButtonTypeClear, &QToolButton::clicked, ComboBoxType, [this] { ComboBoxType->setCurrentIndex(-1); });
    connect(ButtonViewClear, &QToolButton::clicked, ComboBoxView, [this] { ComboBoxView->setCurrentIndex(-1); });
    connect(ButtonOk, &QPushButton::clicked, this, &TFormFilterReport::OkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &QWidget::close);
}

QString TFormFilterReport::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

// Presets the boxes before the window appears and returns at once; the outcome reaches the caller
// through the filter object, not through a return value.
void TFormFilterReport::Execute(int left, int top) {
    move(left, top);
    Fill();
    show();
    Ref->setFocus();
}

void TFormFilterReport::Fill() {
    // Fill can be called again, and without clearing the tables would be listed twice.
    Ref->clear();
    const ModelResult<std::vector<TReportFilterTable>> tables = ReadReportFilterTables(dm_);
    // The result is handed to ShowResult before its value is used, so that a refused read can be
    // reported; the type and mode boxes are preset in either case.
    ShowResult(nullptr, tables);
    for (const TReportFilterTable& table : tables.ValueOr()) Ref->addItem(table.Name, table.Alias);
    // Adding items to an empty box selects the first one, so the index is set even when there is
    // no match: findData then gives -1 and the box shows no table. The state's alias is lowered
    // because the item data come from the query in lower case.
    Ref->setCurrentIndex(Ref->findData(LowerText(filter_.FilterTable)));
    ComboBoxType->setCurrentIndex(nametables::GetNumTypeReport(filter_.FilterType));
    ComboBoxView->setCurrentIndex(nametables::GetNumModeReport(filter_.FilterMode));
}

// Copies the three boxes into the shared filter state. The filter is switched on even when all
// three boxes are cleared, and the change is marked in the data module before the window closes.
void TFormFilterReport::OkClick() {
    filter_.FilterTable = Ref->currentIndex() < 0 ? QString() : Ref->currentData().toString();
    filter_.FilterType = nametables::GetNameTypeReport(ComboBoxType->currentIndex());
    filter_.FilterMode = nametables::GetNameModeReport(ComboBoxView->currentIndex());
    filter_.FilterOn = true;
    dm_.MarkReportFilterChanged();
    close();
}

void TFormFilterReport::keyPressEvent(QKeyEvent* event) {
    // Enter on the numeric keypad carries the keypad modifier; dropping it lets that key pass the
    // no-modifier test below like the main Enter key.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter steps from field to field, so the form can be filled from the keyboard. With a push
    // button focused, or with Shift or Ctrl held, the event goes on to the base class instead.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
        !qobject_cast<QPushButton*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QFrame::keyPressEvent(event);
}

void RegisterReportFilterWindow(WindowFactory& factory, TDbSession& dm) {
    factory.Register(QLatin1String(winname::kReportFilter), [&dm](const QVariantMap& args) {
        // A missing argument or one of another type converts to a null pointer; the handler then
        // reports false and opens nothing.
        auto* filter = args.value(QStringLiteral("Filter")).value<TReportListFilter*>();
        if (!filter) return false;
        // The window has no parent and is not kept here; its delete-on-close attribute frees it.
        auto* w = new TFormFilterReport(dm, *filter);
        w->Execute(args.value(QStringLiteral("Left")).toInt(), args.value(QStringLiteral("Top")).toInt());
        return true;
    });
}
