// The hidden rich-text work form with which reports and documents are assembled: five documents of our rich-text
// layer that are never shown (the work document, the main document and the table, advertising and bar-code
// buffers), and the routines that fill a report column's placeholder in a document, replace whole words and put
// one document into another.
#pragma once

#include "platform/richdoc/document.h"

#include <QString>
#include <functional>

class TDbSession;
class TLexicalAnalyzer;
struct TInfoColumn;

class TFormRveWork {
public:
    TFormRveWork() = default;
    TFormRveWork(const TFormRveWork&) = delete;
    TFormRveWork& operator=(const TFormRveWork&) = delete;

    richdoc::Document Work;               // the document of one pass of a report
    richdoc::Document Main;               // the report being built from the passes
    richdoc::Document TableBuffer;        // a script's table on its way into a document
    richdoc::Document AdvertisingBuffer;  // an advertising block on its way into a document
    richdoc::Document BarCodeBuffer;      // a bar-code picture on its way into a document

    // Draws bar code number (the definition's position in the data module's list, from 1) for a value into a
    // document, as its only content, in paragraph style paraNo. The program installs the bar-code drawing;
    // while none is installed, bar-code columns insert nothing.
    using BarCodeDrawer = std::function<void(int number, const QString& value, richdoc::Document& into, int paraNo)>;
    BarCodeDrawer DrawBarCode;
    // Where advertising blocks (templates of kind "recl") are read; without one they insert nothing.
    TDbSession* DataModule = nullptr;

    // Empties the five documents.
    void Clear();

    // Replaces every occurrence of the placeholder, matched as a whole word with matching case, from the start of
    // the document down, by the value in the placeholder's text style. The number replaced. A value holding the
    // placeholder is not searched again.
    int ReplaceText(richdoc::Document& doc, const QString& placeholder, const QString& value);

    // Fills the column's placeholder (its Name, whole words, matching case) in the target from the start down, at
    // most CountIn occurrences (0: every one). At each occurrence, by the column:
    //   - not of type "G": NumberTable N > 0 puts a copy of table N made by the script (scriptTables) there;
    //     else without a bar-code number the value replaces it as text; else the bar code NumberBarCode of the
    //     value, drawn in the paragraph style of the placeholder's text style (1 for a style above 2);
    //   - type "G": the advertising block whose alias is the value, unless the value is empty or the column is a
    //     picture column (Number set); a block switched off for receipts (or without text) takes the placeholder
    //     away and puts nothing.
    // An occurrence for which there is nothing to insert (no such table, no bar-code drawing, no value, a block
    // that cannot be read) keeps its placeholder. The number of occurrences replaced.
    int FillField(TLexicalAnalyzer* scriptTables, richdoc::Document& target, const QString& value,
                  const TInfoColumn& column);

    // Inserts the whole source (text, tables, pictures, formatting) at a caret of the target; the caret ends
    // after the inserted content. Without a caret: at the start of the target.
    void InsertDocument(const richdoc::Document& source, richdoc::Document& target, QTextCursor& caret);
    void InsertDocument(const richdoc::Document& source, richdoc::Document& target);
    // Appends the whole source at the end of the target as new paragraphs.
    void AppendDocument(const richdoc::Document& source, richdoc::Document& target);

private:
    // Loads the advertising block of that alias into its buffer; false (after a message) when it cannot be read.
    bool LoadAdvertising(const QString& alias);
};

// The program's work form, created on first use.
TFormRveWork& FormRveWork();
