/*
 * Turns the bytes of an RTF file into a Document in two passes. The first walks the bytes with a
 * stack of group states, gathers text into runs, runs into paragraphs and paragraphs into cells
 * and rows, and queues paragraphs and tables as items in reading order. The second clears the
 * Document and fills it from those items, and it starts only if the first met no failure. Text
 * bytes wait undecoded in pending_ and have to be flushed before the state they were read under
 * changes. What the file makes the reader hold is charged to one budget, whose refusal is caught
 * in Parse and becomes the error text.
 */
#include "platform/richdoc/rtf_reader.h"
#include "platform/richdoc/writer_util.h"

#include "platform/codepage.h"
#include "platform/read_limits.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <cctype>
#include <optional>
#include <set>
#include <tuple>

namespace richdoc {

namespace {

// Compared with memcmp in AddText and Word, so the struct must have no padding: the four bools
// fill the four bytes between the ints. A new field that leaves a gap could make equal properties
// compare as different.
struct CharProps {
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    // Both are indexes into the colour table; 0 selects no entry and gives the fallback colour.
    int color = 0, background = 0;
    int vertical = 0;  // 1 super, 2 sub
    int link = 0;      // 1-based index of the hyperlink address the text belongs to; 0 none
};

// Lengths are kept in twips as the file gives them and become pixels in BlockFormat, at 15 twips a
// pixel (1440 to the inch, 96 pixels to the inch).
struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int leftIndent = 0;  // twips
    int firstIndent = 0;  // twips, negative for a hanging first line
    int rightIndent = 0;  // twips
    QList<QTextOption::Tab> tabs;  // positions in pixels
    // The kind that \tqr or \tqc announces for the next \tx; that \tx uses it up and sets it back
    // to left.
    QTextOption::TabType nextTab = QTextOption::LeftTab;
    bool inTable = false;
    bool breakBefore = false;
};

// Either text or a picture: a non-empty picture marks the second kind, whose text stays empty.
// AddText relies on this so that it does not append characters to a picture's run.
struct Run {
    QString text;
    CharProps props;
    // A picture: its data, taken from the read's budget when it was read and decoded when the document is built,
    // so that every picture of the file is counted before any is decoded.
    QByteArray picture;
    // What TakePicture found out about the data; DecodeTaken needs it again when the document is
    // built.
    readlimits::PictureFacts facts;
    QSizeF size;  // pixels
};

// Paragraph properties are held here and not in the group state, so closing a group does not
// restore them; \pard resets them.
struct Para {
    QList<Run> runs;
    ParaProps props;
    CharProps mark;  // properties at the paragraph mark
};

// Gathered from the words that stand before a \cellx, which supplies the right edge and ends the
// definition. The edge is in twips, counted from the left of the table.
struct CellDef {
    int right = 0;
    bool vFirst = false, vNext = false, hFirst = false, hNext = false;
    int background = 0;
    int valign = 0;
    int sides = -1;           // the sides drawn (\clbrdr with a border that is not "none"); -1 none given: all
    int side = 0;             // the side whose border words are being read
};

// Definitions and cells are paired by position. The two lists can differ in length; a cell beyond
// the last definition is built from a default CellDef.
struct Row {
    QList<CellDef> defs;
    QList<QList<Para>> cells;
};

// One step of the body in reading order: a paragraph if para is set, otherwise a table.
struct Item {
    std::optional<Para> para;
    QList<Row> table;
};

// Where the bytes of the current group go. A nested group starts with its parent's destination,
// because the whole state is copied at "{".
enum class Dest { Normal, Skip, FontTable, ColorTable, Picture, FieldInstruction };

struct State {
    CharProps chars;
    Dest dest = Dest::Normal;
    int uc = 1;
};

class RtfParser {
public:
    explicit RtfParser(const QByteArray& data) : s_(data) {}

