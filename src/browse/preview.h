// The picture preview of the "Image" page: a selection in File1 becomes the
// current picture (Text1) and is shown stretched in Image2.
#pragma once

#include "browse/picture_request.h"
#include "platform/status.h"

#include <QObject>

namespace gb {

class Form1;

// Why a picture cannot be shown, in the words of the view's message box and
// of the preview's tooltip.
QString pictureNotShownText(const QString& windowsPath, const QString& reason);
// The title of the one message box for a picture that cannot be shown.
QString pictureNotShownTitle();

class Preview : public QObject {
    Q_OBJECT
public:
    explicit Preview(Form1& form);
    // True while a picture is being read.
    bool busy() const { return request_.busy(); }

private:
    void File1_Click();
    void showPicture(const PicturePtr& picture, const QString& problem);
    Form1& form_;
    PictureRequest request_;
};

} // namespace gb
