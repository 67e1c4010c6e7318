/*
 * Describes the administration lists, builds their queries and carries out deletes and moves in
 * them. A fixed table gives each kind its columns, sorts and texts; BrowserQuery turns a kind and
 * the state of the view into a bound select, and TBrowserModel keeps the result for its accessors
 * by row. Prepare has to succeed before the model is used, since the queries and rules read kind_,
 * and a change of folder, sort or filter shows only after the next Open. The bodies of the write
 * transactions throw Refusal to roll back with a text for the user. Navigation, sort clicks and
 * type-ahead are small pieces of state apart from the database.
 */
#include "admin/admin_browser_model.h"

#include "admin/admin_write.h"
#include "common/lang.h"
#include "database/write_exec.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "windows/folder_data.h"
#include "windows/launcher_model.h"

namespace admin {

namespace {

using C = TBrowserColumn;

// Built on first use and constant from then on. FindBrowserKind hands out pointers into this list,
// so it must not be changed or rebuilt while the program runs.
const QList<TBrowserKind>& Kinds() {
    static const QList<TBrowserKind> kinds = [] {
        const C picture{QStringLiteral("picture"), QString(), 24};
        const C comment{QStringLiteral("comment"), QStringLiteral("Comment"), 150};
        const C author{QStringLiteral("UserAuthor"), QStringLiteral("Author"), 150};
        const C code50{QStringLiteral("id"), QStringLiteral("Code"), 50};
        // Puts the picture before a kind's own columns and the comment and author after them:
        // "template" passes only its name and gets picture, name, comment, UserAuthor.
        const auto cols = [&](QList<C> middle) {
            QList<C> all{picture};
            all += middle;
            all << comment << author;
            return all;
        };
        // BrowserQuery quotes a sort's Fields as one identifier, so a sort can name a single
        // column only.
        const TBrowserSort byName{QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("name")};
        const TBrowserSort byId{QStringLiteral("id"), QStringLiteral("Code"), QStringLiteral("id")};
        const QString name = QStringLiteral("name");
        return QList<TBrowserKind>{
            {QStringLiteral("reports"), QStringLiteral("AdminReports"), 0, QStringLiteral("mvqadminreport.htm"),
             {byName}, true, name, QStringLiteral("ConfirmDeleteReport"),
             cols({{name, QStringLiteral("Name"), 350},
                   {QStringLiteral("IdTable"), QStringLiteral("Table"), 100},
                   {QStringLiteral("Mode"), QStringLiteral("View"), 70},
                   {QStringLiteral("Type"), QStringLiteral("Type"), 70},
                   {QStringLiteral("ModeExec"), QStringLiteral("ModeExec"), 90}})},
            {QStringLiteral("template"), QStringLiteral("AdminTemplates"), 1, QStringLiteral("mvqadminreport.htm"),
             {byName}, true, name, QStringLiteral("ConfirmDeleteTemplate"), cols({{name, QStringLiteral("Name"), 350}})},
            {QStringLiteral("users"), QStringLiteral("Users"), 2, QStringLiteral("mvqadminusers.htm"),
             {byId,
              {QStringLiteral("UserName"), QStringLiteral("User"), QStringLiteral("UserName")},
              {QStringLiteral("last_name"), QStringLiteral("LastName"), QStringLiteral("last_name")}},
             false, QStringLiteral("UserName"), QStringLiteral("ConfirmDeleteUser"),
             cols({code50,
                   {QStringLiteral("UserName"), QStringLiteral("User"), 150},
                   {QStringLiteral("last_name"), QStringLiteral("LastName"), 100},
                   {QStringLiteral("first_name"), QStringLiteral("FirstName"), 100},
                   {QStringLiteral("middle_name"), QStringLiteral("MiddleName"), 100},
                   {QStringLiteral("stat"), QStringLiteral("Status"), 120},
                   {QStringLiteral("InterfaceName"), QStringLiteral("Interface"), 130},
                   {QStringLiteral("AccessName"), QStringLiteral("Right"), 130}})},
            {QStringLiteral("access"), QStringLiteral("AdminAccess"), 3, QStringLiteral("mvqadminright.htm"),
             {byId, byName}, true, name, QStringLiteral("ConfirmDeleteAccess"),
             cols({code50, {name, QStringLiteral("Name"), 350}})},
            {QStringLiteral("procedures"), QStringLiteral("AdminProcedures"), 4, QStringLiteral("mvqadminproc.htm"),
             {byId, byName}, false, name, QStringLiteral("ConfirmDeleteProcedures"),
             cols({code50, {name, QStringLiteral("Name"), 350}})},
            {QStringLiteral("formi"), QStringLiteral("AdminFormI"), 6, QStringLiteral("mvqadminformi.htm"), {byName},
             false, name, QStringLiteral("ConfirmDeleteFormi"),
             cols({{name, QStringLiteral("Name"), 300}, {QStringLiteral("SizeIco"), QStringLiteral("Icon"), 50}})},
            {QStringLiteral("constant"), QStringLiteral("AdminConstants"), 5, QStringLiteral("mvqadminreport.htm"),
             {{QStringLiteral("alias"), QStringLiteral("Code"), QStringLiteral("alias")}, byName}, false, name,
             QStringLiteral("ConfirmDeleteConstant"),
             cols({{QStringLiteral("alias"), QStringLiteral("Code"), 150},
                   {name, QStringLiteral("Name"), 250},
                   {QStringLiteral("value"), QStringLiteral("Value"), 250}})},
        };
    }();
    return kinds;
}

// A refusal thrown out of a transaction body: rolled back, its text shown as it stands.
struct Refusal : sql::Error {
    explicit Refusal(const QString& text) : sql::Error(0, text) {}
};

// Runs on the caller's connection, so the count belongs to the open transaction and any lock in
// the statement lasts until that ends. The statement must use :id and return the count in its
// first column; count(*) gives a row even when nothing matches.
qint64 CountOf(sql::Connection& c, const QString& statement, qint64 id) {
    sql::Query q(c);
    q.Add(statement);
    q.Bind(QStringLiteral("id"), id);
    return q.Open()->AsInteger(0);
}

// The rows of a kind's table that are no rows of the kind: the templates kept in `reports`, the advertising blocks
// kept in `template`. The list and its count both leave them out.
QStringList KindConditions(const QString& kind) {
    // The conditions name the alias `main`, so a statement that adds them must give the kind's
    // table that alias.
    if (kind == u"reports") return {QStringLiteral("`main`.`is_template`=0")};
    if (kind == u"template") return {QStringLiteral("Lower(`main`.`type`)<>\"recl\"")};
    return {};
}

}  // namespace

// The comparison is case-sensitive, and null means an unknown kind. The pointer stays valid for
// the life of the program.
const TBrowserKind* FindBrowserKind(const QString& kind) {
    for (const TBrowserKind& k : Kinds())
        if (k.Kind == kind) return &k;
    return nullptr;
}

// Each placeholder is added together with its parameter in the same branch, so the two cannot
// drift apart. A kind outside the list is refused first, because its name goes into the statement
// as a table name and cannot be bound. Example: "template" in folder view with folder 5 gets the
// type condition and the folder condition joined by "and", and sorts by `isfolder`, then the
// chosen field.
TBoundStatement BrowserQuery(const TBrowserQueryInput& in) {
    if (!FindBrowserKind(in.Kind)) throw sql::Error(0, QStringLiteral("unknown kind ") + in.Kind);
    const QString kind = in.Kind;
    TBoundStatement st;
    QStringList cond = KindConditions(kind);
    QString order = QStringLiteral("`main`.") + sql::QuoteName(in.OrderField);
    if (in.FolderView) {
        // DESC or ASC is added at the end and applies to the last field only. `isfolder` therefore
        // stays ascending, and folders (1) come before records (2) in both directions.
        order = QStringLiteral("`main`.`isfolder`,") + order;
        // The open folder's own row is listed with its contents; opening that row again is what
        // leads TFolderNav back, and dropping on it moves a row up.
        cond << QStringLiteral("((`main`.`parent`=:folder) or (`main`.`id`=:folder))");
        st.Params.insert(QStringLiteral("folder"), in.Folder);
    }
    QStringList& l = st.Lines;
    l << QStringLiteral("select `main`.*, `users`.`username`  as `UserAuthor`");
    if (kind == u"constant")
        l << QStringLiteral(",`accessf`.`read` as `AccessRead`") << QStringLiteral(",`accessf`.`write` as `AccessWrite`");
    if (kind == u"users")
        l << QStringLiteral(",`interface`.`name` as `InterfaceName`") << QStringLiteral(",`access`.`name` as `AccessName`");
    l << QStringLiteral("from ") + sql::QuoteName(kind) + QStringLiteral(" as `main`");
    if (kind == u"constant") {
        // The rights set and the field are tested in the join, not in the where clause, so a
        // constant without a rights row stays in the result with NULL rights.
        l << QStringLiteral("left join `accessf` on (`accessf`.`idowner`=:rightsset and lower(`accessf`.`table`)=\"constant\" "
                            "and lower(`accessf`.`field`)=lower(`main`.`alias`))");
        st.Params.insert(QStringLiteral("rightsset"), in.RightsSet);
    }
    // The author is joined from the left, so rows whose author no longer exists are still listed,
    // with a NULL name.
    l << QStringLiteral("left join `users` on (`main`.`Author` = `users`.`Id`) ");
    if (kind == u"users")
        l << QStringLiteral("left join `interface` on (`main`.`interface` = `interface`.`id`) ")
          << QStringLiteral("left join `access` on (`main`.`setright` = `access`.`id`) ");
    // Levels 0 and 1 see all constants. From level 2 on a constant is hidden only when its rights
    // row exists and `read` is not 1.
    if (kind == u"constant" && in.UserLevel >= 2) cond << QStringLiteral("(`accessf`.`read`=1 or `accessf`.`read` is NULL)");
    if (kind == u"reports" && in.FilterOn) {
        // An empty filter value adds no condition. Both sides are lowered, so a filter of "List"
        // is bound as "list" and also finds "LIST".
        const auto add = [&](const char* column, const char* param, const QString& value) {
            if (value.isEmpty()) return;
            cond << QStringLiteral("lower(`main`.") + sql::QuoteName(QLatin1String(column)) + QStringLiteral(")=:") +
                        QLatin1String(param);
            st.Params.insert(QLatin1String(param), value.toLower());
        };
        add("idtable", "filtertable", in.FilterTable);
        add("type", "filtertype", in.FilterType);
        add("mode", "filtermode", in.FilterMode);
    }
    if (!cond.isEmpty()) l << QStringLiteral("where ") + cond.join(QStringLiteral(" and "));
    l << QStringLiteral("Order by ") + order + (in.Descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    return st;
}

// Opening the folder that is already open goes back: from 0, Open(7) enters 7 and remembers 0, and
// a second Open(7) returns to 0.
void TFolderNav::Open(qint64 rowId) {
    if (rowId == folder_) {
        folder_ = previous_;
        return;
    }
    previous_ = folder_;
    folder_ = rowId;
}

// Gives the new parent for a dropped row, or -1 when the target is the row itself or no folder.
// With folder 5 open and its parent 2, a drop on folder 8 gives 8, while a drop on the row of 5
// gives 2, one level up.
qint64 DropTarget(qint64 draggedId, qint64 targetId, qint64 targetParent, int targetIsFolder, qint64 openFolder) {
    if (targetId == draggedId || targetIsFolder != 1) return -1;
    return targetId == openFolder ? targetParent : targetId;
}

bool TSortState::ClickTitle(const QList<TBrowserSort>& sorts, const QString& field) {
    for (int i = 0; i < sorts.size(); ++i) {
        if (sorts[i].Name.compare(field, Qt::CaseInsensitive) != 0) continue;
        // Computed before Index changes, since it asks whether the same title was clicked again. A
        // newly chosen field starts ascending, its second click makes it descending and its third
        // ascending again.
        Descending = i == Index && !Descending;
        Index = i;
        return true;
    }
    // A column without a sort leaves the order as it was.
    return false;
}

// Collects typed characters into a search prefix. The time runs from the first character and is
// not renewed by later ones: with a wait of 1000 ms, keys at 0, 400 and 900 form one prefix, and a
// key at 1100 starts a new one. Blanks and null characters are ignored and return the prefix so
// far.
QString TTypeAhead::Key(QChar ch, qint64 nowMs, qint64 waitMs) {
    if (ch.isSpace() || ch.isNull()) return buffer_;
    if (buffer_.isEmpty() || nowMs - start_ > waitMs) {
        buffer_.clear();
        start_ = nowMs;
    }
    buffer_ += ch;
    return buffer_;
}

// Finds the first match in the order of the loaded rows, ignoring case. An empty prefix gives -1,
// as it would otherwise match the first row.
int FindPrefixRow(const sql::Dataset& rows, const QString& field, const QString& prefix) {
    const int f = rows.FieldIndex(field);
    if (f < 0 || prefix.isEmpty()) return -1;
    for (int r = 0; r < rows.RecordCount(); ++r)
        if (rows.AsStringAt(r, f).startsWith(prefix, Qt::CaseInsensitive)) return r;
    return -1;
}

// An empty result means the row may be picked; otherwise it is the key of a message, not its text.
// An empty requested format accepts every row, and case and blanks around the row's format do not
// count.
QString PickRefusal(const QString& requestedFormat, const QString& rowFormat) {
    if (requestedFormat.isEmpty() || requestedFormat.compare(rowFormat.trimmed(), Qt::CaseInsensitive) == 0) return {};
    return QStringLiteral("InvalidFormat");
}

// The field is compared along with the code, so a code is translated only in its own column.
// "Mode" with " Report " gives the caption of "Report"; an unknown code comes back unchanged,
// blanks included.
QString ReportCodeCaption(const QString& field, const QString& value) {
    static const struct {
        const char* Field;
        const char* Code;
        const char* Key;
    } kCodes[] = {{"Type", "list", "List"},          {"Type", "template", "Template"},
                  {"Mode", "report", "Report"},      {"Mode", "calc", "Calculation"},
                  {"ModeExec", "bycycle", "List"},   {"ModeExec", "byitem", "CurrentItem"}};
    const QString code = value.trimmed().toLower();
    for (const auto& c : kCodes)
        if (field.compare(QLatin1String(c.Field), Qt::CaseInsensitive) == 0 && code == QLatin1String(c.Code))
            return Lang(QLatin1String(c.Key));
    return value;
}

// ---- the model

bool TBrowserModel::Prepare(const QString& kind) {
    kind_ = FindBrowserKind(kind);
    if (!kind_) return false;
    // These values hold until the user's row has been read. A larger number means less authority,
    // so a missing row or a failed read leaves a level that fails the tests for creating
    // constants.
    userLevel_ = 5;
    rightsSet_ = 1;
    // Only constants (their field rights, New and Delete) and users (who may delete whom) depend on the user.
    if (kind_->Kind != u"constant" && kind_->Kind != u"users") return true;
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select `stat`, `SetRight` from `users` where `id`=:id")},
                               {{QStringLiteral("id"), AuthorId()}});
        if (!ds->IsEmpty()) {
            userLevel_ = int(ds->AsInteger(QStringLiteral("stat")));
            // A set below 1 is raised to 1, so the join on the rights set gets a positive id.
            rightsSet_ = std::max<int>(1, int(ds->AsInteger(QStringLiteral("SetRight"))));
        }
    } catch (const sql::Error&) {
        // Without the user's row the browser treats them as the lowest level.
    }
    return true;
}

