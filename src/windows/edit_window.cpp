// The record editor.
#include "windows/edit_window.h"

#include "common/dates.h"
#include "common/file_dialogs.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "platform/richdoc/container.h"
#include "platform/tdatetime.h"
#include "script/environment.h"
#include "script/script_tables.h"
#include "shell/main_window.h"
#include "shell/program_icons.h"
#include "shell/widget_helpers.h"
#include "shell/window_factory.h"
#include "windows/check_tree_frame.h"
#include "windows/date_frames.h"
#include "windows/image_frame.h"
#include "windows/key_frame.h"
#include "windows/string_grid_frame.h"
#include "windows/window_lookup.h"
#include "script/builtins.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kClearWidth = 20;
constexpr int kClearHeight = 18;

int g_editorCount = 0;

// ---- small controls of our own

// A line drawn across its rectangle (the LINE element): down from the top left, or up with the slope "up";
// arrow heads at the start, the end or both.
class TLineWidget : public QWidget {
public:
    TLineWidget(QWidget* parent, bool up, int arrow, int penStyle, int width)
        : QWidget(parent), up_(up), arrow_(arrow), pen_(penStyle), width_(width) {}
    QString Text;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::WindowText), width_);
        static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                              Qt::DashDotDotLine, Qt::NoPen};
        pen.setStyle(pen_ >= 0 && pen_ < 6 ? styles[pen_] : Qt::SolidLine);
        p.setPen(pen);
        const QRectF r = QRectF(rect()).adjusted(width_, width_, -width_, -width_);
        QPointF a, b;
        if (height() <= width_ * 3) {  // a flat line
            a = QPointF(r.left(), height() / 2.0);
            b = QPointF(r.right(), height() / 2.0);
        } else if (width() <= width_ * 3) {
            a = QPointF(width() / 2.0, r.top());
            b = QPointF(width() / 2.0, r.bottom());
        } else {
            a = up_ ? r.bottomLeft() : r.topLeft();
            b = up_ ? r.topRight() : r.bottomRight();
        }
        p.drawLine(a, b);
        auto head = [&](QPointF tip, QPointF from) {
            const QLineF l(tip, from);
            QLineF s1 = l;
            s1.setLength(8);
            s1.setAngle(l.angle() + 25);
            QLineF s2 = l;
            s2.setLength(8);
            s2.setAngle(l.angle() - 25);
            p.drawLine(s1);
            p.drawLine(s2);
        };
        if (arrow_ == 1 || arrow_ == 3) head(a, b);
        if (arrow_ == 2 || arrow_ == 3) head(b, a);
        if (!Text.isEmpty()) p.drawText(rect(), Qt::AlignCenter, Text);
    }

private:
    bool up_;
    int arrow_;
    int pen_;
    int width_;
};

// A text edit with a button at its right end (COMBOEDIT).
class TButtonEdit : public QWidget {
public:
    explicit TButtonEdit(QWidget* parent) : QWidget(parent) {
        Edit = new QLineEdit(this);
        Button = new QToolButton(this);
        Button->setText(QStringLiteral("…"));
        Button->setFocusPolicy(Qt::NoFocus);
        setFocusProxy(Edit);
    }
    QLineEdit* Edit;
    QToolButton* Button;

protected:
    void resizeEvent(QResizeEvent*) override {
        const int b = qMin(height(), 22);
        Edit->setGeometry(0, 0, width() - b, height());
        Button->setGeometry(width() - b, 0, b, height());
    }
};

// The program icon drawn on a button edit's button for each picture kind; kind 1 (and any unknown) shows an ellipsis.
QPixmap ButtonEditGlyph(int kind) {
    static const QHash<int, int> icons = {{2, 79}, {3, 10}, {4, 62}, {5, 2}, {6, 40}, {7, 3}, {8, 37}};
    const auto it = icons.constFind(kind);
    return it == icons.constEnd() ? QPixmap() : ProgramIcon(it.value(), 16);
}

// A number edit with an optional calculator button at its right end: the button opens a line under the edit where
// an arithmetic formula is typed; Enter puts its value into the edit, Esc leaves the edit as it was.
class TCalcSpinBox : public QDoubleSpinBox {
public:
    explicit TCalcSpinBox(bool calculator) {
        if (!calculator) return;
        QAction* act = lineEdit()->addAction(QIcon(ProgramIcon(35, 16)), QLineEdit::TrailingPosition);
        act->setObjectName(QStringLiteral("CalculatorButton"));
        connect(act, &QAction::triggered, this, &TCalcSpinBox::ShowCalculator);
    }
    void ShowCalculator() {
        if (isReadOnly() || !isEnabled()) return;
        auto* popup = new QFrame(this, Qt::Popup);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->setFrameShape(QFrame::Box);
        auto* line = new QLineEdit(popup);
        line->setObjectName(QStringLiteral("CalculatorLine"));
        line->setText(text());
        line->selectAll();
        auto* layout = new QHBoxLayout(popup);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->addWidget(line);
        connect(line, &QLineEdit::returnPressed, popup, [this, popup, line] {
            double v = 0;
            QString error;
            if (!CalculatorValue(line->text(), &v, &error)) {
                line->setStyleSheet(QStringLiteral("color: #c00000;"));
                line->setToolTip(error);
                return;
            }
            setValue(v);
            popup->close();
        });
        connect(line, &QLineEdit::textEdited, line, [line] { line->setStyleSheet(QString()); });
        popup->resize(qMax(width(), 160), popup->sizeHint().height());
        popup->move(mapToGlobal(QPoint(0, height())));
        popup->show();
        line->setFocus();
    }
};

// A radio group: the items as radio buttons in columns inside a group box.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(QWidget* parent, const QStringList& items, int columns, int startX, int startY, int space)
        : QGroupBox(parent) {
        Group = new QButtonGroup(this);
        columns = qMax(1, columns);
        const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], this);
            Group->addButton(b, i);
            buttons_.push_back(b);
        }
        rows_ = qMax(1, rows);
        columns_ = columns;
        startX_ = startX > 0 ? startX : 8;
        startY_ = startY > 0 ? startY : 18;
        space_ = space;
    }
    QButtonGroup* Group;
    int ItemIndex() const { return Group->checkedId(); }
    void SetItemIndex(int i) {
        if (QAbstractButton* b = Group->button(i)) {
            b->setChecked(true);
        } else if (QAbstractButton* c = Group->checkedButton()) {
            Group->setExclusive(false);
            c->setChecked(false);
            Group->setExclusive(true);
        }
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QGroupBox::resizeEvent(e);
        const int colWidth = (width() - startX_ - 4) / columns_;
        const int rowHeight = space_ > 0 ? space_ : qMax(18, (height() - startY_ - 4) / rows_);
        for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
            const int col = i / rows_;
            const int row = i % rows_;
            buttons_[static_cast<size_t>(i)]->setGeometry(startX_ + col * colWidth, startY_ + row * rowHeight,
                                                          colWidth, qMin(rowHeight, 20));
        }
    }

private:
    std::vector<QRadioButton*> buttons_;
    int rows_ = 1, columns_ = 1, startX_ = 8, startY_ = 18, space_ = 0;
};

// ---- the adapters of the script seam: one per element kind over its real widget

class TWidgetAdapter : public TEditorControl {
public:
    TWidgetAdapter(QWidget* widget, TControlKind kind, QWidget* inner = nullptr)
        : w_(widget), inner_(inner ? inner : widget), kind_(kind) {}
    TControlKind Kind() const override { return kind_; }
    bool Focused() const override { return inner_ && inner_->hasFocus(); }
    void SetFocus() override {
        if (inner_ && inner_->isEnabled() && inner_->isVisible()) inner_->setFocus();
    }
    bool Enabled() const override { return inner_ && inner_->isEnabled(); }
    void SetEnabled(bool on) override {
        if (inner_) inner_->setEnabled(on);
    }
    bool Visible() const override { return inner_ && !inner_->isHidden(); }
    void SetVisible(bool on) override {
        if (inner_) inner_->setVisible(on);
    }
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
    int FontSize() const override { return w_ ? w_->font().pointSize() : 0; }
    void SetFontSize(int s) override {
        if (!w_ || s <= 0) return;
        QFont f = w_->font();
        f.setPointSize(s);
        w_->setFont(f);
    }
    int FontColor() const override {
        if (!w_) return 0;
        const QColor c = w_->palette().color(QPalette::WindowText);
        return c.red() | (c.green() << 8) | (c.blue() << 16);
    }
    void SetFontColor(int v) override {
        if (!w_) return;
        const QColor c(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
        QPalette p = w_->palette();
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
        f.setBold(s & fsBold);
        f.setItalic(s & fsItalic);
        f.setUnderline(s & fsUnderline);
        f.setStrikeOut(s & fsStrikeOut);
        w_->setFont(f);
    }

protected:
    QPointer<QWidget> w_;
    QPointer<QWidget> inner_;
    TControlKind kind_;
};

class TLineEditAdapter : public TWidgetAdapter {
public:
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
        if (box_ && box_->isEditable()) box_->setEditText(t);
        else if (box_) box_->setCurrentIndex(box_->findText(t));
    }
    int ItemIndex() const override { return box_ ? box_->currentIndex() : -1; }
    void SetItemIndex(int i) override {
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
        if (!box_ || box_->currentIndex() < 0) return ::Value();
        return ::Value::Integer(box_->currentData().toLongLong(), IntWidth::Int64);
    }
    void SetKeyValue(const ::Value& v) override {
        if (!box_) return;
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
    explicit TListAdapter(QListWidget* w) : TWidgetAdapter(w, TControlKind::ListBox), box_(w) {}
    QString Text() const override {
        return box_ && box_->currentItem() ? box_->currentItem()->text() : QString();
    }
    int ItemIndex() const override { return box_ ? box_->currentRow() : -1; }
    void SetItemIndex(int i) override {
        if (box_) box_->setCurrentRow(i);
    }
    QStringList Items() const override {
        QStringList out;
        if (box_)
            for (int i = 0; i < box_->count(); ++i) out << box_->item(i)->text();
        return out;
    }
    void SetItems(const QStringList& items) override {
        if (!box_) return;
        box_->clear();
        box_->addItems(items);
    }

private:
    QPointer<QListWidget> box_;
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
        : TWidgetAdapter(w, TControlKind::FrameDateCheck, w->DateEdit), frame_(w) {}
    double Number() const override { return frame_ ? frame_->GetDate(QStringLiteral("D")) : 0; }
    void SetNumber(double v) override {
        if (frame_) frame_->SetDate(v);
    }
    QString Text() const override { return frame_ ? frame_->DateEdit->text() : QString(); }

private:
    QPointer<TFrameDateCheck> frame_;
};

class TMonthAdapter : public TWidgetAdapter {
public:
    explicit TMonthAdapter(TFrameMonth* w) : TWidgetAdapter(w, TControlKind::FrameMonth, w->Year), frame_(w) {}
    QString Month() const override { return frame_ ? frame_->Month() : QString(); }
    void SetMonth(const QString& m) override {
        if (frame_) frame_->SetMonth(m);
    }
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
    bool Enabled() const override { return pages_ && w_ && pages_->isTabEnabled(pages_->indexOf(w_)); }
    void SetEnabled(bool on) override {
        if (pages_ && w_) pages_->setTabEnabled(pages_->indexOf(w_), on);
    }
    bool Visible() const override { return pages_ && w_ && pages_->isTabVisible(pages_->indexOf(w_)); }
    void SetVisible(bool on) override {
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
        return pages_ && pages_->currentWidget() ? pages_->currentWidget()->objectName() : QString();
    }

private:
    QPointer<QTabWidget> pages_;
};

QString Lower(const QString& s) { return s.toLower(); }

}  // namespace

