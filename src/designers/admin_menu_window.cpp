#include "designers/admin_menu_window.h"

#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/shortcut_text.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

void FillCombo(QComboBox* combo, const TComboValues& values, const QString& select) {
    combo->clear();
    for (qsizetype i = 0; i < values.Items.size(); ++i) combo->addItem(values.Items[i], values.Values[i]);
    int at = combo->findData(select);
    for (int i = 0; at < 0 && !select.isEmpty() && i < combo->count(); ++i)
        if (combo->itemData(i).toString().compare(select, Qt::CaseInsensitive) == 0) at = i;
    combo->setCurrentIndex(at);
}

QString ComboValue(const QComboBox* combo) { return combo->currentIndex() < 0 ? QString() : combo->currentData().toString(); }

}  // namespace

QString TFormAdminMenu::Lang(const char* key) const { return ::Lang(key); }

TFormAdminMenu::TFormAdminMenu(TDMform& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), model_(dm) {
    setObjectName(QStringLiteral("FormAdminMenu"));
    setWindowTitle(Shell().GetLangItem(QStringLiteral("Properties")));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages, 1);

    // Page "Common".
    CommonPage = new QWidget(Pages);
    auto* common = new QFormLayout(CommonPage);
    auto* nameRow = new QHBoxLayout;
    NameEdit = new QLineEdit(CommonPage);
    NameEdit->setObjectName(QStringLiteral("nameEdit"));
    NameButton = new QToolButton(CommonPage);
    NameButton->setText(QStringLiteral("✎"));
    NameButton->setToolTip(Lang("Edit"));
    nameRow->addWidget(NameEdit, 1);
    nameRow->addWidget(NameButton);
    common->addRow(Lang("Name"), nameRow);
    ItemEdit = new QLineEdit(CommonPage);
    common->addRow(Lang("Item"), ItemEdit);
    CaptionEdit = new QLineEdit(CommonPage);
    CaptionEdit->setObjectName(QStringLiteral("captionEdit"));
    common->addRow(Lang("Caption"), CaptionEdit);
    CheckBoxUseCaption = new QCheckBox(QStringLiteral("Показывать надпись на кнопке"), CommonPage);
    CheckBoxUseCaption->setObjectName(QStringLiteral("CheckBoxUseCaption"));
    common->addRow(QString(), CheckBoxUseCaption);
    PromptEdit = new QLineEdit(CommonPage);
    common->addRow(Lang("Prompt"), PromptEdit);
    HotKeyEdit = new QKeySequenceEdit(CommonPage);
    HotKeyEdit->setClearButtonEnabled(true);
    common->addRow(Lang("HotKey"), HotKeyEdit);
    IconCombo = new TIconCombo(CommonPage);
    common->addRow(Lang("Icon"), IconCombo);
    auto* lookRow = new QHBoxLayout;
    FontChooser = new TFontChooser(CommonPage);
    BackgroundChooser = new TColorChooser(CommonPage);
    BackgroundChooser->setToolTip(Lang("Background"));
    lookRow->addWidget(FontChooser, 1);
    lookRow->addWidget(new QLabel(Lang("Background"), CommonPage));
    lookRow->addWidget(BackgroundChooser);
    common->addRow(Lang("Font"), lookRow);
    auto* stateRow = new QHBoxLayout;
    EnabledCheck = new QCheckBox(Lang("Enabled"), CommonPage);
    VisibleCheck = new QCheckBox(Lang("Visible"), CommonPage);
    stateRow->addWidget(EnabledCheck);
    stateRow->addWidget(VisibleCheck);
    stateRow->addStretch(1);
    common->addRow(QString(), stateRow);
    StyleCombo = new QComboBox(CommonPage);
    StyleCombo->addItems({QStringLiteral("Button"), QStringLiteral("DropDown")});
    common->addRow(Lang("Style"), StyleCombo);
    styleLabel_ = common->labelForField(StyleCombo);
    commonOnly_ = {PromptEdit, HotKeyEdit, IconCombo, EnabledCheck, VisibleCheck, CheckBoxUseCaption,
                   common->labelForField(PromptEdit), common->labelForField(HotKeyEdit),
                   common->labelForField(IconCombo)};
    Pages->addTab(CommonPage, Shell().GetLangItem(QStringLiteral("Common")));

    // Page "Execute".
    ExecutePage = new QWidget(Pages);
    auto* exec = new QFormLayout(ExecutePage);
    TypeCombo = new QComboBox(ExecutePage);
    TypeCombo->setObjectName(QStringLiteral("typeCombo"));
    ObjectCombo = new QComboBox(ExecutePage);
    ObjectCombo->setObjectName(QStringLiteral("objectCombo"));
    ObjectCombo->setMaxVisibleItems(20);
    CommandCombo = new QComboBox(ExecutePage);
    ParamsCombo = new QComboBox(ExecutePage);
    QueryEdit = new QLineEdit(ExecutePage);
    DialogCombo = new QComboBox(ExecutePage);
    CurrentItemCheck = new QCheckBox(Lang("CurrentItem"), ExecutePage);
    exec->addRow(Lang("Type"), TypeCombo);
    exec->addRow(Lang("Object"), ObjectCombo);
    exec->addRow(Lang("Command"), CommandCombo);
    exec->addRow(Lang("Parameters"), ParamsCombo);
    exec->addRow(Lang("Query"), QueryEdit);
    exec->addRow(Lang("FormDialog"), DialogCombo);
    exec->addRow(QString(), CurrentItemCheck);
    Pages->addTab(ExecutePage, Lang("Execute"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("okButton"));
    CancelButton = new QPushButton(Lang("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    OkButton->setAutoDefault(false);
    CancelButton->setAutoDefault(false);

    connect(NameButton, &QToolButton::clicked, this, [this] {
        NameEdit->setEnabled(!NameEdit->isEnabled());
        if (NameEdit->isEnabled()) NameEdit->setFocus();
    });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(TypeCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        FillObjects(QString());
    });
    connect(ObjectCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        FillCommands(model_.Item().Command);
    });
    connect(CommandCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        FillCommands(ComboValue(CommandCombo));
    });
    connect(FontChooser, &TFontChooser::FontChanged, this, [this] {
        const TFontLook f = FontChooser->Look();
        TMyInterface& it = model_.Working();
        it.FontName = f.Name;
        if (f.Size > 0) it.FontSize = f.Size;
        it.FontColor = f.Color;
        it.FontBold = f.Bold;
        it.FontItalic = f.Italic;
        it.FontUnderline = f.Underline;
        it.FontStrikeOut = f.StrikeOut;
        UpdatePreview();
    });
    connect(BackgroundChooser, &TColorChooser::ColorChanged, this, [this](int color) {
        if (color != 0) model_.Working().Color = color;
        UpdatePreview();
    });
    resize(480, 440);
}

