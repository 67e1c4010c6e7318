// The register builder's state: the table or listing it opened, the page setup, the column list, the filter
// builder, the template in use and the run's output. The decisions it takes are in reestr_columns.cpp,
// reestr_filter.cpp, reestr_templates.cpp, reestr_values.cpp and reestr_run.cpp.
#include "reports/reestr_model.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/listview_read.h"
#include "database/lookups.h"
#include "database/table_catalog.h"
#include "platform/sql.h"
#include "platform/richdoc/container.h"
#include "platform/tdatetime.h"
#include "reports/reestr_output.h"
#include "reports/reestr_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The display columns of the pick list of a referenced table.
QString PickFields(const QString& table) {
    // OpenConditionField lowers these names, splits them at ";" and skips those the table lacks,
    // so a table without a NAME yields picks with an empty text.
    if (table == QLatin1String("houses")) return QStringLiteral("STREET;HOME;HOME_ALPHA");
    if (table == QLatin1String("users")) return QStringLiteral("USERNAME");
    return QStringLiteral("NAME");
}

// "\r\n" stands first in the pattern so that a Windows line break splits once and leaves no empty
// line between. An empty text gives one empty line, not none.
QStringList TextLines(const QString& text) { return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))); }

}  // namespace

// The three row adapters hold no data: their lambdas read columns_, structLines_ and fieldLines_
// at each call, so a changed list needs no copying but does need a Reset. They capture this, which
// ties them to this object's address. As dm_ is taken from runner_, runner_ has to be declared
// before it.
TReestrModel::TReestrModel(TReestrRunner& runner)
    : columnRows_({QString()}, [this] { return int(columns_.size()); },
                  [this](int row, int, int role) {
                      if (role == Qt::DisplayRole) return QVariant(columns_.at(row).Name);
                      if (role == Qt::CheckStateRole) return QVariant(columns_.at(row).Sorting ? Qt::Checked : Qt::Unchecked);
                      return QVariant();
                  }),
      structRows_({QString()}, [this] { return int(structLines_.size()); },
                  [this](int row, int, int role) {
                      if (role == Qt::DisplayRole) return QVariant(StructLine(row).Text);
                      // structTicked_ runs parallel to structLines_, one flag per row;
                      // FillStructRows sizes both together.
                      if (role == Qt::CheckStateRole)
                          return QVariant(structTicked_.at(std::size_t(row)) ? Qt::Checked : Qt::Unchecked);
                      return QVariant();
                  }),
      fieldRows_({QString()}, [this] { return int(fieldLines_.size()); },
                 [this](int row, int, int role) {
                     return role == Qt::DisplayRole ? QVariant(FieldLine(row).Text) : QVariant();
                 }),
      runner_(runner),
      dm_(runner_.Session()) {
    const auto checkable = [](int, int) { return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable; };
    columnRows_.SetFlags(checkable);
    // The check box is the one thing a view may write here; any other role is refused, as is a row
    // outside the list, by SetColumnSorting.
    columnRows_.SetWriter([this](int row, int, const QVariant& value, int role) {
        return role == Qt::CheckStateRole && SetColumnSorting(row, value.toInt() == Qt::Checked);
    });
    structRows_.SetFlags(checkable);
    structRows_.SetWriter([this](int row, int, const QVariant& value, int role) {
        if (role != Qt::CheckStateRole) return false;
        structTicked_.at(std::size_t(row)) = value.toInt() == Qt::Checked;
        return true;
    });
    // Looks up Progress when called rather than now, so the handler may be set or replaced after
    // construction.
    runner_.Progress = [this](int done, int total) {
        if (Progress) Progress(done, total);
    };
    runner_.CancelRequested = [this] { return cancel_; };
    // The request is taken back before the question is put: if the user answers no, the run goes
    // on and is not asked again until a new cancel. With no AskAbort handler the cancel counts as
    // confirmed.
    runner_.AskAbort = [this] {
        cancel_ = false;
        return !AskAbort || AskAbort();
    };
}

