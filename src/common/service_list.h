// The service list of a personal account (`accounts`.`services`): one entry "service,percent,tariff;" per
// service the account is charged for. Every routine that reads or rewrites such a list goes through here, so the
// list has one set of rules.
#pragma once

#include <QString>
#include <vector>

struct TServiceListEntry {
    int Service = 0;
    int Percent = 0;
    int Tariff = 0;
    bool operator==(const TServiceListEntry&) const = default;
};

// What a reader does with parts after the third of an entry: refuse the entry, or drop the parts (the routines
// that rewrite a list write each entry with its three parts).
enum class ExtraParts { Refuse, Drop };

// The entries in order. Every entry is three whole numbers separated by ","; blanks after the last ";" are no
// entry. A malformed entry raises EConvertError naming the entry.
std::vector<TServiceListEntry> ReadServiceList(const QString& list, ExtraParts extra = ExtraParts::Refuse);
// The entries of a list written plainly: every entry three runs of at most nine digits separated by "," and
// ended by ";", nothing else (no blanks, signs or trailing text). False (and no entries) for any other text,
// which ReadServiceList reads by its general rules; for a plain list both give the same entries.
bool ReadPlainServiceList(const QString& list, std::vector<TServiceListEntry>& entries);
// The same without raising: false (and no entries) for a malformed list.
bool TryReadServiceList(const QString& list, std::vector<TServiceListEntry>& entries);
// The list text of the entries: "service,percent,tariff;" each.
QString ServiceListText(const std::vector<TServiceListEntry>& entries);
// 0-based index of the first entry of the service; -1 when absent.
int FindServiceEntry(const std::vector<TServiceListEntry>& entries, int serviceId);