    // Returns false with a message, if error is not null, before Build has touched doc. The
    // message says whether the file was too large for the budget or damaged.
    bool Parse(Document& doc, QString* error) {
        qsizetype start = 0;
        while (start < s_.size() && std::isspace(uchar(s_[start]))) ++start;
        if (!QByteArrayView(s_).sliced(start).startsWith("{\\rtf")) {
            if (error) *error = QStringLiteral("Это не документ RTF");
            return false;
        }
        // The entry beneath the file's own group. EndGroup keeps it in place, so St() has a state
        // to return even after a surplus "}".
        stack_.push_back(State{});
        try {
            ParseAll();
            // The end of the data closes what is still open, in this order: bytes become text,
            // text a paragraph, and paragraphs of an open cell a row and a table. The empty
            // paragraph this can leave at the end is dropped in Build.
            FlushText();
            EndPara(false);
            CloseTable();
        } catch (const readlimits::Refusal& refusal) {
            // What was read so far is dropped before the message is built.
            items_.clear();
            table_.clear();
            row_ = Row{};
            cell_.clear();
            para_ = Para{};
            tooLarge_ = refusal.kind() == readlimits::Refusal::TooLarge;
            Fail(QString::fromUtf8(refusal.what()));
        }
        if (!failure_.isEmpty()) {
            if (error) *error = (tooLarge_ ? QStringLiteral("RTF слишком велик для чтения: ") : QStringLiteral("RTF повреждён: ")) + failure_;
            return false;
        }
        Build(doc);
        return true;
    }

private:
    void ParseAll() {
        const qsizetype n = s_.size();
        for (i_ = 0; i_ < n && failure_.isEmpty();) {
            const char c = s_[i_];
            if (c == '{') {
                // Pending bytes are decoded with the state on top of the stack, so they are
                // flushed before a group opens or closes. Without the flush at "}", the text of a
                // bold group would take the properties of the group around it.
                FlushText();
                // The bottom entry counts too: with 1000 groups open the stack holds 1001 states,
                // and the next "{" fails.
                if (stack_.size() > kMaxDepth) {
                    Fail(QStringLiteral("группы вложены глубже %1 уровней").arg(kMaxDepth));
                    break;
                }
                stack_.push_back(stack_.back());
                ++i_;
                groupStart_ = true;
                continue;
            }
            if (c == '}') {
                FlushText();
                EndGroup();
                ++i_;
                groupStart_ = false;
                continue;
            }
            if (c == '\\') {
                Control();
                continue;
            }
            groupStart_ = false;
            ++i_;
            // Bare line breaks only fold the file and are not text; a paragraph ends with \par, or
            // with a backslash before the line break.
            if (c == '\r' || c == '\n') continue;
            Byte(uchar(c));
        }
    }

    // The deepest nesting of groups a document may have.
    static constexpr std::size_t kMaxDepth = 1000;

    QByteArray s_;
    qsizetype i_ = 0;
    QString failure_;  // why the text cannot be read; the parse stops
    bool tooLarge_ = false;  // the failure is the read's budget, not damage
    // What the document builds, summed over it: paragraphs and table cells, characters, pictures' bytes, and as
    // runs the runs of text and the entries of lists that grow with the text (colours, fonts, links, tab stops,
    // cell definitions).
    readlimits::Budget budget_;

    // Keeps the first reason, since later ones may only follow from it, and moves the position to
    // the end so that the parse loop stops.
    void Fail(const QString& why) {
        if (failure_.isEmpty()) failure_ = why;
        i_ = s_.size();
    }
    std::vector<State> stack_;
    bool groupStart_ = false;
    int skipChars_ = 0;
    QByteArray pending_;  // bytes of the current text run not yet decoded
    int codePage_ = 1251;
    int defaultFont_ = 0;

    QMap<int, QString> fontNames_;
    QMap<int, int> fontCharset_;
    // The font number that the name and charset now being read belong to.
    int fontDefining_ = 0;
    QString fontName_;
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSeen_ = false;  // a colour component since the last ";" (an empty entry is "automatic")

    QByteArray fieldInstruction_;  // the instruction of the field being read
    QStringList links_;            // hyperlink addresses met, by CharProps::link - 1

    // The end of a field instruction: a HYPERLINK makes the text of the field's result a link.
    void EndFieldInstruction() {
        static const QRegularExpression hyperlink(QStringLiteral("^\\s*HYPERLINK\\s+\"([^\"]*)\""));
        const QRegularExpressionMatch m = hyperlink.match(QString::fromLatin1(fieldInstruction_));
        fieldInstruction_.clear();
        // The closing group is still on the stack, so the entry below it is the field's group. The
        // link is set there because the result group opens later and copies it. The first address
        // gets link 1 and is found at links_[0]; the link ends when the field's group is popped.
        if (!m.hasMatch() || stack_.size() < 2) return;
        budget_.TakeRuns(1);
        links_.append(m.captured(1));
        stack_[stack_.size() - 2].chars.link = int(links_.size());
    }

    QByteArray pictHex_;
    int picW_ = 0, picH_ = 0, picWGoal_ = 0, picHGoal_ = 0, picScaleX_ = 100, picScaleY_ = 100;
    bool picUsable_ = false;

    Para para_;
    bool breakNext_ = false;
    QList<Para> cell_;
    QList<CellDef> rowDefs_;
    CellDef cellDef_;
    Row row_;
    QList<Row> table_;
    QList<Item> items_;
    PageSetup page_;
    bool pageSeen_ = false;

    State& St() { return stack_.back(); }

    void EndGroup() {
        // A picture or instruction may contain groups that inherit its destination. It is finished
        // only when the group below has another destination, which means that the outermost of
        // these groups is closing.
        const State closing = stack_.back();
        if (closing.dest == Dest::Picture && stack_.size() >= 2 && stack_[stack_.size() - 2].dest != Dest::Picture)
            EndPicture();
        // Takes a font name that its group ends without a ";".
        if (closing.dest == Dest::FontTable && !fontName_.trimmed().isEmpty()) EndFontName();
        if (closing.dest == Dest::FieldInstruction &&
            (stack_.size() < 2 || stack_[stack_.size() - 2].dest != Dest::FieldInstruction))
            EndFieldInstruction();
        if (stack_.size() > 1) stack_.pop_back();
    }

