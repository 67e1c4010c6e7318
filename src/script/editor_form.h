// The edit form a script runs on: the record editor or report dialog whose field events and button scripts
// read and change its controls (GETFIELD, SETFIELD, INITLIST, READLIST). The data windows implement it on
// their widgets, keeping the element names of the stored descriptions.
//
// A control exposes every accessor; which of them a script reaches depends on the control's kind and is
// decided by the built-ins. A control answers an accessor its kind does not have with the neutral value.
#pragma once

#include "platform/value.h"
#include "script/analyzer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

enum class TControlKind {
    TextEdit,            // a one-line text edit (with or without an input mask)
    ListBox,
    DateEdit,
    ButtonEdit,          // a text edit with a button
    Button,
    NumericEdit,
    CheckBox,
    SpinEdit,
    ComboBox,
    RadioGroup,
    LookupCombo,         // a combo box choosing a record by its key
    PageControl,
    TabSheet,
    Label,
    FrameDateCheck,      // a date edit with a check box
    FrameMonth,          // a year and month picker
    FrameDate,           // a period picker
    FrameFileCheckTree,  // a tree of records with check boxes
    Other,
};

// Font style bits.
enum TFontStyleBit : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TEditorControl {
public:
    virtual ~TEditorControl() = default;
    virtual TControlKind Kind() const = 0;

    // The text of text edits, date edits and button edits; the caption of buttons and labels; the text of a
    // combo box; the selected item's text of a list box; the name of the active page of a page control.
    virtual QString Text() const { return QString(); }
    virtual void SetText(const QString&) {}
    // The number of numeric and spin edits; the date (a day count) of the inner edit of a FrameDateCheck.
    virtual double Number() const { return 0; }
    virtual void SetNumber(double) {}
    virtual bool Checked() const { return false; }
    virtual void SetChecked(bool) {}
    // The selected index of combo boxes, list boxes and radio groups; -1 when none.
    virtual int ItemIndex() const { return -1; }
    virtual void SetItemIndex(int) {}
    // The items of a list box.
    virtual QStringList Items() const { return QStringList(); }
    virtual void SetItems(const QStringList&) {}
    // The key value of a lookup combo box.
    virtual ::Value KeyValue() const { return ::Value(); }
    virtual void SetKeyValue(const ::Value&) {}
    // FrameMonth: "yyyymm".
    virtual QString Month() const { return QString(); }
    virtual void SetMonth(const QString&) {}
    // FrameDate: the first and last dates of its period, and the period as "<date1> <date2>".
    virtual void SetDates(double, double) {}
    virtual QString PeriodText() const { return QString(); }
    // FrameFileCheckTree: the checked records as "<v>,<v>,...,", v the record id (field "id") or the value
    // of that field.
    virtual QString CheckedRecords(const QString&) const { return QString(); }

    // Focus, enabled and visible act on the inner date edit of a FrameDateCheck and on the tab of a tab
    // sheet. SetFocus moves the focus only when the control can take it.
    virtual bool Focused() const { return false; }
    virtual void SetFocus() {}
    virtual bool Enabled() const { return false; }
    virtual void SetEnabled(bool) {}
    virtual bool Visible() const { return false; }
    virtual void SetVisible(bool) {}
    virtual int Top() const { return 0; }
    virtual void SetTop(int) {}
    virtual int Left() const { return 0; }
    virtual void SetLeft(int) {}
    virtual QString FontName() const { return QString(); }
    virtual void SetFontName(const QString&) {}
    virtual int FontSize() const { return 0; }
    virtual void SetFontSize(int) {}
    virtual int FontColor() const { return 0; }  // a colour value as COLOR gives it (red in the low byte)
    virtual void SetFontColor(int) {}
    virtual int FontStyle() const { return 0; }  // TFontStyleBit bits
    virtual void SetFontStyle(int) {}
};

class TEditorForm {
public:
    virtual ~TEditorForm() = default;
    // The control of an element name, compared without regard to case; null when there is none.
    virtual TEditorControl* FindControl(const QString& name) = 0;
    // The form's page control (what the name "pages" stands for in scripts).
    virtual TEditorControl* PageControl() { return FindControl(QStringLiteral("RzPageControl1")); }
};

// The edit form lent to an analyzer; scripts compiled for other callers have none.
class TEditorFormState : public TAnalyzerState {
public:
    TEditorForm* Editor = nullptr;  // lent, not owned
};

inline void SetScriptEditor(TLexicalAnalyzer& an, TEditorForm* editor) { an.State<TEditorFormState>().Editor = editor; }
inline TEditorForm* ScriptEditor(TLexicalAnalyzer& an) { return an.State<TEditorFormState>().Editor; }
