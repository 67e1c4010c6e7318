// Built-ins: dialogs and form fields.
//
// Messages go through the message seam and choosers through the file-dialog seam, so tests answer them. The
// form-field functions act on the edit form lent to the analyzer (script/editor_form.h); without one, without
// the named control, for an unknown property or for a control kind the property does not list they change
// nothing and give the neutral result.
#include "common/file_dialogs.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "platform/tdatetime.h"
#include "script/builtins.h"
#include "script/builtins_files.h"
#include "script/editor_form.h"

#include <QDir>

#include <cmath>
#include <initializer_list>

namespace {

// ---- messages ------------------------------------------------------------------------------------------

// A date-time as it is shown: the date unless the value has only a time, the time unless it is midnight.
QString DateTimeShown(double value, QString& suffix) {
    // The whole part is the day and the fraction the time, so 0.25 has day 0 and the time 6:00:00.
    const double day = std::trunc(value);
    int h = 0, mi = 0, s = 0, ms = 0;
    tdt::DecodeTime(value, h, mi, s, ms);
    // Milliseconds are left out of the test, so a value less than a second after midnight is shown
    // as a plain date.
    const bool hasTime = h != 0 || mi != 0 || s != 0;
    const QString time =
        QStringLiteral("%1:%2:%3").arg(h).arg(mi, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    // Day 0 with a time is a bare time: 0.25 gives "6:00:00" and the suffix " (Time)". The value 0
    // has no time either and falls through to the date branch.
    if (day == 0 && hasTime) {
        suffix = QStringLiteral(" (Time)");
        return time;
    }
    const QString date = Value::Date(day).ToText();
    if (!hasTime) {
        suffix = QStringLiteral(" (Date)");
        return date;
    }
    suffix = QStringLiteral(" (DateTime)");
    return date + QLatin1Char(' ') + time;
}

Value ShowMessageFn(TCall& c) {
    const Value& v = c.Arg(0);
    const int mode = c.I(1);
    // This text remains for kinds that none of the branches below handle, such as empty and null
    // values.
    QString text = QStringLiteral("Not defined");
    if (IsNumberVariant(v)) {
        text = FormatGrouped(15, 2, QStringLiteral("."), v.ToNumber(), false) + QStringLiteral(" (Number)");
    } else if (v.Kind() == ValueKind::Logical) {
        text = (v.RawLogical() ? QStringLiteral("Yes") : QStringLiteral("No")) + QStringLiteral(" (Logical)");
    } else if (v.Kind() == ValueKind::Text) {
        text = v.RawText();
        // Only texts lose their suffix in the other modes; numbers, logical values and dates keep
        // theirs in every mode.
        if (mode == 0) text += QStringLiteral(" (String)");
    } else if (v.Kind() == ValueKind::Date) {
        QString suffix;
        text = DateTimeShown(v.RawFloat(), suffix) + suffix;
    }
    // A mode other than 0, 1 or 2 shows nothing, yet the text is still built and returned, so such
    // a call works as a plain formatter.
    switch (mode) {
    case 0: ShowMessage(text); break;
    case 1: ShowInfo(nullptr, text, 0, 0); break;
    case 2: ShowError(nullptr, text, true, 0, 0); break;
    default: break;
    }
    return Value(text);
}

Value Dialogue(TCall& c) { return Value(AskYesNo(nullptr, c.C(0), 10, -10)); }

// Lets a script find out whether an edit form is lent to it. Without one SetField and GetField
// just give false, which cannot be told from a real answer.
Value IsDialogue(TCall& c) { return Value(ScriptEditor(c.An) != nullptr); }

// ---- choosers ------------------------------------------------------------------------------------------

QString OptText(const TCall& c, int k) { return c.Has(k) ? c.C(k) : QString(); }

QString StartFolder(TCall& c, int k) {
    const QString folder = OptText(c, k);
    // A missing or empty argument leaves the request without a start folder; anything else is
    // resolved like other script paths, relative to the current folder.
    return folder.isEmpty() ? QString() : ScriptFilePath(c.An, folder);
}

Value GetDir(TCall& c) {
    FileDialogRequest r;
    r.Kind = FileDialogKind::Folder;
    r.Folder = StartFolder(c, 0);
    r.Caption = OptText(c, 1);
    return Value(FileDialogs().Choose(r));
}

// GETFILE, GETPICT and PUTFILE: ext is a ";" list of extensions without dots.
Value ChooseFile(TCall& c, FileDialogKind kind) {
    FileDialogRequest r;
    r.Kind = kind;
    QString ext = OptText(c, 0).trimmed();
    if (!ext.isEmpty()) {
        // The list is closed with a ";" before the filter is built. "txt;csv" becomes "txt;csv;",
        // and its first part, "txt", becomes the default extension.
        if (!ext.endsWith(QLatin1Char(';'))) ext += QLatin1Char(';');
        r.Filter = FileFilterQt(ext);
        r.DefaultExt = ext.section(QLatin1Char(';'), 0, 0);
    } else if (kind == FileDialogKind::OpenPicture) {
        r.Filter = QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.ico *.svg)");
    } else {
        r.Filter = QStringLiteral("All files (*)");
    }
    r.Folder = StartFolder(c, 1);
    r.Caption = OptText(c, 2);
    const QString picked = FileDialogs().Choose(r);
    NotePickedFile(c.An, picked);  // the user's own choice: a read-only run may read it
    return Value(picked);
}

Value GetFile(TCall& c) { return ChooseFile(c, FileDialogKind::Open); }
Value GetPict(TCall& c) { return ChooseFile(c, FileDialogKind::OpenPicture); }
Value PutFile(TCall& c) { return ChooseFile(c, FileDialogKind::Save); }

// ---- form fields ---------------------------------------------------------------------------------------

using K = TControlKind;

bool KindIn(K kind, std::initializer_list<K> kinds) {
    for (K k : kinds)
        if (k == kind) return true;
    return false;
}

// These kinds hold their value as text, so SetValue and GetValue treat them alike.
bool IsTextKind(K k) { return KindIn(k, {K::TextEdit, K::DateEdit, K::ButtonEdit}); }

// The kinds whose bounds, font, enabled and visible state scripts reach.
bool IsCommonKind(K k) {
    return KindIn(k, {K::TextEdit, K::ListBox, K::DateEdit, K::ButtonEdit, K::Button, K::NumericEdit, K::CheckBox,
                      K::SpinEdit, K::ComboBox, K::LookupCombo, K::Label, K::FrameDateCheck});
}

bool IsFocusKind(K k) {
    // Not the same set as IsCommonKind: ComboBox and Label are missing here, and FrameMonth is
    // added. A new control kind has to be considered for both lists.
    return KindIn(k, {K::TextEdit, K::ListBox, K::DateEdit, K::ButtonEdit, K::Button, K::NumericEdit, K::CheckBox,
                      K::SpinEdit, K::LookupCombo, K::FrameMonth, K::FrameDateCheck});
}

// Expects the property name in lower case. The result 0 means that the name is not a font style,
// and both callers rely on that to go on.
int StyleBit(const QString& prop) {
    if (prop == QLatin1String("font.style.bold")) return fsBold;
    if (prop == QLatin1String("font.style.italic")) return fsItalic;
    if (prop == QLatin1String("font.style.underline")) return fsUnderline;
    if (prop == QLatin1String("font.style.strikeout")) return fsStrikeOut;
    return 0;
}

TEditorControl* Control(TCall& c, const QString& name) {
    TEditorForm* form = ScriptEditor(c.An);
    // Null stands both for no lent form and for an unknown name, so callers handle the two with
    // one check.
    return form ? form->FindControl(name) : nullptr;
}

void SetValue(TEditorControl& ctl, const TCall& c) {
    // The control's kind decides how argument 2 is converted: text, number, logical value, item
    // index, key or date. A kind that no branch lists is left unchanged.
    const K k = ctl.Kind();
    if (IsTextKind(k) || KindIn(k, {K::Button, K::Label})) ctl.SetText(c.C(2));
    else if (KindIn(k, {K::NumericEdit, K::SpinEdit, K::FrameDateCheck})) ctl.SetNumber(c.N(2));
    else if (k == K::CheckBox) ctl.SetChecked(c.L(2));
    else if (KindIn(k, {K::ComboBox, K::ListBox, K::RadioGroup})) ctl.SetItemIndex(c.I(2));
    else if (k == K::LookupCombo) ctl.SetKeyValue(c.Arg(2));
    else if (k == K::FrameMonth) ctl.SetMonth(c.C(2));
    else if (k == K::FrameDate) {
        // The control holds a period, so one date is set as both its start and its end.
        const double day = c.D(2);
        ctl.SetDates(day, day);
    }
}

Value SetField(TCall& c) {
    TEditorControl* ctl = Control(c, c.C(0));
    if (!ctl) return Value(false);
    const QString prop = c.C(1).toLower();
    // The kind is checked separately for each property, so a property that does not apply to the
    // control is skipped without an error.
    const K k = ctl->Kind();
    const bool common = IsCommonKind(k);
    if (prop == QLatin1String("value")) {
        SetValue(*ctl, c);
    } else if (prop == QLatin1String("focus")) {
        if (IsFocusKind(k)) ctl->SetFocus();
    } else if (prop == QLatin1String("enabled")) {
        // Tab sheets are not a common kind but can be enabled and shown, so they are admitted here
        // and for "visible" only.
        if (common || k == K::TabSheet) ctl->SetEnabled(c.L(2));
    } else if (prop == QLatin1String("visible")) {
        if (common || k == K::TabSheet) ctl->SetVisible(c.L(2));
    } else if (prop == QLatin1String("top")) {
        if (common) ctl->SetTop(c.I(2));
    } else if (prop == QLatin1String("left")) {
        if (common) ctl->SetLeft(c.I(2));
    } else if (prop == QLatin1String("font.name")) {
        if (common) ctl->SetFontName(c.C(2));
    } else if (prop == QLatin1String("font.size")) {
        if (common) ctl->SetFontSize(c.I(2));
    } else if (prop == QLatin1String("font.color")) {
        if (common) ctl->SetFontColor(c.I(2));
    } else if (const int bit = StyleBit(prop); bit != 0 && common) {
        // The current style is read first so that only one bit changes: switching bold off on bold
        // italic text leaves it italic.
        const int style = ctl->FontStyle();
        ctl->SetFontStyle(c.L(2) ? (style | bit) : (style & ~bit));
    }
    return Value(false);
}

Value GetValue(const TEditorControl& ctl, const QString& key) {
    const K k = ctl.Kind();
    // Settled before the switch, so the kinds named here never reach it. A page control answers
    // with its text.
    if (IsTextKind(k) || KindIn(k, {K::PageControl, K::Button, K::Label})) return Value(ctl.Text());
    switch (k) {
    case K::NumericEdit:
    case K::SpinEdit: return Value(ctl.Number());
    case K::CheckBox: return Value(ctl.Checked());
    case K::ComboBox:
    case K::ListBox:
        // For these two kinds the key selects the answer: "text" gives the text, and any other
        // key, including the default "id", gives the item index.
        if (key == QLatin1String("text")) return Value(ctl.Text());
        return Value(ctl.ItemIndex());
    case K::RadioGroup: return Value(ctl.ItemIndex());
    case K::LookupCombo: {
        const Value keyValue = ctl.KeyValue();
        // A lookup without a chosen key reads as 0. Otherwise a fraction is cut off, so a key of
        // 12.7 gives 12.
        if (keyValue.Kind() == ValueKind::Null || keyValue.IsEmpty()) return Value(0.0);
        return Value(std::trunc(keyValue.ToNumber()));
    }
    // Here the key is handed on to the control, which uses it to build its answer about the
    // checked records.
    case K::FrameFileCheckTree: return Value(ctl.CheckedRecords(key));
    // The control keeps its date as a number; it is wrapped as a date so that the script gets a
    // date value back. SetValue stores it through SetNumber.
    case K::FrameDateCheck: return Value::Date(ctl.Number());
    case K::FrameMonth: return Value(ctl.Month());
    case K::FrameDate: return Value(ctl.PeriodText());
    default: return Value(false);
    }
}

Value GetField(TCall& c) {
    const QString name = c.C(0);
    TEditorForm* form = ScriptEditor(c.An);
    if (!form) return Value(false);
    // "pages" in any letter case is a reserved name for the form's page control, which is
    // therefore not looked up by name.
    TEditorControl* ctl =
        name.compare(QLatin1String("pages"), Qt::CaseInsensitive) == 0 ? form->PageControl() : form->FindControl(name);
    if (!ctl) return Value(false);
    const QString prop = c.C(1).toLower();
    // The third argument matters only for "value"; when it is missing, "id" is used.
    const QString key = c.Has(2) ? c.C(2).toLower() : QStringLiteral("id");
    const K k = ctl->Kind();
    const bool common = IsCommonKind(k);
    if (prop == QLatin1String("value")) return GetValue(*ctl, key);
    // The kind is tested first, so the control is asked only when its kind supports the property.
    // The lines below follow the same pattern, with false, 0 or an empty text as the neutral
    // answer.
    if (prop == QLatin1String("focus")) return Value(IsFocusKind(k) && ctl->Focused());
    if (prop == QLatin1String("enabled")) return Value(common && ctl->Enabled());
    if (prop == QLatin1String("visible")) return Value(common && ctl->Visible());
    if (prop == QLatin1String("top")) return Value(common ? ctl->Top() : 0);
    if (prop == QLatin1String("left")) return Value(common ? ctl->Left() : 0);
    if (prop == QLatin1String("font.name")) return Value(common ? ctl->FontName() : QString());
    if (prop == QLatin1String("font.size")) return Value(common ? ctl->FontSize() : 0);
    if (prop == QLatin1String("font.color")) return Value(common ? ctl->FontColor() : 0);
    // Any style name ends here, even for a kind without a font, where the answer is false.
    if (const int bit = StyleBit(prop); bit != 0) return Value(common && (ctl->FontStyle() & bit) != 0);
    return Value(false);
}

// The plain files of the folder that match the mask, by name ("*.*" matches every name, as it did where the
// scripts were written).
Value InitList(TCall& c) {
    TEditorControl* ctl = Control(c, c.C(0));
    const QString folder = c.C(2);
    // With a wrong control or an empty folder the call gives 0 and leaves the list as it was.
    if (!ctl || ctl->Kind() != K::ListBox || folder.isEmpty()) return Value(0);
    QString mask = c.C(1);
    if (mask.isEmpty() || mask == QLatin1String("*.*")) mask = QStringLiteral("*");
    const QDir dir(ScriptFilePath(c.An, folder));
    // Hidden files are included and subfolders are not. The control gets bare names without their
    // folder.
    const QStringList names = dir.entryList({mask}, QDir::Files | QDir::Hidden, QDir::Name);
    // The old items are replaced even when nothing matched, so a 0 from this point on comes with
    // an emptied list.
    ctl->SetItems(names);
    return Value(int(names.size()));
}

Value ReadList(TCall& c) {
    TEditorControl* ctl = Control(c, c.C(0));
    if (!ctl || ctl->Kind() != K::ListBox) return Value(QString());
    QString out;
    // Each item is followed by ";", the last one too: the items "a" and "b" give "a;b;". An empty
    // list gives an empty text, the same as a missing control.
    for (const QString& item : ctl->Items()) out += item + QLatin1Char(';');
    return Value(out);
}

Value Color(TCall& c) {
    // Without a second argument the kind is "color". Both name and kind are put in lower case, so
    // scripts may write them in any case.
    const QString kind = c.Has(1) ? c.C(1).toLower() : QStringLiteral("color");
    return Value(ColorByName(c.C(0).toLower(), kind, c.I(2)));
}

}  // namespace

// InitList is the one function here registered as reading a path, with position 2 because its
// folder is the third argument. That number has to follow any change in the argument order.
void RegisterDialogBuiltins(TBuiltinTable& general) {
    general.Set(75, ShowMessageFn, effect::Reads);
    general.Set(130, SetField, effect::Reads);
    general.Set(131, GetField, effect::Reads);
    general.Set(132, IsDialogue, effect::Reads);
    general.Set(134, Color, effect::Reads);
    general.Set(141, Dialogue, effect::Reads);
    general.Set(164, InitList, effect::ReadsFileAt(2));
    general.Set(165, ReadList, effect::Reads);
    general.Set(184, GetDir, effect::Reads);
    general.Set(185, GetFile, effect::Reads);
    general.Set(186, GetPict, effect::Reads);
    general.Set(187, PutFile, effect::Reads);
}
