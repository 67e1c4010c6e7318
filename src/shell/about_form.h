// The about box: the product and its version, the maker's line and links, the database server, and facts of this
// computer (system, processor, screen, memory, names). Shown without waiting; the facts are gathered when it is
// shown.
#pragma once

#include <QDialog>
#include <QString>

class QPushButton;
class QUrl;
class StyledTextView;
class TDMform;
class WindowFactory;

struct AboutFacts {
    bool russian = false;  // the user's language is Russian ("rus")
    QString productName;   // the English or the Russian name by the language
    QString version;
    QString versionDate;
    QString serverVersion;  // empty when the server does not answer
    QString serverPath;     // the server's installation folder
    QString systemName;     // the distribution's name
    QString kernel;         // kernel name and version
    QString architecture;
    QString processor;
    QString display;  // the first screen's maker and model, else its name, else the display system
    int screenWidth = 0;
    int screenHeight = 0;
    double refreshRate = 0;
    double memoryTotalMb = 0;
    double memoryFreeMb = 0;  // memory available to programs
    QString computerName;
    QString group;  // the machine's domain; empty when none is set
    QString userName;  // from the environment, else the account of the process
    QString site;  // the product's web page ("about.site" setting); no link when empty
    QString mail;  // the address for mail ("about.mail" setting); no link when empty
};

// The processor's name from the text of /proc/cpuinfo ("model name", else "Hardware" or "cpu model"), trimmed.
QString ProcessorName(const QByteArray& cpuinfo);
// Total and available memory in megabytes from the text of /proc/meminfo; false when MemTotal is missing.
bool MemoryFromMeminfo(const QByteArray& meminfo, double& totalMb, double& freeMb);
// The facts of this program, its server (without an error box when the server does not answer) and this machine.
AboutFacts GatherAboutFacts(TDMform& dm);

// What a click on a link of the box does.
enum class AboutLinkAction { OpenSite, WriteMail, Close };
AboutLinkAction LinkAction(const QString& href, const AboutFacts& facts);

// Fills the text of the box: one label (style 6) and value (style 7) per line, the product line in style 3.
void FillAboutText(const AboutFacts& facts, StyledTextView& view);

class TFormAbout : public QDialog {
public:
    explicit TFormAbout(TDMform& dm, QWidget* parent = nullptr);
    // Gathers the facts, fills the text, grows the window until the whole text shows and shows it without
    // waiting.
    void Execute();
    // Fills the box from given facts and fits the window to them (Execute with the facts gathered).
    void Show(const AboutFacts& facts);

    const AboutFacts& Facts() const { return facts_; }
    // For tests: the text as shown, whether it shows whole (no scroll bar, the text area as tall as the text), and
    // the room between Ok and the window's right edge.
    QString Lines() const;
    bool WholeTextShows() const;
    int OkRightMargin() const;

private:
    void LinkClicked(const QUrl& url);

    TDMform& dm_;
    AboutFacts facts_;
    StyledTextView* text_;
    QWidget* panel_;
    QPushButton* ok_;
};

// Registers the about box as the window "about" (the Help menu's command and a click on the computer pane of the
// status bar): one box at a time, gathered afresh and brought forward on every request, freed when it closes.
void RegisterAboutBox(WindowFactory& factory, TDMform& dm);
