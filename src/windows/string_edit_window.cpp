// The row editor of the value-list grid.
#include "windows/string_edit_window.h"

#include "common/dates.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "windows/string_grid_frame.h"
#include "windows/window_lookup.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kLabelX = 10;
constexpr int kFieldX = 110;
constexpr int kFieldWidth = 300;

}  // namespace

// All fields are created once and hidden; Execute shows those its columns ask for. Without a
// session the window still works, but its lists stay empty.
TFormStringEdit::TFormStringEdit(TDbSession* dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormStringEdit"), QStringLiteral("mvqstringedit.htm"), parent), dm_(dm) {
    auto makeLabel = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    auto makeCombo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    ShellServices& shell = Shell();
    LabelService = makeLabel("LabelService", shell.GetLangItem(QStringLiteral("Service")));
    ServiceBox = makeCombo("ServiceBox");
    LabelOrg = makeLabel("LabelOrg", QStringLiteral("Company"));
    OrgBox = makeCombo("OrgBox");
    LabelPrice = makeLabel("LabelPrice", shell.GetLangItem(QStringLiteral("Price")));
    PriceBox = makeCombo("PriceBox");
    ButtonClearPrice = new QToolButton(this);
    ButtonClearPrice->setObjectName(QStringLiteral("ButtonClearPrice"));
    ButtonClearPrice->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    // A click on the clear button leaves the keyboard focus where it was.
    ButtonClearPrice->setFocusPolicy(Qt::NoFocus);
    LabelPercent = makeLabel("LabelPercent", QStringLiteral("%"));
    PercentSpin = new QSpinBox(this);
    PercentSpin->setObjectName(QStringLiteral("PercentSpin"));
    PercentSpin->setRange(0, 1000);
    ButtonOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonCancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), shell.GetLangItem(QStringLiteral("Cancel")), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    SetDefaultButton(ButtonOk);

    // The tariffs depend on the service, so another choice refills them. The 0 asks for no
    // particular price, which selects the first tariff.
    connect(ServiceBox, &QComboBox::currentIndexChanged, this, [this] {
        FillTariffs(0);
        CheckOk();
    });
    connect(OrgBox, &QComboBox::currentIndexChanged, this, &TFormStringEdit::CheckOk);
    // Index -1 means no price, which Chosen reports as 0. OK needs no new check, since CheckOk
    // does not look at the price.
    connect(ButtonClearPrice, &QToolButton::clicked, this, [this] { PriceBox->setCurrentIndex(-1); });
    connect(ButtonOk, &QPushButton::clicked, this, &TFormStringEdit::OkClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TWorkWindow::CloseWindow);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelService, ServiceBox, LabelOrg, OrgBox, LabelPrice, PriceBox,
                                                      ButtonClearPrice, LabelPercent, PercentSpin})
        w->hide();
}