// ---- the run-time part of an element

struct TFormEditN::TElementRt {
    QPointer<QWidget> Control;
    QPointer<QLineEdit> Edit;        // MASKEDIT, COMBOEDIT
    QPointer<QToolButton> Button;    // COMBOEDIT
    QPointer<QToolButton> Clear;     // the clear button
    QPointer<QTextEdit> Rich;        // RICHVIEW
    std::unique_ptr<TEditorControl> Adapter;
    bool Bound = false;
    bool NoColumn = false;
    bool IsEnum = false;
    bool Lookup = false;  // COMBOBOX on a reference table
    qint64 Key = 0;       // the current key of a COMBOEDIT or lookup combo box
    QString LoadedText;   // the date text a DATEEDIT was loaded with
    QString Quoted;       // the quoted value of the last save
    bool PictureFound = false;
    bool RichChanged = false;
    QByteArray RichStored;  // an older-format document, kept as it is
    TQtMask Mask;
    bool Attached[5] = {};
};

// ---- creation

TFormEditN::TFormEditN(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormEditN%1").arg(++g_editorCount), QStringLiteral("mvqeditn.htm"), parent),
      dm_(dm) {
    // The hand-over values: the module's table and id are cleared once taken.
    auto& h = dm_.EditorHandOver;
    kind_ = h.Kind;
    table_ = Lower(h.Table);
    mode_ = h.Mode;
    id_ = h.Id;
    formAlias_ = Lower(h.FormAlias);
    h.Table.clear();
    h.Id = 0;

    hidden_ = new QWidget(this);
    hidden_->hide();
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    RzPageControl1 = new QTabWidget(Client);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    pagesAdapter_ = std::make_unique<TPagesAdapter>(RzPageControl1);
    setWindowTitle(QStringLiteral("FormEditN"));
}

TFormEditN::~TFormEditN() {
    // The analyzer goes before the tables lent to it.
    analyzer_.reset();
}

QString TFormEditN::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

int TFormEditN::ElementIndex(const QString& name) const {
    for (int i = 0; i < items_.size(); ++i)
        if (!items_[i].Name.isEmpty() && items_[i].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QWidget* TFormEditN::ElementControl(int index) const {
    if (index < 0 || index >= static_cast<int>(rt_.size())) return nullptr;
    return rt_[static_cast<size_t>(index)]->Control;
}

QLineEdit* TFormEditN::ButtonEditLine(int index) const {
    if (index < 0 || index >= static_cast<int>(rt_.size())) return nullptr;
    return rt_[static_cast<size_t>(index)]->Edit;
}

bool TFormEditN::Bound(int index) const {
    return index >= 0 && index < static_cast<int>(rt_.size()) && rt_[static_cast<size_t>(index)]->Bound;
}

bool TFormEditN::HandlerAttached(int index, TEditEvent event) const {
    if (index < 0 || index >= static_cast<int>(rt_.size())) return false;
    return rt_[static_cast<size_t>(index)]->Attached[static_cast<int>(event)];
}

bool TFormEditN::ScriptPresent(TEditEvent event) const { return present_[static_cast<int>(event)]; }

TEditorControl* TFormEditN::FindControl(const QString& name) {
    const int i = ElementIndex(name);
    if (i < 0 || i >= static_cast<int>(rt_.size())) return nullptr;
    return rt_[static_cast<size_t>(i)]->Adapter.get();
}

TEditorControl* TFormEditN::PageControl() { return pagesAdapter_.get(); }

bool TFormEditN::Execute(const TExecute& exec, int id, const QString& mode) {
    exec_ = exec;
    table_ = Lower(exec.ObjectAlias);
    formAlias_ = Lower(exec.FormAlias);
    if (!exec.ObjectKind.isEmpty()) kind_ = exec.ObjectKind;
    mode_ = mode;
    id_ = id;
    if (kind_ != u"form" && !AcceptsReports()) {
        // Reports run in the report dialog: this window says so as the factory does.
        ShowInfo(nullptr, Lang(QStringLiteral("NotAvailableInVersion")) + QStringLiteral(": ") + kind_);
        return false;
    }
    if (!LoadDescription()) return false;
    FillControls();
    live_ = true;
    ShowInMain();
    return true;
}

// ---- the description

bool TFormEditN::ReadFormDescription() {
    try {
        auto files = dm_.OpenRead({QStringLiteral("select * from `files`"), QStringLiteral("where `alias`=:alias")},
                                  {{QStringLiteral("alias"), table_}});
        if (!files->IsEmpty()) {
            auto text = [&](const char* c) {
                return files->HasField(QLatin1String(c)) ? files->AsString(QLatin1String(c)) : QString();
            };
            tableInfo_.Type = Lower(text("type"));
            tableInfo_.Ref = Lower(text("ref"));
            tableInfo_.LenKey = text("len_key").toInt();
            tableInfo_.AllowEdit = text("AllowEdit").toInt();
            tableInfo_.CodeFill = text("CodeFill");
        }
    } catch (const sql::Error& e) {
        dm_.LastError = e.Message();
        ShowError(nullptr, e.Message());
        return false;
    }
    std::unique_ptr<sql::Dataset> form;
    try {
        form = dm_.OpenRead({QStringLiteral("select * from `forme`"),
                             QStringLiteral("where `file`=:file and `alias`=:alias")},
                            {{QStringLiteral("file"), table_}, {QStringLiteral("alias"), formAlias_}});
    } catch (const sql::Error& e) {
        dm_.LastError = e.Message();
        ShowError(nullptr, e.Message());
        return false;
    }
    if (form->IsEmpty()) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundDescForm")) + QStringLiteral(" \"") + formAlias_ +
                               QStringLiteral("\"  (") + table_ + QStringLiteral(")!!!"));
        return false;
    }
    formCaption_ = form->AsString(QStringLiteral("caption"));
    QString text = form->AsString(QStringLiteral("forms"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ReadFormInfo(text.split(u'\n'), items_);
    return true;
}

void TFormEditN::ReadRecord() {
    dm_.TableToStrucArray(table_, columns_);
    TStrucDb probe;
    auto hasColumn = [&](const QString& c) {
        TDMform::FindInfoRec(columns_, c, probe);
        return probe.Name != u"*";
    };
    // A new record starts empty: only an edited or copied record is read.
    if (mode_ != u"n") {
        row_ = dm_.OpenRead({QStringLiteral("select * from `%1`").arg(sql::EscapeName(table_)),
                             QStringLiteral("where `id`=") + QString::number(id_)});
        if (row_->IsEmpty()) row_.reset();
    }
    if (row_ && hasColumn(QStringLiteral("idowner"))) ownerId_ = row_->AsString(QStringLiteral("idowner"));
    // The date lock of documents of closed months.
    if (row_ && tableInfo_.Type == u"doc" && hasColumn(QStringLiteral("date"))) {
        const QString letter = probe.Type;
        QString month;
        if (letter == u"C") month = row_->AsString(QStringLiteral("date"));
        else month = DateTimeToKey(1, QString(), row_->AsDateTime(QStringLiteral("date")));
        dateLocked_ = DocumentDateLocked(month, WorkPeriod());
    }
    // A copy is a new record: it may be written whatever month its source belongs to.
    if (mode_ != u"e") dateLocked_ = false;
    // The owner of a new child record is the owner table's current record.
    if (mode_ == u"n" && !tableInfo_.Ref.isEmpty() && hasColumn(QStringLiteral("idowner"))) {
        const int i = dm_.FindTableSet(tableInfo_.Ref);
        if (i >= 0 && dm_.RegistryList[static_cast<size_t>(i)].CurrentId > 0)
            ownerId_ = QString::number(dm_.RegistryList[static_cast<size_t>(i)].CurrentId);
    }
}

bool TFormEditN::LoadDescription() {
    if (formAlias_.isEmpty()) formAlias_ = QStringLiteral("main");
    if (!ReadFormDescription()) return false;
    try {
        ReadRecord();
    } catch (const sql::Error& e) {
        dm_.LastError = e.Message();
        ShowError(nullptr, e.Message());
        return false;
    }
    rt_.clear();
    for (int i = 0; i < items_.size(); ++i) rt_.push_back(std::make_unique<TElementRt>());
    for (int i = 0; i < items_.size(); ++i) {
        TObjInfo& e = items_[i];
        NormalizeElementKind(e);
        if (!e.Field.isEmpty()) {
            TStrucDb info;
            TDMform::FindInfoRec(columns_, Lower(e.Field), info);
            if (info.Name == u"*") {
                rt_[static_cast<size_t>(i)]->NoColumn = true;
                e.Field.clear();
            } else {
                e.Field = Lower(e.Field);
                e.FieldType = info.Type;
                e.Len = info.Len;
                e.Dec = info.Dec;
                e.Unsigned = info.Unsigned;
            }
        }
        if (e.Type == u"CHECKBOX") e.FieldType = QStringLiteral("L");
        rt_[static_cast<size_t>(i)]->Bound = !e.Field.isEmpty() && IsValueKind(e.Type);
        if (!e.Sprav.isEmpty()) {
            try {
                rt_[static_cast<size_t>(i)]->IsEnum = dm_.IsEnum(e.Sprav);
            } catch (const sql::Error&) {
            }
        }
        BuildElement(i);
    }
    DeclareVariables();
    CompileEvents();
    AttachHandlers();
    return true;
}

// ---- building the controls

QWidget* TFormEditN::ParentOf(const TObjInfo& e) {
    if (e.Parent.isEmpty()) return Client;
    // A component of that name (a group box), else a page of that name; none: no parent.
    for (size_t k = 0; k < rt_.size(); ++k) {
        const TObjInfo& p = items_[static_cast<int>(k)];
        if (rt_[k]->Control && p.Name.compare(e.Parent, Qt::CaseInsensitive) == 0 && p.Type != u"LIST")
            return rt_[k]->Control;
    }
    for (int k = 0; k < RzPageControl1->count(); ++k)
        if (RzPageControl1->widget(k)->objectName().compare(e.Parent, Qt::CaseInsensitive) == 0)
            return RzPageControl1->widget(k);
    return nullptr;
}

QWidget* TFormEditN::ParentOrHidden(const TObjInfo& e) {
    QWidget* parent = ParentOf(e);
    return parent ? parent : hidden_;
}

void TFormEditN::PlaceControl(int index, QWidget* control) {
    const TObjInfo& e = items_[index];
    control->setObjectName(e.Name);
    // A parent that names nothing leaves the control out of sight (kept by the window, never shown).
    QWidget* parent = ParentOf(e);
    control->setParent(parent ? parent : hidden_);
    const int width = e.ButtonClear ? e.Width - kClearWidth + 2 : e.Width;
    control->setGeometry(e.Left, e.Top, qMax(width, 0), e.Height > 0 ? e.Height : control->sizeHint().height());
    if (!e.Hint.isEmpty()) control->setToolTip(e.Hint);
    control->setProperty("Tag", index);
    ApplyFontInfo(control, items_, index);
    control->setEnabled(e.Enabled);
    if (parent) control->show();
}

void TFormEditN::AddClearButton(int index, QWidget* control) {
    const TObjInfo& e = items_[index];
    auto* b = new QToolButton(control->parentWidget());
    b->setObjectName(e.Name + QStringLiteral("_clear"));
    b->setAutoRaise(true);
    b->setText(QStringLiteral("×"));
    b->setToolTip(Lang(QStringLiteral("Clear")));
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(control->x() + control->width(), control->y(), kClearWidth, kClearHeight);
    if (control->parentWidget()) b->show();
    const QString name = b->objectName();
    connect(b, &QToolButton::clicked, this, [this, name] { ButtonClearClick(name); });
    rt_[static_cast<size_t>(index)]->Clear = b;
}

void TFormEditN::BuildElement(int index) {
    TObjInfo& e = items_[index];
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    const QString& k = e.Type;
    if (e.Name.isEmpty() && k != u"FORM") return;
    if (k == u"FORM") {
        if (e.Size > 0) {
            QFont f = font();
            f.setPointSize(e.Size);
            setFont(f);
        }
        if (e.Width > 0) resize(e.Width, height());
        if (e.Height > 0) resize(width(), e.Height);
        RzPageControl1->setDocumentMode(TabStyleByName(e.Style) != 0);
        return;
    }
    if (k == u"LIST") {
        auto* page = new QWidget;
        page->setObjectName(e.Name);
        page->setProperty("Tag", index);
        RzPageControl1->addTab(page, e.Caption);
        if (!e.Hint.isEmpty()) RzPageControl1->setTabToolTip(RzPageControl1->count() - 1, e.Hint);
        rt.Control = page;
        rt.Adapter = std::make_unique<TSheetAdapter>(RzPageControl1, page);
        return;
    }
    if (k == u"PANEL") {
        auto* box = new QGroupBox(e.Caption);
        PlaceControl(index, box);
        rt.Control = box;
        rt.Adapter = std::make_unique<TWidgetAdapter>(box, TControlKind::Other);
        return;
    }
    if (k == u"LABEL" || k == u"LABELHTML") {
        e.Caption = UnescapePropText(e.Caption);
        auto* label = new QLabel(e.Caption);
        label->setTextFormat(k == u"LABELHTML" ? Qt::RichText : Qt::PlainText);
        PlaceControl(index, label);
        if (e.Width <= 0) label->adjustSize();
        rt.Control = label;
        rt.Adapter = std::make_unique<TLabelAdapter>(label);
        return;
    }
    if (k == u"LINE") {
        auto* line = new TLineWidget(nullptr, LineSlopeByName(e.Slope) == 1,
                                     e.Arrow >= 0 && e.Arrow <= 3 ? e.Arrow : 0, PenStyleByName(e.Style),
                                     qMax(e.LineWidth, 1));
        line->Text = e.Caption;
        PlaceControl(index, line);
        rt.Control = line;
        rt.Adapter = std::make_unique<TWidgetAdapter>(line, TControlKind::Other);
        return;
    }
    if (k == u"BEVEL") {
        auto* frame = new QFrame;
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(FrameStyleByName(e.Style) == 2 ? QFrame::Sunken : QFrame::Raised);
        PlaceControl(index, frame);
        frame->lower();
        rt.Control = frame;
        rt.Adapter = std::make_unique<TWidgetAdapter>(frame, TControlKind::Other);
        return;
    }
    if (k == u"RICHVIEW") {
        auto* edit = new QTextEdit;
        edit->setReadOnly(e.ReadOnly);
        edit->setTabChangesFocus(false);
        PlaceControl(index, edit);
        edit->setVisible(e.Visible && edit->parentWidget());
        connect(edit, &QTextEdit::textChanged, this, [this, index] {
            if (live_) rt_[static_cast<size_t>(index)]->RichChanged = true;
        });
        rt.Control = edit;
        rt.Rich = edit;
        rt.Adapter = std::make_unique<TWidgetAdapter>(edit, TControlKind::Other);
        return;
    }
    if (k == u"IMAGE") {
        auto* frame = new TFrameImage(ParentOrHidden(e));
        frame->setObjectName(e.Name);
        frame->setProperty("Tag", index);
        frame->InitFrame(e, index, false);
        frame->setVisible(e.Visible && frame->parentWidget());
        rt.Control = frame;
        rt.Adapter = std::make_unique<TWidgetAdapter>(frame, TControlKind::Other);
        return;
    }
    if (k == u"SPINEDIT") {
        auto* box = new QSpinBox;
        box->setLocale(QLocale::c());
        box->setReadOnly(e.ReadOnly);
        const TSpinRange r = SpinRange(e.Len, e.Unsigned);
        box->setRange(r.Min, r.Max);
        PlaceControl(index, box);
        connect(box, &QSpinBox::textChanged, this, [this, index] { OneItemChange(index); });
        rt.Control = box;
        rt.Adapter = std::make_unique<TSpinAdapter>(box);
        return;
    }
    if (k == u"NUMERICEDIT") {
        auto* box = new TCalcSpinBox(e.Calculator);
        box->setLocale(QLocale::c());
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setAlignment(Qt::AlignRight);
        box->setReadOnly(e.ReadOnly);
        box->setDecimals(qMax(0, e.Dec));
        box->setGroupSeparatorShown(e.Dec > 0);
        double limit = 1e15;
        if (e.Len > 0 && e.Len - e.Dec < 16) limit = std::pow(10.0, e.Len - e.Dec) - std::pow(10.0, -e.Dec);
        box->setRange(e.Unsigned ? 0 : -limit, limit);
        PlaceControl(index, box);
        connect(box, &QDoubleSpinBox::textChanged, this, [this, index] { OneItemChange(index); });
        rt.Control = box;
        rt.Adapter = std::make_unique<TNumericAdapter>(box);
        return;
    }
    if (k == u"MASKEDIT") {
        auto* edit = new QLineEdit;
        rt.Mask = EditMaskToQt(e.EditMask);
        if (!rt.Mask.Mask.isEmpty()) edit->setInputMask(rt.Mask.Mask);
        else if (e.FieldType == u"C" && e.Len > 0) edit->setMaxLength(e.Len);
        edit->setReadOnly(e.ReadOnly);
        PlaceControl(index, edit);
        connect(edit, &QLineEdit::textChanged, this, [this, index] { OneItemChange(index); });
        rt.Control = edit;
        rt.Edit = edit;
        rt.Adapter = std::make_unique<TLineEditAdapter>(edit, edit, TControlKind::TextEdit);
        return;
    }
    if (k == u"COMBOEDIT") {
        auto* be = new TButtonEdit(nullptr);
        be->Edit->setReadOnly(e.ReadOnly);
        be->Edit->setProperty("Tag", index);
        PlaceControl(index, be);
        be->Edit->setObjectName(e.Name + QStringLiteral("_edit"));
        const QPixmap glyph = ButtonEditGlyph(ButtonEditGlyphKind(e.ButtonMode, e.Button));
        if (!glyph.isNull()) be->Button->setIcon(QIcon(glyph));
        be->Button->setProperty("GlyphKind", ButtonEditGlyphKind(e.ButtonMode, e.Button));
        connect(be->Button, &QToolButton::clicked, this, [this, index] { ButtonClick(index); });
        connect(be->Edit, &QLineEdit::textChanged, this, [this, index] { OneItemChange(index); });
        rt.Control = be;
        rt.Edit = be->Edit;
        rt.Button = be->Button;
        rt.Adapter = std::make_unique<TLineEditAdapter>(be, be->Edit, TControlKind::ButtonEdit);
        return;
    }
    if (k == u"COMBOBOX") {
        auto* box = new QComboBox;
        box->setMaxVisibleItems(e.DropDownCount > 0 ? e.DropDownCount : 20);
        const bool lookup = !e.Sprav.isEmpty();
        rt.Lookup = lookup;
        if (lookup) {
            if (e.Fields.isEmpty()) e.Fields = QStringLiteral("name");
            rt.Adapter = std::make_unique<TLookupAdapter>(box);
        } else {
            const QString style = Lower(e.Style);
            box->setEditable(style == u"dropdown");
            e.Items = UnescapePropText(e.Items);
            if (e.FunctionExec.compare(QLatin1String("Sort"), Qt::CaseInsensitive) == 0)
                box->addItems(SortChoiceItems());
            else
                box->addItems(e.Items.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts));
            box->setCurrentIndex(-1);
            rt.Adapter = std::make_unique<TComboAdapter>(box);
        }
        if (e.DropDownWidth > 0) box->view()->setMinimumWidth(e.DropDownWidth);
        box->setEnabled(!e.ReadOnly);
        PlaceControl(index, box);
        if (e.ReadOnly) box->setEnabled(false);
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, index] { OneItemClick(index); });
        rt.Control = box;
        if (e.ButtonClear) AddClearButton(index, box);
        return;
    }
    if (k == u"RADIOGROUP") {
        e.Items = UnescapePropText(e.Items);
        auto* group = new TRadioGroup(nullptr, e.Items.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")),
                                                            Qt::SkipEmptyParts),
                                      e.Columns, e.StartX, e.StartY, e.Space);
        group->setTitle(e.Caption);
        PlaceControl(index, group);
        connect(group->Group, &QButtonGroup::idToggled, this, [this, index](int, bool on) {
            if (on) OneItemClick(index);
        });
        rt.Control = group;
        rt.Adapter = std::make_unique<TRadioAdapter>(group);
        return;
    }
    if (k == u"LISTBOX") {
        auto* list = new QListWidget;
        e.Items = UnescapePropText(e.Items);
        list->addItems(e.Items.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts));
        if (e.Columns > 1) {
            list->setFlow(QListView::TopToBottom);
            list->setWrapping(true);
        }
        PlaceControl(index, list);
        connect(list, &QListWidget::itemClicked, this, [this, index] { OneItemClick(index); });
        rt.Control = list;
        rt.Adapter = std::make_unique<TListAdapter>(list);
        return;
    }
    if (k == u"CHECKBOX") {
        auto* box = new QCheckBox(e.Caption);
        PlaceControl(index, box);
        connect(box, &QCheckBox::toggled, this, [this, index] { OneItemClick(index); });
        rt.Control = box;
        rt.Adapter = std::make_unique<TCheckAdapter>(box);
        return;
    }
    if (k == u"BITBTN") {
        auto* button = new QPushButton(e.Caption);
        PlaceControl(index, button);
        const QString name = e.Name.toUpper();
        if (name == u"BITBTN1") {
            BitBtn1 = button;
            SetDefaultButton(button);
            connect(button, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
        } else if (name == u"BITBTN2") {
            BitBtn2 = button;
            connect(button, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
        } else if (e.FunctionExec.compare(QLatin1String("LastReport"), Qt::CaseInsensitive) == 0) {
            connect(button, &QPushButton::clicked, this, [this] { LastReportClick(); });
        } else {
            connect(button, &QPushButton::clicked, this, [this, index] { RunEvent(index, TEditEvent::Click); });
        }
        rt.Control = button;
        rt.Adapter = std::make_unique<TButtonAdapter>(button);
        // The button's focus events are watched always.
        Watch(index, button, true, false);
        rt.Attached[static_cast<int>(TEditEvent::Enter)] = rt.Attached[static_cast<int>(TEditEvent::Exit)] = true;
        return;
    }
    if (k == u"DATEMONTH") {
        auto* frame = new TFrameMonth(ParentOrHidden(e));
        frame->setObjectName(e.Name);
        frame->setProperty("Tag", index);
        frame->InitFrame(e);
        frame->Year->setProperty("Tag", index);
        frame->MonthList->setProperty("Tag", index);
        connect(frame, &TFrameMonth::Changed, this, [this, index] { OneItemChange(index); });
        rt.Control = frame;
        rt.Adapter = std::make_unique<TMonthAdapter>(frame);
        return;
    }
    if (k == u"DATEEDIT") {
        if (e.Left > 0) e.Left -= 1;
        auto* frame = new TFrameDateCheck(ParentOrHidden(e));
        frame->setObjectName(e.Name);
        frame->setProperty("Tag", index);
        frame->InitFrame(e, index);
        frame->DateEdit->setProperty("Tag", index);
        connect(frame, &TFrameDateCheck::Clicked, this, [this, index] { OneItemClick(index); });
        rt.Control = frame;
        rt.Adapter = std::make_unique<TDateCheckAdapter>(frame);
        return;
    }
    if (k == u"STRINGGRID") {
        auto* frame = new TFrameStringGrid(&dm_, ParentOrHidden(e));
        frame->setObjectName(e.Name);
        frame->setProperty("Tag", index);
        frame->InitFrame(e, index);
        frame->CallerName = objectName();
        frame->Grid->setProperty("Tag", index);
        connect(frame, &TFrameStringGrid::GridEntered, this, [this, index] { OneItemEnter(index); });
        connect(frame, &TFrameStringGrid::GridExited, this, [this, index] { OneItemExit(index); });
        connect(frame, &TFrameStringGrid::GridClicked, this, [this, index, frame] { OneItemClick(index, frame->Grid); });
        rt.Control = frame;
        rt.Adapter = std::make_unique<TWidgetAdapter>(frame, TControlKind::Other);
        return;
    }
    if (k == u"SYSTEMKEY") {
        auto* frame = new TFrameKey(&dm_);
        PlaceControl(index, frame);
        frame->InitFrame(e.Caption);
        frame->CallerName = objectName();
        rt.Control = frame;
        rt.Adapter = std::make_unique<TWidgetAdapter>(frame, TControlKind::Other);
        return;
    }
    if (k == u"CHECKTREE") {
        auto* frame = new TFrameFileCheckTree(&dm_);
        PlaceControl(index, frame);
        frame->InitFrame(e);
        frame->LoadTree();
        rt.Control = frame;
        rt.Adapter = std::make_unique<TCheckTreeAdapter>(frame);
        return;
    }
    if (k == u"SYSTEMDATE") {
        auto* frame = new TFrameDate;
        PlaceControl(index, frame);
        TViewPeriodDate view;
        view.Style = e.Style;
        view.Caption = e.Caption;
        view.ShowCaption = e.ShowBorder;
        view.ShowDayLabels = e.ShowLabel;
        view.ShowStartEnd = e.ShowTitle;
        view.ShowButtons = e.ShowMenu;
        frame->InitFrame(view);
        frame->SetDates(WorkPeriodDate(QStringLiteral("min")), WorkPeriodDate(QStringLiteral("max")));
        rt.Control = frame;
        rt.Adapter = std::make_unique<TPeriodAdapter>(frame);
        return;
    }
    // Kinds not known create nothing.
}

// ---- scripts: variables, compiling, handlers

void TFormEditN::DeclareVariables() {
    arrays_ = std::make_unique<TArrays>();
    const QString period = WorkPeriod();
    vars_ = CreateStdVars(mode_, period, period);
    const QString owner;
    vars_->SetValue(QStringLiteral("ДатНач"), ::Value::Date(PeriodToDate(period, QStringLiteral("min"))), 1, owner);
    vars_->SetValue(QStringLiteral("ДатКон"), ::Value::Date(PeriodToDate(period, QStringLiteral("max"))), 1, owner);
    vars_->SetValue(QStringLiteral("EXCEL"), ::Value(false), 1, owner);
    vars_->SetValue(QStringLiteral("EXCELRESULT"), ::Value(false), 1, owner);
    for (int i = 0; i < items_.size(); ++i) {
        if (!rt_[static_cast<size_t>(i)]->Control || items_[i].Name.isEmpty()) continue;
        ::Value start;
        if (ElementVariableStart(items_[i].FieldType, period, start)) vars_->Add(items_[i].Name, start, 1, owner);
    }
    // An edit form has no procedures of its own.
    procs_ = CompileProcFile(QStringList(), *vars_, *arrays_);
}

void TFormEditN::CompileEvents() {
    const TEditEvent events[] = {TEditEvent::Activate, TEditEvent::Enter, TEditEvent::Exit, TEditEvent::Change,
                                 TEditEvent::Click};
    for (int i = 0; i < items_.size(); ++i) {
        TObjInfo& e = items_[i];
        for (TEditEvent ev : events) {
            QString* text = nullptr;
            TOperList* code = nullptr;
            switch (ev) {
            case TEditEvent::Activate: text = &e.OnActivate, code = &e.OnActivateCode; break;
            case TEditEvent::Enter: text = &e.OnEnter, code = &e.OnEnterCode; break;
            case TEditEvent::Exit: text = &e.OnExit, code = &e.OnExitCode; break;
            case TEditEvent::Change: text = &e.OnChange, code = &e.OnChangeCode; break;
            case TEditEvent::Click: text = &e.OnClick, code = &e.OnClickCode; break;
            }
            code->clear();
            if (text->trimmed().isEmpty()) continue;
            auto an = CreateAnalyzer(EventContext(ev, e.Name), *vars_, *arrays_, *procs_);
            an->DM = &dm_;
            try {
                const int count = an->Compile(*text);
                if (count > 0) present_[static_cast<int>(ev)] = true;
                an->GetCode(*code);
            } catch (const ESyntaxError& err) {
                code->clear();
                ShowError(nullptr, CompileErrorText(ev, e.Name, err.Text()));
            } catch (const std::exception& err) {
                code->clear();
                ShowError(nullptr, CompileErrorText(ev, e.Name, QString::fromUtf8(err.what())));
            }
        }
    }
}

void TFormEditN::Watch(int index, QWidget* widget, bool focus, bool click) {
    if (!widget) return;
    widget->setProperty("Tag", index);
    if (focus) widget->setProperty("WatchFocus", true);
    if (click) widget->setProperty("WatchClick", true);
    // The work window already filters the application's events; the marks say which ones are this form's.
}

void TFormEditN::AttachHandlers() {
    const bool enter = present_[static_cast<int>(TEditEvent::Enter)];
    const bool exit = present_[static_cast<int>(TEditEvent::Exit)];
    const bool click = present_[static_cast<int>(TEditEvent::Click)];
    static const QSet<QString> focusKinds = {"RICHVIEW", "SPINEDIT",  "NUMERICEDIT", "MASKEDIT",  "COMBOEDIT",
                                             "COMBOBOX", "RADIOGROUP", "LISTBOX",    "CHECKBOX",  "DATEMONTH",
                                             "DATEEDIT"};
    static const QSet<QString> clickKinds = {"RICHVIEW", "SPINEDIT", "NUMERICEDIT", "MASKEDIT", "COMBOEDIT",
                                             "DATEMONTH"};
    static const QSet<QString> alwaysClick = {"COMBOBOX", "CHECKBOX", "STRINGGRID", "RADIOGROUP", "LISTBOX",
                                              "DATEEDIT"};
    for (int i = 0; i < items_.size(); ++i) {
        TElementRt& rt = *rt_[static_cast<size_t>(i)];
        if (!rt.Control) continue;
        const QString& k = items_[i].Type;
        if (alwaysClick.contains(k)) rt.Attached[static_cast<int>(TEditEvent::Click)] = true;
        if (k == u"STRINGGRID") {
            rt.Attached[static_cast<int>(TEditEvent::Enter)] = rt.Attached[static_cast<int>(TEditEvent::Exit)] = true;
            continue;
        }
        if (!focusKinds.contains(k) && !clickKinds.contains(k)) continue;
        // The date of a document is checked when it is left, whatever scripts the form has.
        const bool dateCheck = k == u"DATEEDIT" && items_[i].Name == u"date" && tableInfo_.Type == u"doc";
        const bool f = focusKinds.contains(k) && (enter || exit || dateCheck);
        const bool c = clickKinds.contains(k) && click;
        if (focusKinds.contains(k)) {
            rt.Attached[static_cast<int>(TEditEvent::Enter)] = enter;
            rt.Attached[static_cast<int>(TEditEvent::Exit)] = exit;
        }
        if (c) rt.Attached[static_cast<int>(TEditEvent::Click)] = true;
        if (!f && !c) continue;
        // The widgets that take the focus or the mouse.
        QList<QWidget*> targets;
        if (k == u"DATEMONTH") {
            auto* m = static_cast<TFrameMonth*>(rt.Control.data());
            targets << m->Year << m->MonthList;
        } else if (k == u"DATEEDIT") {
            targets << static_cast<TFrameDateCheck*>(rt.Control.data())->DateEdit;
        } else if (k == u"COMBOEDIT") {
            targets << rt.Edit;
        } else if (k == u"RADIOGROUP") {
            for (QAbstractButton* b : static_cast<TRadioGroup*>(rt.Control.data())->Group->buttons()) targets << b;
        } else if (k == u"RICHVIEW") {
            targets << rt.Rich->viewport() << rt.Rich;
        } else {
            targets << rt.Control;
        }
        for (QWidget* t : targets) Watch(i, t, f, c);
    }
}

bool TFormEditN::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Only the controls of this window count: other editors' controls carry the same marks.
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut || type == QEvent::MouseButtonRelease) &&
        watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched))) {
        const QVariant tag = watched->property("Tag");
        if (tag.isValid() && watched->property("WatchFocus").toBool() && type == QEvent::FocusIn) {
            OneItemEnter(tag.toInt());
        } else if (tag.isValid() && watched->property("WatchFocus").toBool() && type == QEvent::FocusOut) {
            OneItemExit(tag.toInt());
        } else if (tag.isValid() && watched->property("WatchClick").toBool() && type == QEvent::MouseButtonRelease) {
            OneItemClick(tag.toInt(), watched);
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

void TFormEditN::RunEvent(int index, TEditEvent event) {
    if (index < 0 || index >= items_.size()) return;
    TObjInfo& e = items_[index];
    const TOperList* code = nullptr;
    switch (event) {
    case TEditEvent::Activate:
        if (e.ActivateDone) return;
        code = &e.OnActivateCode;
        break;
    case TEditEvent::Enter: code = &e.OnEnterCode; break;
    case TEditEvent::Exit: code = &e.OnExitCode; break;
    case TEditEvent::Change:
        e.Changed = true;
        code = &e.OnChangeCode;
        break;
    case TEditEvent::Click: code = &e.OnClickCode; break;
    }
    if (code && !code->empty() && analyzer_) {
        try {
            ::Value result;
            analyzer_->Execute(*code, static_cast<int>(code->size()) - 1, result);
        } catch (const ESyntaxError& err) {
            ShowError(nullptr, RuntimeErrorText(event, e.Name, err.Text()));
        } catch (const sql::Error& err) {
            ShowError(nullptr, RuntimeErrorText(event, e.Name, err.Message()));
        } catch (const EScriptError& err) {
            ShowError(nullptr, RuntimeErrorText(event, e.Name, err.Message()));
        } catch (const std::exception& err) {
            ShowError(nullptr, RuntimeErrorText(event, e.Name, QString::fromUtf8(err.what())));
        }
    }
    if (event == TEditEvent::Activate) e.ActivateDone = true;
}

void TFormEditN::OneItemEnter(int index) {
    if (HandlerAttached(index, TEditEvent::Enter)) RunEvent(index, TEditEvent::Enter);
}

void TFormEditN::OneItemExit(int index) {
    if (index < 0 || index >= items_.size()) return;
    if (HandlerAttached(index, TEditEvent::Exit)) RunEvent(index, TEditEvent::Exit);
    const TObjInfo& e = items_[index];
    // The date of a document may not lie in a closed month.
    if (live_ && e.Type == u"DATEEDIT" && tableInfo_.Type == u"doc" && e.Name == u"date") {
        auto* frame = static_cast<TFrameDateCheck*>(ElementControl(index));
        const double date = frame->GetDate(QStringLiteral("D"));
        if (date != 0 && DateTimeToKey(1, QString(), date) < WorkPeriod()) {
            ShowError(frame->DateEdit, Lang(QStringLiteral("ErrorDateDoc")), true, -10, 50);
            frame->DateEdit->setFocus();
        }
    }
}

void TFormEditN::OneItemChange(int index) {
    if (!live_ || index < 0 || index >= items_.size()) return;
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    // A code picked in the enumeration window comes with the edit's text.
    if (rt.Edit && items_[index].Type == u"COMBOEDIT") {
        const QVariant picked = rt.Edit->property("PickedCode");
        if (picked.isValid() && !picked.toString().isEmpty()) {
            rt.Key = NumberText(picked.toString()).toLongLong();
            rt.Edit->setProperty("PickedCode", QVariant());
        }
    }
    RunEvent(index, TEditEvent::Change);
}

void TFormEditN::OneItemClick(int index, QObject* sender) {
    if (!live_ || index < 0 || index >= items_.size()) return;
    TObjInfo& e = items_[index];
    if (e.Type == u"STRINGGRID" && sender) {
        if (auto* frame = qobject_cast<TFrameStringGrid*>(ElementControl(index))) frame->UpdateButtons();
        e.Changed = true;
    }
    static const QSet<QString> marked = {"COMBOBOX", "CHECKBOX", "STRINGGRID", "RADIOGROUP", "LISTBOX", "DATEEDIT"};
    if (marked.contains(e.Type)) e.Changed = true;
    if (HandlerAttached(index, TEditEvent::Click) || e.Type == u"BITBTN") RunEvent(index, TEditEvent::Click);
}

// ---- filling

QString TFormEditN::RowText(const QString& column) const {
    if (!row_ || !row_->HasField(column)) return QString();
    return row_->AsString(column);
}

qint64 TFormEditN::NextCode(const QString& column) {
    auto ds = dm_.OpenRead({NextCodeSql(table_, column)});
    const qint64 max = ds->IsEmpty() ? 0 : ds->AsInteger(QStringLiteral("MaxValue"));
    return max;
}

void TFormEditN::SetCaption() {
    TStrucDb probe;
    TDMform::FindInfoRec(columns_, QStringLiteral("name"), probe);
    const bool hasName = probe.Name != u"*" && probe.Type == u"C";
    setWindowTitle(EditorCaption(formCaption_, mode_, table_, Lang(QStringLiteral("New")),
                                 [this](const QString& c) { return RowText(c); }, hasName));
}

void TFormEditN::LayoutPages() {
    // A one-page form may hide its tab header; the window is shorter by the header.
    const TObjInfo* form = nullptr;
    for (const TObjInfo& e : items_)
        if (e.Type == u"FORM") form = &e;
    squeezed_ = 0;
    Client->setGeometry(rect());
    RzPageControl1->setGeometry(Client->rect());
    if (form && form->Tabs && RzPageControl1->count() == 1) {
        squeezed_ = RzPageControl1->tabBar()->sizeHint().height();
        RzPageControl1->tabBar()->hide();
        RzPageControl1->setTabText(0, QString());
    }
}

void TFormEditN::FillControls() {
    LayoutPages();

    // The script analyzer of the handlers: the tables with the edited record (the owner's row too).
    analyzer_ = CreateAnalyzer(QStringLiteral("Edit form \"") + table_ + u'"', *vars_, *arrays_, *procs_);
    analyzer_->DM = &dm_;
    SetScriptEditor(*analyzer_, this);
    try {
        TScriptTables& tables = ScriptTables(*analyzer_);
        if (table_ == u"accounts") tables.AccountId = QString::number(mode_ == u"n" ? 0 : id_);
        const qint64 scriptId = mode_ == u"n" ? 0 : id_;
        tables.LoadTables(table_, static_cast<int>(scriptId));
        if (table_ != u"accounts") tables.AddTableFilter(table_, QStringLiteral("`id`=") + QString::number(scriptId));
        if (!tableInfo_.Ref.isEmpty() && !ownerId_.isEmpty())
            tables.OpenTableById(tableInfo_.Ref, ownerId_.toLongLong());
    } catch (const std::exception& err) {
        ShowError(nullptr, QString::fromUtf8(err.what()));
    }
    if (RzPageControl1->count() > 0) RzPageControl1->setCurrentIndex(0);
    dm_.SetRussian();
    SetCaption();

    for (int i = 0; i < items_.size(); ++i) {
        TObjInfo& e = items_[i];
        if (!rt_[static_cast<size_t>(i)]->Control) continue;
        try {
            LoadElementValue(i);
        } catch (const std::exception& err) {
            ShowError(nullptr, QString::fromUtf8(err.what()));
        }
        if (e.Type == u"BITBTN") {
            // Buttons on the window itself move up with the squeezed header (those on a page move with it).
            QWidget* b = ElementControl(i);
            if (e.Parent.isEmpty() && squeezed_ > 0) b->move(b->x(), b->y() - squeezed_ + 1);
            // The save button needs the Write right; the others keep their Enabled key.
            b->setEnabled(e.Name.toUpper() == u"BITBTN1"
                              ? ElementEnabled(exec_.Access.Write, tableInfo_, dateLocked_, e, false)
                              : e.Enabled);
        }
    }
    for (int i = 0; i < items_.size(); ++i)
        if (rt_[static_cast<size_t>(i)]->Control) RunEvent(i, TEditEvent::Activate);
    if (squeezed_ > 0 && !isMaximized()) resize(width(), height() - squeezed_);
    formSize_ = size();
    // The first enabled input takes the focus, when the user may write at all.
    if (exec_.Access.Write) {
        for (int i = 0; i < items_.size(); ++i) {
            if (!IsFirstFocusKind(items_[i].Type)) continue;
            QWidget* c = ElementControl(i);
            if (c && c->isEnabled() && c->parentWidget()) {
                if (QLineEdit* edit = ButtonEditLine(i)) edit->setFocus();
                else c->setFocus();
                break;
            }
        }
    }
}

void TFormEditN::LoadPicture(int index) {
    TObjInfo& e = items_[index];
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    const bool image = e.Type == u"IMAGE";
    if (mode_ == u"n" || !row_) return;
    const TPhotoPicture pic = ReadPhotoPicture(dm_, table_, Lower(e.IdHiperObj), image ? QStringLiteral("jpg")
                                                                                      : QStringLiteral("rvf"),
                                               static_cast<int>(id_));
    rt.PictureFound = pic.Found && mode_ == u"e";
    if (pic.Image.isEmpty()) return;
    if (image) {
        static_cast<TFrameImage*>(rt.Control.data())->LoadStored(pic.Image);
        return;
    }
    richdoc::Document doc;
    const richdoc::LoadResult r = richdoc::LoadDocument(pic.Image, doc);
    if (r.ok) {
        rt.Rich->setHtml(doc.Text().toHtml());
    } else {
        // A document this program cannot read is kept as it is and not offered for editing.
        rt.RichStored = pic.Image;
        rt.Rich->setPlainText(r.format == richdoc::DocFormat::OldFormat ? richdoc::OldFormatMessage() : r.error);
        rt.Rich->setReadOnly(true);
    }
}

void TFormEditN::LoadElementValue(int index) {
    TObjInfo& e = items_[index];
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    const QString& k = e.Type;
    if (k == u"RICHVIEW" || k == u"IMAGE") {
        if (k == u"RICHVIEW") rt.Rich->clear();
        LoadPicture(index);
        return;
    }
    if (!rt.Bound) {
        if (rt.Control && IsValueKind(k)) rt.Control->setEnabled(ElementEnabled(exec_.Access.Write, tableInfo_,
                                                                                dateLocked_, e, false));
        return;
    }
    const bool fromRow = mode_ != u"n" && row_;
    const QString value = fromRow ? RowText(e.Field) : QString();
    const QString column = e.Field;
    const bool enabled = ElementEnabled(exec_.Access.Write, tableInfo_, dateLocked_, e, true);
    // New keys: a new or copied record gets the next code or id.
    QString newKey;
    if (mode_ != u"e" && (column == u"code" || column == u"id")) {
        newKey = NextCodeValue(NextCode(column), column, tableInfo_.LenKey, tableInfo_.CodeFill);
        if (column == u"id") idElement_ = index;
    }
    // The reference table of the element, on the record's value, for the scripts.
    if (!e.Sprav.isEmpty() && analyzer_ && !rt.IsEnum) {
        try {
            ScriptTables(*analyzer_).OpenTableFiltered(e.Sprav, e.SortFields, k == u"COMBOBOX", value.toLongLong(),
                                                       e.Filter);
        } catch (const std::exception&) {
        }
    }
    if (k == u"SPINEDIT") {
        auto* box = static_cast<QSpinBox*>(rt.Control.data());
        box->setValue(!newKey.isEmpty() ? newKey.trimmed().toInt() : (fromRow ? value.toInt() : 0));
        box->setEnabled(enabled);
    } else if (k == u"NUMERICEDIT") {
        auto* box = static_cast<QDoubleSpinBox*>(rt.Control.data());
        box->setValue(!newKey.isEmpty() ? newKey.trimmed().toDouble() : (fromRow ? value.toDouble() : 0));
        box->setEnabled(enabled);
    } else if (k == u"MASKEDIT") {
        rt.Edit->setText(!newKey.isEmpty() ? newKey : value);
        rt.Edit->setEnabled(enabled);
    } else if (k == u"DATEMONTH") {
        auto* frame = static_cast<TFrameMonth*>(rt.Control.data());
        if (fromRow) frame->SetMonth(value);
        frame->SetEnabledAll(FieldEditable(tableInfo_, dateLocked_, e, true) && exec_.Access.Write);
    } else if (k == u"DATEEDIT") {
        auto* frame = static_cast<TFrameDateCheck*>(rt.Control.data());
        if (fromRow) frame->SetDate(row_->AsDateTime(column));
        else if (e.Name.toLower() == u"date" && (e.FieldType == u"D" || e.FieldType == u"DT"))
            frame->SetDate(tdt::Today());
        else
            frame->SetDate(0);
        rt.LoadedText = frame->DateEdit->text();
        frame->DateEdit->setEnabled(enabled);
    } else if (k == u"COMBOEDIT") {
        rt.Key = !newKey.isEmpty() ? newKey.trimmed().toLongLong() : (fromRow ? value.toLongLong() : 1);
        if (!fromRow && newKey.isEmpty() && !e.Sprav.isEmpty() && !rt.IsEnum) rt.Key = 0;
        rt.Edit->setText(!newKey.isEmpty() ? newKey : ComboEditDisplay(index));
        rt.Edit->setEnabled(enabled);
        if (rt.Button) rt.Button->setEnabled(enabled);
    } else if (k == u"COMBOBOX" && rt.Lookup) {
        auto* box = static_cast<QComboBox*>(rt.Control.data());
        FillLookup(index);
        rt.Key = value.toLongLong();
        box->setCurrentIndex(box->findData(rt.Key));
        box->setEnabled(enabled && !e.ReadOnly);
    } else if (k == u"COMBOBOX") {
        auto* box = static_cast<QComboBox*>(rt.Control.data());
        if (fromRow) box->setCurrentIndex(value.toInt() >= 0 && value.toInt() < box->count() ? value.toInt() : -1);
        box->setEnabled(enabled && !e.ReadOnly);
    } else if (k == u"LISTBOX") {
        auto* list = static_cast<QListWidget*>(rt.Control.data());
        if (fromRow) list->setCurrentRow(value.toInt());
        list->setEnabled(enabled);
    } else if (k == u"CHECKBOX") {
        auto* box = static_cast<QCheckBox*>(rt.Control.data());
        box->setChecked(fromRow && IsYes(value));
        box->setEnabled(enabled);
    } else if (k == u"RADIOGROUP") {
        auto* group = static_cast<TRadioGroup*>(rt.Control.data());
        if (fromRow) group->SetItemIndex(value.toInt());
        group->setEnabled(enabled);
    } else if (k == u"STRINGGRID") {
        auto* frame = static_cast<TFrameStringGrid*>(rt.Control.data());
        frame->SetValue(value);
        frame->Modified = false;
        frame->setEnabled(enabled);
    }
    if (rt.Clear) rt.Clear->setEnabled(enabled);
}

void TFormEditN::FillLookup(int index) {
    TObjInfo& e = items_[index];
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    auto* box = qobject_cast<QComboBox*>(rt.Control.data());
    if (!box || !rt.Lookup) return;
    box->clear();
    // The records of the reference table: the key ("code" of an enumeration, else "id") and the shown fields.
    std::unique_ptr<sql::Dataset> ds;
    const QStringList fields = e.Fields.split(u';', Qt::SkipEmptyParts);
    if (rt.IsEnum) {
        ds = dm_.OpenRead({QStringLiteral("select * from `listings` where `alias`=:alias order by `code`")},
                          {{QStringLiteral("alias"), Lower(e.Sprav)}});
    } else {
        QStringList lines{QStringLiteral("select * from `%1`").arg(sql::EscapeName(Lower(e.Sprav)))};
        if (!e.Filter.trimmed().isEmpty()) lines << QStringLiteral("where ") + e.Filter;
        if (!e.SortFields.trimmed().isEmpty()) lines << QStringLiteral("order by ") + e.SortFields;
        ds = dm_.OpenRead(lines);
    }
    const QString keyField = rt.IsEnum ? QStringLiteral("code") : QStringLiteral("id");
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList shown;
        for (const QString& f : fields)
            if (ds->HasField(f.trimmed())) shown << ds->AsString(f.trimmed()).trimmed();
        box->addItem(shown.join(QStringLiteral("  ")), ds->AsInteger(keyField));
    }
}

QString TFormEditN::ComboEditDisplay(int index) {
    TObjInfo& e = items_[index];
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    if (rt.IsEnum) {
        e.Fields = QStringLiteral("name");
        return dm_.NameEnum(e.Sprav, QString::number(rt.Key), QStringLiteral("name"));
    }
    QString text = mode_ != u"n" ? RowText(e.Field) : QString();
    if (e.Fields.isEmpty() || e.Sprav.isEmpty()) return text;
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select * from `%1`").arg(sql::EscapeName(Lower(e.Sprav))),
                                QStringLiteral("where `id`=:id")},
                               {{QStringLiteral("id"), rt.Key}});
        if (ds->IsEmpty()) return text;
        if (analyzer_) ScriptTables(*analyzer_).OpenTableById(e.Sprav, rt.Key);
        return ComboEditText(e.Fields, [&](const QString& c) {
            return ds->HasField(c) ? ds->AsString(c).trimmed() : QString();
        });
    } catch (const std::exception&) {
        return text;
    }
}

