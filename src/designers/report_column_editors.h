// The two column list tabs of the report definition editor (report_designer_window.*): the list of a
// designers::TColumnList with its tool buttons and the fields of the selected column. The tab Columns
// (TReportColumnsEditor) edits the table's columns with their group, sorting, alignment, sums and keys; the tab
// Results (TReportResultsEditor) the sums of the report with their total. Each field reaches its column when it is
// left; Ins and Del on the list add and delete.
#pragma once

#include "designers/report_designer_model.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QListView;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class TScriptPane;

// Small builders the editor's tabs share.
namespace reportui {
// The caption, or the language's text of the key when the caption is empty.
QString CaptionOr(const QString& caption, const char* key);
// A flat tool button captioned and hinted with the text.
QToolButton* ToolButton(QWidget* parent, const QString& text);
QSpinBox* SpinBox(QWidget* parent, int min, int max);
}  // namespace reportui

class TReportColumnEditor : public QWidget {
    Q_OBJECT
public:
    designers::TColumnList& List() { return list_; }

    // Shows the list and its selected column again (after loading or a change of the list).
    void FillList();
    // The list actions as their buttons and the keys Ins and Del do them.
    void AddColumn();
    void DeleteColumn();
    void MoveColumn(bool up);
    // The list takes the focus (the tab was brought forward).
    void FocusList();
    // The algorithm's script pane (the window shows its caret).
    TScriptPane* Formula() const { return formula_; }

    // ---- for tests: the list's current row (its rows are List().Rows()), the fields as shown, typing and leaving
    // them as the user does
    int CurrentRow() const;
    void SelectRow(int row);
    void TypeName(const QString& name);
    void SetFormula(const QString& text);
    void ChooseType(int index);
    void LeaveWidth(int width);
    void LeaveDecimals(int decimals);
    void LeaveNumber(int number);
    struct TShown {
        int TypeCount = 0;
        int Width = 0;
        bool WidthEnabled = false;
        int Decimals = 0;
        bool DecimalsEnabled = false;
        int FormatCount = 0;
        int OutputCount = 0;
        bool NumberEnabled = false;
    };
    TShown Shown() const;

signals:
    // The selection or the list changed: the status bar shows the list's title and counter.
    void ColumnShown();

protected:
    TReportColumnEditor(designers::TColumnList& list, QWidget* parent);
    // Builds the tab; the derived editor's constructor calls it, so that its rows and checks are made in their
    // place of the tab order.
    void Build(const QString& listName);
    // The rows after the width (the group of a column).
    virtual void AddRowsAfterWidth(QFormLayout* form) = 0;
    // The checks under the fields; they set sum_.
    virtual void AddChecks(QVBoxLayout* panel) = 0;
    // The fields the derived editor adds: enabled with a selected column, shown from it, stored when left (true
    // when the field was one of them).
    virtual void EnableOwnFields(bool on) = 0;
    virtual void ClearOwnFields() = 0;
    virtual void ShowOwnFields(const TInfoColumn& column) = 0;
    virtual bool StoreOwnField(QObject* field, TInfoColumn& column) = 0;
    // The sum checks, enabled only for type N.
    virtual std::vector<QCheckBox*> SumChecks() const = 0;
    // Stores a field of the selected column that was left.
    void FieldLeft(QObject* field);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QCheckBox* sum_ = nullptr;

private:
    void ShowColumn();
    void TypeChosen();
    void OutputChosen();
    void NumberLeft();
    void NameEdited(const QString& name);
    void EnableSums(const QString& type);
    designers::Output ChosenOutput(const QString& type) const;

    designers::TColumnList& list_;
    bool filling_ = false;
    QListView* listView_ = nullptr;
    QToolButton* add_ = nullptr;
    QToolButton* delete_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* type_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* decimals_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* output_ = nullptr;
    QSpinBox* number_ = nullptr;
    TScriptPane* formula_ = nullptr;
};

// The tab Columns: the table's columns.
class TReportColumnsEditor : public TReportColumnEditor {
    Q_OBJECT
public:
    TReportColumnsEditor(designers::TColumnList& list, QWidget* parent);

    // ---- for tests
    void ClickSort();

protected:
    void AddRowsAfterWidth(QFormLayout* form) override;
    void AddChecks(QVBoxLayout* panel) override;
    void EnableOwnFields(bool on) override;
    void ClearOwnFields() override;
    void ShowOwnFields(const TInfoColumn& column) override;
    bool StoreOwnField(QObject* field, TInfoColumn& column) override;
    std::vector<QCheckBox*> SumChecks() const override;

private:
    QLineEdit* group_ = nullptr;
    QCheckBox* sort_ = nullptr;
    QComboBox* align_ = nullptr;
    QComboBox* valign_ = nullptr;
    QCheckBox* sumPage_ = nullptr;
    QCheckBox* sumReport_ = nullptr;
    QCheckBox* keyGroup_ = nullptr;
    QCheckBox* keyItog_ = nullptr;
};

// The tab Results: the report's sums.
class TReportResultsEditor : public TReportColumnEditor {
    Q_OBJECT
public:
    TReportResultsEditor(designers::TColumnList& list, QWidget* parent);

protected:
    void AddRowsAfterWidth(QFormLayout* form) override;
    void AddChecks(QVBoxLayout* panel) override;
    void EnableOwnFields(bool on) override;
    void ClearOwnFields() override;
    void ShowOwnFields(const TInfoColumn& column) override;
    bool StoreOwnField(QObject* field, TInfoColumn& column) override;
    std::vector<QCheckBox*> SumChecks() const override;
};
