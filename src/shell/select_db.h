// The database choice window and the entry window of the database list. Both open before any database is, so their
// captions come from the settings block ("select.*" keys) rather than from the language table. The decisions live
// in TDatabaseChoice and the list functions; these windows wire them to controls.
#pragma once

#include "common/rows_model.h"
#include "shell/database_list.h"

#include <QDialog>
#include <QIcon>
#include <QVariantMap>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QStatusBar;
class TDMform;

// Enter moves to the next control and Ctrl+Enter presses the default button; lists press it with Enter too.
class TDialogKeys : public QObject {
public:
    TDialogKeys(QDialog* dialog, QPushButton* defaultButton);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* dialog_;
    QPushButton* button_;
};

class TFormSelectBD : public QDialog {
    Q_OBJECT
public:
    // The list is changed in place (order, entries, deletions, the active mark).
    TFormSelectBD(TDMform& dm, TArrDataBase& list, QVariantMap& settings, const QString& version,
                  QWidget* parent = nullptr);

    // Modal; true when a database was opened and passed the checks (the connection stays open on it).
    bool Execute();

    // Fills the list from the entries not marked deleted and selects the active one (the first when none is).
    void FillList();
    // The entry index of the list's selected item (-1 for none).
    int SelectedEntry() const;
    // The entries not marked deleted, by name, the active one marked; and the row the list has selected.
    TRowsModel& Rows() { return rows_; }
    int CurrentRow() const;
    // What the buttons do, callable without clicks.
    void SelectItem(int row);
    void MoveUp();
    void MoveDown();
    void AddEntry();
    void EditEntry();
    void DeleteEntry();
    // The Ok: opens the selected entry's database; closes the window when it passes.
    bool OkClick();

    // Runs the entry window (mode 'n' or 'e', entry index) and gives the index written; replaced by tests.
    std::function<int(QChar mode, int index)> RunEntryEditor;

private:
    QLabel* LabelList = nullptr;
    QListView* ListDB = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonAdd = nullptr;
    QPushButton* ButtonEdit = nullptr;
    QPushButton* ButtonDelete = nullptr;
    QPushButton* ButtonUp = nullptr;
    QPushButton* ButtonDown = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QLabel* LabelVersion = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* PaneServer = nullptr;
    QLabel* PaneDatabase = nullptr;

    void UpdateButtons();
    void SwapWith(int offset);

    TDMform& dm_;
    TArrDataBase& list_;
    QVariantMap& settings_;
    QList<int> shown_;  // the entry index of each row of the list
    TRowsModel rows_;
    QIcon chosenMark_;
    QIcon emptyMark_;
    bool selecting_ = false;
};

class TFormDbEdit : public QDialog {
    Q_OBJECT
public:
    TFormDbEdit(TDMform& dm, TArrDataBase& list, QVariantMap& settings, QWidget* parent = nullptr);

    // Prepares the fields for mode 'n' (a new entry) or 'e' (the entry at index), then runs modally. The index of
    // the entry written (a new one after 'n'), or the given index when cancelled.
    int Execute(QChar mode, int index);
    // The preparation alone (tests show the window themselves).
    void Prepare(QChar mode, int index);
    // Writes the fields into the entry (appending one in mode 'n') and closes; the entry's index.
    int OkClick();
    void CheckConnectionClick();
    void ImportClick();

private:
    QLineEdit* EditName = nullptr;
    QLineEdit* EditHost = nullptr;
    QLineEdit* EditDatabase = nullptr;
    QLineEdit* EditLogin = nullptr;
    QLineEdit* EditPassword = nullptr;
    QSpinBox* EditPort = nullptr;
    QComboBox* ComboProtocol = nullptr;
    QComboBox* ComboLanguage = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonClose = nullptr;
    QPushButton* ButtonImport = nullptr;
    QPushButton* ButtonCheck = nullptr;

    TDataBase Fields() const;

    TDMform& dm_;
    TArrDataBase& list_;
    QVariantMap& settings_;
    QChar mode_ = u'n';
    int index_ = -1;
    int result_ = -1;
};

// The database choice of the start-up, modal. The list is changed in place (order, new, edited and deleted
// entries, the active mark) and the entry window may set `lang.code` of the settings block; the caller writes the
// list afterwards (SaveDataBaseList) whether or not a database was chosen. True when the data module is connected
// to the chosen database and it holds every table the program needs; false when the user left without one. The
// window makes its help topic ("mvqselectbd.htm") the current one.
bool RunDatabaseChoice(TDMform& dm, TArrDataBase& list, QVariantMap& settings, const QString& version,
                       QWidget* parent = nullptr);
