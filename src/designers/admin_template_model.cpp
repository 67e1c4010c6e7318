/*
 * Loads one template row into memory, hands its blob out for editing as a rich document or as a
 * workbook on disk, and writes the row back. Init has to run first: it resets the state and fills
 * the name, comment, format and stored bytes and, for rvf, the document. OpenDocument or
 * PrepareWorkbook then sets opened_, which tells BytesToStore and Save whether an existing row
 * gets a new blob. Workbook edits happen on disk in workFile_ and are read back only while saving.
 * A successful Save of a new or copied row turns the model to editing that row.
 */
#include "designers/admin_template_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/records.h"
#include "database/report_rows.h"
#include "database/write_exec.h"
#include "platform/richdoc/container.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook.h"
#include "shell/window_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace designers {

namespace {

const QString kUnsupported = QStringLiteral("Incorrect or unsupported file type!");

// An XLSX file is a ZIP archive, so this signature only narrows the choice: other archives pass
// too and are left to OpenChecked to refuse.
bool IsZip(const QByteArray& bytes) { return bytes.startsWith("PK\x03\x04"); }
// An old binary workbook lives in a compound file.
bool IsCompoundFile(const QByteArray& bytes) { return bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }

// A short write counts as a failure just like a failed open, and both report the path after the
// file's own error text.
bool WriteFile(const QString& path, const QByteArray& bytes, QString& error) {
    QFile f(path);
    if (!OpenPrivateFile(f, QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        error = f.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    return true;
}

// An unreadable file and an empty one both give an empty array; PrepareWorkbook refuses the two
// alike.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a workbook file as XLSX to target: XLSX bytes as they are, an old workbook through the xlsx engine (its
// warning in warning). False with the message when the bytes are no workbook the engine reads.
bool WriteWorkbookFile(const QByteArray& bytes, const QString& target, QString& error, QString& warning) {
    // No bytes at all means a template without content yet, so the target becomes a fresh empty
    // workbook. A caller for whom empty input is an error has to test for it beforehand, as
    // PrepareWorkbook does with a chosen file.
    if (bytes.isEmpty()) {
        try {
            xlsx::Workbook::Create()->Save(target);
            return true;
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    }
    // Only a workbook goes to the engine (the converter would take a text file for a table).
    if (!IsZip(bytes) && !IsCompoundFile(bytes)) {
        error = kUnsupported;
        return false;
    }
    // The bytes are checked on a temporary copy first, so bytes that are no workbook leave an
    // existing target as it was. The copy's extension follows the signature found, not the name
    // the user's file had.
    QTemporaryDir dir;
    const QString probe = dir.filePath(IsZip(bytes) ? QStringLiteral("template.xlsx") : QStringLiteral("template.xls"));
    if (!WriteFile(probe, bytes, error)) return false;
    try {
        auto book = xlsx::Workbook::OpenChecked(probe);  // refuses what is no workbook, read in the reader first
        // Once checked, XLSX bytes are copied unchanged and not saved again by the engine. Only
        // the old binary format below is converted, and only that path fills warning.
        if (IsZip(bytes)) return WriteFile(target, bytes, error);
        warning = book->Warning();
        book->Save(target);
        return true;
    } catch (const std::exception&) {
        error = kUnsupported;
        return false;
    }
}

}  // namespace

ModelResult<void> TAdminTemplateModel::Init(TDbSession& dm, editor::TRecordMode mode, int id, int folderId) {
    mode_ = mode;
    folderId_ = folderId;
    opened_ = false;
    workFile_.clear();
    Name = CapNew;
    Comment.clear();
    Format = QStringLiteral("rvf");
    stored_.clear();
    doc_.Clear();
    id_ = 0;
    alias_.clear();
    try {
        // A new row has no id yet, so its work file takes the number from GetMaxKey; edit and copy
        // replace it below with the id of the row they read.
        key_ = TRecords(dm).GetMaxKey(QStringLiteral("template"), QStringLiteral("id"));
        if (mode_ != editor::TRecordMode::New) {
            // The columns are read by position below (0 alias to 4 template), so their order here
            // must stay in step with the As... calls.
            auto ds = dm.OpenRead({QStringLiteral("select `alias`, `name`, `comment`, `format`, `template` from `template`"),
                                   QStringLiteral("where `id`=:id")},
                                  {{QStringLiteral("id"), id}});
            if (ds->IsEmpty())
                return ModelResult<void>::Refusal(CapNotFound + QStringLiteral(": `template` ") + QString::number(id));
            // A copy keeps id_ at 0 and alias_ empty although it reads the same row: it takes over
            // the content but not the identity, and Save inserts it.
            if (mode_ == editor::TRecordMode::Edit) {
                id_ = id;
                alias_ = ds->AsString(0);
            }
            Name = ds->AsString(1);
            Comment = ds->AsString(2);
            // Just two formats exist in the model. " RVF " becomes "rvf", while any other text,
            // even an empty one, counts as "xls".
            Format = ds->AsString(3).trimmed().toLower() == u"rvf" ? QStringLiteral("rvf") : QStringLiteral("xls");
            stored_ = ds->AsBytes(4);
            key_ = id;
        }
    } catch (const sql::Error& e) {
        return ModelResult<void>::Refusal(e.Message());
    }
    // A document that is old or fails to load does not fail Init. The message becomes the
    // document's text, so the name and comment can still be edited.
    if (Format == u"rvf") {
        if (OldDocument()) {
            doc_.AddParagraph(richdoc::OldFormatMessage(), 0, 0);
        } else {
            const richdoc::LoadResult r = richdoc::LoadDocument(stored_, doc_);
            if (!r.ok) doc_.AddParagraph(r.error, 0, 0);
        }
    }
    // Filling the document above may mark it modified; the flag is cleared so that only later
    // edits count as changes.
    doc_.Text().setModified(false);
    return {};
}

QString TAdminTemplateModel::Caption(const QString& windowCaption) const {
    return (mode_ == editor::TRecordMode::Edit ? CapEdit : CapNew) + u' ' + windowCaption.toLower();
}

// The format is tested first, so spreadsheet bytes never reach DetectFormat here. The answer
// follows Format and stored_ as they are now, not as Init found them.
bool TAdminTemplateModel::OldDocument() const {
    return Format == u"rvf" && richdoc::DetectFormat(stored_) == richdoc::DocFormat::OldFormat;
}

// For key 12 the name is template_12.rvf.
QString TAdminTemplateModel::DocumentWorkFileName() const {
    return QStringLiteral("template_%1.rvf").arg(key_);
}

// Nothing is loaded here, since Init has already filled doc_. The work done is the check of the
// stored bytes and the mark that lets Save replace the blob.
ModelResult<void> TAdminTemplateModel::OpenDocument() {
    if (OldDocument()) return ModelResult<void>::Refusal(richdoc::OldFormatMessage());
    const richdoc::DocFormat stored = richdoc::DetectFormat(stored_);
    if (stored == richdoc::DocFormat::Unknown) return ModelResult<void>::Refusal(kUnsupported);
    opened_ = true;
    return {};
}

ModelResult<QString> TAdminTemplateModel::PrepareWorkbook(const QString& chosenFile) {
    QString error, warning;
    const QString folder = DatabaseWorkFolder() + QStringLiteral("/Txt");
    if (!MakePrivateFolder(folder)) return ModelResult<QString>::Refusal(folder);
    if (mode_ == editor::TRecordMode::New) {
        if (chosenFile.isEmpty()) return ModelResult<QString>::Refusal(QStringLiteral("Не выбран файл шаблона"));
        const QString name = FileNameOnly(chosenFile);
        const QString target = xlsx::Workbook::SavedName(TxtFilePath(name, QStringLiteral("xls"), 0));
        // The chosen file is never the work file: it would be written over.
        if (QFileInfo(target).absoluteFilePath() == QFileInfo(chosenFile).absoluteFilePath())
            return ModelResult<QString>::Refusal(kUnsupported);
        const QByteArray bytes = ReadFile(chosenFile);
        // The test for empty bytes must come before the call, because WriteWorkbookFile would turn
        // them into a new empty workbook. In that case error is still empty and the general
        // message is used.
        if (bytes.isEmpty() || !WriteWorkbookFile(bytes, target, error, warning))
            return ModelResult<QString>::Refusal(error.isEmpty() ? kUnsupported : error);
        // Set only after the file was written: a refusal leaves the earlier name and work file in
        // place.
        Name = name;
        workFile_ = target;
    } else {
        const QString target = xlsx::Workbook::SavedName(TxtFilePath(Name, QStringLiteral("xls"), 0));
        // Unlike a chosen file, empty stored bytes are accepted here and open as an empty
        // workbook.
        if (!WriteWorkbookFile(stored_, target, error, warning))
            return ModelResult<QString>::Refusal(error.isEmpty() ? kUnsupported : error);
        workFile_ = target;
    }
    opened_ = true;
    return warning;
}

// Three sources are possible: stored_ for an edit or copy that was not opened, doc_ for a
// document, and the work file for a workbook. A new spreadsheet without a work file gets an empty
// workbook made in a temporary folder.
ModelResult<QByteArray> TAdminTemplateModel::BytesToStore() {
    // Never rewritten without being opened.
    if (!opened_ && mode_ != editor::TRecordMode::New) return stored_;
    if (Format == u"rvf") return richdoc::SaveContainer(doc_);
    QTemporaryDir dir;
    const QString file = workFile_.isEmpty() ? dir.filePath(QStringLiteral("empty.xlsx")) : workFile_;
    try {
        if (workFile_.isEmpty()) xlsx::Workbook::Create()->Save(file);
        xlsx::Workbook::OpenChecked(file);  // what the spreadsheet program left must still be a workbook
    } catch (const std::exception& e) {
        return ModelResult<QByteArray>::Refusal(kUnsupported + u' ' + QString::fromUtf8(e.what()));
    }
    return ReadFile(file);
}

// All checks and the building of the blob come before the first statement, so a refusal there
// leaves the database untouched. The name is trimmed only for the test and is stored as typed.
ModelResult<void> TAdminTemplateModel::Save(TDbSession& dm) {
    // The name is needed; a name or comment past its column (255 characters) is refused, never cut.
    if (Name.trimmed().isEmpty())
        return ModelResult<void>::Refusal(QStringLiteral("Не заполнено поле \"%1\"").arg(CapName));
    QString error = TextFitRefusal(CapName, Name, 255);
    if (error.isEmpty()) error = TextFitRefusal(CapComment, Comment, 255);
    if (!error.isEmpty()) return ModelResult<void>::Refusal(error);
    const ModelResult<QByteArray> blob = BytesToStore();
    if (!blob.Ok()) return blob.Status();
    const QByteArray& bytes = blob.Value();
    const QString now = DateTimeToKey(2, QStringLiteral("-"), tdt::Now());
    if (mode_ == editor::TRecordMode::Edit) {
        QStringList lines{QStringLiteral("update `template` set "), QStringLiteral("`name`=:name"),
                          QStringLiteral(",`comment`=:comment"), QStringLiteral(",`format`=:format")};
        QVariantMap params{{QStringLiteral("name"), Name},         {QStringLiteral("comment"), Comment},
                           {QStringLiteral("format"), Format},     {QStringLiteral("date_upd"), now},
                           {QStringLiteral("author"), dm.AuthorId()}, {QStringLiteral("id"), id_}};
        // A changed name alone sends no blob; the column enters the statement only together with
        // its parameter.
        if (opened_) {
            lines << QStringLiteral(",`template`=:template");
            params.insert(QStringLiteral("template"), bytes);
        }
        lines << QStringLiteral(",`date_upd`=:date_upd") << QStringLiteral(",`author`=:author")
              << QStringLiteral("where `id`=:id");
        if (const WriteResult r = ExecWrite(dm, lines, params); !r.Ok()) {
            if (!r.Refused()) return r;  // the session has said why
            return ModelResult<void>::Refusal(Lang("ErrCorTableEntries") + QStringLiteral(" \"Template\"!!!\n\r") +
                                              CapError + u' ' + r.Message);
        }
    } else {
        // The folder is written only on insert, so an edit never moves the row.
        const TRowValues values{{QStringLiteral("parent"), folderId_},  {QStringLiteral("name"), Name},
                                {QStringLiteral("comment"), Comment},   {QStringLiteral("format"), Format},
                                {QStringLiteral("type"), QStringLiteral("Temp")},
                                {QStringLiteral("template"), bytes},    {QStringLiteral("date_ins"), now},
                                {QStringLiteral("author"), dm.AuthorId()}};
        QString alias;
        int id = 0;
        // InsertWithNewAlias says what failed itself.
        if (!InsertWithNewAlias(dm, QStringLiteral("template"), QStringLiteral("temp_"), values,
                                QStringLiteral("ErrAddTableEntries"), alias, id))
            return ModelResult<void>::AlreadyShown();
        // From here on the model edits the inserted row, so a second Save updates it instead of
        // inserting another. The id must be set before MarkChanged below uses it.
        id_ = id;
        key_ = id;
        alias_ = alias;
        mode_ = editor::TRecordMode::Edit;
    }
    // Reached only after a successful write, so stored_ keeps matching the row.
    stored_ = bytes;
    dm.MarkChanged(QStringLiteral("template"), id_);
    return {};
}

TOpenSource TemplateOpenSource() {
    TOpenSource source;
    source.Title = QStringLiteral("Шаблоны");
    // The type is compared in lower case because Save writes it as "Temp".
    source.Sql = {QStringLiteral("select `id`, `alias`, `name`, `comment` from `template` where lower(`type`)='temp' "
                               "order by `id`")};
    source.NewCaption = QStringLiteral("Новый");
    source.Target = QLatin1String(winname::kTemplateEditor);
    source.HelpTopic = QStringLiteral("mvqadmintemplate.htm");
    // The open list knows no folder, and an edit does not write one, so 0 is passed.
    source.Args = [](editor::TRecordMode mode, const TOpenRow& row) {
        return QVariantMap{{QStringLiteral("Mode"), editor::LetterOf(mode)}, {QStringLiteral("Id"), row.Id}, {QStringLiteral("FolderId"), 0}};
    };
    return source;
}

}  // namespace designers
