// The help opener: one topic per window, shown in the program's own help viewer from the help folder.
#pragma once

#include <QString>

// The window that shows help pages; the program installs its viewer, a process without windows has none.
class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // Shows the page file (an HTML topic; "#section" after it names the anchor to show) with Folder as the place of
    // its links and pictures.
    virtual void ShowPage(const QString& path, const QString& folder) = 0;
    virtual void ClosePage() = 0;
    // The class name of the viewer window (empty while there is none).
    virtual QString WindowClass() const = 0;
};
void SetHelpViewer(HelpViewer* viewer);  // not owned; null for none

class TChm {
public:
    explicit TChm(const QString& fileName);
    ~TChm();

    void SetFile(const QString& fileName);
    // Shows a topic (a page, or a section of it after "#") in the installed viewer; true when it
    // opened it. A missing topic shows a clear message;
    // without a viewer nothing is shown.
    bool ShowTopic(const QString& topic);
    // Closes the viewer if it is still the one this object opened.
    void Close();
    QString GetWindowClass() const;

    const QString& FileName() const { return fileName_; }
    const QString& BaseUrl() const { return baseUrl_; }
    // The topic address built by the last ShowTopic (kept for diagnostics and tests).
    const QString& LastUrl() const { return lastUrl_; }
    bool IsOpen() const { return isOpen_; }

    // The address of a topic: BaseUrl + "::/" + topic, blanks as %20, backslashes as "/" (the file part
    // included); an empty topic keeps the backslashes.
    static QString TopicUrl(const QString& baseUrl, const QString& topic);
    static QString MakeBaseUrl(const QString& fileName);

    // The folder of the help topics: beside the program, or in the installed data folder.
    static QString HelpFolder();

private:
    QString fileName_;
    QString baseUrl_;
    QString lastUrl_;
    bool isOpen_ = false;
    QString windowClass_;
};
