// The state and rules of the period dialog without its widgets: a range of whole months (the Month tab) or of
// days (the Day tab), the quick picks, the caption under the pickers, and when OK may be pressed. Periods come
// and go as "yyyymm" texts (months) or "yyyymmdd" texts (days).
#pragma once

#include "windows/date_frames_model.h"

#include <QString>
#include <QStringList>

class TPeriodModel {
public:
    enum class Tone { Plain, Good, Bad };  // the caption's colour: default, blue, red

    // Opening: the pickers from the two texts; day mode when the start text has eight characters.
    void Open(const QString& date1, const QString& date2, const QString& format, const QString& info, bool allowDays);

    // ---- the Month tab; every change keeps the start not after the end
    void SetYear1(int year);   // raising the start year lifts the end year to it
    void SetYear2(int year);   // lowering the end year lowers the start year to it
    void SetMonth1(int month);  // 1..12
    void SetMonth2(int month);
    // Moves the start (mode 1, the end follows when it would lie before it) or the end (mode 2, the start
    // follows when it would lie after it) by a number of months.
    void Shift(int mode, int months);
    // "1Q".."4Q", "HalfYear", "9months", "Year", or a month "1".."12" alone, in the start year; the day edits
    // become the first day of the start month and the last day of the end month.
    void QuickPick(const QString& item);
    static const QStringList& QuickPickItems();

    // ---- the Day tab
    void SetDayText(int which, const QString& text);  // 1 or 2, "dd.mm.yyyy"
    void ShiftDay(int which, int days);               // a valid date moves by days
    bool DayValid(int which) const;

    void SetDayTab(bool on) { dayTab_ = on; }
    void SetFormat(const QString& format) { format_ = format; }

    // ---- what the dialog shows
    int Year1() const { return months_.Year1; }
    int Month1() const { return months_.Month1; }
    int Year2() const { return months_.Year2; }
    int Month2() const { return months_.Month2; }
    const QString& DayText1() const { return day1_; }
    const QString& DayText2() const { return day2_; }
    bool DayTab() const { return dayTab_; }
    bool AllowDays() const { return allowDays_; }
    const QString& Format() const { return format_; }
    bool FormatEnabled() const { return format_.size() == 1; }
    bool ExcelFormat() const { return format_.startsWith(QLatin1Char('1')); }
    const QString& Info() const { return info_; }
    // The caption under the pickers and its colour.
    QString Caption() const;
    Tone CaptionTone() const;
    bool OkEnabled() const;

    // Closing: the format always; the Month tab writes both months (also after Cancel); the Day tab writes both
    // days when OK may be pressed, otherwise the texts stay as they came.
    void Close(QString& date1, QString& date2, QString& format) const;

    // The months as "yyyymm".
    QString Period1() const;
    QString Period2() const;

private:
    void UpdateMonthCaption();

    TMonthPeriod months_;
    QString day1_, day2_;
    bool dayTab_ = false;
    bool allowDays_ = false;
    QString format_;
    QString info_;
    QString monthCaption_;
};