    void Byte(uchar b) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        switch (St().dest) {
        case Dest::Skip: return;
        case Dest::Picture:
            // Keeping hex digits alone lets spaces inside the data pass without harm.
            if (isxdigit(b)) pictHex_.append(char(b));
            return;
        case Dest::ColorTable:
            // Each ";" closes one entry, so positions match the indexes used by \cf and \cb. For
            // ";\red255\green0\blue0;" entry 0 is an invalid colour, meaning automatic, and entry
            // 1 is red.
            if (b == ';') {
                budget_.TakeRuns(1);
                colors_.append(colorSeen_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorSeen_ = false;
            }
            return;
        case Dest::FontTable:
            if (b == ';')
                EndFontName();
            else
                fontName_ += QChar(b);
            return;
        case Dest::Normal: pending_.append(char(b)); return;
        case Dest::FieldInstruction: fieldInstruction_.append(char(b)); return;
        }
    }

    void EndFontName() {
        budget_.TakeRuns(1);
        fontNames_[fontDefining_] = fontName_.trimmed();
        fontName_.clear();
    }

    // The charset of the font decides first: 204 gives 1251. Charsets 0 and 1, and fonts with no
    // charset given, follow the \ansicpg of the file. A negative font number stands for the
    // default font.
    int CodePageOf(int font) const {
        const int charset = fontCharset_.value(font < 0 ? defaultFont_ : font, -1);
        if (charset == 204) return 1251;
        if (charset == 0 || charset == 1 || charset < 0) return codePage_;
        return charset == 238 ? 1250 : codePage_;
    }

    // Decodes the waiting bytes under the font that is current now, which is why callers run it
    // before they change the font, the group or the paragraph.
    void FlushText() {
        if (pending_.isEmpty()) return;
        QString text;
        const int cp = CodePageOf(St().chars.font);
        for (char ch : pending_) {
            const uchar b = uchar(ch);
            text += (cp == 1251 || b < 0x80) ? codepage::Cp1251Char(b) : QChar(b);
        }
        pending_.clear();
        AddText(text);
    }

    void AddText(const QString& text) {
        if (text.isEmpty() || St().dest != Dest::Normal) return;
        // Characters are charged even when they join the last run; a run is charged only when a
        // new one begins. Joining text of equal properties keeps a paragraph from splitting at
        // each flush.
        budget_.TakeStrings(0, text.size());
        if (!para_.runs.isEmpty() && para_.runs.last().picture.isEmpty() &&
            memcmp(&para_.runs.last().props, &St().chars, sizeof(CharProps)) == 0) {
            para_.runs.last().text += text;
        } else {
            budget_.TakeRuns(1);
            para_.runs.append(Run{text, St().chars, {}, {}, {}});
        }
    }

    void Control() {
        ++i_;  // the backslash
        if (i_ >= s_.size()) return;
        const char c = s_[i_];
        if (!isalpha(uchar(c))) {
            ++i_;
            if (c == '\'') {
                // Two hex digits make one byte, which waits with the plain ones: \'cf is 0xCF,
                // decoded later by the font's code page.
                const int v = s_.mid(i_, 2).toInt(nullptr, 16);
                i_ += 2;
                Byte(uchar(v));
            } else if (c == '\\' || c == '{' || c == '}') {
                Byte(uchar(c));
            } else if (c == '~') {
                Symbol(QString(QChar(0xA0)));
            } else if (c == '_') {
                Symbol(QStringLiteral("-"));
            } else if (c == '*') {
                // A destination the reader may not know: skipped unless it is one of ours.
                if (groupStart_) St().dest = Dest::Skip;
                pendingStar_ = true;
                return;
            } else if (c == '\r' || c == '\n') {
                Word("par", false, 0);
            }
            groupStart_ = false;
            return;
        }
        const qsizetype start = i_;
        while (i_ < s_.size() && isalpha(uchar(s_[i_]))) ++i_;
        const QByteArray word = s_.mid(start, i_ - start);
        bool has = false;
        int param = 0;
        const qsizetype numStart = i_;
        if (i_ < s_.size() && (s_[i_] == '-' || isdigit(uchar(s_[i_])))) {
            ++i_;
            while (i_ < s_.size() && isdigit(uchar(s_[i_]))) ++i_;
            bool ok = false;
            const QByteArray digits = s_.mid(numStart, i_ - numStart);
            param = digits.toInt(&ok);
            // A number too big for an int fails the read, while a lone "-" counts as the parameter
            // 0.
            if (!ok && digits != "-") {
                Fail(QStringLiteral("число \\%1 вне допустимых пределов").arg(QString::fromLatin1(word)));
                return;
            }
            has = true;
        }
        // One space after a control word ends the word and is not text: "\b  x" gives a single
        // space and "x".
        if (i_ < s_.size() && s_[i_] == ' ') ++i_;
        const bool wasGroupStart = groupStart_;
        groupStart_ = false;
        Word(word, has, param, wasGroupStart);
    }