int TBrowserModel::AuthorId() const { return dm_.AuthorId(); }

// Returns the id of the row with that alias and moves the navigation to its parent, so the next
// Open lists the row in folder view. When nothing is found the result is 0 and the folder stays as
// it was.
qint64 TBrowserModel::LocateAlias(const QString& alias) {
    if (alias.isEmpty()) return 0;
    try {
        auto ds = dm_.OpenRead({QStringLiteral("select `id`, `parent` from ") + sql::QuoteName(kind_->Kind) +
                                QStringLiteral(" where `alias`=:alias")},
                               {{QStringLiteral("alias"), alias}});
        if (ds->IsEmpty()) return 0;
        Nav.SetFolder(ds->AsInteger(1));
        return ds->AsInteger(0);
    } catch (const sql::Error&) {
        return 0;  // a kind without aliases opens at the top
    }
}

// Copies the state as it is now; a later change of sort, folder or filter does not reach rows
// already read.
TBrowserQueryInput TBrowserModel::QueryInput() const {
    TBrowserQueryInput in;
    in.Kind = kind_->Kind;
    in.FolderView = FolderView;
    in.Folder = Nav.Folder();
    in.OrderField = kind_->Sorts.value(Sort.Index).Fields;
    in.Descending = Sort.Descending;
    in.UserLevel = userLevel_;
    in.RightsSet = rightsSet_;
    in.FilterOn = FilterOn;
    in.FilterTable = FilterTable;
    in.FilterType = FilterType;
    in.FilterMode = FilterMode;
    return in;
}

