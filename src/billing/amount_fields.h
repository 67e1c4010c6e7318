// The amount fields of the payment windows: one row of a service's name and its amount field per paying service,
// laid out in columns in a panel that scrolls beyond a number of rows, and the key and focus rules the windows
// share for them.
#pragma once

#include "billing/payment_model.h"

#include <vector>

class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QObject;
class QScrollArea;
class QTextBrowser;
class QWidget;

namespace payment {

// One service's row: its name's label and its amount field (named "Edit" + its number, the service id in the
// property "Tag"), both owned by the panel of the rows.
class TAmountRow {
public:
    TAmountRow(const TPayService& service, QLabel* label, QLineEdit* edit)
        : Service(service), label_(label), edit_(edit) {}
    TPayService Service;
    QLabel* Label() const { return label_; }
    QLineEdit* Edit() const { return edit_; }

private:
    QLabel* label_;
    QLineEdit* edit_;
};

struct TAmountLayout {
    int Columns = 2;
    int LabelWidth = 230;
    int EditWidth = 100;
    int VisibleRows = 8;  // rows shown before the panel scrolls
};

// Replaces Rows by the rows of the services in Panel, the widget of Scroll: labels "Label" + n (bold outside the
// balance, blue for the penalty, the hint of the service), fields "Edit" + n. The tab order runs from First through
// the fields; the last field (First when there is none) is returned.
QWidget* BuildAmountRows(QScrollArea* scroll, QWidget* panel, const std::vector<TPayService>& services,
                         const TAmountLayout& layout, std::vector<TAmountRow>& rows, QWidget* first);
// An amount field: an optional sign, digits with blanks between groups and two decimals after "." or ",".
QLineEdit* NewAmountEdit(QWidget* parent, const QString& name, int width);
QLineEdit* AmountEditOf(const std::vector<TAmountRow>& rows, int serviceId);
// Leaving the payment date field: the date typed "dd.mm.yyyy" is no date, or lies before the working month of
// workDate: the message at the field (WrongDate, or the caption of "PayDateNoLessCurrentDate!!!") and the focus
// back; false.
bool CheckDateField(double workDate, QLineEdit* date, const QString& wrongDate);
// Before a payment is written: a date after the working month asks (DateAfterMonthQuestion, No the default);
// false (the focus back at the date) unless the user said Yes or the date lies in the month.
bool ConfirmDateAfterMonth(double workDate, QLineEdit* date);
// Opens the accounts list to pick a code into Edit (positioned on the code typed, padded with "0").
void PickAccount(QLineEdit* edit, const QString& callerName);
// Gives the widget the focus once the events in hand are handled (a line edit's text selected).
void FocusLater(QWidget* w);
// The account's card of a payment window: the panel "Panel1" holding the rich-text view "rvInfo", which takes no
// focus; View receives the view.
QWidget* NewCardPanel(QWidget* parent, QTextBrowser*& view);
// The card's height by the setting kept: a height too small to read (or none) is the default one.
int CardHeight(int kept);
// Shows the card's text with the caret at its end.
void ShowCardText(QTextBrowser* view, const QString& html);
// The scrolling area "PanelInfo" of the amount rows, holding the panel "PanelAmounts"; Panel receives the panel.
QScrollArea* NewAmountsArea(QWidget* parent, QWidget*& panel);

// The keys and the focus of a payment window's fields, for its event filter: the last key pressed, "," typed as "."
// anywhere in the window, and the field of the window left for another of its controls, whose exit check then runs.
// No exit check runs after Esc, when the focus goes to Cancel, or while the window runs its checks itself.
class TFieldWatch {
public:
    // The window watched and its Cancel button.
    void Watch(QWidget* window, QWidget* cancel) {
        window_ = window;
        cancel_ = cancel;
    }
    int LastKey = 0;
    bool Checking = false;

    // A key pressed in the window is noted; true when it was taken ("," put in as ".").
    bool KeyTaken(QObject* watched, QEvent* event);
    // The field of the shown window that loses the focus to another of its controls; null for any other event.
    QWidget* FieldLeft(QObject* watched, QEvent* event) const;

private:
    QWidget* window_ = nullptr;
    QWidget* cancel_ = nullptr;
};

// A "," typed into the focused line edit W goes in as "."; true when the key was taken.
bool TypeCommaAsPoint(QWidget* w, QKeyEvent* key);
// A focus-out that moves to another control of the window (not to another window or a popup).
bool LeavesForAnotherControl(QEvent* focusOut);

}  // namespace payment
