// The files of one folder reached only through a descriptor of the folder, never through a symbolic link.
//
// The folder is opened with O_DIRECTORY | O_NOFOLLOW (a link in its place is refused), and every file in it with
// openat relative to that descriptor and O_NOFOLLOW: a link at a file's name, a folder or any file other than a
// regular one is refused with a message, and nothing is read from or written to what a link points at. A file
// is created only with O_CREAT | O_EXCL, so a dangling link never makes a file outside the folder. A file is
// replaced whole through a temporary file of the same folder, flushed to disk and renamed over the old one.
//
// Messages are the user's texts (Russian); they name the file by its full path.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace folderfile {

class Folder {
public:
    // Opens Path as a folder; Create makes it (and its parents up to the last component) when it is missing.
    // Not Ok (the reason in Error) when it cannot be opened or a link or another kind of file stands at its name.
    Folder(const QString& path, bool create);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // Not made (Create false) and not there: a file read in it is Missing, and emptying or removing one succeeds.
    bool Missing() const { return missing_; }
    const QString& Error() const { return error_; }
    const QString& Path() const { return path_; }
    QString PathOf(const QString& name) const { return path_ + u'/' + name; }

    // Whether a regular file stands at Name (a link is none).
    bool HasFile(const QString& name) const {
        bool exists = false;
        return CheckRegular(name, exists, nullptr) && exists;
    }

    enum class Read { Missing, Done, TooLarge, Refused };
    // The whole file, at most Limit bytes (TooLarge past it, with the message). Missing when there is none;
    // Refused (with the message) for a link or a file of another kind, or when it cannot be read.
    Read ReadAll(const QString& name, QByteArray& bytes, qint64 limit, QString* error) const;
    // Appends Bytes, creating the file with Mode (less the umask) when it is missing.
    bool Append(const QString& name, const QByteArray& bytes, QString* error, mode_t mode = 0666) const;
    // Replaces the file whole (durably); a new file gets Mode less the umask.
    bool Replace(const QString& name, const QByteArray& bytes, QString* error, mode_t mode = 0666) const;
    // Empties the file when it is there.
    bool Truncate(const QString& name, QString* error) const;
    // Removes the file when it is there.
    bool Remove(const QString& name, QString* error) const;
    // Renames the file to Name + "." + the first free number from 1 (an existing file is never replaced); the new
    // name in AsideName. False when there is none, or it could not be moved.
    bool MoveAside(const QString& name, QString* asideName, QString* error) const;

private:
    // Whether what stands at Name is a regular file (Exists false when nothing does); false with the message
    // when it is anything else.
    bool CheckRegular(const QString& name, bool& exists, QString* error) const;
    QString Refusal(const QString& name) const;
    QString SystemError(const QString& name, int code) const;

    int fd_ = -1;
    bool missing_ = false;
    QString path_;
    QString error_;
};

}  // namespace folderfile
