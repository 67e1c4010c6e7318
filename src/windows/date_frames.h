// The date frames that forms, report dialogs and billing windows embed:
// - TFrameDate: a period, as two dates (style "D") or as two months with their years (style "M"), with a menu of
//   quick choices (quarters, half-year, nine months, year, single months);
// - TFrameMonth: one month of one year (a working period "yyyymm");
// - TFrameDateCheck: one date field whose border turns red while its text is no valid date; by the element's
//   FormatDate it shows and takes a whole date "dd.mm.yyyy" or a month "yyyy.mm".
#pragma once

#include "common/form_desc.h"
#include "windows/date_frames_model.h"

#include <QFrame>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;

// Two small arrow buttons, one above the other, that step a value back and forth.
class TSpinButtons : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButtons(QWidget* parent = nullptr);
signals:
    void Step(int delta);  // +1 up, -1 down
protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* UpButton;    // named "UpButton"
    QToolButton* DownButton;  // named "DownButton"
};

// A date field inside a one-pixel border whose colour tells whether the text is a valid date.
class TDateBorder : public QFrame {
    Q_OBJECT
public:
    explicit TDateBorder(QWidget* parent = nullptr);
    // The date field inside the border.
    QLineEdit* Field() const { return Edit; }
    void SetInvalid(bool invalid);
    bool Invalid() const { return invalid_; }
    // The colour of the border: red while invalid, the button face otherwise.
    QColor BorderColor() const;
signals:
    void Clicked();
protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
private:
    QLineEdit* Edit;
    bool invalid_ = false;
};

// The configuration of a period frame from a form element (a SystemDate): style, caption and the four parts shown.
TViewPeriodDate PeriodViewOf(const TObjInfo& element);

class TFrameDate : public QWidget {
    Q_OBJECT
public:
    explicit TFrameDate(QWidget* parent = nullptr);
    ~TFrameDate() override;

    void InitFrame(const TViewPeriodDate& view);
    void GetPeriod(TDateRange& range) const;
    void GetPeriodText(QString& text) const;
    void SetCaption(const QString& text);
    void SetStyle(const QString& style);
    void SetDesignView();
    void SetPeriod(const TDateRange& range);
    void SetDates(double date1, double date2);

    // Runs the quick choice of the menu item with this name ("Id1".."Id7", "M1".."M12").
    void QuickChoice(const QString& item);
    // Leaving the frame: in the day view the order flag is set when the start lies after the end, and the
    // start date takes the focus.
    void FrameExit();
    bool DayView() const;
    QSize sizeHint() const override;
    const QString& Style() const { return style_; }
    const TMonthPeriod& Months() const { return months_; }
    // The three error flags of the day view.
    bool StartInvalid() const { return errStart_; }
    bool EndInvalid() const { return errEnd_; }
    bool OrderInvalid() const { return errOrder_; }

signals:
    void Changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The parts (their names are the frame's component names).
    QGroupBox* GroupDay;
    QLabel* LabelDay;        // the period label of the day view
    QLabel* LabelBeginDay;
    QLabel* LabelEndDay;
    TDateBorder* BorderStart;
    TDateBorder* BorderEnd;
    QLineEdit* DateStart;
    QLineEdit* DateEnd;
    QToolButton* ButtonDay;  // quick choices
    QGroupBox* GroupMonth;
    QLabel* LabelMonth;
    QLabel* LabelBeginMonth;
    QLabel* LabelEndMonth;
    QSpinBox* YearStart;
    QSpinBox* YearEnd;
    QComboBox* MonthStart;
    QComboBox* MonthEnd;
    TSpinButtons* SpinStart;
    TSpinButtons* SpinEnd;
    QToolButton* ButtonMonth;
    QMenu* QuickMenu;

    void Arrange();
    void ShowMonths();
    void MonthsChanged();
    void DateEdited(TDateBorder* border, bool& flag);
    void RefreshDayLabel();
    void RefreshMonthLabel();
    void OnFocusChanged(QWidget* old, QWidget* now);

    QString style_ = QStringLiteral("D");
    QString caption_ = QStringLiteral("DateRange");
    TViewPeriodDate view_;
    TMonthPeriod months_;
    bool errStart_ = false;
    bool errEnd_ = false;
    bool errOrder_ = false;
    bool updating_ = false;
    QSize autoSize_;  // the size the frame gave itself, until its host sizes it
};

class TFrameMonth : public QWidget {
    Q_OBJECT
public:
    explicit TFrameMonth(QWidget* parent = nullptr);

    void InitFrame(const TObjInfo& info);
    void SetMonth(const QString& yearMonth);
    void GetMonth(QString& text) const;
    QString Month() const;
    void SetEnabledAll(bool enabled);
    // One month back or forward, across year ends.
    void StepMonth(int delta);
    // The year and month boxes (the record editor tags them and finds the control a message is shown at).
    QSpinBox* YearBox() const { return Year; }
    QComboBox* MonthBox() const { return MonthList; }

signals:
    void Changed();

private:
    QSpinBox* Year;
    QComboBox* MonthList;
    TSpinButtons* Spin;
};

class TFrameDateCheck : public QWidget {
    Q_OBJECT
public:
    explicit TFrameDateCheck(QWidget* parent = nullptr);

    void InitFrame(const TObjInfo& info, int tag);
    void SetDate(double date);
    bool Modified() const;
    // The date shown (a month: its first day); an invalid text is first replaced by the date last set. Mode "D"
    // gives the date alone, any other mode the date with the time of day now (to the second).
    double GetDate(const QString& mode);
    // The check of the text (on every change and on a click of the frame): the flag and the border colour.
    void CheckText();
    // Leaving the field: an invalid text shows "WrongDate!!!" at the field.
    void FieldExit();
    bool Invalid() const { return invalid_; }
    int Tag() const { return tag_; }
    const TObjInfo& Info() const { return info_; }

    // The date field (the record editor tags it and shows its messages there).
    QLineEdit* DateField() const { return DateEdit; }

signals:
    void Clicked();
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TDateBorder* Border;
    QLineEdit* DateEdit;
    TObjInfo info_;
    TDateFieldFormat format_ = TDateFieldFormat::Day;  // by the element's FormatDate
    int tag_ = 0;
    QString remembered_;
    bool invalid_ = false;
};
