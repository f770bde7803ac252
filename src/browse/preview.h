// The picture preview of the "Image" page: a selection in File1 becomes the
// current picture (Text1) and is shown stretched in Image2.
#pragma once

#include "platform/pictures/picture.h"
#include "platform/status.h"

#include <QFutureWatcher>
#include <QObject>

namespace gb {

class Form1;

// Why a picture cannot be shown, in the words of the view's message box and
// of the preview's tooltip.
QString pictureNotShownText(const QString& windowsPath, const QString& reason);
// The title of the one message box for a picture that cannot be shown.
QString pictureNotShownTitle();

// Loads pictures off the user-interface thread; only the latest request's
// result is delivered, so holding an arrow key through a folder of large
// pictures keeps the list moving.
class PictureRequest : public QObject {
    Q_OBJECT
public:
    explicit PictureRequest(QObject* parent = nullptr);
    ~PictureRequest() override;
    void load(const QString& windowsPath);
    bool busy() const { return pending_ > 0; }

signals:
    void loaded(const QString& windowsPath, gb::PicturePtr picture);
    void failed(const QString& windowsPath, const QString& reason);

private:
    quint64 generation_ = 0;
    int pending_ = 0;
};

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