    bool pendingStar_ = false;

    void Symbol(const QString& text) {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        FlushText();
        AddText(text);
    }

    // A switch without a number turns on: \b and \b1 give true, \b0 gives false.
    static bool Flag(bool has, int param) { return !has || param != 0; }

    // Acts on one control word. Destinations come first, as they may replace the Skip set by \*;
    // then the current destination decides which words count, and what is left is paragraph,
    // table, page and character formatting.
    void Word(const QByteArray& w, bool has, int p, bool groupStart = false) {
        if (w == "bin") {
            // Binary data of the given length follows; the reader keeps none of it.
            if (!has || p < 0 || p > s_.size() - i_) {
                Fail(QStringLiteral("длина \\bin %1 не соответствует данным").arg(p));
                return;
            }
            // Jumps over the raw bytes, which may hold braces and backslashes that would otherwise
            // be read as RTF.
            i_ += p;
            return;
        }
        const bool star = pendingStar_;
        pendingStar_ = false;
        State& st = St();
        // ---- destinations
        if (groupStart || star) {
            // Groups whose content is not body text and would otherwise appear in it. "nonshppict"
            // is here because it repeats, for older readers, the picture that "shppict" holds.
            static const std::set<QByteArray> skipped = {
                "info", "stylesheet", "header", "footer", "headerl", "headerr", "headerf", "footerl", "footerr",
                "footerf", "fldinst", "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl",
                "mmathPr", "themedata", "colorschememapping", "latentstyles", "datastore", "pn", "pntext",
                "nonshppict", "bkmkstart", "bkmkend", "object", "revtbl", "filetbl", "pgdsctbl", "userprops",
                "docvar", "template", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "footnote", "annotation",
                "atnid", "atnauthor", "shpinst", "nesttableprops", "listtext", "fontemb", "panose", "falt"};
            if (w == "fonttbl") {
                st.dest = Dest::FontTable;
                return;
            }
            if (w == "colortbl") {
                st.dest = Dest::ColorTable;
                return;
            }
            if (w == "pict") {
                st.dest = Dest::Picture;
                pictHex_.clear();
                picW_ = picH_ = picWGoal_ = picHGoal_ = 0;
                picScaleX_ = picScaleY_ = 100;
                picUsable_ = false;
                return;
            }
            if (w == "fldinst") {
                FlushText();
                st.dest = Dest::FieldInstruction;
                fieldInstruction_.clear();
                return;
            }
            if (w == "shppict" || w == "fldrslt" || w == "field") {
                // These groups hold ordinary content, so the Skip that \* has just set is replaced
                // by the destination of the enclosing group.
                if (star) st.dest = stack_.size() > 1 ? stack_[stack_.size() - 2].dest : Dest::Normal;
                return;
            }
            if (skipped.count(w)) {
                FlushText();
                st.dest = Dest::Skip;
                return;
            }
            if (star) return;  // unknown destination stays skipped
        }
        // Checked after the destinations, so formatting words in a skipped group or a field
        // instruction change nothing in the text.
        if (st.dest == Dest::Skip || st.dest == Dest::FieldInstruction) return;
        if (st.dest == Dest::FontTable) {
            if (w == "f") {
                if (!fontName_.trimmed().isEmpty()) EndFontName();
                fontDefining_ = p;
                fontName_.clear();
            } else if (w == "fcharset") {
                fontCharset_[fontDefining_] = p;
            }
            return;
        }
        if (st.dest == Dest::ColorTable) {
            if (w == "red") red_ = p;
            if (w == "green") green_ = p;
            if (w == "blue") blue_ = p;
            if (w == "red" || w == "green" || w == "blue") colorSeen_ = true;
            return;
        }
        if (st.dest == Dest::Picture) {
            // Only PNG and JPEG data is marked as usable; EndPicture drops a picture of another
            // kind.
            if (w == "pngblip" || w == "jpegblip") picUsable_ = true;
            else if (w == "picw") picW_ = p;
            else if (w == "pich") picH_ = p;
            else if (w == "picwgoal") picWGoal_ = p;
            else if (w == "pichgoal") picHGoal_ = p;
            else if (w == "picscalex") picScaleX_ = p;
            else if (w == "picscaley") picScaleY_ = p;
            return;
        }
        // ---- document
        if (w == "ansicpg") codePage_ = p;
        else if (w == "deff") defaultFont_ = p;
        else if (w == "uc") st.uc = p;
        else if (w == "u") {
            FlushText();
            AddText(QString(QChar(ushort(p < 0 ? p + 65536 : p))));
            skipChars_ = st.uc;
        } else if (w == "par") {
            FlushText();
            EndPara(false);
        } else if (w == "line") Symbol(QString(QChar(0x2028)));
        else if (w == "tab") Symbol(QStringLiteral("\t"));
        else if (w == "emdash") Symbol(QString(QChar(0x2014)));
        else if (w == "endash") Symbol(QString(QChar(0x2013)));
        else if (w == "bullet") Symbol(QString(QChar(0x2022)));
        else if (w == "lquote") Symbol(QString(QChar(0x2018)));
        else if (w == "rquote") Symbol(QString(QChar(0x2019)));
        else if (w == "ldblquote") Symbol(QString(QChar(0x201C)));
        else if (w == "rdblquote") Symbol(QString(QChar(0x201D)));
        else if (w == "page") {
            // Text before the break is closed as its own paragraph, and the break is remembered
            // for the next one. With no text waiting, no empty paragraph is made.
            FlushText();
            if (!para_.runs.isEmpty()) EndPara(false);
            breakNext_ = true;
        } else if (w == "pard") {
            FlushText();
            para_.props = ParaProps{};
        } else if (w == "plain") {
            FlushText();
            st.chars = CharProps{};
        } else if (w == "ql") para_.props.align = Qt::AlignLeft;
        else if (w == "qc") para_.props.align = Qt::AlignHCenter;
        else if (w == "qr") para_.props.align = Qt::AlignRight;
        else if (w == "qj") para_.props.align = Qt::AlignJustify;
        else if (w == "li") para_.props.leftIndent = p;
        else if (w == "fi") para_.props.firstIndent = p;
        else if (w == "ri") para_.props.rightIndent = p;
        else if (w == "tqr") para_.props.nextTab = QTextOption::RightTab;
        else if (w == "tqc") para_.props.nextTab = QTextOption::CenterTab;
        else if (w == "tx") {
            // Positions become pixels here: \tx1440 gives 96.
            budget_.TakeRuns(1);
            para_.props.tabs.append(QTextOption::Tab(p / 15.0, para_.props.nextTab));
            para_.props.nextTab = QTextOption::LeftTab;
        }
        else if (w == "intbl") para_.props.inTable = true;
        else if (w == "pagebb") para_.props.breakBefore = Flag(has, p);
        else if (w == "cell" || w == "nestcell") {
            // Also ends the last paragraph of the cell, which has no \par of its own, so an empty
            // cell still holds one paragraph.
            FlushText();
            EndPara(true);
            row_.cells.append(cell_);
            cell_.clear();
        } else if (w == "row" || w == "nestrow") {
            FlushText();
            EndRow();
        } else if (w == "trowd") {
            // Starts a new list of cell definitions. Without a \trowd the list stays, and the next
            // row uses the same definitions again.
            rowDefs_.clear();
            cellDef_ = CellDef{};
        } else if (w == "cellx") {
            budget_.TakeRuns(1);
            cellDef_.right = p;
            rowDefs_.append(cellDef_);
            cellDef_ = CellDef{};
        } else if (w == "clvmgf") cellDef_.vFirst = true;
        else if (w == "clvmrg") cellDef_.vNext = true;
        else if (w == "clmgf") cellDef_.hFirst = true;
        else if (w == "clmrg") cellDef_.hNext = true;
        else if (w == "clcbpat") cellDef_.background = p;
        else if (w == "clbrdrl" || w == "clbrdrr" || w == "clbrdrt" || w == "clbrdrb") {
            cellDef_.side = w == "clbrdrl" ? SideLeft : w == "clbrdrr" ? SideRight : w == "clbrdrt" ? SideTop : SideBottom;
            // The first side named turns -1 (none given) into a set of sides. Left followed by top
            // and \brdrnone ends with left alone, as the next branch takes the top out again.
            cellDef_.sides = qMax(0, cellDef_.sides) | cellDef_.side;
        } else if (w == "brdrnone" || (w == "brdrw" && p <= 0)) {
            // With side still 0 no cell border has been named since the definition began, so the
            // word belongs to another border and is passed over.
            if (cellDef_.side && cellDef_.sides >= 0) cellDef_.sides &= ~cellDef_.side;
        } else if (w == "clvertalc") cellDef_.valign = 1;
        else if (w == "clvertalb") cellDef_.valign = 2;
        else if (w == "clvertalt") cellDef_.valign = 0;
        else if (w == "paperw" || w == "pgwsxn") { paperW_ = p; pageSeen_ = true; }
        else if (w == "paperh" || w == "pghsxn") { paperH_ = p; pageSeen_ = true; }
        else if (w == "margl" || w == "marglsxn") page_.marginLeft = p / kTwips;
        else if (w == "margr" || w == "margrsxn") page_.marginRight = p / kTwips;
        else if (w == "margt" || w == "margtsxn") page_.marginTop = p / kTwips;
        else if (w == "margb" || w == "margbsxn") page_.marginBottom = p / kTwips;
        else if (w == "landscape" || w == "lndscpsxn") landscape_ = true;
        else {
            // character formatting
            const bool textPart = true;
            Q_UNUSED(textPart);
            CharProps& c = st.chars;
            CharProps before = c;
            if (w == "b") c.bold = Flag(has, p);
            else if (w == "i") c.italic = Flag(has, p);
            else if (w == "ul") c.underline = Flag(has, p);
            else if (w == "ulnone") c.underline = false;
            else if (w == "strike") c.strike = Flag(has, p);
            else if (w == "fs") c.halfPoints = p;
            else if (w == "f") c.font = p;
            else if (w == "cf") c.color = p;
            else if (w == "cb" || w == "chcbpat" || w == "highlight") c.background = p;
            else if (w == "super") c.vertical = 1;
            else if (w == "sub") c.vertical = 2;
            else if (w == "nosupersub") c.vertical = 0;
            else return;
            // Waiting bytes were read under the old properties, so these are put back for the
            // flush and the new ones set after it. A word that changes nothing causes no flush,
            // and the run goes on.
            if (memcmp(&before, &c, sizeof(CharProps)) != 0) {
                CharProps now = c;
                c = before;
                FlushText();
                c = now;
            }
        }
    }

