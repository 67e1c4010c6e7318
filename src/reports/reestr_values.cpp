// The register's values: a script value as a cell, a cell as text, sorting, exact sums, pages and header groups.
#include "reports/reestr_model.h"

#include "common/numbers.h"
#include "common/text_helpers.h"
#include "platform/tdatetime.h"
#include "script/analyzer.h"

#include <algorithm>
#include <cmath>

namespace {

// 10^decimals for the exact sums (decimals beyond 9 are summed as 9).
qint64 Scale(int decimals) {
    qint64 s = 1;
    // The loop runs once per decimal, so 2 gives 100, and a negative count runs no turn and gives
    // 1.
    for (int i = 0; i < std::clamp(decimals, 0, 9); ++i) s *= 10;
    return s;
}

}  // namespace

// Zero stands for no date and gives an empty text. A time of exactly midnight is dropped, so a
// text such as "2024-03-05 00:00:00" keeps only its date part; the 9 characters cut are the space
// and the time.
QString StoredDateText(double date) {
    if (date == 0) return {};
    QString text = tdt::ToSqlDateTime(date);
    if (text.endsWith(QLatin1String(" 00:00:00"))) text.chop(9);
    return text;
}

// The column's type, not the value's kind, decides which half of the cell is filled: Number for
// "N", Text for the rest. SortRows, ColumnSums and FormattedValue pick the half to read by the
// same type test, so the tests must stay in step.
TReestrCell MakeCell(const TInfoColumn& column, const ::Value& value) {
    TReestrCell cell;
    const QString type = column.Type.trimmed().toUpper();
    if (type == QLatin1String("N")) {
        // Stays 0 for a value of another kind, and a text that does not parse as a number also
        // gives 0.
        double n = 0;
        if (value.IsNumeric() || value.Kind() == ValueKind::Logical) n = value.ToNumber();
        else if (value.Kind() == ValueKind::Date) n = value.RawFloat();
        else if (value.Kind() == ValueKind::Text) n = value.RawText().trimmed().toDouble();
        // NaN and infinity become 0: a NaN would compare as equal to every number in SortRows and
        // break its ordering, and llround in ColumnSums has no defined result for it.
        cell.Number = std::isfinite(n) ? RoundValue(std::min<int>(column.Dec, 18), n) : 0;
        return cell;
    }
    if (type == QLatin1String("D") || type == QLatin1String("DT")) {
        if (value.Kind() == ValueKind::Date || value.IsNumeric()) cell.Text = StoredDateText(value.ToNumber());
        else if (value.Kind() == ValueKind::Text) cell.Text = value.RawText().trimmed();
        return cell;
    }
    if (type == QLatin1String("L")) {
        // Texts count as true only as 1, T, TRUE or X, whatever their case and outer spaces. The
        // cell keeps "1" or nothing, and FormattedValue turns the "1" into the X shown.
        bool on = false;
        if (value.Kind() == ValueKind::Logical) on = value.RawLogical();
        else if (value.IsNumeric()) on = value.ToNumber() != 0;
        else if (value.Kind() == ValueKind::Text) {
            const QString t = value.RawText().trimmed().toUpper();
            on = t == QLatin1String("1") || t == QLatin1String("T") || t == QLatin1String("TRUE") ||
                 t == QLatin1String("X");
        }
        cell.Text = on ? QStringLiteral("1") : QString();
        return cell;
    }
    // The remaining types are text. A logical is stored here directly as X, because FormattedValue
    // only changes the case of such a cell and would show a "1" as it is.
    if (value.IsEmpty() || value.IsNull()) return cell;
    if (value.Kind() == ValueKind::Date) cell.Text = StoredDateText(value.RawFloat());
    else if (value.Kind() == ValueKind::Logical) cell.Text = value.RawLogical() ? QStringLiteral("X") : QString();
    else cell.Text = value.ToText();
    return cell;
}

// The row number formula is tested before the type, so for such a column the cell's content is not
// used.
QString FormattedValue(const TInfoColumn& column, const TReestrCell& cell, int rowNumber) {
    if (IsRowNumberFormula(column.Formula)) return QString::number(rowNumber);
    const QString type = column.Type.trimmed().toUpper();
    if (type == QLatin1String("N"))
        return FormatNumberStyle(column.Len, std::min<int>(column.Dec, 18), column.Format, cell.Number, true);
    if (type == QLatin1String("L")) return cell.Text == QLatin1String("1") ? QStringLiteral("X") : QString();
    if (type == QLatin1String("D") || type == QLatin1String("DT")) return cell.Text;
    return ChangeCase(cell.Text, column.Format);
}

