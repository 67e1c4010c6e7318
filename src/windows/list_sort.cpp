#include "windows/list_sort.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

// The weights of the 256 cp1251 characters in the cp1251_general_ci collation (WEIGHT_STRING of each byte, as
// the server reports them): letters of both cases weigh alike, Ё with Е.
constexpr unsigned char kWeight[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x43, 0x45, 0x47, 0x49, 0x4B, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5D,
    0x5F, 0x61, 0x63, 0x65, 0x67, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7,
    0xD8, 0x41, 0x43, 0x45, 0x47, 0x49, 0x4B, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x59, 0x5B, 0x5D,
    0x5F, 0x61, 0x63, 0x65, 0x67, 0x69, 0x6B, 0x6D, 0x6F, 0x71, 0x73, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD,
    0x81, 0x83, 0xDE, 0x83, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xA1, 0xE5, 0xA7, 0x9D, 0xB3, 0xC1,
    0x81, 0xE6, 0xE7, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xA1, 0xEF, 0xA7, 0x9D, 0xB3, 0xC1,
    0xF0, 0xB7, 0xB7, 0x99, 0xF1, 0x7D, 0xF2, 0xF3, 0x87, 0xF4, 0x89, 0xF5, 0xF6, 0xF7, 0xF8, 0x95,
    0xF9, 0xFA, 0x93, 0x93, 0x7D, 0xFB, 0xFC, 0xFD, 0x87, 0xFE, 0x89, 0xFF, 0x99, 0x8F, 0x8F, 0x95,
    0x75, 0x77, 0x79, 0x7B, 0x7F, 0x85, 0x8B, 0x8D, 0x91, 0x97, 0x9B, 0x9F, 0xA3, 0xA5, 0xA9, 0xAB,
    0xAD, 0xAF, 0xB1, 0xB5, 0xB9, 0xBB, 0xBD, 0xBF, 0xC3, 0xC5, 0xC7, 0xC9, 0xCB, 0xCD, 0xCF, 0xD1,
    0x75, 0x77, 0x79, 0x7B, 0x7F, 0x85, 0x8B, 0x8D, 0x91, 0x97, 0x9B, 0x9F, 0xA3, 0xA5, 0xA9, 0xAB,
    0xAD, 0xAF, 0xB1, 0xB5, 0xB9, 0xBB, 0xBD, 0xBF, 0xC3, 0xC5, 0xC7, 0xC9, 0xCB, 0xCD, 0xCF, 0xD1,
};

unsigned char W(char c) { return kWeight[static_cast<unsigned char>(c)]; }

// How a field's values compare.
enum class Kind { Collated, Number, Bytes };

Kind KindOf(const sql::FieldInfo& f) {
    switch (f.kind) {
    case sql::FieldKind::String:
    case sql::FieldKind::Memo: return f.binary ? Kind::Bytes : Kind::Collated;
    case sql::FieldKind::Integer:
    case sql::FieldKind::LargeInt:
    case sql::FieldKind::Float:
    case sql::FieldKind::Boolean: return Kind::Number;
    default: return Kind::Bytes;  // dates and times compare as their "yyyy-mm-dd hh:mm:ss" texts
    }
}

// One ORDER BY item: its direction and the values of every row, read once into arrays that the sort reaches
// without following the rows' cells (texts as their collation weights, short ones kept inline).
struct Key {
    bool Descending = false;
    Kind How = Kind::Bytes;
    std::vector<char> Null;
    std::vector<double> Numbers;
    std::vector<std::string> Texts;
};

// Two texts of weights (trailing blanks removed), the shorter one counting as padded with blanks.
int CompareWeights(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0) return c;
    const std::string& longer = a.size() > b.size() ? a : b;
    const int sign = a.size() > b.size() ? 1 : -1;
    for (size_t i = n; i < longer.size(); ++i) {
        const int d = int(static_cast<unsigned char>(longer[i])) - int(W(' '));
        if (d != 0) return d > 0 ? sign : -sign;
    }
    return 0;
}

}  // namespace