void TFormAdminMenu::Execute(const TMyInterface& item, designers::ItemTreeKind kind, bool separator,
                             bool hasChildren, std::function<void(const TMyInterface&)> onApply) {
    onApply_ = std::move(onApply);
    model_.Start(item, kind, separator, hasChildren);
    styleLabel_->setVisible(model_.PanelKind() && !separator);
    StyleCombo->setVisible(model_.PanelKind() && !separator);
    CheckBoxUseCaption->setEnabled(model_.PanelKind());
    ExecutePage->setEnabled(model_.ExecuteEnabled());
    InitForm();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    if (separator)
        CancelButton->setFocus();
    else
        CaptionEdit->setFocus();
}

void TFormAdminMenu::InitForm() {
    filling_ = true;
    const designers::TMenuDialogValues& v = model_.Initial();
    const TMyInterface& it = model_.Item();
    const bool sep = model_.Separator();
    Pages->setCurrentWidget(CommonPage);
    Pages->setTabVisible(Pages->indexOf(ExecutePage), model_.ExecuteVisible());
    NameEdit->setText(v.Name);
    NameEdit->setEnabled(false);
    ItemEdit->setText(v.Item);
    CaptionEdit->setText(v.Caption);
    CheckBoxUseCaption->setChecked(v.UseCaption);
    EnabledCheck->setChecked(v.Enabled);
    VisibleCheck->setChecked(v.Visible);
    StyleCombo->setCurrentText(v.Style);
    PromptEdit->setText(v.Hint);
    HotKeyEdit->setKeySequence(ShortCutTextToKeys(v.Shortcut));
    IconCombo->SetIndex(v.Image);
    FontChooser->SetLook({it.FontName, it.FontSize, it.FontColor, it.FontBold, it.FontItalic, it.FontUnderline,
                          it.FontStrikeOut});
    BackgroundChooser->SetColor(it.Color);
    for (QWidget* w : commonOnly_)
        if (w) w->setVisible(!sep);
    if (sep) {
        styleLabel_->setVisible(false);
        StyleCombo->setVisible(false);
    }
    NameButton->setEnabled(!sep);
    ItemEdit->setEnabled(!sep);
    CaptionEdit->setEnabled(!sep);
    OkButton->setEnabled(model_.OkEnabled());
    FontChooser->setEnabled(!sep);
    BackgroundChooser->setEnabled(!sep);
    UpdatePreview();
    if (model_.ExecuteVisible()) {
        FillCombo(TypeCombo, model_.Kinds(), v.Kind);
        FillCombo(DialogCombo, designers::TAdminMenuModel::Dialogs(), v.Dialog);
        QueryEdit->setText(v.Query);
        filling_ = false;
        FillObjects(v.Object);
        CurrentItemCheck->setChecked(v.CurrentItem);
    }
    filling_ = false;
}

