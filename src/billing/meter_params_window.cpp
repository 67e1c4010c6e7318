/*
 * Shows the passport of one meter as a form and passes it between the controls and the model.
 * Execute has the model load the meter, FillControls copies the passport into the controls, and
 * Accept checks the fields, reads them back with ReadControls and saves. In between, the passport
 * is brought up to date just where an answer depends on it: when the service is chosen or left,
 * and when the tariff hints are refreshed. The number on the form comes from the model and is not
 * typed.
 */
#include "billing/meter_params_window.h"

#include "billing/meter_pictures.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "database/model_result.h"
#include "shell/field_access.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLineEdit* DateField(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    // Ten characters are the length of a full date such as 01.02.2024.
    e->setMaxLength(10);
    e->setFixedWidth(100);
    return e;
}

// The counterpart of ReadDate: an empty date is shown as a blank field, and a blank field is read
// back as the empty date.
QString DateText(double date) { return IsEmptyDate(date) ? QString() : DateToStr(date); }

// The date of a field: the empty date for a blank text; false for a text that is no date.
bool ReadDate(const QLineEdit* field, double& date) {
    // Set before the test, so that a blank field gives the empty date and not what the caller's
    // variable held before.
    date = 0;
    const QString t = field->text().trimmed();
    return t.isEmpty() || TryStrToDate(t, date);
}

}  // namespace

TFormCountParm::TFormCountParm(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormCountParm"), QStringLiteral("mvqpuparm.htm"), parent), model_(dm) {
    setWindowTitle(QStringLiteral("Информация о счетчике"));
    BuildControls();
}

