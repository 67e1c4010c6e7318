// The help opener: one topic per window, shown in the program's own help viewer from the help folder.
#pragma once

#include <QPointer>
#include <QString>

class QTextBrowser;

class TChm {
public:
    explicit TChm(const QString& fileName);
    ~TChm();

    void SetFile(const QString& fileName);
    // Shows a topic; true when the viewer opened it. A missing topic shows a clear message.
    bool ShowTopic(const QString& topic);
    // Closes the viewer if it is still the one this object opened.
    void Close();
    QString GetWindowClass() const;

    const QString& FileName() const { return fileName_; }
    const QString& BaseUrl() const { return baseUrl_; }
    // The topic address built by the last ShowTopic (kept for diagnostics and tests).
    const QString& LastUrl() const { return lastUrl_; }
    bool IsOpen() const { return isOpen_; }
    QTextBrowser* Viewer() const { return viewer_; }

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
    QPointer<QTextBrowser> viewer_;
};
