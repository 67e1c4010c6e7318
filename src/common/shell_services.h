// What the common services, the database module and the script engine need of the main window. The
// shell implements it; tests install a small fake. Routines whose signatures leave no room for it reach the
// installed instance through Shell().
#pragma once

#include "common/interface_items.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QWidget;

// The account the user works on.
struct TCurrentAccount {
    qint64 Id = 0;  // the `id` of the account (0: none)
    QString Code;
    QString Holder;   // the name of its holder
    int HouseId = 0;  // its house (`addres`)
};

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // The caption of a language key in the user's current language (see LangCatalog for the rules).
    virtual QString GetLangItem(const QString& item, const QString& defaultText = QString()) = 0;

    // Registration of work windows with the main window's tab strip: PanelMDI puts Window (when given) into the
    // work area and gives every work window without a tab its tab.
    virtual void PanelMDI(QWidget* /*window*/ = nullptr) {}
    virtual void ActiveChild(QWidget* /*window*/) {}
    virtual void DestroyChild(QWidget* /*window*/) {}
    // Brings forward the open work window whose component name is Name (compared in capitals, whole name); false
    // when none is open.
    virtual bool ChildActive(const QString& /*name*/) { return false; }
    // Closes every work window whose component name is not Name (exact).
    virtual void CloseAllWindows(const QString& /*name*/) {}
    // Closes every work window that shows rows of the table (a deleted table's lists and editors).
    virtual void CloseTableWindows(const QString& /*table*/) {}
    // Gives a work window's tab the caption (its text and tooltip).
    virtual void SetChildCaption(QWidget* /*window*/, const QString& /*caption*/) {}
    // Shows the working month (the session's month, TDbSession::Month) in the caption and the status bar after it
    // changed.
    virtual void ViewDateRas() {}
    // Shows the organisation's name (`setup`.`name`) in the status bar after it changed.
    virtual void ShowOrganisationName(const QString& /*name*/) {}

    // A desktop alert in the screen's corner: the text under the header (empty: "Информация"), Height pixels
    // high (0: the standard height).
    virtual void ShowAlert(const QString& /*text*/, const QString& /*header*/, int /*height*/) {}
    // The icon at a position of the program's 16- or 24-pixel set; a null icon for a position the set lacks.
    virtual QIcon Icon(int /*index*/, int /*size*/ = 16) const { return {}; }
    // The user's rights on a table, with its list view and edit form; without a rights list every right is
    // DefaultValue.
    virtual TAccess SetAccess(const QString& table, bool defaultValue = true) const;

    // ---- what the windows share. Who works where (the server, the base, the user and the language of the
    // captions) is the database session's (TDbSession::Identity).
    // The help page F1 shows: the topic of the work window last brought forward.
    const QString& HelpTopic() const { return helpTopic_; }
    void SetHelpTopic(const QString& topic) { helpTopic_ = topic; }
    // The account the user works on: a row of the accounts list, the account of the meter readings or of a
    // payment window.
    const TCurrentAccount& CurrentAccount() const { return currentAccount_; }
    void SetCurrentAccount(const TCurrentAccount& account) { currentAccount_ = account; }
    // The code typed in a payment window, the rest kept.
    void SetCurrentAccountCode(const QString& code) { currentAccount_.Code = code; }
    // A house chosen in the houses list (whose reports are run for it), the account kept.
    void SetCurrentHouse(int houseId) { currentAccount_.HouseId = houseId; }
    // The ten standard buttons of list windows (New ... Select): names, captions, images and which of them
    // every list window shows; made again with the user's captions at the start.
    const TArrMyInterface& StdButtons() const { return stdButtons_; }
    void SetStdButtons(const TArrMyInterface& buttons) { stdButtons_ = buttons; }

    // ---- the settings block: the workstation's and the user's settings files read at start and written back at
    // shut-down (shell/setup_file.h), keyed by the lower-case key of the file ("report.exceldefault",
    // "out.skipempty", "dump.prefix", "autosave.accounts"...).
    // The value of a key; Fallback when the block does not hold the key.
    QVariant Setting(const QString& key, const QVariant& fallback = {}) const { return settings_.value(key, fallback); }
    bool HasSetting(const QString& key) const { return settings_.contains(key); }
    void SetSetting(const QString& key, const QVariant& value) { settings_.insert(key, value); }
    void RemoveSetting(const QString& key) { settings_.remove(key); }
    // Sets every key of Values at once; the block's other keys stay.
    void MergeSettings(const QVariantMap& values) { settings_.insert(values); }
    // The whole block, for reading and writing the settings files and for the windows that edit it as a whole.
    const QVariantMap& AllSettings() const { return settings_; }
    void ReplaceSettings(const QVariantMap& settings) { settings_ = settings; }
    // Keys read in many places, each with its one fallback:
    // the pause (milliseconds) after which a type-ahead search in a list starts a new text: "other.msecwait"
    // when it holds a positive number, else 3000;
    qint64 TypeAheadPauseMs() const;
    // whether a report whose format is "default" goes to a workbook: "report.exceldefault" (yes/no);
    bool ExcelByDefault() const;
    // the start of a dump file's name (the dump window's and the month closing's): "dump.prefix", else "Dump";
    QString DumpPrefix() const;
    // the icon size of list windows' toolbars: "view.ico.panel" (0: the standard size).
    int PanelIconSize() const;

private:
    QString helpTopic_;
    TCurrentAccount currentAccount_;
    TArrMyInterface stdButtons_ = DefaultStdButtons();
    QVariantMap settings_;
};

// The process-wide shell services; a default instance (captions are the keys themselves) until one is set.
ShellServices& Shell();
void SetShell(ShellServices* shell);

// The key of a caption lookup: "&" removed and the trailing run of " !.:?" cut off as the suffix.
void SplitLangKey(const QString& item, QString& key, QString& suffix);

// A shell whose captions come from a map: the default instance and the fake of tests.
class MapShell : public ShellServices {
public:
    QString GetLangItem(const QString& item, const QString& defaultText = QString()) override;
    // Alerts are kept as "header: text" lines.
    void ShowAlert(const QString& text, const QString& header, int height) override;
    // The fake's data, set and read by tests as they are.
    QVariantMap Captions;  // item (any case) -> caption
    QStringList Alerts;
};
