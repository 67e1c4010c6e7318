// The Qt implementations of the file-dialog seam, which the program installs at start, and the language of Qt's own
// dialogs and buttons.
#pragma once

#include "common/file_dialogs.h"

// Qt's standard open, save and folder dialogs over the active window.
class QtFileDialogService : public FileDialogService {
public:
    QString Choose(const FileDialogRequest& request) override;
    FileDialogAnswer ChooseWithFilter(const FileDialogRequest& request) override;
};

// Qt's own texts (file dialogs, standard buttons, the shortcut box) follow the program's language: "rus" loads Qt's
// Russian catalogue from Qt's translations folder, any other code goes back to Qt's built-in English. False when the
// catalogue is not installed (the texts stay English).
bool UseQtTranslations(const QString& languageCode);