TReestrModel::~TReestrModel() = default;

// ---- opening

ModelResult<QString> TReestrModel::Open(const TReestr& reestr) {
    reestr_ = reestr;
    table_ = reestr.Table.toLower();
    isEnum_ = false;
    defaultFilter_ = reestr.Where;
    // The register's own condition names its table as `m`; here that becomes the real name, so
    // with the table accounts `m`.`id` turns into `accounts`.`id`. It relies on table_ being set
    // just above.
    defaultFilter_.replace(QStringLiteral("`m`"), QLatin1Char('`') + table_ + QLatin1Char('`'));
    return Load();
}

ModelResult<QString> TReestrModel::OpenEnum(const QString& alias) {
    table_ = alias.toLower();
    isEnum_ = true;
    return Load();
}

// A refusal means the register cannot open. Success carries a text: empty when all went well,
// otherwise the reason why the first template could not be read in full, in which case the
// register still opens with what was taken from it.
ModelResult<QString> TReestrModel::Load() {
    QString templateError;
    const bool excelDefault = Shell().ExcelByDefault();
    try {
        if (isEnum_) {
            structure_ = EnumStructure();
            tableName_ = TLookups(dm_).GetName(table_, QStringLiteral("name"));
            name_ = tableName_;
        } else {
            TTableCatalog(dm_).RetTableInfo(table_, info_);
            tableName_ = TLookups(dm_).GetName(table_, QStringLiteral("name"));
            name_ = tableName_;
            TTableCatalog::ReadStrucDbList(TextLines(TTableCatalog(dm_).ReadStrucTable(table_)), 0, structure_);
            // Columns, filter fields and pick lists all come from the structure, so a table
            // without one is refused here.
            if (structure_.isEmpty()) return ModelResult<QString>::Refusal(Lang("ErrorStruct"));
        }
        // The defaults go in before any template, because LoadTemplateById reads the template's
        // settings into this same define_; afterwards they would overwrite it.
        SetLookDefaults(define_, isEnum_, excelDefault);
        const int first = FirstTemplateId(dm_, table_);
        if (first > 0) {
            SetPageDefaults(define_, 0);
            // The first template is loaded without being marked as in use, so templateInUse_ keeps
            // its value and DecideSave does not take this template for one the user picked.
            const ModelResult<TTemplateLoad> loaded = LoadTemplateById(first, false);
            if (!loaded.Ok()) return loaded.Status();
            templateError = loaded->Unread;
        } else if (isEnum_) {
            columns_ = DefaultEnumColumns(table_);
            SetPageDefaults(define_, 0);
        } else {
            TArrInfoGrid grid;
            TArrMyInterface buttons;
            TArrSort sorts;
            TArrInfoColors colors;
            TGridProps props;
            // Default columns follow the list form of the given view, or of "main" when none is
            // named. If that form cannot be found, columns_ stays as it was.
            if (ReadListFormInfo(dm_, table_, reestr_.ViewAlias.isEmpty() ? QStringLiteral("main") : reestr_.ViewAlias, grid,
                                 buttons, sorts, colors, props, false))
                columns_ = DefaultColumns(table_, structure_, grid);
            // A table register whose columns are wider than a portrait page opens in landscape.
            TReestrOutput probe;
            // The width in millimetres depends on the width of a character, which PrepareLayout
            // works out from the look settings; hence a throwaway output is laid out before the
            // page defaults are chosen.
            probe.Define = define_;
            PrepareLayout(probe);
            SetPageDefaults(define_, TableWidthMm(columns_, probe.Layout.CharWidth));
        }
        // Applies where no template has set a filter: LoadTemplateById has already chosen between
        // the template's conditions and the default one.
        if (filterText_.isEmpty()) filterText_ = defaultFilter_;
    } catch (const std::exception& e) {
        return ModelResult<QString>::Refusal(QString::fromUtf8(e.what()));
    }
    return templateError;
}