    // Twips in a millimetre, about 56.7: \margl1134 gives a margin of 20 mm.
    static constexpr double kTwips = 1440.0 / 25.4;
    int paperW_ = 0, paperH_ = 0;
    bool landscape_ = false;

    // Runs while the picture's group is still on the stack, so the text properties come from the
    // entry below it. Data whose format is not recognised is dropped.
    void EndPicture() {
        if (!picUsable_ || pictHex_.isEmpty()) return;
        const QByteArray data = QByteArray::fromHex(pictHex_);
        pictHex_.clear();
        const readlimits::PictureFacts facts = readlimits::TakePicture(data, budget_);
        if (facts.format.isEmpty()) return;
        budget_.TakeRuns(1);
        // The goal size in twips wins over the image's own pixel size, and the scale in percent
        // applies to either: a goal of 3000 at 50 percent is 200 and then 100 pixels.
        double w = picWGoal_ > 0 ? picWGoal_ / 15.0 : facts.size.width();
        double h = picHGoal_ > 0 ? picHGoal_ / 15.0 : facts.size.height();
        w = w * picScaleX_ / 100.0;
        h = h * picScaleY_ / 100.0;
        FlushText();
        para_.runs.append(Run{QString(), stack_[stack_.size() - 2].chars, data, facts, QSizeF(w, h)});
        pictHex_.clear();
    }