ModelResult<void> TBrowserModel::Open() {
    try {
        const TBoundStatement st = BrowserQuery(QueryInput());
        rows_ = dm_.OpenRead(st.Lines, st.Params);
        rows_->First();
        // The positions are looked up once per result and used by the accessors for each row, so
        // they must be renewed whenever rows_ is replaced.
        idField_ = rows_->FieldIndex(QStringLiteral("id"));
        parentField_ = rows_->FieldIndex(QStringLiteral("parent"));
        folderField_ = rows_->FieldIndex(QStringLiteral("isfolder"));
    } catch (const sql::Error& e) {
        // After a failure the earlier rows are dropped too, so the accessors answer with their
        // empty values instead of showing rows of another query.
        rows_.reset();
        return ModelResult<void>::Refusal(e.Message());
    }
    return {};
}

QString TBrowserModel::CountText() {
    // Both counts in one statement.
    QString text;
    try {
        // The rows the list can show: a kind's own conditions count too.
        const QStringList cond = KindConditions(kind_->Kind);
        // count() skips nulls, so each if() counts only its own rows: the first the records of the
        // whole kind, the second whatever lies directly in the open folder, subfolders included.
        // With folder 7 open, 120 records and 8 rows in it, the text ends in "120 / 8".
        auto ds = dm_.OpenRead({QStringLiteral("select count(if(`isfolder`=2, 1, null)), count(if(`parent`=:folder, 1, null)) from ") +
                                    sql::QuoteName(kind_->Kind) + QStringLiteral(" as `main`"),
                                cond.isEmpty() ? QString() : QStringLiteral("where ") + cond.join(QStringLiteral(" and "))},
                               {{QStringLiteral("folder"), Nav.Folder()}});
        text = QString::number(ds->AsInteger(0));
        if (FolderView && Nav.Folder() > 0) text += QStringLiteral(" / ") + QString::number(ds->AsInteger(1));
    } catch (const sql::Error&) {
        // The count is a hint; the list itself has reported a failing connection.
    }
    return Lang(QStringLiteral("NumberRecords")) + QStringLiteral(": ") + text;
}