// Names the table whose keys can narrow the register: houses for houses, accounts for accounts and
// for a table that refers to accounts. An empty result, as for a listing, means there is no such
// choice. It reads info_, so Load must have run.
QString TReestrModel::KeyBaseTable() const {
    if (isEnum_) return {};
    const bool key = table_ == QLatin1String("accounts") || table_ == QLatin1String("houses") ||
                     info_.Ref.compare(QLatin1String("accounts"), Qt::CaseInsensitive) == 0;
    if (!key) return {};
    return table_ == QLatin1String("houses") ? table_ : QStringLiteral("accounts");
}

ModelResult<TDateRange> TReestrModel::InitialPeriod() const {
    return Attempt([this] {
        TDateRange period;
        period.Date1 = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("min"));
        period.Date2 = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("max"));
        // A period given by the caller replaces that of the work month. With DateFrom alone both
        // ends come from it, as its "min" and its "max".
        if (!reestr_.DateFrom.isEmpty()) {
            period.Date1 = PeriodToDate(reestr_.DateFrom, QStringLiteral("min"));
            period.Date2 = PeriodToDate(reestr_.DateTo.isEmpty() ? reestr_.DateFrom : reestr_.DateTo, QStringLiteral("max"));
        }
        return period;
    });
}

// Leaves the filter empty rather than returning to defaultFilter_. The next condition starts a
// line of its own.
void TReestrModel::ClearFilter() {
    filterText_.clear();
    newLine_ = true;
}

// ---- the header

TReestrPageSetup TReestrModel::PageSetup() const {
    TReestrPageSetup s;
    s.RowsList = define_.RowsList;
    s.RowsFirst = define_.RowsFirst;
    s.Landscape = define_.Orient == 1;
    // Margins run top, bottom, left, right, and Spacings run border vertical, border horizontal,
    // cell vertical, cell horizontal. TakePageSetup reads them by the same positions, so the two
    // methods must change together.
    s.Margins[0] = define_.TopMargin;
    s.Margins[1] = define_.BottomMargin;
    s.Margins[2] = define_.LeftMargin;
    s.Margins[3] = define_.RightMargin;
    s.DateTime = define_.DateTime;
    s.NumList = define_.NumList;
    s.NumColumns = define_.NumColumns;
    s.Excel = IsExcel();
    s.DayPeriod = define_.ModeDate.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0;
    s.LineWidth = define_.BorderW;
    s.Padding = define_.CellPadding;
    s.Spacings[0] = define_.BorderVS;
    s.Spacings[1] = define_.BorderHS;
    s.Spacings[2] = define_.CellVS;
    s.Spacings[3] = define_.CellHS;
    return s;
}

// Writes the dialog's values back and also settles fields the dialog does not carry: the caption
// comes from the current name, ReadOnly and BorderT are reset and Procedures is emptied. A value
// held there before does not survive this call.
void TReestrModel::TakePageSetup(const TReestrPageSetup& s) {
    TReportDefine& d = define_;
    d.Caption = name_.trimmed();
    d.MessReport = Lang("Results");
    d.RowsList = s.RowsList;
    d.RowsFirst = s.RowsFirst;
    d.Orient = s.Landscape ? 1 : 0;
    d.TopMargin = s.Margins[0];
    d.BottomMargin = s.Margins[1];
    d.LeftMargin = s.Margins[2];
    d.RightMargin = s.Margins[3];
    d.DateTime = s.DateTime;
    d.NumList = s.NumList;
    d.NumColumns = s.NumColumns;
    d.Format = s.Excel ? QStringLiteral("excel") : QStringLiteral("word");
    d.ModeDate = s.DayPeriod ? QStringLiteral("D") : QStringLiteral("M");
    d.ReadOnly = false;
    // The assignment runs from right to left, so all three line colours become ColorML. A colour
    // given through SetColor(0, ...) reaches them at the next call of this method.
    d.ColorTL = d.ColorIL = d.ColorBord = d.ColorML;
    d.BorderW = s.LineWidth;
    d.BorderT = 0;
    d.CellPadding = s.Padding;
    d.BorderVS = s.Spacings[0];
    d.BorderHS = s.Spacings[1];
    d.CellVS = s.Spacings[2];
    d.CellHS = s.Spacings[3];
    d.Procedures.clear();
}

