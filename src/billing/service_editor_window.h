// The service editor: one row of `services` (rent, water, heating, penalties...) with how it is charged (by a
// formula of the script language or not at all), how it takes part in balances, payments and receipts, how a
// payment of it is divided over other services, which services change their tariff when meters are used, and its
// codes for banks and the state housing information system. The list window opens it for rows of `services` by the
// name "serviceeditor". After a save the charged services are read again and their formulas compiled; a service
// that has just become charged gets its columns in the registers.
#pragma once

#include "billing/service_editor_model.h"
#include "common/rows_model.h"
#include "shell/work_window.h"

#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TChargeCalculator;
class TDbSession;
class TRegisters;
class WindowFactory;

class TFormServEdit : public TWorkWindow {
    Q_OBJECT
public:
    // Registers: the session's, read again when a service becomes charged. Charges: the slot of the charge
    // calculation the script engine installs (lent; read at each save, empty when none is installed); its
    // formulas are compiled again after a save.
    TFormServEdit(TDbSession& db, TRegisters& registers, TChargeCalculator* const& charges, QWidget* parent = nullptr);
    // The slot is kept by reference: a temporary would be gone at the first save.
    TFormServEdit(TDbSession&, TRegisters&, TChargeCalculator* const&&, QWidget* = nullptr) = delete;
    ~TFormServEdit() override;

    // Fills the window for service Id as a new service, a copy of it or the service itself, and shows it.
    void Execute(int id, editor::TRecordMode mode);
    // "Записать" (and Ctrl+Enter): checks the code of a new service, writes the row, rebuilds the compiled
    // formulas and, for a service that became charged, the registers' columns; the window closes after a
    // successful save and stays open with the user's input after a refusal or a failed write.
    bool SaveClick();
    // The code check when the code field is left: false (after the error box at the field) for a bad code.
    bool CheckCode(bool onSave);

    // The record the fields describe now.
    TServiceRecord RecordOfFields() const;
    editor::TRecordMode Mode() const { return mode_; }
    // The picker's service appended to the payment list (true) or the meter list (false), as the plus buttons do.
    void AddPicked(bool paymentList);

    // ---- for tests. The controls by the `services` column they show ("id", "name", "name_short", "formula",
    // "cod_oookp", "spr_gisjkh", "cod_gisjkh", "related", "gis", the ticks "flag_all", "flag_pay", "flag_sum",
    // "flag_on", "flag_pen", "flag_nac", "flag_pu", "flag_eval", "flag_jil", "flag_subs"), the groups "division", "paylist", "meterlist" and
    // the button "meteradd". Read as field_access.h does; a text set as the program sets it, or pasted.
    QVariant FieldValue(const QString& key) const;
    void SetFieldText(const QString& key, const QString& text);
    void PasteField(const QString& key, const QString& text);
    void SetFieldValue(const QString& key, const QVariant& value);
    bool FieldEnabled(const QString& key) const;
    bool FieldReadOnly(const QString& key) const;
    // The control a message is shown at.
    const QWidget* Field(const QString& key) const;
    void ClickField(const QString& key);
    void FocusField(const QString& key);
    // The radio groups: the division of payments (by its stored number), the kind (0 МОП, 1 main) and the kind
    // in the housing information system, as a click on their buttons.
    int DivisionChoice() const;
    void ChooseDivision(int id);
    void ChooseKind(int id);
    void ChooseGisKind(int id);
    QString RelatedCaption() const;
    int GisKindCount() const;
    bool FormulaHighlighted() const;
    // The pages: showing one, whether the formula page can be opened.
    void ShowPage(int index);
    bool FormulaPageEnabled() const;
    // The payment list: its texts, a tick and setting it.
    // The services of the payment list and of the meter list with their checks, as the lists show them.
    TCheckListModel& PayList() { return payList_; }
    TCheckListModel& RecalcList() { return recalcList_; }
    // The picker of the payment list (true) or the meter list (false): a service chosen in it, as the user does
    // (Activate) or only made current.
    void PickService(bool paymentList, int serviceId, bool activate);

    // The size a new window opens at: room for every layout of its controls.
    QSize sizeHint() const override { return {720, 540}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSpinBox* SpinCode;
    QLineEdit* EditName;
    QLineEdit* EditNameShort;
    QTabWidget* Pages;
    // Page "Параметры"
    QCheckBox *CheckAll, *CheckSsb, *CheckNac, *CheckPay, *CheckSum, *CheckOn, *CheckKkm, *CheckPen, *CheckLg, *CheckSubs,
        *CheckJil, *CheckKom, *CheckTep;
    // Page "Алгоритм"
    QWidget* PageFormula;
    QCheckBox* CheckEval;
    QPlainTextEdit* EditFormula;
    // Page "Оплата"
    QGroupBox* GroupDivision;
    QButtonGroup* Division;
    QGroupBox* GroupPayList;
    QComboBox* ComboPayPicker;
    QToolButton* ButtonPayAdd;
    QListView* ListPay;
    // Page "Приборы учета"
    QWidget* PageMeters;
    QCheckBox* CheckPu;
    QGroupBox* GroupMeterList;
    QComboBox* ComboMeterPicker;
    QToolButton* ButtonMeterAdd;
    QListView* ListRecalc;
    QLabel* LabelMeterNote;
    QSpinBox* SpinPuYear;
    QSpinBox* SpinPuMonth;
    // Page "Вид"
    QButtonGroup* Kind;
    QLabel* LabelRelated;
    QSpinBox* SpinRelated;
    QCheckBox* CheckSoi;
    // Page "Банки"
    QCheckBox* CheckSber;
    QSpinBox* SpinCodSber;
    QLineEdit* EditCodNov;
    QLineEdit* EditCodOookp;
    // Page "ГИС ЖКХ"
    QButtonGroup* GisKind;
    QComboBox* ComboGis;
    QLineEdit* EditSprGis;
    QLineEdit* EditCodGis;
    QCheckBox* CheckNogis;

    QPushButton* ButtonSave;
    QPushButton* ButtonClose;

    QWidget* BuildParameters();
    QWidget* BuildFormula();
    QWidget* BuildPayment();
    QWidget* BuildMeters();
    QWidget* BuildKind();
    QWidget* BuildBanks();
    QWidget* BuildGis();
    void LoadLookups();
    void Clear();
    void Fill(const TServiceRecord& r);
    void FillList(TCheckListModel& list, const QString& text);

    // The dependent states of the clicks.
    void EvalClicked();
    void ChargedClicked();
    void MetersClicked();
    void DivisionClicked();
    void SeparateSumClicked();
    void PaidStates();
    void PenaltyClicked();
    void BalanceClicked();
    void KindClicked();
    void GisKindChanged();
    void PickerChanged(bool paymentList);
    QWidget* FieldOf(const QString& key) const;

    TDbSession& dm_;
    TRegisters& registers_;
    TChargeCalculator* const& charges_;
    editor::TRecordMode mode_ = editor::TRecordMode::Edit;
    int id_ = 0;
    bool chargedAtOpening_ = false;
    int storedMop_ = 0;
    int storedMain_ = 0;
    TCheckListModel payList_;
    TCheckListModel recalcList_;
};

// Registers the window under "serviceeditor" (arguments Id and Mode) with the window factory.
void RegisterServiceEditor(WindowFactory& factory, TDbSession& db, TRegisters& registers,
                           TChargeCalculator* const& charges);
void RegisterServiceEditor(WindowFactory&, TDbSession&, TRegisters&, TChargeCalculator* const&&) = delete;