// Gives 0 for a row out of range or before a successful Open, so -1 for "no row" can be passed
// without a check.
qint64 TBrowserModel::IdAt(int row) const {
    return rows_ && row >= 0 && row < Count() ? rows_->AsIntegerAt(row, idField_) : 0;
}
qint64 TBrowserModel::ParentAt(int row) const {
    return rows_ && row >= 0 && row < Count() ? rows_->AsIntegerAt(row, parentField_) : 0;
}
int TBrowserModel::IsFolderAt(int row) const {
    return rows_ && row >= 0 && row < Count() ? int(rows_->AsIntegerAt(row, folderField_)) : 0;
}
// Looks the field up by name on every call, so it also reaches joined columns such as UserAuthor.
// An absent row or field gives an empty text.
QString TBrowserModel::TextAt(int row, const QString& field) const {
    if (!rows_ || row < 0 || row >= Count()) return {};
    const int f = rows_->FieldIndex(field);
    return f < 0 ? QString() : rows_->AsStringAt(row, f);
}
// An absent row or field gives 0, which cannot be told from a stored 0.
qint64 TBrowserModel::IntAt(int row, const QString& field) const {
    if (!rows_ || row < 0 || row >= Count()) return 0;
    const int f = rows_->FieldIndex(field);
    return f < 0 ? 0 : rows_->AsIntegerAt(row, f);
}
int TBrowserModel::RowOfId(qint64 id) const {
    return rows_ ? rows_->FindRow(idField_, id) : -1;
}