namespace {

// Returns a pointer into d, so one mapping serves both reading and writing. An index outside 0 to
// 3 is pulled to the nearest end: 7 means ColorIF.
int* ColorField(TReportDefine& d, int which) {
    int* colors[] = {&d.ColorML, &d.ColorTF, &d.ColorMF, &d.ColorIF};
    return colors[std::clamp(which, 0, 3)];
}

// Pointers to the six settings of one font inside a TReportDefine, valid as long as that object
// lives. Font reads through them and SetFont writes through them.
struct TFontFields {
    QString* Family;
    int* Size;
    bool *Bold, *Italic, *Underline, *StrikeOut;
};

// 0 is the title's font and 1 the main one; 2 and above give the SriftItog group, and a negative
// index gives the title's.
TFontFields FontFields(TReportDefine& d, int which) {
    switch (std::clamp(which, 0, 2)) {
    case 0: return {&d.SriftTitle, &d.SizeSriftTitle, &d.BoldTitle, &d.ItalicTitle, &d.UnderLineTitle, &d.StrikeOutTitle};
    case 1: return {&d.Srift, &d.SizeSrift, &d.Bold, &d.Italic, &d.UnderLine, &d.StrikeOut};
    default: return {&d.SriftItog, &d.SizeSriftItog, &d.BoldItog, &d.ItalicItog, &d.UnderLineItog, &d.StrikeOutItog};
    }
}

}  // namespace

// The const_cast lets the const getter share ColorField with SetColor; nothing is written through
// the pointer here.
int TReestrModel::Color(int which) const { return *ColorField(const_cast<TReportDefine&>(define_), which); }

void TReestrModel::SetColor(int which, int color) { *ColorField(define_, which) = color; }

TRegisterFont TReestrModel::Font(int which) const {
    const TFontFields f = FontFields(const_cast<TReportDefine&>(define_), which);
    return {*f.Family, *f.Size, *f.Bold, *f.Italic, *f.Underline, *f.StrikeOut};
}

void TReestrModel::SetFont(int which, const TRegisterFont& font) {
    const TFontFields f = FontFields(define_, which);
    *f.Family = font.Family;
    *f.Size = font.Size;
    *f.Bold = font.Bold;
    *f.Italic = font.Italic;
    *f.Underline = font.Underline;
    *f.StrikeOut = font.StrikeOut;
}

QString TReestrModel::FontText(int which) const {
    const TRegisterFont f = Font(which);
    return f.Family + QStringLiteral(", ") + QString::number(f.Size);
}

// ---- the columns

bool TReestrModel::SetColumn(int index, const TInfoColumn& column) {
    if (index < 0 || index >= columns_.size()) return false;
    columns_[index] = column;
    return true;
}

bool TReestrModel::SetColumnSorting(int index, bool sorting) {
    if (index < 0 || index >= columns_.size()) return false;
    columns_[index].Sorting = sorting;
    return true;
}

// Takes a snapshot of the structure with its "+" and "-" marks and clears all ticks. The marks do
// not follow later changes to columns_, so this has to be called again after columns are added or
// removed. Reset comes last, when lines and ticks are the same length.
void TReestrModel::FillStructRows(bool onlyNew) {
    structLines_ = StructLines(onlyNew);
    structTicked_.assign(structLines_.size(), false);
    structRows_.Reset();
}

void TReestrModel::FillFieldRows(bool allItems) {
    fieldLines_ = FieldLines(allItems);
    fieldRows_.Reset();
}