// ---- picks and buttons

void TFormEditN::ButtonClick(int index) {
    if (index < 0 || index >= items_.size()) return;
    TObjInfo& e = items_[index];
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    const QString mode = Lower(e.ButtonMode);
    if (mode == u"file" || mode == u"directory") {
        FileDialogRequest r;
        r.Kind = mode == u"file" ? FileDialogKind::Open : FileDialogKind::Folder;
        if (mode == u"file" && !e.EditMask.isEmpty()) {
            QString exts;
            for (const QString& x : e.EditMask.split(u',', Qt::SkipEmptyParts)) exts += x.trimmed() + u';';
            r.Filter = FileFilterQt(exts);
            r.DefaultExt = GetListItem(exts, 1, QStringLiteral(";"));
        }
        const QString chosen = FileDialogs().Choose(r);
        if (!chosen.isEmpty()) rt.Edit->setText(chosen);
    }
    if (e.Sprav.isEmpty()) return;
    TExecute list;
    list.ObjectKind = QStringLiteral("file");
    list.ObjectAlias = Lower(e.Sprav);
    list.Table = Lower(e.Sprav);
    list.Command = QStringLiteral("list");
    if (rt.IsEnum) {
        list.Access = exec_.Access;
        Windows().Open(QStringLiteral("enumeration"), {{QStringLiteral("Table"), list.ObjectAlias},
                                                       {QStringLiteral("Execute"), QVariant::fromValue(list)},
                                                       {QStringLiteral("LocateValue"), QString::number(rt.Key)},
                                                       {QStringLiteral("CallerName"), objectName()},
                                                       {QStringLiteral("CallerEdit"),
                                                        QVariant::fromValue<QObject*>(rt.Edit.data())}});
        return;
    }
    if (e.ButtonSelect) {
        if (auto* main = dynamic_cast<TForm1*>(&dm_.Shell())) list.Access = main->SetAccess(list.Table, true);
        else list.Access.Read = list.Access.Show = true;
        Windows().Open(QStringLiteral("list"), {{QStringLiteral("Execute"), QVariant::fromValue(list)},
                                                {QStringLiteral("LocateValue"), rt.Edit->text()},
                                                {QStringLiteral("LocateField"), QStringLiteral("code")},
                                                {QStringLiteral("CallerName"), objectName()},
                                                {QStringLiteral("CallerEdit"),
                                                 QVariant::fromValue<QObject*>(rt.Edit.data())}});
        return;
    }
    list.Access.Table = list.Table;
    Windows().Open(QStringLiteral("list"), {{QStringLiteral("Execute"), QVariant::fromValue(list)},
                                            {QStringLiteral("LocateValue"), QString::number(rt.Key)},
                                            {QStringLiteral("LocateField"), QStringLiteral("#")},
                                            {QStringLiteral("CallerName"), objectName()},
                                            {QStringLiteral("CallerEdit"),
                                             QVariant::fromValue<QObject*>(rt.Edit.data())}});
}

