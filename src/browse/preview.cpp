// Picture preview: the selected file's path goes into Text1 first, then the
// picture is read in the background and shown stretched in Image2.
#include "browse/preview.h"

#include "browse/file_panes.h"
#include "shell/main_window.h"

namespace gb {

QString pictureNotShownText(const QString& windowsPath, const QString& reason) {
    return QStringLiteral("The picture \"%1\" cannot be shown: %2.").arg(windowsPath, reason);
}

QString pictureNotShownTitle() { return QStringLiteral("Picture Not Shown"); }

Preview::Preview(Form1& form) : form_(form) {
    connect(form.File1, &FileList::Click, this, &Preview::File1_Click);
    connect(&request_, &PictureRequest::loaded, this,
            [this](const QString&, PicturePtr picture) { showPicture(picture, QString()); });
    connect(&request_, &PictureRequest::failed, this, [this](const QString& path, const QString& reason) {
        showPicture(nullptr, pictureNotShownText(path, reason));
    });
}

// A picture that cannot be read leaves the preview empty and says why in its
// tooltip and accessible description. The preview never opens a message box:
// it follows the selection, and a box would stop the arrow keys and swallow
// the second click of a double-click; opening the file reports the failure.
void Preview::showPicture(const PicturePtr& picture, const QString& problem) {
    form_.Image2->setPicture(picture);
    form_.Image2->setToolTip(problem);
    form_.Image2->setAccessibleDescription(problem);
}

void Preview::File1_Click() {
    SelectedFilePath(*form_.File1, *form_.Text1);
    request_.load(form_.Text1->Text());
}

} // namespace gb