// Sorts the snapshot alone, by the shown text and with case counting; FillFieldRows brings back
// the order of the structure.
void TReestrModel::SortFieldRows() {
    std::stable_sort(fieldLines_.begin(), fieldLines_.end(),
                     [](const TReestrListLine& a, const TReestrListLine& b) { return a.Text < b.Text; });
    fieldRows_.Reset();
}

int TReestrModel::TickedStructCount() const {
    return int(std::count(structTicked_.begin(), structTicked_.end(), true));
}

// Ticked rows win over the current one: with rows 1 and 3 ticked and the cursor on 5, the names of
// 1 and 3 are returned. The row counts when nothing is ticked, and a row outside the list then
// gives an empty result.
QStringList TReestrModel::StructFieldsToAdd(int row) const {
    QStringList names;
    for (std::size_t i = 0; i < structLines_.size(); ++i)
        if (structTicked_[i]) names << structLines_[i].Name;
    if (names.isEmpty() && row >= 0 && std::size_t(row) < structLines_.size()) names << structLines_[std::size_t(row)].Name;
    return names;
}

bool TReestrModel::SetColumnType(int index, int choice) {
    if (TypeFixed(index) || index < 0 || index >= columns_.size()) return false;
    ChooseColumnType(columns_[index], choice);
    return true;
}

// Appends in the order of the names given. A name must match the structure's letter for letter; an
// unknown one is passed over silently. Nothing here checks whether the column is already in the
// list.
void TReestrModel::AddFieldColumns(const QStringList& names) {
    for (const QString& name : names)
        for (const TStrucDb& f : structure_)
            if (f.Name == name) {
                // The alias is filled in when the field refers to a listing; a reference to an
                // ordinary table leaves it empty. A field without a reference skips the lookup.
                const QString enumAlias = !f.Ref.isEmpty() && TLookups(dm_).IsEnum(f.Ref) ? f.Ref : QString();
                columns_.append(ColumnFromField(table_, f, enumAlias));
            }
}

bool TReestrModel::DeleteColumn(int index) {
    if (index < 0 || index >= columns_.size()) return false;
    columns_.removeAt(index);
    return true;
}

bool TReestrModel::MoveColumn(int index, int delta) {
    const int other = index + delta;
    if (index < 0 || other < 0 || other >= columns_.size()) return false;
    columns_.swapItemsAt(index, other);
    return true;
}

std::vector<TReestrListLine> TReestrModel::StructLines(bool onlyNew) const {
    QStringList shown;
    for (const TInfoColumn& c : columns_) shown << c.Formula.toLower();
    std::vector<TReestrListLine> lines;
    for (const TStrucDb& f : structure_) {
        // A field counts as shown when some column's formula is exactly "table.field", ignoring
        // case. A column that merely uses the field in a calculation does not count, so such a
        // field keeps its "-".
        const bool inList = shown.contains((table_ + QLatin1Char('.') + f.Name).toLower());
        if (onlyNew && inList) continue;
        lines.push_back({f.Name,
                         (inList ? QStringLiteral("+") : QStringLiteral("-")) + QLatin1Char(' ') + f.Name +
                             QStringLiteral(" / ") + f.Caption,
                         f.Type});
    }
    return lines;
}

// ---- the filter builder

std::vector<TReestrListLine> TReestrModel::FieldLines(bool allItems) const {
    std::vector<TReestrListLine> lines;
    for (const TStrucDb& f : structure_) {
        // The standard fields are hidden unless all are asked for, with "id" as the exception that
        // stays in the short list.
        if (!allItems && IsStandardField(f.Name) && f.Name != QLatin1String("id")) continue;
        lines.push_back({f.Name, f.Name + QStringLiteral("  ") + f.Caption, f.Type});
    }
    return lines;
}