void TFormEditN::TakePickedValue(int element, qint64 id, QLineEdit*) {
    if (element <= 0 || element >= items_.size()) return;
    TObjInfo& e = items_[element];
    TElementRt& rt = *rt_[static_cast<size_t>(element)];
    rt.Key = id;
    e.ActivateDone = false;
    e.Changed = true;
    if (rt.Edit) rt.Edit->setText(ComboEditDisplay(element));
    RunEvent(element, TEditEvent::Activate);
    ShowWorkWindow(this);
}

void TFormEditN::ButtonClearClick(const QString& buttonName) {
    const int index = ElementIndex(buttonName.left(buttonName.size() - 6));
    if (index < 0) return;
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    if (auto* box = qobject_cast<QComboBox*>(ElementControl(index))) {
        if (rt.Lookup) {
            rt.Key = 0;
            box->setCurrentIndex(box->findData(0));
        } else {
            box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        }
    }
    items_[index].Changed = true;
}

// ---- values and the save

QString TFormEditN::ElementValue(int index) {
    if (index < 0 || index >= items_.size()) return QString();
    TObjInfo& e = items_[index];
    TElementRt& rt = *rt_[static_cast<size_t>(index)];
    if (!rt.Bound || !rt.Control) return QString();
    const QString& k = e.Type;
    QString value;
    if (k == u"DATEMONTH") {
        value = static_cast<TFrameMonth*>(rt.Control.data())->Month();
    } else if (k == u"DATEEDIT") {
        auto* frame = static_cast<TFrameDateCheck*>(rt.Control.data());
        const double date = frame->GetDate(QStringLiteral("D"));
        value = e.FieldType == u"D" ? tdt::ToSqlDate(date)
                                    : tdt::ToSqlDateTime(date == 0 ? 0 : date + tdt::TimeOf(tdt::Now()));
    } else if (k == u"COMBOEDIT") {
        value = QString::number(rt.Key);
    } else if (k == u"COMBOBOX" && rt.Lookup) {
        auto* box = static_cast<QComboBox*>(rt.Control.data());
        value = box->currentIndex() >= 0 ? QString::number(box->currentData().toLongLong()) : QStringLiteral("0");
    } else if (k == u"COMBOBOX") {
        value = QString::number(static_cast<QComboBox*>(rt.Control.data())->currentIndex());
    } else if (k == u"RADIOGROUP") {
        value = QString::number(static_cast<TRadioGroup*>(rt.Control.data())->ItemIndex());
    } else if (k == u"LISTBOX") {
        value = QString::number(static_cast<QListWidget*>(rt.Control.data())->currentRow());
    } else if (k == u"CHECKBOX") {
        value = BoolToDigit(static_cast<QCheckBox*>(rt.Control.data())->isChecked());
    } else if (k == u"STRINGGRID") {
        value = static_cast<TFrameStringGrid*>(rt.Control.data())->Value();
    } else if (k == u"SPINEDIT") {
        value = QString::number(static_cast<QSpinBox*>(rt.Control.data())->value());
    } else if (k == u"NUMERICEDIT") {
        value = NumericValueText(static_cast<QDoubleSpinBox*>(rt.Control.data())->value());
    } else if (k == u"MASKEDIT") {
        if (e.Field == u"code") {
            const QString padded = TDMform::Ret_acc(rt.Edit->text(), !tableInfo_.CodeFill.isEmpty());
            if (padded != rt.Edit->text()) rt.Edit->setText(padded);
        }
        value = MaskedValue(rt.Edit->displayText(), rt.Mask);
        if (rt.Mask.Mask.isEmpty()) value = rt.Edit->text();
        if (e.FieldType == u"N") value = NumberText(value);
    }
    rt.Quoted = u'"' + value + u'"';
    return value;
}

