// The browsing blocks of the "Image", "Music", "Sound" and "Video" pages:
// drive list -> folder list -> file list, and the chosen file's full path.
#pragma once

#include "platform/controls/basic.h"
#include "platform/controls/file_lists.h"

#include <QObject>

namespace gb {

class Form1;

// A folder path and a file name joined with one backslash: "C:\" + "CAT.BMP"
// gives "C:\CAT.BMP", "C:\WINDOWS" + "SETUP.BMP" gives "C:\WINDOWS\SETUP.BMP".
QString joinFolderAndFile(const QString& folder, const QString& name);

// Writes the full path of the file list's selected file into the path field.
void SelectedFilePath(const FileList& list, TextBox& pathField);

class FilePanes : public QObject {
    Q_OBJECT
public:
    explicit FilePanes(Form1& form);

private:
    struct Block {
        DriveList* drive;
        DirList* dir;
        FileList* file;
    };
    void connectBlock(const Block& block);
    void Drive_Change(const Block& block);
    void Dir_Change(const Block& block);

    Form1& form_;
};

} // namespace gb