// Prepares the editor for one field and remembers the field's name and type for
// AddFilterCondition, which must therefore come after it. An unknown name returns false and leaves
// both the remembered field and out untouched.
bool TReestrModel::OpenConditionField(const QString& name, TConditionField& out) {
    const TStrucDb* field = nullptr;
    for (const TStrucDb& f : structure_)
        if (f.Name == name) field = &f;
    if (!field) return false;
    // The first condition on a newly opened field starts a new line and is thus joined to the
    // earlier ones by and.
    newLine_ = true;
    out = TConditionField();
    out.Name = field->Name;
    out.Type = field->Type;
    out.Caption = field->Caption;
    out.Title = field->Caption + QStringLiteral(" ( <") + field->Name + QStringLiteral("> ") + field->Type +
                QString::number(field->Len);
    // Length and decimals are written as in "Sum ( <total> N10.2 )"; with no decimals the point is
    // left out, as in N10.
    if (field->Dec != 0) out.Title += QLatin1Char('.') + QString::number(field->Dec);
    out.Title += QStringLiteral(" )");
    conditionField_ = field->Name;
    conditionType_ = field->Type;
    const QString type = field->Type.toUpper();
    if (type == QLatin1String("C") || type == QLatin1String("T")) {
        out.Editor = TValueEditor::Text;
        out.MaxLength = field->Len > 0 ? field->Len : 32767;
    } else if (type == QLatin1String("N") && !field->Ref.isEmpty()) {
        // A numeric field that refers to another table gets a list of at most 2000 picks, each a
        // shown text with its id. The editor is set before the query, so it stays Pick even if
        // reading fails.
        out.Editor = TValueEditor::Pick;
        const QString ref = field->Ref.toLower();
        try {
            const bool isEnum = TLookups(dm_).IsEnum(ref);
            std::unique_ptr<sql::Dataset> ds;
            // A listing's `code` is selected under the name `id`, which lets the loop below read
            // listings and ordinary tables in the same way.
            if (isEnum)
                ds = dm_.OpenRead({QStringLiteral("select `code` as `id`, `name` from `listings` where `alias`=:alias order by `code` limit 2000")},
                                  {{QStringLiteral("alias"), ref}});
            else
                ds = dm_.OpenRead({QStringLiteral("select * from ") + sql::QuoteName(ref) + QStringLiteral(" order by `id` limit 2000")});
            const QStringList shown = PickFields(ref).toLower().split(QLatin1Char(';'));
            for (ds->First(); !ds->Eof(); ds->Next()) {
                QStringList parts;
                for (const QString& s : shown)
                    if (ds->HasField(s)) parts << ds->AsString(s).trimmed();
                out.Picks.emplace_back(parts.join(QLatin1Char(' ')), ds->AsString(QStringLiteral("id")));
            }
        } catch (const std::exception&) {
            // Without its table the condition's value is typed by hand: the pick list stays empty.
        }
    } else if (type == QLatin1String("N")) {
        out.Editor = TValueEditor::Number;
    } else if (type == QLatin1String("L")) {
        out.Editor = TValueEditor::Logical;
    } else {
        // Any type not handled above lands here. BuildCondition makes conditions for D and DT and
        // gives an empty text for the rest, so AddFilterCondition would return false for those.
        out.Editor = TValueEditor::Date;
    }
    return true;
}

// Table, field and type are overwritten from what OpenConditionField remembered; the caller
// supplies just the comparison and the value.
bool TReestrModel::AddFilterCondition(TConditionInput input) {
    if (conditionField_.isEmpty()) return false;
    input.Table = table_;
    input.Field = conditionField_;
    input.Type = conditionType_;
    const QString condition = BuildCondition(input);
    if (condition.isEmpty()) return false;
    filterText_ = AddCondition(filterText_, condition, newLine_);
    // Set after a success alone, so a rejected value does not use up the new line. Two conditions
    // entered in a row for one field give "t.f=1 or t.f=2" on a single line.
    newLine_ = false;
    return true;
}

// ---- templates

ModelResult<std::vector<std::pair<int, QString>>> TReestrModel::Templates() {
    return Attempt([this] { return ReadTemplateList(dm_, table_); });
}

