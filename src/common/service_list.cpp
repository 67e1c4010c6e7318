#include "common/service_list.h"

#include "common/convert_error.h"
#include "common/numbers.h"

#include <QList>
#include <QStringView>

namespace {

// Reads the entries. Strict: a malformed entry raises (an entry of other than three parts as a service list
// error, a part that is no whole number as the number's conversion error); else false for a malformed list.
bool ReadEntries(const QString& list, std::vector<TServiceListEntry>& entries, bool strict, ExtraParts extra) {
    if (ReadPlainServiceList(list, entries)) return true;
    entries.clear();
    const QList<QStringView> parts = QStringView(list).split(QLatin1Char(';'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts.at(i);
        if (i == parts.size() - 1 && part.trimmed().isEmpty()) break;
        QList<QStringView> fields = part.split(QLatin1Char(','));
        if (extra == ExtraParts::Drop && fields.size() > 3) fields.resize(3);
        TServiceListEntry e;
        if (fields.size() == 3 && TryStrToInt(fields.at(0).toString(), e.Service) &&
            TryStrToInt(fields.at(1).toString(), e.Percent) && TryStrToInt(fields.at(2).toString(), e.Tariff)) {
            entries.push_back(e);
            continue;
        }
        entries.clear();
        if (!strict) return false;
        if (fields.size() != 3)
            throw EConvertError(QStringLiteral("'%1' is not a valid service list entry").arg(part));
        for (const QStringView f : fields) StrToInt(f.toString());  // raises for the first that is no number
    }
    return true;
}

}  // namespace

bool ReadPlainServiceList(const QString& list, std::vector<TServiceListEntry>& entries) {
    entries.clear();
    const qsizetype n = list.size();
    const QChar* c = list.constData();
    for (qsizetype i = 0; i < n;) {
        int parts[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            int digits = 0;
            for (; i < n && c[i] >= u'0' && c[i] <= u'9'; ++i, ++digits) {
                if (digits == 9) {  // a number that may not fit: the general reading decides
                    entries.clear();
                    return false;
                }
                parts[k] = parts[k] * 10 + (c[i].unicode() - u'0');
            }
            if (digits == 0 || i >= n || c[i] != (k < 2 ? u',' : u';')) {
                entries.clear();
                return false;
            }
            ++i;
        }
        entries.push_back({parts[0], parts[1], parts[2]});
    }
    return true;
}

std::vector<TServiceListEntry> ReadServiceList(const QString& list, ExtraParts extra) {
    std::vector<TServiceListEntry> entries;
    ReadEntries(list, entries, true, extra);
    return entries;
}

bool TryReadServiceList(const QString& list, std::vector<TServiceListEntry>& entries) {
    return ReadEntries(list, entries, false, ExtraParts::Refuse);
}
QString ServiceListText(const std::vector<TServiceListEntry>& entries) {
    // Appended number by number: bulk changes write this for many thousands of accounts at a time.
    QString text;
    text.reserve(static_cast<qsizetype>(entries.size()) * 12);
    for (const TServiceListEntry& e : entries) {
        text += QString::number(e.Service);
        text += u',';
        text += QString::number(e.Percent);
        text += u',';
        text += QString::number(e.Tariff);
        text += u';';
    }
    return text;
}

int FindServiceEntry(const std::vector<TServiceListEntry>& entries, int serviceId) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Service == serviceId) return static_cast<int>(i);
    return -1;
}
