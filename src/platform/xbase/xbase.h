// Our xBase engine: FoxPro-type .dbf tables with .fpt memo files and .cdx compound index files.
//
// Text lives in memory as QString; on disk a table holds cp866 when its OEM translation switch is on and
// cp1251 otherwise. Index keys of character expressions are the stored bytes, compared byte by byte (the
// "machine" collation), so an index we write orders like one written by other xBase programs.
//
// Every failure (a missing or damaged file, a locked table, a bad field name) throws xbase::Error; no
// content of a file can crash the engine.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace xbase {

class Error : public std::runtime_error {
public:
    enum Code {
        FileNotFound,   // the .dbf (or its .fpt) is missing
        Io,             // reading or writing failed
        BadHeader,      // the table header or field list is damaged
        BadIndex,       // the .cdx file is damaged or cannot be used
        BadExpression,  // an index key expression we cannot evaluate
        NoSuchTag,      // the index holds no tag of that name
        NoSuchField,    // the table has no field of that name
        BadValue,       // a value that does not fit its field
        BadStructure,   // a field list that cannot make a table
        Locked,         // another user holds the table exclusively (or shares it when we want it alone)
        NotOpen,        // an operation on a closed table
        ReadOnly,       // a write to a table opened read-only
    };
    Error(Code code, const QString& message);
    Code code() const { return code_; }
    QString Message() const { return message_; }

private:
    Code code_;
    QString message_;
};

// One field of a table to create. Type is one of C, N, F, D, L, M; the widths of D (8), L (1) and M (10)
// are fixed whatever Len says.
struct FieldDef {
    QString name;
    char type = 'C';
    int len = 0;
    int dec = 0;
};

// A field of an open table.
struct Field {
    QString name;  // upper case as stored
    char type = 'C';
    int len = 0;
    int dec = 0;
    int offset = 0;  // within the record, after the deletion flag byte
};

// Settings shared by every table of the program (soft seek, exact match).
struct Environment {
    bool softSeek = false;  // a failed seek stops at the next greater key instead of the end of file
    bool exact = false;     // a seek key must match the whole index key, not only its beginning
};
Environment& Env();

// Language-driver marks of the header byte 29.
constexpr unsigned char kMarkCp866 = 0x26;
constexpr unsigned char kMarkCp1251 = 0xC9;
// True for a mark of a code page that xBase programs know.
bool KnownLanguageMark(unsigned char mark);

// Progress of a long operation: done of total records.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Writes a new empty table file (and its .fpt when a field is a memo); an existing file is replaced.
// The header gets languageMark. Throws BadStructure for an unusable field list, Io when writing fails.
void CreateTable(const QString& path, const QList<FieldDef>& fields, unsigned char languageMark = kMarkCp1251);

// Mends a table header that keeps the table from opening: writes languageMark into byte 29, a FoxPro
// version byte when the stored one is unknown, and the record count that the file size holds when the
// stored count promises more records than the file has. Throws FileNotFound or Io.
void RepairHeader(const QString& path, unsigned char languageMark = kMarkCp866);

// The file beside path with another extension, found regardless of letter case ("x.DBF" -> "x.CDX" when
// that exists, else "x.cdx" in the case of the given extension).
QString SiblingFile(const QString& path, const QString& extension);

class Index;

class Table {
public:
    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // ---- opening
    // Opens the table; exclusive keeps every other opener out, shared lets other shared openers in.
    // Throws FileNotFound, BadHeader, Locked, Io.
    void Open(const QString& path, bool exclusive = false, bool readOnly = false);
    // Writes what is pending (index, header) and closes; does nothing on a closed table.
    void Close();
    bool IsOpen() const;
    bool Exclusive() const { return exclusive_; }
    bool ReadOnly() const { return readOnly_; }
    QString Path() const { return path_; }
    unsigned char LanguageMark() const { return languageMark_; }

    // OEM translation: text fields hold cp866 on disk when on, cp1251 when off.
    void SetOemTranslate(bool on) { oem_ = on; }
    bool OemTranslate() const { return oem_; }

