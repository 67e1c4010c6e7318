// The meter parameters dialog ("Информация о счетчике"): creates a flat or house meter or edits the passport of one.
// A work window of its own that closes after a successful OK; the meter list takes the change through the data
// module's data-changed mark. Its decisions live in TMeterParamsModel.
#pragma once

#include "billing/meter_params_model.h"
#include "shell/work_window.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;
class TDbSession;

class TFormCountParm : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormCountParm(TDbSession& dm, QWidget* parent = nullptr);

    // New creates a meter of the owner (ServiceId preselects its service), Edit edits the meter MeterId.
    // Reason is kept for callers that pass one; the meter list passes an empty text. False when the meter cannot
    // be read (the window is not shown then).
    bool Execute(editor::TRecordMode mode, const QString& kind, qint64 meterId, int serviceId, qint64 ownerId,
                 const QString& reason);

    TMeterParamsModel& Model() { return model_; }
    // OK: checks the dates, writes the meter and closes the window; false (window open) when nothing was written.
    bool Accept();
    // The service lookup was left: the number, check interval and tariff hints follow the service.
    void ServiceLeft();

    // ---- for tests: the fields by their `counters` column ("number", "service", "sn", "model", "producer",
    // "date_start", "date_end", "reasoff", "date_check2", "stamp", "comment", "accgispu"), read and typed as
    // field_access.h does; Field is the control a message is shown at. The tariff hints of a first meter.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    bool FieldEnabled(const QString& key) const;
    const QWidget* Field(const QString& key) const;
    bool TariffHintsShown() const;
    QString TariffText() const;
    QString ExtraDaysText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- controls
    QLineEdit* EditNumber = nullptr;
    QComboBox* ComboService = nullptr;
    QLineEdit* EditSn = nullptr;
    QLineEdit* EditModel = nullptr;
    QComboBox* ComboDirection = nullptr;
    QLineEdit* EditProducer = nullptr;
    QLineEdit* EditDateStart = nullptr;
    QComboBox* ComboPlace = nullptr;
    QLineEdit* EditDateEnd = nullptr;
    QLabel* LabelReason = nullptr;
    QLineEdit* EditReason = nullptr;
    QDoubleSpinBox* SpinKoef = nullptr;
    QComboBox* ComboScheme = nullptr;
    QSpinBox* SpinSizeLen = nullptr;
    QSpinBox* SpinSizeDec = nullptr;
    QLineEdit* EditDatePr = nullptr;
    QLineEdit* EditDateCheck0 = nullptr;
    QLineEdit* EditDateCheck1 = nullptr;
    QLineEdit* EditDateCheck2 = nullptr;
    QSpinBox* SpinIntCheck = nullptr;
    QLineEdit* EditStamp = nullptr;
    QLineEdit* EditComment = nullptr;
    QComboBox* ComboClass = nullptr;
    QLineEdit* EditAccGisPu = nullptr;
    QWidget* PanelTariff = nullptr;
    QCheckBox* CheckTariff = nullptr;
    QCheckBox* CheckExtraDays = nullptr;

    void BuildControls();
    void FillControls();
    void ReadControls();
    void ShowTariffPanel();
    // A date field whose text is neither blank nor a date: says so at the field and gives it the focus back.
    bool CheckDateField(QLineEdit* field);
    QList<QLineEdit*> DateFields() const;

    TMeterParamsModel model_;
    QHash<QString, QWidget*> fields_;
};
