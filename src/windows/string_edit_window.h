// The row editor of the value-list grid: one field per editable column of a row (service, organisation, tariff,
// percentage). OK builds the row, puts it into the value text and hands the text to the grid frame of the window
// that opened the editor.
#pragma once

#include "shell/work_window.h"
#include "windows/string_grid_model.h"

class QComboBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TDMform;

// The tariff query of the row editor: the tariffs of a service with their values of the working month (":month"
// is "yyyy-mm", ":service" the service id).
QStringList ServiceTariffsSql();
// The entry of one tariff in the tariff list: the value with five decimals, " ¦ " and the tariff's name.
QString TariffEntryText(double value, const QString& name);

class TFormStringEdit : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormStringEdit(TDMform* dm, QWidget* parent = nullptr);

    // Mode "n" inserts a row before row Row, "k" changes row Row (rows counted from 1). ElementName is the grid
    // frame's component name and HostName its window's, used to hand the result back.
    void Execute(const QString& mode, const QString& elementName, const QString& kinds, const QString& value, int row,
                 int tag, const QString& hostName);
    // The row as it would be stored now, and the value text with it.
    QString RowText() const;
    QString NewValue() const;
    void OkClick();
    // Refills the tariff list for the service chosen.
    void FillTariffs(int selectPrice);
    void CheckOk();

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FillLookup(QComboBox* box, const QStringList& sql, int select);
    int Chosen(const QComboBox* box) const;

    TDMform* dm_;
    QString mode_;
    QString elementName_;
    QString hostName_;
    QStringList kinds_;
    QString value_;
    QString oldRow_;
    int row_ = 1;
    int tag_ = 0;
};