// A template that is not found comes back as a success with Found false and changes nothing in the
// model. If its texts cannot be parsed, Unread holds the reason, while name, script and filter are
// already the template's.
ModelResult<TReestrModel::TTemplateLoad> TReestrModel::LoadTemplateById(int id, bool markInUse) {
    TReestrTemplate t;
    const ModelResult<bool> found = Attempt([&] { return LoadTemplate(dm_, id, t); });
    if (!found.Ok()) return found.Status();
    TTemplateLoad loaded;
    loaded.Found = found.Value();
    if (!loaded.Found) return loaded;
    name_ = t.Name;
    cycleScript_ = t.Formula;
    // A filter saved by a user above level 1 is that user's own: nobody else gets it loaded.
    const bool ownFilter = t.AuthorLevel <= 1 || t.Author == dm_.AuthorId();
    filterText_ = t.Conditions.isEmpty() || !ownFilter ? defaultFilter_ : t.Conditions;
    // RunInput passes this on as ReadOnly, so the scripts of a template whose author is above
    // level 1 run under that restriction.
    operatorScripts_ = t.AuthorLevel > 1;
    try {
        ReadReportDefine(TextLines(t.Details), define_);
        // Cleared after the settings were read: a failure in those leaves the previous columns in
        // place, whereas a failure in the column list does not bring them back.
        columns_.clear();
        ReadColumnList(TextLines(t.Items), columns_);
    } catch (const std::exception& e) {
        loaded.Unread = QString::fromUtf8(e.what());
    }
    if (markInUse) templateInUse_ = id;
    return loaded;
}

ModelResult<TSaveDecision> TReestrModel::DecideSave() {
    // Looks for a template of this table under the trimmed name, the same form SaveTemplate
    // stores, and weighs it against the one in use.
    return Attempt([this] { return DecideTemplateSave(templateInUse_, FindTemplateByName(dm_, table_, name_.trimmed())); });
}

ModelResult<> TReestrModel::SaveTemplate(int id) {
    TReestrTemplate t;
    t.Name = name_.trimmed();
    // Settings and columns are stored as lines joined by "\r\n"; LoadTemplateById takes them apart
    // again with TextLines.
    t.Details = ReportDefineToText(define_).join(QStringLiteral("\r\n"));
    t.Formula = cycleScript_;
    t.Conditions = filterText_;
    t.Items = ColumnListToText(columns_).join(QStringLiteral("\r\n"));
    const ModelResult<int> written = WriteTemplate(dm_, table_, id, t);
    if (!written.Ok()) return written.Status();
    // Once written, no template counts as in use, so the next DecideSave starts from 0. A failed
    // write returns earlier and keeps the mark.
    templateInUse_ = 0;
    return {};
}

// ---- the run and its output

TReestrRunInput TReestrModel::RunInput(const TDateRange& period, const QString& keyText, const QString& keySql,
                                       bool sortDown) const {
    TReestrRunInput in;
    in.Table = table_;
    in.IsEnum = isEnum_;
    in.Columns = columns_;
    in.CycleScript = cycleScript_;
    in.FilterText = filterText_;
    in.Ref = info_.Ref;
    in.Type = info_.Type;
    in.DateMode = info_.DateMode;
    // A listing has neither a chosen period nor a key: the arguments are ignored, its period is
    // that of the work month, and the key texts keep their initial values.
    if (!isEnum_) {
        in.Period = period;
        in.KeyText = keyText;
        in.KeySql = keySql;
    } else {
        in.Period.Date1 = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("min"));
        in.Period.Date2 = WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("max"));
    }
    in.KeyField = reestr_.KeyField;
    in.OwnerId = reestr_.OwnerId;
    in.SortDown = sortDown;
    in.ReadOnly = operatorScripts_;
    return in;
}

// Clears a cancel left from before, or the new run would stop at once. The reference points at
// lastResult_, which the next run overwrites; KeepRichFile also takes its row count from there.
const TReestrResult& TReestrModel::Run(const TReestrRunInput& input) {
    running_ = true;
    cancel_ = false;
    lastResult_ = runner_.Run(input);
    running_ = false;
    return lastResult_;
}

