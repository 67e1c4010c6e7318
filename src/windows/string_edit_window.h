// The row editor of the value-list grid: one field per editable column of a row (service, organisation, tariff,
// percentage). OK builds the row, puts it into the value text and hands the text to the grid frame of the window
// that opened the editor.
#pragma once

#include "shell/work_window.h"
#include "windows/string_grid_model.h"

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TDbSession;

class TFormStringEdit : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormStringEdit(TDbSession* dm, QWidget* parent = nullptr);

    // Mode Insert puts a row before row Row, Change changes row Row (rows counted from 1). ElementName is the grid
    // frame's component name and HostName its window's, used to hand the result back.
    void Execute(TRowEditMode mode, const QString& elementName, const QString& kinds, const QString& value, int row,
                 int tag, const QString& hostName);
    // The row as it would be stored now, and the value text with it.
    QString RowText() const;
    QString NewValue() const;
    void OkClick();
    // Refills the tariff list for the service chosen.
    void FillTariffs(int selectPrice);
    void CheckOk();

    // ---- test interface: the fields by kind, as a user sees and sets them
    enum class Field { Service, Org, Price, Percent };
    // The lists (Service, Org, Price): their entries, the entry chosen (-1 none) and its id (0 none).
    int EntryCount(Field field) const;
    QString EntryText(Field field, int index) const;
    int ChosenIndex(Field field) const;
    int ChosenId(Field field) const;
    void ChooseIndex(Field field, int index);
    void ChooseId(Field field, int id);
    // The button beside the tariff list: no tariff.
    void ClearPrice();
    int Percent() const;
    void SetPercent(int percent);
    // Where a field and its label stand (every kind).
    bool FieldShown(Field field) const;
    int FieldTop(Field field) const;
    int LabelTop(Field field) const;
    bool OkEnabled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* LabelService;
    QComboBox* ServiceBox;
    QLabel* LabelOrg;
    QComboBox* OrgBox;
    QLabel* LabelPrice;
    QComboBox* PriceBox;
    QToolButton* ButtonClearPrice;
    QLabel* LabelPercent;
    QSpinBox* PercentSpin;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    void FillLookup(QComboBox* box, const std::function<ModelResult<std::vector<TRowEditEntry>>()>& read, int select);
    QComboBox* Box(Field field) const;
    QWidget* FieldWidget(Field field) const;
    int Chosen(const QComboBox* box) const;

    TDbSession* dm_;
    TRowEditMode mode_ = TRowEditMode::Insert;
    QString elementName_;
    QString hostName_;
    QStringList kinds_;
    QString value_;
    QString oldRow_;
    int row_ = 1;
    int tag_ = 0;
};