std::vector<TWrittenValue> TFormEditN::ChangedValues(bool all) {
    std::vector<TWrittenValue> out;
    for (int i = 0; i < items_.size(); ++i) {
        TElementRt& rt = *rt_[static_cast<size_t>(i)];
        if (!rt.Bound || !rt.Control) continue;
        TObjInfo& e = items_[i];
        if (!all) {
            if (e.Type == u"DATEEDIT")
                e.Changed = static_cast<TFrameDateCheck*>(rt.Control.data())->DateEdit->text() != rt.LoadedText;
            else if (e.Type == u"STRINGGRID")
                e.Changed = static_cast<TFrameStringGrid*>(rt.Control.data())->Modified;
            if (!e.Changed) continue;
        }
        out.push_back({e.Field, e.Name, ElementValue(i)});
    }
    return out;
}

void TFormEditN::WritePictures(qint64 id) {
    sql::Connection& c = dm_.Conn();
    for (int i = 0; i < items_.size(); ++i) {
        TObjInfo& e = items_[i];
        TElementRt& rt = *rt_[static_cast<size_t>(i)];
        if ((e.Type != u"IMAGE" && e.Type != u"RICHVIEW") || e.Name.isEmpty() || !rt.Control) continue;
        const bool image = e.Type == u"IMAGE";
        QByteArray bytes;
        if (image) {
            auto* frame = static_cast<TFrameImage*>(rt.Control.data());
            if (!frame->PictureLoaded) continue;
            bytes = frame->PictureBytes();
        } else {
            if (!rt.RichChanged || !rt.RichStored.isEmpty()) continue;
            richdoc::Document doc;
            doc.Text().setHtml(rt.Rich->toHtml());
            bytes = richdoc::SaveContainer(doc);
        }
        const QString type = image ? QStringLiteral("jpg") : QStringLiteral("rvf");
        const QVariantMap key{{QStringLiteral("table"), table_},
                              {QStringLiteral("alias"), Lower(e.IdHiperObj)},
                              {QStringLiteral("type"), type}};
        if (!rt.PictureFound) {
            sql::Query q(c);
            q.Add(QStringLiteral("INSERT into `Photo` "))
                .Add(QStringLiteral("(`table`, `alias`, `type`, `idowner`, `date_ins`, `author`) "))
                .Add(QStringLiteral(" VALUES (:table, :alias, :type, ") + QString::number(id) + QStringLiteral(", '") +
                     tdt::ToSqlDateTime(tdt::Now()) + QStringLiteral("', ") + QString::number(dm_.AuthorId) +
                     QStringLiteral(" )"));
            for (auto it = key.begin(); it != key.end(); ++it) q.Bind(it.key(), it.value());
            q.Exec();
        }
        sql::Query q(c);
        q.Add(QStringLiteral("UPDATE `photo` SET "))
            .Add(QStringLiteral("`Name`=\"RichViewEdit save\""))
            .Add(QStringLiteral(",`Image`=:Image"))
            .Add(QStringLiteral(",`author`=") + QString::number(dm_.AuthorId))
            .Add(QStringLiteral("where Lower(`Table`)=:table and Lower(`Alias`)=:alias and Lower(`Type`)=:type"))
            .Add(QStringLiteral("and `idowner`=") + QString::number(id));
        for (auto it = key.begin(); it != key.end(); ++it) q.Bind(it.key(), it.value());
        q.Bind(QStringLiteral("Image"), bytes);
        q.Exec();
    }
}