namespace {

// Appends one item's value so that comparing whole keys byte by byte compares the values: a mark for NULL
// (first), then the collation weights of a text followed by a 0 (the shorter text first, as the padded text
// compares, while no weight is below a blank's), a number as eight bytes in order, other values as their bytes
// followed by a 0. A descending item is written inverted. False when a value cannot be written so.
bool AppendKey(std::string& key, Kind how, bool descending, const std::optional<QByteArray>& cell, double number) {
    const size_t start = key.size();
    if (!cell) {
        key.push_back('\0');
    } else if (how == Kind::Number) {
        key.push_back('\1');
        if (number == 0) number = 0;  // -0 and 0 are one value
        std::uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        bits = (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
        for (int shift = 56; shift >= 0; shift -= 8) key.push_back(static_cast<char>((bits >> shift) & 0xFF));
    } else {
        key.push_back('\1');
        const char* from = cell->constData();
        qsizetype n = cell->size();
        if (how == Kind::Collated) {
            while (n > 0 && from[n - 1] == ' ') --n;
            for (qsizetype i = 0; i < n; ++i) {
                const unsigned char w = W(from[i]);
                if (w < W(' ')) return false;
                key.push_back(static_cast<char>(w));
            }
        } else {
            for (qsizetype i = 0; i < n; ++i) {
                if (from[i] == '\0') return false;
                key.push_back(from[i]);
            }
        }
        key.push_back('\0');
    }
    if (descending)
        for (size_t i = start; i < key.size(); ++i) key[i] = static_cast<char>(~key[i]);
    return true;
}

// The slow way, for texts with characters that weigh less than a blank: item by item.
std::vector<int> OrderItemByItem(const sql::Dataset& rows, const std::vector<int>& fields, const std::vector<Kind>& kinds,
                                 const QList<bool>& descending) {
    const size_t count = static_cast<size_t>(rows.RecordCount());
    std::vector<Key> keys(fields.size());
    for (size_t k = 0; k < fields.size(); ++k) {
        Key& key = keys[k];
        key.Descending = descending.value(static_cast<qsizetype>(k));
        key.How = kinds[k];
        key.Null.resize(count);
        if (key.How == Kind::Number) key.Numbers.resize(count);
        else key.Texts.resize(count);
        for (size_t r = 0; r < count; ++r) {
            const auto& cell = rows.RawRow(static_cast<int>(r))[static_cast<size_t>(fields[k])];
            key.Null[r] = !cell;
            if (!cell) continue;
            if (key.How == Kind::Number) {
                key.Numbers[r] = rows.AsFloatAt(static_cast<int>(r), fields[k]);
            } else if (key.How == Kind::Collated) {
                qsizetype n = cell->size();
                while (n > 0 && cell->at(n - 1) == ' ') --n;
                for (qsizetype i = 0; i < n; ++i) key.Texts[r].push_back(static_cast<char>(W(cell->at(i))));
            } else {
                key.Texts[r].assign(cell->constData(), static_cast<size_t>(cell->size()));
            }
        }
    }
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        const size_t a = static_cast<size_t>(x), b = static_cast<size_t>(y);
        for (const Key& k : keys) {
            int c = 0;
            if (k.Null[a] || k.Null[b]) {
                c = int(k.Null[b]) - int(k.Null[a]);  // NULL first
            } else if (k.How == Kind::Number) {
                c = k.Numbers[a] < k.Numbers[b] ? -1 : (k.Numbers[a] > k.Numbers[b] ? 1 : 0);
            } else if (k.How == Kind::Collated) {
                c = CompareWeights(k.Texts[a], k.Texts[b]);
            } else {
                c = k.Texts[a].compare(k.Texts[b]);
            }
            if (c != 0) return k.Descending ? c > 0 : c < 0;
        }
        return x < y;
    });
    return order;
}

}  // namespace

bool SortRowsLikeServer(sql::Dataset& rows, const QStringList& items, const QList<bool>& descending) {
    std::vector<int> fields;
    std::vector<Kind> kinds;
    for (const QString& item : items) {
        QString name = item.trimmed();
        name.remove(QLatin1Char('`'));
        if (name.startsWith(QLatin1String("m."), Qt::CaseInsensitive)) name = name.mid(2);
        const int field = rows.FieldIndex(name);
        if (name.isEmpty() || field < 0) return false;
        fields.push_back(field);
        kinds.push_back(KindOf(rows.Field(field)));
    }
    const size_t count = static_cast<size_t>(rows.RecordCount());

    // One key of bytes per row, all of them in one buffer; rows that compare equal keep their order.
    struct Entry {
        std::uint32_t Offset = 0, Length = 0;
        int Row = 0;
    };
    std::string buffer;
    buffer.reserve(count * 24);
    std::vector<Entry> entries(count);
    bool whole = true;
    for (size_t r = 0; r < count && whole; ++r) {
        const size_t start = buffer.size();
        const auto& row = rows.RawRow(static_cast<int>(r));
        for (size_t k = 0; k < fields.size() && whole; ++k) {
            const auto& cell = row[static_cast<size_t>(fields[k])];
            const double number = kinds[k] == Kind::Number && cell ? rows.AsFloatAt(static_cast<int>(r), fields[k]) : 0;
            whole = AppendKey(buffer, kinds[k], descending.value(static_cast<qsizetype>(k)), cell, number);
        }
        entries[r] = Entry{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(buffer.size() - start),
                           static_cast<int>(r)};
    }
    std::vector<int> order;
    if (whole) {
        const char* base = buffer.data();
        std::sort(entries.begin(), entries.end(), [base](const Entry& a, const Entry& b) {
            const int c = std::memcmp(base + a.Offset, base + b.Offset, std::min(a.Length, b.Length));
            if (c != 0) return c < 0;
            return a.Length != b.Length ? a.Length < b.Length : a.Row < b.Row;
        });
        order.resize(count);
        for (size_t i = 0; i < count; ++i) order[i] = entries[i].Row;
    } else {
        order = OrderItemByItem(rows, fields, kinds, descending);
    }
    rows.ReorderRows(order);
    return true;
}