// A negative Align means none was chosen and the type decides: 2 for numbers, 1 for logicals, 0
// for the rest. Chosen values above 2 are held at 2.
int ColumnAlign(const TInfoColumn& column) {
    if (column.Align >= 0) return std::min(column.Align, 2);
    const QString type = column.Type.trimmed().toUpper();
    if (type == QLatin1String("N")) return 2;
    if (type == QLatin1String("L")) return 1;
    return 0;
}

// The keys are taken in column order, so a flagged column further left outranks those after it.
// Each row must hold a cell for every key column, as the cells are read without a range check.
void SortRows(std::vector<TReestrRow>& rows, const TArrInfoColumn& columns, bool descending) {
    struct Key {
        int Index;
        bool Number;
    };
    std::vector<Key> keys;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].Sorting) keys.push_back({i, columns[i].Type.trimmed().toUpper() == QLatin1String("N")});
    // With no column flagged the first one is the key. With no columns at all there is no key,
    // every pair counts as equal and the rows keep their order.
    if (keys.empty() && !columns.isEmpty())
        keys.push_back({0, columns[0].Type.trimmed().toUpper() == QLatin1String("N")});
    auto less = [&](const TReestrRow& a, const TReestrRow& b) {
        for (const Key& k : keys) {
            const TReestrCell& x = a[std::size_t(k.Index)];
            const TReestrCell& y = b[std::size_t(k.Index)];
            int c = 0;
            if (k.Number) c = x.Number < y.Number ? -1 : (y.Number < x.Number ? 1 : 0);
            else c = x.Text.compare(y.Text, Qt::CaseInsensitive);
            // Descending flips each comparison instead of reversing the sorted list, so with the
            // stable sort equal rows keep their original order in both directions.
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::stable_sort(rows.begin(), rows.end(), less);
}

// The result has one entry per column, and columns that are not summed keep 0 so that the indexes
// still match.
std::vector<double> ColumnSums(const std::vector<TReestrRow>& rows, const TArrInfoColumn& columns) {
    std::vector<double> sums(std::size_t(columns.size()), 0.0);
    for (int i = 0; i < columns.size(); ++i) {
        const TInfoColumn& c = columns[i];
        if (!c.SumResult || c.Type.trimmed().toUpper() != QLatin1String("N")) continue;
        const qint64 scale = Scale(c.Dec);
        qint64 units = 0;
        // Each number becomes whole units before it is added, so binary fractions do not pile up:
        // with 2 decimals 0.10 and 0.20 add as 10 + 20 = 30 and give 0.30.
        for (const TReestrRow& r : rows) units += std::llround(r[std::size_t(i)].Number * double(scale));
        sums[std::size_t(i)] = RoundValue(c.Dec, double(units) / double(scale));
    }
    return sums;
}

// The first page may have its own size: 25 rows with rowsList 10 and rowsFirst 6 give 6, 10, 9.
// The sizes add up to rowCount.
std::vector<int> PageSizes(int rowCount, int rowsList, int rowsFirst) {
    std::vector<int> pages;
    if (rowCount <= 0) return pages;
    // Without a page size everything goes on one page, and rowsFirst is then ignored.
    if (rowsList <= 0) return {rowCount};
    int left = rowCount;
    int first = rowsFirst > 0 ? rowsFirst : rowsList;
    pages.push_back(std::min(left, first));
    left -= pages.back();
    while (left > 0) {
        pages.push_back(std::min(left, rowsList));
        left -= pages.back();
    }
    return pages;
}

// Groups A, A, none, B give 2, 0, 0, 1. A 0 means either a column without a group or one covered
// by the span that starts to its left. Only neighbours are joined, so A, none, A gives 1, 0, 1.
std::vector<int> GroupSpans(const TArrInfoColumn& columns) {
    std::vector<int> spans(std::size_t(columns.size()), 0);
    for (int i = 0; i < columns.size();) {
        const QString group = columns[i].Group.trimmed();
        // Starting one past i makes the outer loop advance even for a column without a group.
        int j = i + 1;
        if (!group.isEmpty())
            while (j < columns.size() && columns[j].Group.trimmed() == group) ++j;
        if (!group.isEmpty()) spans[std::size_t(i)] = j - i;
        i = j;
    }
    return spans;
}