// Returns 0 when nothing is selected, so 0 stands for "no choice" in CheckOk and in the choice
// handed on by RowText.
int TFormStringEdit::Chosen(const QComboBox* box) const {
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

void TFormStringEdit::FillLookup(QComboBox* box,
                                 const std::function<ModelResult<std::vector<TRowEditEntry>>()>& read, int select) {
    // Clearing and filling a combo box changes its index. Without the blocker, each such change in
    // the service box would refill the tariffs halfway through. As the final selection is silent
    // too, Execute calls FillTariffs and CheckOk itself.
    const QSignalBlocker block(box);
    box->clear();
    if (!dm_) return;
    const ModelResult<std::vector<TRowEditEntry>> entries = read();
    ShowResult(box, entries);
    for (const TRowEditEntry& e : entries.ValueOr()) box->addItem(e.Text, e.Id);
    // An id that is no longer in the list makes findData return -1, so the box shows no choice
    // instead of a wrong one.
    box->setCurrentIndex(select > 0 ? box->findData(select) : -1);
}

// Reads the current service, so the service box must be filled first. The box is left empty when
// there is no session or no PRICE column.
void TFormStringEdit::FillTariffs(int selectPrice) {
    const QSignalBlocker block(PriceBox);
    PriceBox->clear();
    if (!dm_ || !kinds_.contains(QStringLiteral("PRICE"))) return;
    const int service = Chosen(ServiceBox);
    const QString month = DateTimeToKey(3, QStringLiteral("-"), WorkPeriodDate(dm_->Month().WorkDate, QStringLiteral("min"))).left(7);
    const ModelResult<std::vector<TRowEditEntry>> tariffs = ServiceTariffEntries(*dm_, month, service);
    ShowResult(PriceBox, tariffs);
    for (const TRowEditEntry& e : tariffs.ValueOr()) PriceBox->addItem(e.Text, e.Id);
    if (PriceBox->count() == 0) return;
    // A new row, or one without a price, starts with the first tariff. A changed row whose price
    // is not among the tariffs is left without a choice.
    PriceBox->setCurrentIndex(mode_ == TRowEditMode::Change && selectPrice > 0 ? PriceBox->findData(selectPrice) : 0);
}

void TFormStringEdit::Execute(TRowEditMode mode, const QString& elementName, const QString& kinds,
                              const QString& value, int row, int tag, const QString& hostName) {
    // The state is stored before anything is filled or shown, because FillTariffs, CheckOk and
    // showEvent read mode_ and kinds_.
    mode_ = mode;
    elementName_ = elementName;
    hostName_ = hostName;
    kinds_ = ColumnKinds(kinds);
    value_ = value;
    row_ = row;
    tag_ = tag;
    const bool edit = mode == TRowEditMode::Change;
    // Rows count from 1 here. A number outside the list gives an empty row, so the cells read as
    // empty.
    oldRow_ = edit ? ValueRows(value).value(row - 1) : QString();
    const QStringList cells = oldRow_.split(QLatin1Char(','));
    // Cells are found by the position of their column kind. With the kinds SERVICES, ORG, PRICE
    // and the row "12,4,30", ORG is at index 1 and yields "4". A missing column yields an empty
    // text, which toInt turns into 0, meaning no selection.
    auto cellOf = [&](const char* kind) {
        const int i = static_cast<int>(kinds_.indexOf(QLatin1String(kind)));
        return i < 0 ? QString() : cells.value(i).trimmed();
    };
    setWindowTitle(Lang(edit ? QStringLiteral("Edit") : QStringLiteral("New")));

    int bottom = 20;
    for (int i = 1; i <= kinds_.size(); ++i) {
        const QString& k = kinds_[i - 1];
        // The row position follows the column number: column 1 stands at 20, column 3 at 70. A
        // kind without a field here keeps its gap, but does not move bottom.
        const int top = 25 * i - 5;
        QLabel* label = nullptr;
        QWidget* field = nullptr;
        if (k == QLatin1String("SERVICES")) {
            label = LabelService;
            field = ServiceBox;
        } else if (k == QLatin1String("ORG")) {
            label = LabelOrg;
            field = OrgBox;
        } else if (k == QLatin1String("PRICE")) {
            label = LabelPrice;
            field = PriceBox;
            ButtonClearPrice->setGeometry(kFieldX + kFieldWidth + 2, top, 22, 22);
            ButtonClearPrice->show();
        } else if (k == QLatin1String("PROC")) {
            label = LabelPercent;
            field = PercentSpin;
        } else {
            continue;
        }
        field->setGeometry(kFieldX, top, kFieldWidth, 22);
        // The label is 96 wide (110 - 10 - 4), ending 4 pixels before the field, and sits 3 lower
        // to line up with its text.
        label->setGeometry(kLabelX, top + 3, kFieldX - kLabelX - 4, 18);
        field->show();
        label->show();
        bottom = top + 22;
    }

    if (kinds_.contains(QStringLiteral("SERVICES")))
        FillLookup(ServiceBox, [this] { return ChargedServiceEntries(*dm_); }, edit ? cellOf("SERVICES").toInt() : 0);
    if (kinds_.contains(QStringLiteral("ORG")))
        FillLookup(OrgBox, [this] { return OrganisationEntries(*dm_); }, edit ? cellOf("ORG").toInt() : 0);
    // Must follow the filling of ServiceBox, whose selection decides which tariffs are read.
    FillTariffs(edit ? cellOf("PRICE").toInt() : 0);
    PercentSpin->setValue(edit ? cellOf("PROC").toInt() : 100);

    // The buttons and the window height follow the last field shown. With the last field at 70,
    // bottom is 92, the buttons stand at 108 and the window is 148 high.
    ButtonOk->setGeometry(kFieldX, bottom + 16, 110, 28);
    ButtonCancel->setGeometry(kFieldX + 120, bottom + 16, 110, 28);
    resize(kFieldX + kFieldWidth + 36, bottom + 16 + 28 + 12);
    CheckOk();
    ShowInMain();
    if (auto* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow")) frame->show();
    else show();
    // isVisibleTo asks whether the box would appear along with this window, so the test does not
    // depend on the window being on screen.
    if (ServiceBox->isVisibleTo(this)) ServiceBox->setFocus();
}

void TFormStringEdit::showEvent(QShowEvent* event) {
    TWorkWindow::showEvent(event);
    // A new row starts by choosing its service: the list opens at once.
    if (mode_ != TRowEditMode::Change && ServiceBox->isVisibleTo(this) && ServiceBox->count() > 0)
        QTimer::singleShot(0, ServiceBox, [box = ServiceBox] {
            // Runs when control is back in the event loop, after the show event is done. The
            // window may have been hidden by then, hence the second test; the box as context
            // object drops the call if it is destroyed first.
            if (box->isVisible()) box->showPopup();
        });
}

// Only a service and a company are required, and only when their columns exist. The price may stay
// empty, and the percentage has a value at all times.
void TFormStringEdit::CheckOk() {
    bool ok = true;
    if (kinds_.contains(QStringLiteral("SERVICES")) && Chosen(ServiceBox) == 0) ok = false;
    if (kinds_.contains(QStringLiteral("ORG")) && Chosen(OrgBox) == 0) ok = false;
    ButtonOk->setEnabled(ok);
}

// Collects all four choices, including those of fields not shown, and passes the kinds and the old
// row along. The old row is empty when a row is added.
QString TFormStringEdit::RowText() const {
    TStringEditChoice choice;
    choice.Service = Chosen(ServiceBox);
    choice.Org = Chosen(OrgBox);
    choice.Price = Chosen(PriceBox);
    choice.Percent = PercentSpin->text();
    return EditorRowText(kinds_, choice, oldRow_);
}

// Computes the whole list anew from value_ and leaves the members unchanged, so it can be asked
// repeatedly before OK.
QString TFormStringEdit::NewValue() const { return ApplyEditorRow(value_, mode_, row_, RowText()); }

void TFormStringEdit::OkClick() {
    if (!ButtonOk->isEnabled()) return;
    const QString value = NewValue();
    // The host is looked up by name at this moment, as it may have closed since Execute. Without
    // it the new value is dropped and the editor just closes.
    if (TWorkWindow* host = FindWorkWindow(hostName_)) {
        const QString wanted = elementName_.toUpper();
        for (TFrameStringGrid* frame : host->findChildren<TFrameStringGrid*>()) {
            // Names are compared without regard to case, and only the first matching grid receives
            // the value.
            if (frame->objectName().toUpper() != wanted) continue;
            frame->SetValue(value);
            frame->Modified = true;
            break;
        }
        ShowWorkWindow(host);
    }
    CloseWindow();
}

// F3 opens the list of the service or company box and is consumed; other events go on to the base
// class.
bool TFormStringEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == ServiceBox || watched == OrgBox) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
        static_cast<QComboBox*>(watched)->showPopup();
        return true;
    }
    return TWorkWindow::eventFilter(watched, event);
}

