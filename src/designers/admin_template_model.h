// The template editor's state and decisions: one `template` row of type "temp" (name, comment, format and the
// blob), its work files, and its save. Document templates (format "rvf") are stored as our document container,
// spreadsheet templates (format "xls") as XLSX bytes; the `format` column keeps the words its readers compare.
// Bytes that were not opened in this window are never rewritten: an edit of name or comment leaves the blob, a
// copy carries the source's bytes.
#pragma once

#include "database/model_result.h"
#include "designers/open_model.h"
#include "platform/richdoc/document.h"
#include "windows/record_mode.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TDbSession;

namespace designers {

class TAdminTemplateModel {
public:
    // Prepares the editor: edit, copy or new; the row id (edit, copy) and the object browser's
    // folder (insert). A new template is named CapNew, format "rvf". Refused with the message when the row cannot
    // be read.
    ModelResult<void> Init(TDbSession& dm, editor::TRecordMode mode, int id, int folderId);

    QString Name;
    QString Comment;
    QString Format = QStringLiteral("rvf");  // "rvf" document, "xls" spreadsheet

    int Id() const { return id_; }
    int Key() const { return key_; }  // the number in the work file's name
    const QString& Alias() const { return alias_; }
    bool FormatEditable() const { return mode_ == editor::TRecordMode::New; }
    bool Opened() const { return opened_; }
    const QByteArray& Stored() const { return stored_; }
    // The window's caption: CapEdit (edit) or CapNew (new, copy), a blank and the caption in lower case.
    QString Caption(const QString& windowCaption) const;
    // OK is enabled only while the name is not empty.
    bool CanSave() const { return !Name.trimmed().isEmpty(); }

    // The stored document is of the older format: shown as such, never opened, its bytes kept.
    bool OldDocument() const;
    // The document the document window edits (through the window's hidden editor).
    richdoc::Document& Doc() { return doc_; }

    // ---- opening
    // The work file of a document template: <work folder>/Txt/template_<key>.rvf (its name in that folder).
    QString DocumentWorkFileName() const;
    // Document: marks the template opened; refused with the older format's message when it cannot be opened.
    ModelResult<void> OpenDocument();
    // Spreadsheet: writes the work file and marks the template opened. For a new template the chosen workbook
    // (.xlsx, or an old .xls through the xlsx engine) is copied into the work folder, never written itself, and
    // its name becomes the template's name. Edit and copy write the stored workbook under the template's name.
    // Refused with the message when no file is chosen for a new template, or the chosen file or the stored bytes
    // are no workbook; done with the warning of what an old workbook read without conversion lost (empty for none).
    ModelResult<QString> PrepareWorkbook(const QString& chosenFile);
    // The file the spreadsheet program edits; empty until PrepareWorkbook.
    const QString& WorkFile() const { return workFile_; }

    // ---- saving
    // The blob to store: the edited document as our container, or the work file as the spreadsheet program left
    // it; a template never opened in a new row is an empty document or an empty workbook. Refused with the message
    // when the work file is no workbook.
    ModelResult<QByteArray> BytesToStore();
    // One statement in one transaction: the update of the row (the blob only when the template was opened) or the
    // insert under the next free "temp_" alias. After an insert the editor edits the new row. Refused (an empty
    // name, a name or comment longer than its column, a failed write) or shown already (a failed insert); the
    // input stays.
    ModelResult<void> Save(TDbSession& dm);

private:
    editor::TRecordMode mode_ = editor::TRecordMode::New;
    int id_ = 0;
    int folderId_ = 0;
    int key_ = 0;
    QString alias_;
    QByteArray stored_;
    richdoc::Document doc_;
    bool opened_ = false;
    QString workFile_;
};

// The open command "admintemplatedefs": the `template` rows of type "temp" in the order of their id; a choice opens
// "templateeditor" (Mode, Id, FolderId 0).
TOpenSource TemplateOpenSource();

}  // namespace designers
