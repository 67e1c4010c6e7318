// The icon-set editor's state and decisions: the set shown (its alias and icon size), its icons as the main window
// cuts them (src/shell/icon_strip.h), pictures made into icons, moves, and the save of the strip.
#pragma once

#include "database/model_result.h"

#include <QImage>
#include <QList>
#include <QString>

#include <vector>

class TDbSession;

namespace designers {

// The sets offered by the size choice: the row's alias, its icon size and the entry's caption.
struct TIconSetChoice {
    QString Alias;
    int Size = 16;
    QString Caption;
};
const std::vector<TIconSetChoice>& IconSetChoices();

// A picture made into an icon of that size: cropped or extended from its top-left corner, never scaled. A
// picture without transparency gets the colour of its bottom-left pixel (after the extension, which is white) as
// its transparent colour; a picture with transparency keeps it and is extended with transparent pixels.
QImage FitIcon(const QImage& picture, int size);

class TAdminIcoModel {
public:
    // Reads the set of the choice (0 "Ico16", 1 "Ico24", 2 "Ico32"); unsaved changes are dropped. A set without
    // a row or with an empty blob shows the built-in icons, as the main window does; a blob of another format
    // (Foreign) too. Refused with the server's message when the row cannot be read (and for a choice out of
    // range).
    ModelResult<void> Load(TDbSession& dm, int choice);

    int Choice() const { return choice_; }
    const QString& Alias() const { return alias_; }
    int Size() const { return size_; }
    const QList<QImage>& Icons() const { return icons_; }
    int Count() const { return static_cast<int>(icons_.size()); }
    bool Changed() const { return changed_; }
    bool RowMissing() const { return rowMissing_; }
    // The stored blob is no strip of this size (an image list of an older program): the window starts from the
    // built-in icons, and a save replaces the stored blob only after a question.
    bool Foreign() const { return foreign_; }
    // Why the stored strip was not read (the reader refused its picture or failed), empty when it was or when it
    // is only of another format; the window then shows this in place of ForeignMessage.
    const QString& ReadProblem() const { return readProblem_; }

    // The sample's caption: "CurrentIcon" n " : " count (the number counts from 0).
    QString SampleCaption(int index) const;
    // The message of a set of another format, and the question before a save over it.
    static QString ForeignMessage();
    static QString OverwriteQuestion();
    // The note shown when moving is switched on: moves renumber the icons menus and buttons show.
    static QString MoveNote();

    // A picture file made into an icon added at the end (New) or put in place of icon index (Edit). The picture
    // is decoded in the program's reader, and only the corner the icon is cut from reaches the program. A file
    // that holds no picture the program reads is refused ("NotPictureFile"), one the reader refused or failed at
    // with the message naming the file; nothing changed. Done with the icon's index.
    ModelResult<int> AddPicture(const QString& file);
    ModelResult<int> ReplacePicture(int index, const QString& file);
    // The icon at from taken out and inserted at to: the icons in between move up or down by one.
    bool Move(int from, int to);

    // Writes the strip with the time and the author: one statement (an update, or the insert of a missing row)
    // in one transaction. Not done: refused with the message to show, or shown already when there is no
    // connection; the changes and the mark stay then.
    ModelResult<void> Save(TDbSession& dm);

private:
    static ModelResult<QImage> ReadPicture(const QString& file, int size);

    int choice_ = 0;
    QString alias_ = QStringLiteral("Ico16");
    int size_ = 16;
    QList<QImage> icons_;
    bool changed_ = false;
    bool rowMissing_ = false;
    bool foreign_ = false;
    QString readProblem_;
};

}  // namespace designers