QComboBox* TFormStringEdit::Box(Field field) const {
    switch (field) {
    case Field::Service: return ServiceBox;
    case Field::Org: return OrgBox;
    case Field::Price: return PriceBox;
    case Field::Percent: return nullptr;
    }
    return nullptr;
}

QWidget* TFormStringEdit::FieldWidget(Field field) const {
    if (field == Field::Percent) return PercentSpin;
    return Box(field);
}

// This and the other accessors that go through Box need a combo box field. Percent has none, and
// Box returns null for it.
int TFormStringEdit::EntryCount(Field field) const { return Box(field)->count(); }
QString TFormStringEdit::EntryText(Field field, int index) const { return Box(field)->itemText(index); }
int TFormStringEdit::ChosenIndex(Field field) const { return Box(field)->currentIndex(); }
int TFormStringEdit::ChosenId(Field field) const { return Chosen(Box(field)); }
void TFormStringEdit::ChooseIndex(Field field, int index) { Box(field)->setCurrentIndex(index); }
// Emits the same signals as a choice by the user, so a new service refills the tariffs and
// rechecks OK. An unknown id clears the choice.
void TFormStringEdit::ChooseId(Field field, int id) { Box(field)->setCurrentIndex(Box(field)->findData(id)); }
void TFormStringEdit::ClearPrice() { ButtonClearPrice->click(); }
int TFormStringEdit::Percent() const { return PercentSpin->value(); }
void TFormStringEdit::SetPercent(int percent) { PercentSpin->setValue(percent); }
// isHidden reflects the field's own state, so a field set up by Execute counts as shown even while
// the window is not visible.
bool TFormStringEdit::FieldShown(Field field) const { return !FieldWidget(field)->isHidden(); }
int TFormStringEdit::FieldTop(Field field) const { return FieldWidget(field)->y(); }

// Gives the label's own position, 3 pixels below FieldTop once Execute has placed both: a field at
// 20 has its label at 23.
int TFormStringEdit::LabelTop(Field field) const {
    switch (field) {
    case Field::Service: return LabelService->y();
    case Field::Org: return LabelOrg->y();
    case Field::Price: return LabelPrice->y();
    case Field::Percent: return LabelPercent->y();
    }
    return 0;
}

bool TFormStringEdit::OkEnabled() const { return ButtonOk->isEnabled(); }