    void EndPara(bool endsCell) {
        budget_.TakeBlocks(1);
        // A copy is stored and only the runs are cleared, since the next paragraph keeps the
        // properties until \pard. The remembered page break goes into the copy alone, so it is not
        // repeated.
        Para p = para_;
        p.mark = St().chars;
        p.props.breakBefore = p.props.breakBefore || breakNext_;
        breakNext_ = false;
        para_.runs.clear();
        if (endsCell || p.props.inTable) {
            cell_.append(p);
            return;
        }
        // The first paragraph outside a table closes the table before it, which keeps the items in
        // reading order.
        CloseTable();
        Item item;
        item.para = p;
        items_.append(item);
    }

    void EndRow() {
        // Paragraphs with no \cell after them become the last cell of the row instead of being
        // lost.
        if (!cell_.isEmpty()) {
            row_.cells.append(cell_);
            cell_.clear();
        }
        // Definitions are taken when the row ends, so they may stand before or after its cells.
        row_.defs = rowDefs_;
        if (!row_.cells.isEmpty()) table_.append(row_);
        row_ = Row{};
    }

    void CloseTable() {
        if (!row_.cells.isEmpty() || !cell_.isEmpty()) EndRow();
        if (table_.isEmpty()) return;
        // The table is built with a cell at every column of every row, whatever cells a row gives: those it
        // does not give are taken here (those it gives were taken with their paragraphs).
        qint64 given = 0;
        for (const Row& r : table_) given += r.cells.size();
        budget_.TakeBlocks(std::max<qint64>(0, qint64(table_.size()) * TableColumns(table_).count - given));
        Item item;
        item.table = table_;
        items_.append(item);
        table_.clear();
    }

    // The columns of a table: every distinct right edge of a cell in it (edges closer than a tenth of a
    // millimetre are one edge), and their count, at least the most cells a row gives.
    struct Columns {
        QList<int> bounds;
        int count = 1;
    };
    static Columns TableColumns(const QList<Row>& rows) {
        std::set<int> edges;
        for (const Row& r : rows)
            for (const CellDef& d : r.defs) edges.insert(d.right);
        Columns out;
        out.bounds = QList<int>(edges.begin(), edges.end());
        // Going from the right, the left one of two close edges is removed: 1440, 1443 and 2880
        // leave 1443 and 2880, so two columns.
        for (qsizetype k = out.bounds.size() - 1; k > 0; --k)
            if (out.bounds[k] - out.bounds[k - 1] < 6) out.bounds.removeAt(k - 1);
        out.count = qMax(1, int(out.bounds.size()));
        // A row with more cells than there are edges raises the count above the number of bounds.
        // BuildTable then places cells by position and sets no column widths.
        for (const Row& r : rows) out.count = qMax(out.count, int(r.cells.size()));
        return out;
    }

