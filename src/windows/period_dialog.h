// The period dialog ("Установить интервал дат"): a range of whole months on the Month tab or of days on the Day
// tab, with quick picks of quarters, half-years and months, an information text above and an output-format
// switch (Excel or Word) for callers that offer one. Its rules live in TPeriodModel.
#pragma once

#include "windows/period_model.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

class TFormSetDate : public QDialog {
    Q_OBJECT
public:
    explicit TFormSetDate(QWidget* parent = nullptr);

    // Asks for a period: true when the dialog was left with OK. Date1, Date2 ("yyyymm" or "yyyymmdd") and Format
    // ("1" Excel, "0" Word; another length disables the switch) are written back in every case as the model's
    // Close says.
    static bool Execute(QString& date1, QString& date2, QString& format, const QString& info, bool allowDays,
                        QWidget* parent = nullptr);
    // Tests drive the dialog through this instead of its modal loop; it returns the dialog's result.
    static inline std::function<int(TFormSetDate&)> RunModal;

    void Open(const QString& date1, const QString& date2, const QString& format, const QString& info, bool allowDays);
    TPeriodModel& Model() { return model_; }
    // Shows the model's state in the controls.
    void ShowModel();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* RzPanelInfo;
    QTabWidget* PageControl;
    QWidget* TabMonth;
    QWidget* TabDay;
    QSpinBox* EditGod1;
    QSpinBox* EditGod2;
    QComboBox* ComboBoxMes1;
    QComboBox* ComboBoxMes2;
    QToolButton* SbUp1;
    QToolButton* SbDown1;
    QToolButton* SbUp2;
    QToolButton* SbDown2;
    QToolButton* SbFind;
    QMenu* PopupDay;
    QLineEdit* DateEdit1;
    QLineEdit* DateEdit2;
    QToolButton* SbUpD1;
    QToolButton* SbDownD1;
    QToolButton* SbUpD2;
    QToolButton* SbDownD2;
    QLabel* RzPanelDate;
    QToolButton* ButtonFormat;
    QMenu* PopupMenuTools;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    bool showing_ = false;
    TPeriodModel model_;
};