// Constants can be created by levels 0 and 1 only; the other kinds have no limit here.
bool TBrowserModel::CanCreate() const { return kind_->Kind != u"constant" || userLevel_ < 2; }

// Answers from the loaded rows without a query, so it can be out of date; CheckDeleteRules decides
// on the database's present state. Blocked users cannot be deleted, nor can the sets and
// procedures with an id of 1 or less.
bool TBrowserModel::CanDelete(int row) const {
    if (row < 0 || row >= Count() || !CanCreate()) return false;
    const QString& k = kind_->Kind;
    if (k == u"users") return IntAt(row, QStringLiteral("block")) == 0;
    if (k == u"access" || k == u"procedures") return IdAt(row) > 1;
    return true;
}

// Throws Refusal at the first broken rule; a normal return means the delete may go on. It must run
// inside a transaction, because "for update" holds the row only until that ends, and Delete relies
// on the row staying as it was checked. On return, block tells whether the row is to be marked
// instead of removed.
void TBrowserModel::CheckDeleteRules(sql::Connection& c, qint64 id, bool& block) {
    block = false;
    const QString& k = kind_->Kind;
    sql::Query q(c);
    q.Add(QStringLiteral("select * from ") + sql::QuoteName(k) + QStringLiteral(" where `id`=:id for update"));
    q.Bind(QStringLiteral("id"), id);
    auto row = q.Open();
    if (row->IsEmpty()) throw Refusal(Lang(QStringLiteral("RecordNotFound")));
    if ((k == u"access" || k == u"procedures") && id <= 1) throw Refusal(Lang(QStringLiteral("CanNotDelete!!!")));
    if (k == u"constant" && !row->AsString(QStringLiteral("NameSetUp")).trimmed().isEmpty())
        throw Refusal(Lang(QStringLiteral("CanNotDelete!!!")));
    if (k == u"procedures" && !row->AsString(QStringLiteral("content")).trimmed().isEmpty())
        throw Refusal(Lang(QStringLiteral("NotEmptyProcedures!!!")));
    // A folder only has to be empty. The return skips the rules below, which concern records.
    if (row->AsInteger(QStringLiteral("isfolder")) == 1) {
        const qint64 children = CountOf(
            c, QStringLiteral("select count(*) from ") + sql::QuoteName(k) + QStringLiteral(" where `parent`=:id for update"), id);
        if (children > 0) throw Refusal(Lang(QStringLiteral("CanNotDeleteNonEmptyFolder")) + QStringLiteral("!!!"));
        return;
    }
    if (k == u"formi" && GetActionsCount(dm_, QString::number(id), row->AsString(QStringLiteral("alias"))) > 0)
        throw Refusal(Lang(QStringLiteral("NotEmptyFormi!!!")));
    if (k == u"access") {
        // The share lock keeps the counted users from being changed until the transaction ends,
        // while others can still read them. With three users on the set the refusal ends in ": 3".
        const qint64 users =
            CountOf(c, QStringLiteral("select count(*) from `users` where `SetRight`=:id lock in share mode"), id);
        if (users > 0) throw Refusal(Lang(QStringLiteral("AccessInUse")) + QStringLiteral(": ") + QString::number(users));
    }
    if (k == u"users") {
        if (row->AsInteger(QStringLiteral("block")) == 1) throw Refusal(Lang(QStringLiteral("CanNotDelete!!!")));
        // Nobody removes themselves, a user of a lower level number than their own, or the last administrator
        // of level 0 who can still log in.
        if (id == AuthorId()) throw Refusal(Lang(QStringLiteral("UserNotSelf")));
        const int level = int(row->AsInteger(QStringLiteral("stat")));
        // A smaller number ranks higher: a user of level 2 can delete levels 2 and 3 but is
        // refused for level 1.
        if (level < userLevel_) throw Refusal(Lang(QStringLiteral("NoAuthority")));
        if (level == 0) {
            // The lock is there for two deletions at the same moment: each must not count the
            // other's administrator as the one who remains.
            const qint64 others = CountOf(
                c, QStringLiteral("select count(*) from `users` where `stat`=0 and `block`=0 and `isfolder`=2 and `id`<>:id "
                                  "for update"),
                id);
            if (others == 0) throw Refusal(Lang(QStringLiteral("UserLastAdmin")));
        }
        // A user whose parent is 2 is kept: Delete sets `block` to 1 instead of removing the row.
        block = row->AsInteger(QStringLiteral("parent")) == 2;
    }
}

