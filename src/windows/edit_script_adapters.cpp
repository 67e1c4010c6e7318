/*
 * Gives scripts one common way to read and set the editor's Qt controls. The base adapter does
 * focus, enabled and visible state, position and font over two weak pointers: the outer widget,
 * and the inner one that takes the input. Its subclasses add what their kind of control holds,
 * such as text, a number, an item index or a record key, and a few also replace the enabled or
 * visible calls. The classes are private to the file; the factory functions at its end build them
 * and hand each out as an owned TEditorControl. The adapter belongs to whoever receives it, the
 * widget does not.
 */
#include "windows/edit_script_adapters.h"

#include "common/rows_model.h"
#include "windows/check_tree_frame.h"
#include "windows/date_frames.h"
#include "windows/edit_controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>

namespace editor {

namespace {

class TWidgetAdapter : public TEditorControl {
public:
    // With no inner widget both pointers name the same one, so a plain control takes its focus,
    // state, place and font from a single widget.
    TWidgetAdapter(QWidget* widget, TControlKind kind, QWidget* inner = nullptr)
        : w_(widget), inner_(inner ? inner : widget), kind_(kind) {}
    TControlKind Kind() const override { return kind_; }
    bool Focused() const override { return inner_ && inner_->hasFocus(); }
    void SetFocus() override {
        // isVisible is false while any ancestor is hidden, so a control on a tab page that is not
        // in front does not take the focus, even if it was never hidden itself.
        if (inner_ && inner_->isEnabled() && inner_->isVisible()) inner_->setFocus();
    }
    bool Enabled() const override { return inner_ && inner_->isEnabled(); }
    void SetEnabled(bool on) override {
        if (inner_) inner_->setEnabled(on);
    }
    // Asks for the control's own hidden flag, not for isVisible: a control on a page in the
    // background still reads as visible, as a script that showed it expects.
    bool Visible() const override { return inner_ && !inner_->isHidden(); }
    void SetVisible(bool on) override {
        if (inner_) inner_->setVisible(on);
    }
    // Coordinates are relative to the parent widget, so those of a control on a page count from
    // the corner of that page.
    int Top() const override { return w_ ? w_->y() : 0; }
    void SetTop(int v) override {
        if (w_) w_->move(w_->x(), v);
    }
    int Left() const override { return w_ ? w_->x() : 0; }
    void SetLeft(int v) override {
        if (w_) w_->move(v, w_->y());
    }
    QString FontName() const override { return w_ ? w_->font().family() : QString(); }
    void SetFontName(const QString& n) override {
        if (!w_) return;
        QFont f = w_->font();
        f.setFamily(n);
        w_->setFont(f);
    }
    // Qt gives -1 here when the font was set in pixels and has no point size.
    int FontSize() const override { return w_ ? w_->font().pointSize() : 0; }
    void SetFontSize(int s) override {
        // Qt accepts only positive point sizes, so zero and negative sizes leave the font as it
        // is.
        if (!w_ || s <= 0) return;
        QFont f = w_->font();
        f.setPointSize(s);
        w_->setFont(f);
    }
    // Packs the colour with red in the lowest byte: pure red reads as 255, pure blue as 255 << 16
    // = 16711680. SetFontColor unpacks the same order.
    int FontColor() const override {
        if (!w_) return 0;
        const QColor c = w_->palette().color(QPalette::WindowText);
        return c.red() | (c.green() << 8) | (c.blue() << 16);
    }
    void SetFontColor(int v) override {
        if (!w_) return;
        // The reverse of FontColor: 0x0080FF gives red 255, green 128, blue 0. Bits above the
        // third byte are dropped.
        const QColor c(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
        QPalette p = w_->palette();
        // Qt widgets draw their text with different palette roles: labels with WindowText, edits
        // with Text, buttons with ButtonText. Setting all three lets one call serve every kind of
        // control.
        p.setColor(QPalette::WindowText, c);
        p.setColor(QPalette::Text, c);
        p.setColor(QPalette::ButtonText, c);
        w_->setPalette(p);
    }
    int FontStyle() const override {
        if (!w_) return 0;
        const QFont f = w_->font();
        return (f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
               (f.strikeOut() ? fsStrikeOut : 0);
    }
    void SetFontStyle(int s) override {
        if (!w_) return;
        QFont f = w_->font();
        // Each style follows its own bit, so a missing bit switches that style off: passing 0
        // gives a plain font, and adding one style means passing the old bits along with the new.
        f.setBold(s & fsBold);
        f.setItalic(s & fsItalic);
        f.setUnderline(s & fsUnderline);
        f.setStrikeOut(s & fsStrikeOut);
        w_->setFont(f);
    }

protected:
    // QPointer turns null when the widget is destroyed, which is why the calls test it before use.
    QPointer<QWidget> w_;
    QPointer<QWidget> inner_;
    TControlKind kind_;
};

class TLineEditAdapter : public TWidgetAdapter {
public:
    // The line edit is the inner widget: focus, state and text are its own, while place and font
    // are those of w, which may be a larger control around it.
    TLineEditAdapter(QWidget* w, QLineEdit* edit, TControlKind kind) : TWidgetAdapter(w, kind, edit), edit_(edit) {}
    QString Text() const override { return edit_ ? edit_->text() : QString(); }
    void SetText(const QString& t) override {
        if (edit_) edit_->setText(t);
    }

private:
    QPointer<QLineEdit> edit_;
};

class TNumericAdapter : public TWidgetAdapter {
public:
    explicit TNumericAdapter(QDoubleSpinBox* w) : TWidgetAdapter(w, TControlKind::NumericEdit), box_(w) {}
    double Number() const override { return box_ ? box_->value() : 0; }
    void SetNumber(double v) override {
        // Qt limits the number to the box's range and rounds it to the box's decimals, so Number
        // can return something other than what was set.
        if (box_) box_->setValue(v);
    }
    QString Text() const override { return box_ ? box_->text() : QString(); }

private:
    QPointer<QDoubleSpinBox> box_;
};

class TSpinAdapter : public TWidgetAdapter {
public:
    explicit TSpinAdapter(QSpinBox* w) : TWidgetAdapter(w, TControlKind::SpinEdit), box_(w) {}
    double Number() const override { return box_ ? box_->value() : 0; }
    void SetNumber(double v) override {
        // Rounds to the nearest whole number, halves away from zero: 2.5 becomes 3 and -2.5
        // becomes -3. A bare cast would cut the fraction, turning 2.9 into 2.
        if (box_) box_->setValue(static_cast<int>(std::lround(v)));
    }
    QString Text() const override { return box_ ? box_->text() : QString(); }

private:
    QPointer<QSpinBox> box_;
};

class TCheckAdapter : public TWidgetAdapter {
public:
    explicit TCheckAdapter(QCheckBox* w) : TWidgetAdapter(w, TControlKind::CheckBox), box_(w) {}
    bool Checked() const override { return box_ && box_->isChecked(); }
    void SetChecked(bool on) override {
        if (box_) box_->setChecked(on);
    }
    QString Text() const override { return box_ ? box_->text() : QString(); }

private:
    QPointer<QCheckBox> box_;
};

class TComboAdapter : public TWidgetAdapter {
public:
    explicit TComboAdapter(QComboBox* w) : TWidgetAdapter(w, TControlKind::ComboBox), box_(w) {}
    QString Text() const override { return box_ ? box_->currentText() : QString(); }
    void SetText(const QString& t) override {
        // An editable box takes any text. A fixed one selects the item with exactly this text, and
        // findText gives -1 when there is none, which clears the choice.
        if (box_ && box_->isEditable()) box_->setEditText(t);
        else if (box_) box_->setCurrentIndex(box_->findText(t));
    }
    int ItemIndex() const override { return box_ ? box_->currentIndex() : -1; }
    void SetItemIndex(int i) override {
        // An index outside the list clears the choice: with 3 items, 3 and -5 both become -1.
        if (box_) box_->setCurrentIndex(i >= 0 && i < box_->count() ? i : -1);
    }

private:
    QPointer<QComboBox> box_;
};

// A combo box choosing a record of its reference table: each item carries the record's key.
class TLookupAdapter : public TWidgetAdapter {
public:
    explicit TLookupAdapter(QComboBox* w) : TWidgetAdapter(w, TControlKind::LookupCombo), box_(w) {}
    ::Value KeyValue() const override {
        // No choice gives an empty value, which a script can tell from a chosen item whose key is
        // 0.
        if (!box_ || box_->currentIndex() < 0) return ::Value();
        return ::Value::Integer(box_->currentData().toLongLong(), IntWidth::Int64);
    }
    void SetKeyValue(const ::Value& v) override {
        if (!box_) return;
        // An empty value looks for key 0, so it selects the item with that key if the list has
        // one; a key that is not found clears the choice.
        const qint64 key = v.IsEmpty() ? 0 : static_cast<qint64>(std::llround(v.ToNumber()));
        box_->setCurrentIndex(box_->findData(key));
    }
    QString Text() const override { return box_ ? box_->currentText() : QString(); }
    int ItemIndex() const override { return box_ ? box_->currentIndex() : -1; }

private:
    QPointer<QComboBox> box_;
};

class TRadioAdapter : public TWidgetAdapter {
public:
    explicit TRadioAdapter(TRadioGroup* w) : TWidgetAdapter(w, TControlKind::RadioGroup), box_(w) {}
    int ItemIndex() const override { return box_ ? box_->ItemIndex() : -1; }
    void SetItemIndex(int i) override {
        if (box_) box_->SetItemIndex(i);
    }

private:
    QPointer<TRadioGroup> box_;
};

class TListAdapter : public TWidgetAdapter {
public:
    TListAdapter(QListView* w, TTextListModel* items)
        : TWidgetAdapter(w, TControlKind::ListBox), box_(w), items_(items) {}
    QString Text() const override {
        // The row is -1 while nothing is current. A row past the end of the strings gives an empty
        // text, as QStringList::value does.
        const int row = ItemIndex();
        return row >= 0 && items_ ? items_->Items().value(row) : QString();
    }
    int ItemIndex() const override { return box_ ? box_->currentIndex().row() : -1; }
    void SetItemIndex(int i) override {
        // Both pointers are needed: the index is made by the model and then set in the view.
        if (box_ && items_) box_->setCurrentIndex(items_->index(i, 0));
    }
    QStringList Items() const override { return items_ ? items_->Items() : QStringList(); }
    void SetItems(const QStringList& items) override {
        if (items_) items_->SetItems(items);
    }

private:
    QPointer<QListView> box_;
    QPointer<TTextListModel> items_;
};

class TLabelAdapter : public TWidgetAdapter {
public:
    explicit TLabelAdapter(QLabel* w) : TWidgetAdapter(w, TControlKind::Label), label_(w) {}
    QString Text() const override { return label_ ? label_->text() : QString(); }
    void SetText(const QString& t) override {
        if (label_) label_->setText(t);
    }

private:
    QPointer<QLabel> label_;
};

class TButtonAdapter : public TWidgetAdapter {
public:
    explicit TButtonAdapter(QPushButton* w) : TWidgetAdapter(w, TControlKind::Button), button_(w) {}
    QString Text() const override { return button_ ? button_->text() : QString(); }
    void SetText(const QString& t) override {
        if (button_) button_->setText(t);
    }

private:
    QPointer<QPushButton> button_;
};

class TDateCheckAdapter : public TWidgetAdapter {
public:
    explicit TDateCheckAdapter(TFrameDateCheck* w)
        : TWidgetAdapter(w, TControlKind::FrameDateCheck, w->DateField()), frame_(w) {}
    double Number() const override { return frame_ ? frame_->GetDate(QStringLiteral("D")) : 0; }
    void SetNumber(double v) override {
        if (frame_) frame_->SetDate(v);
    }
    QString Text() const override { return frame_ ? frame_->DateField()->text() : QString(); }

private:
    QPointer<TFrameDateCheck> frame_;
};

class TMonthAdapter : public TWidgetAdapter {
public:
    explicit TMonthAdapter(TFrameMonth* w) : TWidgetAdapter(w, TControlKind::FrameMonth, w->YearBox()), frame_(w) {}
    QString Month() const override { return frame_ ? frame_->Month() : QString(); }
    void SetMonth(const QString& m) override {
        if (frame_) frame_->SetMonth(m);
    }
    // The inner widget is only the year box, so the inherited call would leave the month box as it
    // was; the frame is told instead. Enabled still reads the year box.
    void SetEnabled(bool on) override {
        if (frame_) frame_->SetEnabledAll(on);
    }

private:
    QPointer<TFrameMonth> frame_;
};

class TPeriodAdapter : public TWidgetAdapter {
public:
    explicit TPeriodAdapter(TFrameDate* w) : TWidgetAdapter(w, TControlKind::FrameDate), frame_(w) {}
    void SetDates(double a, double b) override {
        if (frame_) frame_->SetDates(a, b);
    }
    QString PeriodText() const override {
        QString t;
        // The frame fills the text by reference; with the frame gone it stays empty.
        if (frame_) frame_->GetPeriodText(t);
        return t;
    }

private:
    QPointer<TFrameDate> frame_;
};

class TCheckTreeAdapter : public TWidgetAdapter {
public:
    explicit TCheckTreeAdapter(TFrameFileCheckTree* w)
        : TWidgetAdapter(w, TControlKind::FrameFileCheckTree), frame_(w) {}
    QString CheckedRecords(const QString& field) const override { return frame_ ? frame_->Checked(field) : QString(); }

private:
    QPointer<TFrameFileCheckTree> frame_;
};

// A page of the page control: its enabled and visible state are those of its tab.
class TSheetAdapter : public TWidgetAdapter {
public:
    TSheetAdapter(QTabWidget* pages, QWidget* page) : TWidgetAdapter(page, TControlKind::TabSheet), pages_(pages) {}
    // The tab's index is looked up on each call, because it can shift as tabs come and go. If the
    // page has left the control, indexOf gives -1 and Qt reports the tab as disabled.
    bool Enabled() const override { return pages_ && w_ && pages_->isTabEnabled(pages_->indexOf(w_)); }
    void SetEnabled(bool on) override {
        if (pages_ && w_) pages_->setTabEnabled(pages_->indexOf(w_), on);
    }
    bool Visible() const override { return pages_ && w_ && pages_->isTabVisible(pages_->indexOf(w_)); }
    void SetVisible(bool on) override {
        // Hides the tab only: the page stays in the control and keeps its index and its contents.
        if (pages_ && w_) pages_->setTabVisible(pages_->indexOf(w_), on);
    }

private:
    QPointer<QTabWidget> pages_;
};

// The page control: its text is the name of the active page.
class TPagesAdapter : public TWidgetAdapter {
public:
    explicit TPagesAdapter(QTabWidget* pages) : TWidgetAdapter(pages, TControlKind::PageControl), pages_(pages) {}
    QString Text() const override {
        // Gives the object name and not the tab's title, which may be translated or emptied; with
        // no pages there is no current widget and the text is empty.
        return pages_ && pages_->currentWidget() ? pages_->currentWidget()->objectName() : QString();
    }

private:
    QPointer<QTabWidget> pages_;
};

}  // namespace

TControlAdapter WidgetAdapter(QWidget* widget, TControlKind kind, QWidget* inner) {
    return std::make_unique<TWidgetAdapter>(widget, kind, inner);
}
TControlAdapter LineEditAdapter(QWidget* widget, QLineEdit* edit, TControlKind kind) {
    return std::make_unique<TLineEditAdapter>(widget, edit, kind);
}
TControlAdapter NumericAdapter(QDoubleSpinBox* box) { return std::make_unique<TNumericAdapter>(box); }
TControlAdapter SpinAdapter(QSpinBox* box) { return std::make_unique<TSpinAdapter>(box); }
TControlAdapter CheckAdapter(QCheckBox* box) { return std::make_unique<TCheckAdapter>(box); }
TControlAdapter ComboAdapter(QComboBox* box) { return std::make_unique<TComboAdapter>(box); }
TControlAdapter LookupAdapter(QComboBox* box) { return std::make_unique<TLookupAdapter>(box); }
TControlAdapter RadioAdapter(TRadioGroup* group) { return std::make_unique<TRadioAdapter>(group); }
// The model must be the one the view shows, since TListAdapter uses the view's row to pick from
// the model's strings.
TControlAdapter ListAdapter(QListView* list, TTextListModel* items) {
    return std::make_unique<TListAdapter>(list, items);
}
TControlAdapter LabelAdapter(QLabel* label) { return std::make_unique<TLabelAdapter>(label); }
TControlAdapter ButtonAdapter(QPushButton* button) { return std::make_unique<TButtonAdapter>(button); }
TControlAdapter DateCheckAdapter(TFrameDateCheck* frame) { return std::make_unique<TDateCheckAdapter>(frame); }
TControlAdapter MonthAdapter(TFrameMonth* frame) { return std::make_unique<TMonthAdapter>(frame); }
TControlAdapter PeriodAdapter(TFrameDate* frame) { return std::make_unique<TPeriodAdapter>(frame); }
TControlAdapter CheckTreeAdapter(TFrameFileCheckTree* frame) { return std::make_unique<TCheckTreeAdapter>(frame); }
TControlAdapter SheetAdapter(QTabWidget* pages, QWidget* page) { return std::make_unique<TSheetAdapter>(pages, page); }
TControlAdapter PagesAdapter(QTabWidget* pages) { return std::make_unique<TPagesAdapter>(pages); }

}  // namespace editor
