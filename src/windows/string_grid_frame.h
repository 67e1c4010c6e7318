// The value-list grid frame: shows and edits a small table kept in one text column of a record (for example the
// services of an account with their percentages and tariffs). Columns are declared by kind; ids are shown as
// names; rows are added and changed in the row editor (TFormStringEdit), deleted and moved here.
#pragma once

#include "common/form_desc.h"
#include "common/rows_model.h"
#include "windows/string_grid_model.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QPushButton;
class QTableView;
class QToolButton;
class TDbSession;

class TFrameStringGrid : public QGroupBox {
    Q_OBJECT
public:
    explicit TFrameStringGrid(TDbSession* dm, QWidget* parent = nullptr);

    void InitFrame(const TObjInfo& info, int tag);
    void SetColumns(const TObjInfo& info);
    void SetDesignView();
    void GetValue(QString& text) const { text = value_; }
    const QString& Value() const { return value_; }
    void SetValue(const QString& text);
    void UpdateButtons();

    // The commands (buttons; Insert, F4 and Delete in the grid; a double click edits).
    void AddClick();
    void EditClick();
    void DeleteClick();
    void UpClick();
    void DownClick();

    // The current data row (1-based; 1 while there are none) and the number of rows.
    int CurrentRow() const;
    int RowCount() const { return rows_; }
    int ColumnCount() const { return cols_; }
    const QStringList& Kinds() const { return kinds_; }
    // The text a cell shows for the stored value of a column kind.
    QString CellText(const QString& kind, const QString& value) const;
    // The grid: a row of cell texts for each stored row (once a value is set, one empty row while there are
    // none), the columns' titles.
    TRowsModel& Cells() { return cellRows_; }

    QString CallerName;     // the host window's component name
    bool Modified = false;  // set by every add, edit, delete and move
    int Tag() const { return tag_; }
    // The grid of the values (the record editor tags it and names it as the control a click went to).
    QTableView* GridView() const { return Grid; }

signals:
    void GridEntered();
    void GridExited();
    void GridClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTableView* Grid;
    QPushButton* ButtonAdd;
    QPushButton* ButtonEdit;
    QPushButton* ButtonDelete;
    QToolButton* ButtonUp;
    QToolButton* ButtonDown;

    void OpenEditor(TRowEditMode mode);
    void SelectRow(int row);

    TDbSession* dm_;
    TObjInfo info_;
    int tag_ = 0;
    QString value_;
    QString baseCaption_;
    QStringList kinds_;
    int rows_ = 0;
    int cols_ = 0;
    QList<QStringList> cells_;  // the texts the cells show, row by row
    int shownRows_ = 0;         // none before a value is set, then at least one
    TRowsModel cellRows_;
};