// True comes with the question to ask. False comes with the refusal of a rule or of the database,
// or with both texts empty when CanDelete already says no.
bool TBrowserModel::CheckDelete(int row, QString& question, QString& refusal) {
    question.clear();
    refusal.clear();
    if (!CanDelete(row)) return false;
    bool block = false;
    // The rules are read in a transaction of their own that writes nothing: the delete checks them again.
    const qint64 id = IdAt(row);
    const WriteResult checked = ExecTransaction(dm_, [&](sql::Connection& c) { CheckDeleteRules(c, id, block); });
    if (!checked.Ok()) {
        refusal = checked.Message;  // nothing more to say when the connection has said why
        return false;
    }
    // A folder gets the same question in every kind; a record gets its kind's own, followed by the
    // FindField value in quotes, which for users is the UserName.
    const QString key = IsFolderAt(row) == 1 ? QStringLiteral("ConfirmDeleteFolder") : kind_->DeleteKey;
    question = Lang(key) + QStringLiteral(" \"") + TextAt(row, kind_->FindField) + QStringLiteral("\" ?");
    return true;
}

// Repeats the rules in the transaction that writes, so a change made while the question was on the
// screen still stops the delete.
WriteResult TBrowserModel::Delete(qint64 id, bool* blocked) {
    bool block = false;
    const QString table = kind_->Kind;
    const WriteResult r = ExecTransaction(dm_, [&](sql::Connection& c) {
        CheckDeleteRules(c, id, block);
        sql::Query q(c);
        if (block) q.Add(QStringLiteral("update `users` set `block`=1 where `id`=:id"));
        else q.Add(QStringLiteral("delete from ") + sql::QuoteName(table) + QStringLiteral(" where `id`=:id"));
        q.Bind(QStringLiteral("id"), id);
        q.Exec();
    });
    // Set to true only when the transaction succeeded and the user was marked; after a failure it
    // is false even if block had been set. The pointer may be null.
    if (blocked) *blocked = r.Ok() && block;
    return r;
}