    // ---- structure
    const QList<Field>& Fields() const { return fields_; }
    int FieldIndex(const QString& name) const;  // any case; -1 when absent

    // ---- navigation (in the current order; natural order when no tag is selected)
    qint64 RecCount() const { return recCount_; }
    qint64 RecNo() const { return recNo_; }
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    void GoTop();
    void GoBottom();
    void Go(qint64 recNo);  // a number outside 1..RecCount goes to the end of file
    void Skip(qint64 count = 1);

    // ---- record
    // The value of a field: C and M a QString (trailing blanks removed), N and F a double, I an int,
    // D a QDate (null when empty), L a bool. At the end of file every field is empty.
    QVariant Value(int field) const;
    QVariant Value(const QString& name) const;
    // The stored text of a field (decoded, trailing blanks kept for C).
    QString RawText(int field) const;
    // Sets a field of the current record and writes the record. Accepts QString, numbers, QDate, bool;
    // a null QVariant blanks the field. Throws BadValue when the value does not fit, ReadOnly, NotOpen.
    void SetValue(int field, const QVariant& value);
    void SetValue(const QString& name, const QVariant& value);
    // Appends a blank record and makes it current.
    void Append();
    bool Deleted() const;
    void Delete();
    void Recall();

    // ---- indexes
    // Opens a compound index file and keeps its tags up to date from now on. No tag becomes the order.
    // Throws FileNotFound, BadIndex (a damaged file), BadExpression (a key we cannot evaluate).
    void OpenIndex(const QString& cdxPath);
    bool HasIndex() const;
    QString IndexPath() const;
    QStringList TagNames() const;
    // The key expression of a tag; empty when there is no such tag.
    QString TagExpression(const QString& tag) const;
    // Adds (or replaces) a tag and writes the index file; creates the index file beside the table when
    // none is open. Throws BadExpression, ReadOnly.
    void CreateTag(const QString& tag, const QString& expression, bool unique = false);
    // Makes a tag the current order (any case); an empty name gives the natural order. Keeps the current
    // record. Throws NoSuchTag.
    void SetOrder(const QString& tag);
    QString Order() const;
    // Rebuilds every tag of the open index from the records and writes the index file.
    void Reindex();
    // Writes a new index file at cdxPath with the given tags (name, expression) built from the records,
    // and opens it.
    void BuildIndex(const QString& cdxPath, const QList<QPair<QString, QString>>& tags);
    // Receives the progress of Reindex and BuildIndex (empty: none).
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

    // Seeks a key in the current order (soft seek and exact match as Env() says). A text key is
    // compared with character keys; numeric keys take a number (or its text), date keys a QDate or
    // "yyyymmdd"/"dd.mm.yyyy" text. True when found (the first matching record becomes current).
    // Throws NoSuchTag when no order is selected.
    bool Seek(const QVariant& key);

    // Writes the index (when changed) and the header now.
    void Flush();

private:
    friend class Index;
    void ReadHeader();
    void ReadRecord();
    void WriteRecord();
    void BlankRecord();
    void WriteCount();
    void CheckWritable() const;
    void MarkCodePage();
    QByteArray Encode(const QString& text) const;
    QString Decode(const QByteArray& bytes) const;
    QString ReadMemo(const QByteArray& ref) const;
    QByteArray WriteMemo(const QString& text, int width);
    void SettleOnOrder();

    QString path_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<QFile> memo_;
    int memoBlock_ = 64;
    bool exclusive_ = false;
    bool readOnly_ = false;
    bool oem_ = false;
    bool codePageChecked_ = false;
    unsigned char version_ = 0x03;
    unsigned char languageMark_ = 0;
    int headerLen_ = 0;
    int recLen_ = 0;
    qint64 recCount_ = 0;
    QList<Field> fields_;
    QByteArray record_;
    qint64 recNo_ = 0;
    bool eof_ = true;
    bool bof_ = true;
    qint64 orderPos_ = -1;  // position in the current tag's keys when an order is selected
    std::unique_ptr<Index> index_;
    int order_ = -1;  // the current tag, -1 natural order
    Progress progress_;
};

}  // namespace xbase