    // ---- building the document
    QColor Color(int index, const QColor& fallback) const {
        // Index 0, an index outside the table and an automatic entry all give the fallback.
        return index > 0 && index < colors_.size() && colors_[index].isValid() ? colors_[index] : fallback;
    }

    QTextCharFormat CharFormat(Document& doc, const CharProps& c) {
        TextStyle s;
        const int font = c.font < 0 ? defaultFont_ : c.font;
        if (fontNames_.contains(font) && !fontNames_[font].isEmpty()) s.fontName = fontNames_[font];
        // Half-points are rounded to whole points, and at least 1 is kept: 24 gives 12, and 25
        // gives 13.
        s.size = qMax(1, qRound(c.halfPoints / 2.0));
        s.bold = c.bold;
        s.italic = c.italic;
        s.underline = c.underline;
        s.strikeOut = c.strike;
        s.color = Color(c.color, Qt::black);
        s.background = Color(c.background, QColor());
        const int no = doc.FindOrAddStyle(s);
        QTextCharFormat f = s.ToFormat(no);
        // Raised or lowered text and links are not part of the TextStyle, so they are set on the
        // format made from it.
        if (c.vertical == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        if (c.vertical == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (c.link > 0 && c.link <= links_.size()) {
            f.setAnchor(true);
            f.setAnchorHref(links_[c.link - 1]);
        }
        return f;
    }

    QTextBlockFormat BlockFormat(const ParaProps& p) {
        QTextBlockFormat f;
        f.setAlignment(p.align);
        if (p.leftIndent > 0) f.setLeftMargin(p.leftIndent / 15.0);
        if (p.firstIndent != 0) f.setTextIndent(p.firstIndent / 15.0);
        if (p.rightIndent > 0) f.setRightMargin(p.rightIndent / 15.0);
        // Has to follow the left margin, which is read back here to place the tabs.
        if (!p.tabs.isEmpty()) f.setTabPositions(TabsFromIndent(p.tabs, f.leftMargin()));
        if (p.breakBefore) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        const int paraNo = p.align == Qt::AlignHCenter ? 1 : p.align == Qt::AlignRight ? 2 : p.align == Qt::AlignJustify ? 3 : 0;
        f.setProperty(ParaStyleNo, paraNo);
        return f;
    }

    void WriteRuns(Document& doc, QTextCursor& c, const Para& p) {
        for (const Run& r : p.runs) {
            if (!r.picture.isEmpty()) {
                const QImage image = readlimits::DecodeTaken(r.picture, r.facts);
                // A picture that cannot be decoded is left out, and the text around it goes on.
                if (!image.isNull()) doc.InsertPicture(c, image, qRound(r.size.width()), qRound(r.size.height()));
                continue;
            }
            c.insertText(r.text, CharFormat(doc, r.props));
        }
    }

    void Build(Document& doc) {
        doc.Clear();
        if (pageSeen_ || landscape_) {
            // Paper wider than it is high counts as landscape even without the word: 16838 by
            // 11906 does.
            const bool wide = landscape_ || (paperW_ > 0 && paperH_ > 0 && paperW_ > paperH_);
            page_.landscape = wide;
        }
        doc.page = page_;
        // Drop the empty paragraph that ends almost every RTF document.
        while (!items_.isEmpty() && items_.last().para && items_.last().para->runs.isEmpty() &&
               !items_.last().para->props.breakBefore)
            items_.removeLast();
        QTextCursor c(&doc.Text());
        // The empty paragraph at the start of the document and the one after a table take the next paragraph.
        bool reuse = true;
        for (const Item& item : items_) {
            if (item.para) {
                if (!reuse) c.insertBlock(BlockFormat(item.para->props), CharFormat(doc, item.para->mark));
                else {
                    c.setBlockFormat(BlockFormat(item.para->props));
                    c.setBlockCharFormat(CharFormat(doc, item.para->mark));
                }
                WriteRuns(doc, c, *item.para);
                reuse = false;
                continue;
            }
            BuildTable(doc, c, item.table);
            // Inserting a table leaves the cursor inside its first cell; the end of the document
            // is the paragraph behind the table, which the next item takes over.
            c.movePosition(QTextCursor::End);
            reuse = true;
        }
    }

    // Fills a plain grid first and merges cells last. Meanwhile spans records, for each cell
    // written, its place and extent.
    void BuildTable(Document& doc, QTextCursor& c, const QList<Row>& rows) {
        const Columns columns = TableColumns(rows);
        const QList<int>& bounds = columns.bounds;
        const int cols = columns.count;
        // The column whose right edge is nearest, which also finds edges that TableColumns folded
        // into a neighbour.
        auto columnOf = [&](int right) {
            int best = 0;
            for (int k = 0; k < bounds.size(); ++k)
                if (qAbs(bounds[k] - right) < qAbs(bounds[best] - right)) best = k;
            return best;
        };
        QTextTableFormat tf;
        tf.setBorderCollapse(true);
        tf.setBorder(1);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setCellPadding(2);
        tf.setCellSpacing(0);
        QList<QTextLength> widths;
        int left = 0;
        // Widths are the distances between edges, and are set only if each column has its edge.
        for (int k = 0; k < bounds.size() && bounds.size() == cols; ++k) {
            widths.append(QTextLength(QTextLength::FixedLength, qMax(1, bounds[k] - left) / 15.0));
            left = bounds[k];
        }
        if (!widths.isEmpty()) tf.setColumnWidthConstraints(widths);
        QTextTable* table = c.insertTable(int(rows.size()), cols, tf);

        struct Span { int row, col, rowSpan, colSpan; };
        QList<Span> spans;
        QMap<int, int> openVertical;  // start column -> index in spans
        QList<std::tuple<int, int, int>> sides;  // row, column, sides drawn of cells that leave sides out
        bool bordersGiven = false;
        // Looks through the whole table before the first cell is built, because one cell with
        // border words changes what a cell without them means.
        for (const Row& row : rows)
            for (const CellDef& d : row.defs) bordersGiven = bordersGiven || d.sides >= 0;
        for (int r = 0; r < rows.size(); ++r) {
            const Row& row = rows[r];
            int col = 0;
            for (int k = 0; k < row.cells.size(); ++k) {
                const CellDef d = k < row.defs.size() ? row.defs[k] : CellDef{};
                if (d.hNext && !spans.isEmpty() && spans.last().row == r) {
                    // A cell merged into the one on its left.
                    const int last = bounds.size() == cols && k < row.defs.size() ? columnOf(d.right) : col;
                    // The span runs from its first column to this cell's edge, and the text of the
                    // merged cell is not written.
                    spans.last().colSpan = last - spans.last().col + 1;
                    col = last + 1;
                    continue;
                }
                // A cell reaches from the current column to the one its right edge falls on. With
                // edges 1440, 2880 and 4320, a row with cells ending at 2880 and 4320 gives spans
                // of 2 and 1. An edge that lies further back still takes one column.
                const int lastCol = bounds.size() == cols && k < row.defs.size() ? columnOf(d.right) : col;
                const int span = qMax(1, lastCol - col + 1);
                // Past the last column the grid has no cell to write into, so the rest of the row
                // is left.
                if (col >= cols) break;
                if (d.vNext && openVertical.contains(col)) {
                    // Recomputed at each continued row: a cell begun in row 1 and continued in row
                    // 3 has a span of 3. The continuing cell's own text is not written.
                    spans[openVertical[col]].rowSpan = r - spans[openVertical[col]].row + 1;
                } else {
                    // A cell that does not continue the one above ends any vertical merge open at
                    // this column.
                    openVertical.remove(col);
                    QTextTableCell cell = table->cellAt(r, col);
                    QTextTableCellFormat cf = cell.format().toTableCellFormat();
                    if (d.background > 0) cf.setBackground(Color(d.background, Qt::white));
                    cf.setVerticalAlignment(d.valign == 1   ? QTextCharFormat::AlignMiddle
                                            : d.valign == 2 ? QTextCharFormat::AlignBottom
                                                            : QTextCharFormat::AlignTop);
                    cell.setFormat(cf);
                    // Sides are set once the text is in (the cell's text formats would take them away).
                    // A cell without border words in a table that has them is drawn without borders (so RTF
                    // says); a table without any keeps its borders.
                    const int drawn = d.sides >= 0 ? d.sides : bordersGiven ? 0 : int(SidesAll);
                    if (drawn != SidesAll) sides.append({r, col, drawn});
                    QTextCursor cc = cell.firstCursorPosition();
                    const QList<Para>& paras = row.cells[k];
                    for (int n = 0; n < paras.size(); ++n) {
                        if (n > 0) cc.insertBlock(BlockFormat(paras[n].props), CharFormat(doc, paras[n].mark));
                        else {
                            cc.setBlockFormat(BlockFormat(paras[n].props));
                            cc.setBlockCharFormat(CharFormat(doc, paras[n].mark));
                        }
                        WriteRuns(doc, cc, paras[n]);
                    }
                    spans.append(Span{r, col, 1, span});
                    // Remembers the index in spans, not a pointer, as the list may move when it
                    // grows.
                    if (d.vFirst) openVertical[col] = int(spans.size()) - 1;
                }
                col += span;
            }
        }
        for (const auto& [r, col, drawn] : sides) SetCellSides(table, r, col, drawn);
        // Merging waits until the cells are filled and their sides set, so that the rows and
        // columns used above are those of the unmerged grid. Spans are cut to what is left of the
        // grid to the right and below.
        for (const Span& s : spans)
            if (s.rowSpan > 1 || s.colSpan > 1)
                MergeCells(table, s.row, s.col, qMin(s.colSpan, cols - s.col), qMin(s.rowSpan, int(rows.size()) - s.row));
    }
};

}  // namespace

// Each call uses a parser of its own, because the state and the budget of a read are not reset for
// another.
bool ReadRtf(const QByteArray& rtf, Document& doc, QString* error) {
    return RtfParser(rtf).Parse(doc, error);
}

}  // namespace richdoc