void TFormEditN::WriteRecord() {
    const bool insert = mode_ != u"e";
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    std::vector<TWrittenValue> values = ChangedValues(insert);
    bool pictures = false;
    for (size_t i = 0; i < rt_.size(); ++i) {
        const TElementRt& rt = *rt_[i];
        if (auto* frame = qobject_cast<TFrameImage*>(rt.Control.data()); frame && frame->PictureLoaded) pictures = true;
        if (rt.Rich && rt.RichChanged && rt.RichStored.isEmpty()) pictures = true;
    }
    if (!insert && values.empty() && !pictures) {
        savedId_ = 0;
        return;  // nothing changed: nothing is written
    }
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) throw sql::Error(0, dm_.LastError);
    // The row, its pictures and its journal row go together.
    try {
        c->SetAutoCommit(false);
        qint64 id = id_;
        if (insert) {
            // A copy belongs to the owner of its source; a new record to the owner table's current record.
            lastStatement_ = InsertStatement(table_, ownerId_.isEmpty() ? QString() : NumberText(ownerId_), values,
                                             now, dm_.AuthorId);
            sql::Query q(*c);
            for (const QString& l : lastStatement_.Lines) q.Add(l);
            for (auto it = lastStatement_.Params.begin(); it != lastStatement_.Params.end(); ++it)
                q.Bind(it.key(), it.value());
            q.Exec();
            id = idElement_ >= 0 ? ElementValue(idElement_).toLongLong() : static_cast<qint64>(c->LastInsertId());
        } else if (!values.empty()) {
            lastStatement_ = UpdateStatement(table_, values, now, dm_.AuthorId, id_);
            sql::Query q(*c);
            for (const QString& l : lastStatement_.Lines) q.Add(l);
            for (auto it = lastStatement_.Params.begin(); it != lastStatement_.Params.end(); ++it)
                q.Bind(it.key(), it.value());
            q.Exec();
        }
        WritePictures(id);
        TDMform::TJurOp op;
        TDMform::InitJurOp(insert ? 4 : 5, table_, static_cast<int>(id), lastStatement_.JournalInfo, op);
        dm_.WriteJurOp(op);
        c->Commit();
        savedId_ = id;
    } catch (...) {
        try {
            c->Rollback();
        } catch (const sql::Error&) {
        }
        throw;
    }
    dm_.MarkChanged(table_, static_cast<int>(savedId_));
}