std::unique_ptr<richdoc::Document> TReestrModel::BuildDocument(TReestrOutput out) {
    // Drops running_ on every way out of the method, an exception included.
    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(running_);
    cancel_ = false;
    // Reports progress and answers whether to stop. As in a run, the cancel is taken back before
    // the question, so a "no" lets the building go on.
    out.Step = [this](int done, int total) {
        if (Progress) Progress(done, total);
        if (!cancel_) return false;
        cancel_ = false;
        return !AskAbort || AskAbort();
    };
    return BuildRegisterDocument(out);
}

TReestrOutput TReestrModel::Output(const TReestrResult& result, const QString& keyText, const TDateRange& period) const {
    TReestrOutput out;
    out.Define = define_;
    out.Columns = columns_;
    // A pointer, not a copy: the result must outlive the output. For the result returned by Run
    // that means until the next run.
    out.Rows = &result.Rows;
    out.OrgName = Shell().Setting(QStringLiteral("setup.name")).toString();
    out.KeyText = keyText;
    try {
        // Listings and runs without a period print no caption; otherwise the first six characters
        // of each end go to PeriodsCaption.
        out.PeriodCaption = isEnum_ || period.Period1.isEmpty() ? QString()
                                                                : PeriodsCaption(period.Period1.left(6), period.Period2.left(6),
                                                                                 dm_.Month().WorkDate);
    } catch (const std::exception&) {
        // A period the captions cannot name prints without its caption; the rows are what the run read.
    }
    out.StartTime = result.StartTime;
    PrepareLayout(out);
    return out;
}

// Carries look, columns and layout but no rows, organisation or period, so it can be asked for
// before any run.
TReestrOutput TReestrModel::PreviewOutput() const {
    TReestrOutput out;
    out.Define = define_;
    out.Columns = columns_;
    PrepareLayout(out);
    return out;
}

QString TReestrModel::WriteWorkbook(const TReestrOutput& out, const QString& base) {
    const QString file = WriteRegisterWorkbook(out, base);
    // An empty name means no workbook was written; lastExcel_ then still points to the previous
    // one.
    if (!file.isEmpty()) lastExcel_ = file;
    return file;
}

// Keeps the last document in one of two places: a large one whose text is still pending stays in
// memory, any other is saved to LastRichFile. Size is judged by lastResult_, so doc should be
// built from the latest run. False means the file could not be saved.
bool TReestrModel::KeepRichFile(const richdoc::Document& doc) {
    const QString file = LastRichFile();
    // The earlier document is let go first, or LastRichDocument would go on returning it after a
    // newer one was saved to the file.
    lastRich_.reset();
    if (doc.TextPending() && IsLargeRich(lastResult_.Rows.size())) {
        auto kept = std::make_shared<richdoc::Document>();
        kept->CopyFrom(doc);  // shares what the text is built from
        lastRich_ = std::move(kept);
        // An older file of this table would otherwise remain beside the newer document in memory.
        QFile::remove(file);
        return true;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    QString error;
    return richdoc::SaveContainerFile(doc, file, &error);
}

bool TReestrModel::HasLastRich() const { return lastRich_ || QFileInfo::exists(LastRichFile()); }

// Null means the document, if there is one, is in LastRichFile. Otherwise the caller gets a copy
// of its own, and the kept one stays for the next request.
std::unique_ptr<richdoc::Document> TReestrModel::LastRichDocument() const {
    if (!lastRich_) return nullptr;
    auto doc = std::make_unique<richdoc::Document>();
    doc->CopyFrom(*lastRich_);
    return doc;
}

// One file per table or listing, so a new register replaces the previous one of the same table and
// leaves those of others alone.
QString TReestrModel::LastRichFile() const {
    return DatabaseWorkFolder() + QStringLiteral("/Txt/") + SafeFileName(table_) + QStringLiteral(".rvf");
}