void TFormCountParm::BuildControls() {
    auto* root = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    root->addLayout(grid);
    // The form has two label and field pairs side by side, in grid columns 0 and 1 and 2 and 3.
    // Each side counts its own rows, so a field added to one does not move the other.
    int rowLeft = 0, rowRight = 0;
    const auto left = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, this);
        grid->addWidget(l, rowLeft, 0);
        // The row advances here, after the label has used it, so both land in the same row. The
        // label is returned for a caller that has to hide it along with its field.
        grid->addWidget(w, rowLeft++, 1);
        return l;
    };
    const auto right = [&](const QString& caption, QWidget* w) {
        auto* l = new QLabel(caption, this);
        grid->addWidget(l, rowRight, 2);
        grid->addWidget(w, rowRight++, 3);
        return l;
    };

    EditNumber = new QLineEdit(this);
    // The number follows from the owner and the service, so the model sets it and ReadControls
    // does not read it back.
    EditNumber->setReadOnly(true);
    EditNumber->setFixedWidth(60);
    left(QStringLiteral("№ счетчика"), EditNumber);
    ComboService = new QComboBox(this);
    ComboService->setMinimumWidth(220);
    left(QStringLiteral("Услуга"), ComboService);
    EditSn = new QLineEdit(this);
    // The texts take any length as typed (or pasted): the save refuses what their column cannot hold.
    left(MeterTextLabel(MeterText::Sn), EditSn);
    EditModel = new QLineEdit(this);
    left(MeterTextLabel(MeterText::Model), EditModel);
    ComboDirection = new QComboBox(this);
    // The position is the stored value: 0 for the first item, 1 for the second. FillControls and
    // ReadControls depend on this order.
    ComboDirection->addItems({QStringLiteral("Вперед"), QStringLiteral("Назад")});
    left(QStringLiteral("Направление"), ComboDirection);
    EditProducer = new QLineEdit(this);
    left(MeterTextLabel(MeterText::Producer), EditProducer);
    EditDateStart = DateField(this);
    left(QStringLiteral("Дата установки"), EditDateStart);
    ComboPlace = new QComboBox(this);
    // The list of places only makes suggestions; any other text can be typed and is saved as it
    // stands.
    ComboPlace->setEditable(true);
    left(QStringLiteral("Место установки"), ComboPlace);
    EditDateEnd = DateField(this);
    left(QStringLiteral("Дата отключения"), EditDateEnd);
    EditReason = new QLineEdit(this);
    LabelReason = left(MeterTextLabel(MeterText::ReasonOff), EditReason);
    SpinKoef = new QDoubleSpinBox(this);
    SpinKoef->setDecimals(3);
    SpinKoef->setRange(0, 9999999);
    SpinKoef->setFixedWidth(100);
    left(QStringLiteral("Коэфициент\r\nтрансформации").replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
         SpinKoef);

    ComboScheme = new QComboBox(this);
    // The position is stored as the scheme, so the items must keep their order. The blank fourth
    // item has index 3, and FillControls also shows it for larger stored values.
    ComboScheme->addItems({QStringLiteral("На источник потребления"), QStringLiteral("На вход в квартиру"),
                           QStringLiteral("На выход из квартиры"), QString()});
    right(QStringLiteral("Схема установки"), ComboScheme);
    auto* digits = new QWidget(this);
    auto* digitsLayout = new QHBoxLayout(digits);
    digitsLayout->setContentsMargins(0, 0, 0, 0);
    SpinSizeLen = new QSpinBox(digits);
    SpinSizeLen->setRange(0, 15);
    SpinSizeDec = new QSpinBox(digits);
    SpinSizeDec->setRange(0, 5);
    digitsLayout->addWidget(SpinSizeLen);
    digitsLayout->addWidget(new QLabel(QStringLiteral("после запятой"), digits));
    digitsLayout->addWidget(SpinSizeDec);
    digitsLayout->addStretch(1);
    right(QStringLiteral("Разрядность счетчика:\nобщее количество разрядов"), digits);
    EditDatePr = DateField(this);
    right(QStringLiteral("Дата изготовления"), EditDatePr);
    EditDateCheck0 = DateField(this);
    right(QStringLiteral("Дата первичной поверки"), EditDateCheck0);
    EditDateCheck1 = DateField(this);
    right(QStringLiteral("Дата последней поверки"), EditDateCheck1);
    EditDateCheck2 = DateField(this);
    right(QStringLiteral("Дата следующей поверки"), EditDateCheck2);
    SpinIntCheck = new QSpinBox(this);
    SpinIntCheck->setRange(0, 99);
    SpinIntCheck->setFixedWidth(60);
    right(QStringLiteral("Межповерочный\nинтервал (лет)"), SpinIntCheck);
    EditStamp = new QLineEdit(this);
    right(MeterTextLabel(MeterText::Stamp), EditStamp);
    EditComment = new QLineEdit(this);
    right(MeterTextLabel(MeterText::Comment), EditComment);
    ComboClass = new QComboBox(this);
    ComboClass->setEditable(true);
    ComboClass->addItems({QString(), QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("1.5"),
                          QStringLiteral("2"), QStringLiteral("2.5")});
    right(QStringLiteral("Класс точности"), ComboClass);
    EditAccGisPu = new QLineEdit(this);
    right(MeterTextLabel(MeterText::AccGisPu), EditAccGisPu);

    PanelTariff = new QWidget(this);
    auto* tariff = new QHBoxLayout(PanelTariff);
    tariff->setContentsMargins(0, 6, 0, 0);
    auto* info = new QLabel(PanelTariff);
    info->setPixmap(MeterToolPicture(QStringLiteral("warning")).pixmap(20, 20));
    tariff->addWidget(info);
    auto* checks = new QVBoxLayout;
    CheckTariff = new QCheckBox(PanelTariff);
    CheckExtraDays = new QCheckBox(PanelTariff);
    checks->addWidget(CheckTariff);
    checks->addWidget(CheckExtraDays);
    tariff->addLayout(checks, 1);
    root->addWidget(PanelTariff);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(CapOk, this);
    auto* cancel = new QPushButton(CapCancel, this);
    auto* help = new QPushButton(CapHelp, this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    root->addLayout(buttons);
    SetDefaultButton(ok);
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    // The activated signal comes from a choice by the user, not from FillControls setting the
    // index. Passing false renumbers a new meter but leaves the check interval until the box loses
    // the focus.
    connect(ComboService, qOverload<int>(&QComboBox::activated), this, [this] {
        ShowResult(nullptr, model_.ChooseService(ComboService->currentData().toInt(), false));
        EditNumber->setText(QString::number(model_.Passport.Number));
        ShowTariffPanel();
    });
    // Filled last, because the map copies the pointers and the controls must exist by then. A
    // control that is not listed here cannot be reached by key.
    fields_ = {{QStringLiteral("number"), EditNumber},     {QStringLiteral("service"), ComboService},
               {QStringLiteral("sn"), EditSn},             {QStringLiteral("model"), EditModel},
               {QStringLiteral("producer"), EditProducer}, {QStringLiteral("date_start"), EditDateStart},
               {QStringLiteral("date_end"), EditDateEnd},  {QStringLiteral("reasoff"), EditReason},
               {QStringLiteral("date_check2"), EditDateCheck2}, {QStringLiteral("stamp"), EditStamp},
               {QStringLiteral("comment"), EditComment},   {QStringLiteral("accgispu"), EditAccGisPu}};
}