bool TFormEditN::Save() {
    if (saving_) return false;
    if (dm_.RetVersionMySQL(true).isEmpty()) return false;
    dm_.ErrorMark = false;
    saving_ = true;
    const bool insert = mode_ != u"e";
    try {
        WriteRecord();
    } catch (const sql::Error& e) {
        saving_ = false;
        ShowError(nullptr, Lang(insert ? QStringLiteral("ErrAddTableEntries") : QStringLiteral("ErrCorTableEntries")) +
                               QStringLiteral(" \"") + table_ + QStringLiteral("\". ") + Lang(QStringLiteral("Error")) +
                               u' ' + e.Message());
        return false;
    } catch (const std::exception& e) {
        saving_ = false;
        ShowError(nullptr, Lang(QStringLiteral("ErrorWrite")) + u'(' + QString::fromUtf8(e.what()) + u')');
        return false;
    }
    const int button = BitBtn1 ? BitBtn1->property("Tag").toInt() : -1;
    if (button >= 0) RunEvent(button, TEditEvent::Click);
    saving_ = false;
    CloseWindow();
    return true;
}

void TFormEditN::CloseClick() {
    const int button = BitBtn2 ? BitBtn2->property("Tag").toInt() : -1;
    if (button >= 0) RunEvent(button, TEditEvent::Click);
    CloseWindow();
}

