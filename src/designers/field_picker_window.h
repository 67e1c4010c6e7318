// The field picker (TFormAdminListRec): the described columns of the designed table in a list, the ones without
// a control of the design first of all; "Выбрать" hands the chosen column to the form designer, which places
// its control at the next mouse-down on the form.
#pragma once

#include "common/rows_model.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QListView;
class QPushButton;
class TFormAdminForm;

class TFormAdminListRec : public QWidget {
    Q_OBJECT
public:
    explicit TFormAdminListRec(TFormAdminForm* designer);

    // Caption "Items" and Title; both check boxes checked, the new columns listed, the first line selected,
    // the window shown.
    void Execute(const QString& title);
    // Lists the columns again (OnlyNew: only those without a control).
    void FillFieldPicker(bool onlyNew);
    // "Выбрать": the selected line's column goes to the designer and the picker closes.
    void Choose();

    // The lines listed, and one selected as a click does.
    const TTextListModel& Lines() const { return lines_; }
    void SelectLine(int row);
    QCheckBox* OnlyNew() const { return cbNew_; }
    QCheckBox* WithCaption() const { return cbComment_; }
    QPushButton* ChooseButton() const { return choose_; }
    QLabel* CountLabel() const { return count_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<TFormAdminForm> designer_;
    TTextListModel lines_;
    QListView* list_ = nullptr;
    QCheckBox* cbNew_ = nullptr;
    QCheckBox* cbComment_ = nullptr;
    QPushButton* choose_ = nullptr;
    QLabel* count_ = nullptr;
};