// Puts a row into another folder; a target of 0 is the top level. The checks and the update share
// one transaction, and a Refusal from any check leaves the parent as it was.
WriteResult TBrowserModel::Move(qint64 id, qint64 target) {
    const QString table = kind_->Kind;
    return ExecTransaction(dm_, [&](sql::Connection& c) {
        // Reads one step up the tree on the transaction's own connection. A missing row gives 0,
        // the same as a row at the top.
        const auto parentOf = [&](qint64 row) {
            sql::Query q(c);
            q.Add(QStringLiteral("select `parent` from ") + sql::QuoteName(table) + QStringLiteral(" where `id`=:id"));
            q.Bind(QStringLiteral("id"), row);
            auto ds = q.Open();
            return ds->IsEmpty() ? qint64(0) : ds->AsInteger(0);
        };
        sql::Query read(c);
        read.Add(QStringLiteral("select `isfolder` from ") + sql::QuoteName(table) + QStringLiteral(" where `id`=:id for update"));
        read.Bind(QStringLiteral("id"), id);
        auto row = read.Open();
        if (row->IsEmpty()) throw Refusal(Lang(QStringLiteral("RecordNotFound")));
        // The top level has no row of its own, so only a positive target is looked up; it must
        // exist and be a folder.
        if (target > 0) {
            sql::Query t(c);
            t.Add(QStringLiteral("select `isfolder` from ") + sql::QuoteName(table) + QStringLiteral(" where `id`=:id"));
            t.Bind(QStringLiteral("id"), target);
            auto folder = t.Open();
            if (folder->IsEmpty() || folder->AsInteger(0) != 1) throw Refusal(Lang(QStringLiteral("RecordNotFound")));
        }
        // Only a folder can contain its own target. If folder 3 holds folder 5, moving 3 into 5
        // would make each the parent of the other, and neither could be reached from the top
        // again.
        if (row->AsInteger(0) == 1 && (target == id || IsInsideFolder(target, id, parentOf)))
            throw Refusal(Lang(QStringLiteral("NotMoveFolderIntoSubfolder!!!")));
        sql::Query q(c);
        q.Add(QStringLiteral("update ") + sql::QuoteName(table) + QStringLiteral(" set `parent`=:parent where `id`=:id"));
        q.Bind(QStringLiteral("parent"), target);
        q.Bind(QStringLiteral("id"), id);
        q.Exec();
    });
}

// Does nothing and returns false when no change is pending. Otherwise it clears the pending
// change, reads the list again and gives the id of the marked row to select, or 0 when none is
// marked. The result is true even if the reading fails, which leaves the model without rows.
bool TBrowserModel::TakeChange(qint64& findId) {
    findId = 0;
    if (!dm_.ChangePending()) return false;
    dm_.TakeChange();
    static_cast<void>(Open());
    if (dm_.Mark().Id > 0) findId = dm_.TakeMarkedRow();
    return true;
}

}  // namespace admin