QSize TFormEditN::sizeHint() const { return formSize_.isValid() ? formSize_ : TWorkWindow::sizeHint(); }

void TFormEditN::resizeEvent(QResizeEvent* event) {
    TWorkWindow::resizeEvent(event);
    if (Client) {
        Client->setGeometry(rect());
        RzPageControl1->setGeometry(Client->rect());
        RzPageControl1->lower();
    }
}

void TFormEditN::closeEvent(QCloseEvent* event) {
    live_ = false;
    TWorkWindow::closeEvent(event);
}

void RegisterEditorWindows(TDMform& dm) {
    Windows().Register(QStringLiteral("editor"), [&dm](const QVariantMap& args) {
        const TExecute exec = args.value(QStringLiteral("Execute")).value<TExecute>();
        if ((exec.ObjectKind == u"report" || dm.EditorHandOver.Kind == u"report") &&
            Windows().Has(QStringLiteral("editreport")))
            return Windows().Open(QStringLiteral("editreport"), args);
        auto* w = new TFormEditN(dm);
        const bool ok = w->Execute(args.value(QStringLiteral("Execute")).value<TExecute>(),
                                   args.value(QStringLiteral("Id")).toInt(), args.value(QStringLiteral("Mode")).toString());
        if (!ok) w->deleteLater();
        return ok;
    });
}