QVariant TFormCountParm::FieldValue(const QString& key) const { return FieldValueOf(fields_.value(key)); }
void TFormCountParm::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(fields_.value(key), value); }
bool TFormCountParm::FieldEnabled(const QString& key) const {
    const QWidget* field = fields_.value(key);
    // An unknown key gives a null pointer from the map and so counts as not enabled.
    return field && field->isEnabled();
}
const QWidget* TFormCountParm::Field(const QString& key) const { return fields_.value(key); }
// Asks whether the panel would be seen once this window is shown; a plain isVisible() would be
// false as long as the window itself is hidden.
bool TFormCountParm::TariffHintsShown() const { return PanelTariff->isVisibleTo(this); }
QString TFormCountParm::TariffText() const { return CheckTariff->text(); }
QString TFormCountParm::ExtraDaysText() const { return CheckExtraDays->text(); }

QList<QLineEdit*> TFormCountParm::DateFields() const {
    // Accept checks the fields in this order, so the first wrong one gets the message and the
    // focus. The event filter uses the same list to recognise a date field.
    return {EditDateStart, EditDateEnd, EditDatePr, EditDateCheck0, EditDateCheck1, EditDateCheck2};
}

bool TFormCountParm::Execute(editor::TRecordMode mode, const QString& kind, qint64 meterId, int serviceId, qint64 ownerId,
                             const QString& reason) {
    const ModelResult<QString> opened = model_.Setup(mode, kind, meterId, serviceId, ownerId);
    if (!ShowResult(nullptr, opened)) return false;
    // The setup has succeeded here, but may still report that the number of a new meter could not
    // be read. The window opens all the same.
    if (!opened->isEmpty()) ShowError(nullptr, opened.Value());
    // A reason already stored for the meter is kept; the passed one fills a blank. This has to
    // precede FillControls, which copies it into the field.
    if (!reason.isEmpty() && model_.Passport.ReasonOff.isEmpty()) model_.Passport.ReasonOff = reason;
    FillControls();
    EditSn->setFocus();
    ScrollContents();
    ShowInMain();
    return true;
}