void TFormAdminMenu::FillObjects(const QString& select) {
    const QString kind = ComboValue(TypeCombo);
    filling_ = true;
    FillCombo(ObjectCombo, model_.Objects(kind), select);
    filling_ = false;
    FillCommands(model_.Item().Command);
}

void TFormAdminMenu::FillCommands(const QString& command) {
    const QString kind = ComboValue(TypeCombo);
    const bool wasFilling = filling_;
    filling_ = true;
    const TComboValues commands = model_.Commands(kind);
    QString select = command;
    for (const QString& c : commands.Values)
        if (c.compare(command, Qt::CaseInsensitive) == 0) select = c;
    if (commands.Values.size() == 1) select = commands.Values.first();
    FillCombo(CommandCombo, commands, select);
    const designers::TExecuteControls c = model_.ControlsFor(kind, ComboValue(CommandCombo));
    CommandCombo->setEnabled(c.CommandEnabled);
    const QString object = ComboValue(ObjectCombo);
    const TMyInterface& it = model_.Item();
    const bool stored = object.compare(it.Object, Qt::CaseInsensitive) == 0;
    FillCombo(ParamsCombo, c.ParamsEnabled ? model_.Params(object, ComboValue(CommandCombo)) : TComboValues{},
              stored ? it.Id : QString());
    ParamsCombo->setEnabled(c.ParamsEnabled);
    QueryEdit->setEnabled(c.QueryEnabled);
    if (!c.QueryEnabled) QueryEdit->clear();
    else if (stored && QueryEdit->text().isEmpty()) QueryEdit->setText(it.Query);
    DialogCombo->setEnabled(c.DialogEnabled);
    CurrentItemCheck->setEnabled(c.CurrentItemEnabled);
    if (!c.CurrentItemEnabled) CurrentItemCheck->setChecked(false);
    filling_ = wasFilling;
}

void TFormAdminMenu::UpdatePreview() {
    const TMyInterface& it = model_.Item();
    QFont f = TFontChooser::ToFont({it.FontName, it.FontSize, 0, it.FontBold, it.FontItalic, it.FontUnderline,
                                    it.FontStrikeOut},
                                   font());
    CaptionEdit->setFont(f);
    QPalette p = palette();
    if (it.Color != 0) p.setColor(QPalette::Base, TColorToDisplayColor(it.Color, palette()));
    if (it.FontColor != 0) p.setColor(QPalette::Text, TColorToDisplayColor(it.FontColor, palette()));
    CaptionEdit->setPalette(p);
}

designers::TMenuDialogValues TFormAdminMenu::Values() const {
    designers::TMenuDialogValues v;
    v.Name = NameEdit->text();
    v.Item = ItemEdit->text();
    v.Caption = CaptionEdit->text();
    v.UseCaption = CheckBoxUseCaption->isChecked();
    v.Hint = PromptEdit->text();
    v.Shortcut = ShortCutTextAfterEdit(model_.Item().Shortcut, HotKeyEdit->keySequence());
    v.Image = IconCombo->Index();
    v.Enabled = EnabledCheck->isChecked();
    v.Visible = VisibleCheck->isChecked();
    v.Style = StyleCombo->currentText();
    v.Kind = ComboValue(TypeCombo);
    v.Object = ComboValue(ObjectCombo);
    v.Command = ComboValue(CommandCombo);
    v.Param = ComboValue(ParamsCombo);
    v.Query = QueryEdit->text();
    v.Dialog = ComboValue(DialogCombo);
    v.CurrentItem = CurrentItemCheck->isChecked();
    return v;
}

void TFormAdminMenu::keyPressEvent(QKeyEvent* event) {
    // Enter moves to the next control; on a button it presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            b->click();
        } else {
            focusNextChild();
        }
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFormAdminMenu::OkClick() {
    if (!OkButton->isEnabled()) return false;
    TMyInterface result;
    QString complaint;
    if (!model_.Apply(Values(), result, complaint)) {
        NameEdit->setEnabled(true);
        ShowError(NameEdit, Shell().GetLangItem(complaint) + (complaint == u"AlreadyExists"
                                                                  ? QStringLiteral(": \"") + NameEdit->text() + u'"'
                                                                  : QString()));
        NameEdit->setFocus();
        return false;
    }
    if (onApply_) onApply_(result);
    accept();
    return true;
}