void TFormCountParm::FillControls() {
    const TMeterPassport& p = model_.Passport;
    ComboService->clear();
    for (const TMeteredService& s : model_.Services) ComboService->addItem(s.Name, s.Id);
    // A meter may belong to a service that is not in the metered list. It gets an item with its id
    // as the caption, 12 for service 12, since otherwise findData would return -1 and the box
    // would look empty.
    if (!model_.ServiceOf(p.Service) && p.Service > 0) ComboService->addItem(QString::number(p.Service), p.Service);
    ComboService->setCurrentIndex(ComboService->findData(p.Service));
    // The service is fixed once a meter exists, because the update statement does not write it.
    // The disabled box also keeps the event filter from calling ServiceLeft.
    ComboService->setEnabled(model_.New());
    ComboPlace->clear();
    ComboPlace->addItems(model_.Places);
    // Set after the items, because adding items to an empty box selects the first of them and
    // would overwrite the text.
    ComboPlace->setEditText(p.Place);
    EditNumber->setText(QString::number(p.Number));
    EditSn->setText(p.Sn);
    EditModel->setText(p.Model);
    ComboDirection->setCurrentIndex(p.ScDir != 0 ? 1 : 0);
    EditProducer->setText(p.Producer);
    EditDateStart->setText(DateText(p.DateStart));
    EditDateEnd->setText(DateText(p.DateEnd));
    EditReason->setText(p.ReasonOff);
    // The reason of disconnection is shown for a meter being edited.
    LabelReason->setVisible(!model_.New());
    EditReason->setVisible(!model_.New());
    SpinKoef->setValue(p.KoefTrans);
    // Stored values outside the list are brought to its ends: -1 selects item 0, and 7 selects the
    // blank item 3.
    ComboScheme->setCurrentIndex(qBound(0, p.Scheme, 3));
    SpinSizeLen->setValue(p.SizeLen);
    SpinSizeDec->setValue(p.SizeDec);
    EditDatePr->setText(DateText(p.DatePr));
    EditDateCheck0->setText(DateText(p.DateCheck0));
    EditDateCheck1->setText(DateText(p.DateCheck1));
    EditDateCheck2->setText(DateText(p.DateCheck2));
    SpinIntCheck->setValue(p.IntCheck);
    EditStamp->setText(p.Stamp);
    EditComment->setText(p.Comment);
    ComboClass->setEditText(p.Class);
    EditAccGisPu->setText(p.AccGisPu);
    // Comes last, because it reads the number and the installation date back from the controls
    // filled above.
    ShowTariffPanel();
}

void TFormCountParm::ReadControls() {
    TMeterPassport& p = model_.Passport;
    // For an edited meter the loaded service stays as it is.
    if (model_.New()) p.Service = ComboService->currentData().toInt();
    p.Sn = EditSn->text();
    p.Model = EditModel->text();
    p.ScDir = ComboDirection->currentIndex() == 1 ? 1 : 0;
    p.Producer = EditProducer->text();
    p.Place = ComboPlace->currentText();
    p.ReasonOff = EditReason->text();
    p.KoefTrans = SpinKoef->value();
    p.Scheme = ComboScheme->currentIndex();
    p.SizeLen = SpinSizeLen->value();
    p.SizeDec = SpinSizeDec->value();
    p.IntCheck = SpinIntCheck->value();
    p.Stamp = EditStamp->text();
    p.Comment = EditComment->text();
    p.Class = ComboClass->currentText();
    p.AccGisPu = EditAccGisPu->text();
    // The results are not looked at, because Accept has already stopped at any field that is not a
    // date. Another caller would have to check the dates first.
    ReadDate(EditDateStart, p.DateStart);
    ReadDate(EditDateEnd, p.DateEnd);
    ReadDate(EditDatePr, p.DatePr);
    ReadDate(EditDateCheck0, p.DateCheck0);
    ReadDate(EditDateCheck1, p.DateCheck1);
    ReadDate(EditDateCheck2, p.DateCheck2);
}

void TFormCountParm::ShowTariffPanel() {
    // ExtraDaysText counts from the date in the passport, so what was typed must get there first:
    // with the 15th in the field the hint offers 14 days.
    ReadDate(EditDateStart, model_.Passport.DateStart);
    PanelTariff->setVisible(EditNumber->text().trimmed() == QLatin1String("1"));
    const QString tariff = model_.TariffText();
    CheckTariff->setText(tariff);
    // The model returns an empty text when there is no tariff to offer; the box is then hidden and
    // unticked. Otherwise it is ticked at each refresh.
    CheckTariff->setVisible(!tariff.isEmpty());
    CheckTariff->setChecked(!tariff.isEmpty());
    const QString days = model_.ExtraDaysText();
    CheckExtraDays->setText(days);
    CheckExtraDays->setVisible(!days.isEmpty());
}

void TFormCountParm::ServiceLeft() {
    if (ComboService->currentIndex() < 0) {
        ShowError(ComboService, QStringLiteral("Не выбрана услуга"));
        // The focus is still on its way to another control, so it is taken back in the next round
        // of the event loop. Naming the box as the timer's context drops the call if the box is
        // destroyed before that.
        QTimer::singleShot(0, ComboService, [c = ComboService] { c->setFocus(); });
        return;
    }
    // Passing true makes a new meter also take the service's check interval, which is why the
    // interval is shown again below along with the number.
    ShowResult(nullptr, model_.ChooseService(ComboService->currentData().toInt(), true));
    EditNumber->setText(QString::number(model_.Passport.Number));
    SpinIntCheck->setValue(model_.Passport.IntCheck);
    ShowTariffPanel();
}

bool TFormCountParm::CheckDateField(QLineEdit* field) {
    double date = 0;
    // A blank field passes, so none of the dates is required.
    if (ReadDate(field, date)) return true;
    ShowError(field, CapWrongDate + QStringLiteral("!!!"));
    field->setFocus();
    return false;
}

bool TFormCountParm::Accept() {
    // The checks run before ReadControls, which ignores dates it cannot read. A failure at any
    // step returns false and keeps the window open with what was typed.
    for (QLineEdit* e : DateFields())
        if (!CheckDateField(e)) return false;
    if (model_.New() && ComboService->currentIndex() < 0) {
        ShowError(ComboService, QStringLiteral("Не выбрана услуга"));
        ComboService->setFocus();
        return false;
    }
    ReadControls();
    MeterText which = MeterText::Sn;
    if (const QString refusal = MeterTextRefusal(model_.Passport, which); !refusal.isEmpty()) {
        // In the order of MeterText.
        QLineEdit* const edits[] = {EditSn, EditModel, EditProducer, EditReason, EditStamp, EditComment, EditAccGisPu};
        // The enum value is the index, so the array must follow MeterText exactly; otherwise the
        // message and the focus would land on the wrong field.
        QLineEdit* field = edits[static_cast<int>(which)];
        ShowError(field, refusal);
        field->setFocus();
        return false;
    }
    // A refused save leaves the window open, so the user can change the fields and press OK again.
    if (!ShowResult(nullptr, model_.Save())) return false;
    CloseWindow();
    return true;
}

bool TFormCountParm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        // The box is disabled for an edited meter, whose service, number and interval must not be
        // recalculated.
        if (watched == ComboService && ComboService->isEnabled()) {
            ServiceLeft();
        } else if (auto* field = qobject_cast<QLineEdit*>(watched); field && DateFields().contains(field)) {
            double date = 0;
            // The same check as in Accept, made as soon as the field is left. The focus goes back
            // through a timer, because it is still moving while this event is handled.
            if (!ReadDate(field, date)) {
                ShowError(field, CapWrongDate + QStringLiteral("!!!"));
                QTimer::singleShot(0, field, [field] { field->setFocus(); });
            } else if (field == EditDateStart && model_.Tables().Flat()) {
                // The extra days depend on the installation date and are offered for flat meters,
                // so a house meter needs no refresh here.
                ShowTariffPanel();
            }
        }
    }
    // The event is passed on in every case, so the controls still do their own handling of the
    // lost focus.
    return TWorkWindow::eventFilter(watched, event);
}
