// The full-size picture views of the "Image" page: Frame20 (high resolution,
// beside the tab control) and Frame17 (low resolution, over the pages), with
// stretching, scrolling, zooming, closing and the full-screen window.
#pragma once

#include "browse/full_screen.h"
#include "browse/picture_request.h"
#include "browse/resolution.h"
#include "platform/pictures/picture.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace gb {

class Form1;
class ImageBox;
class ScrollBar;

// The minimum of a view's scroll bar: the viewport's extent minus the
// picture's, rounded half to even (4515 - 4966.5 gives -452).
int scrollMinimum(int viewportExtent, double pictureExtent);

class FullView : public QObject {
    Q_OBJECT
public:
    explicit FullView(Form1& form);
    ~FullView() override;

    void File1_DblClick();
    void File1_KeyDown(int keyCode);
    void Check1_Click();
    void Check2_Click();
    void HScroll1_Change();
    void VScroll1_Change();
    void HScroll2_Change();
    void VScroll2_Change();
    void SSCommand1_Click(); // zoom in
    void SSCommand2_Click(); // zoom out
    void SSCommand6_Click(); // close the low-resolution view
    void SSCommand8_Click(); // close the high-resolution view
    // Image1, Image3, SSPanel2, SSPanel3, SSCommand13 and SSCommand18 all
    // open the full-screen window.
    void openFullScreen();

    // The full-screen window while it is open, else nullptr.
    Form6* fullScreen() const { return form6_.data(); }
    // True while a picture for a view or the full-screen window is read.
    bool busy() const { return viewRequest_.busy() || fullScreenRequest_.busy(); }

private:
    struct View {
        ImageBox* image;
        ScrollBar* hscroll;
        ScrollBar* vscroll;
    };
    void openSequence(OpenVariant variant);
    void prepareView(const View& view);
    void pictureArrived(const PicturePtr& picture);
    void setScrollRanges(const View& view);
    void fullScreenPictureArrived(const PicturePtr& picture);
    void zoomIn(const View& view);
    void zoomOut(const View& view);
    void closeFullScreen();

    Form1& form_;
    View low_, high_;
    QPointer<Form6> form6_;
    bool mirroring_ = false;
    // The views the latest open sequence prepared, waiting for its picture.
    bool highWaiting_ = false, lowWaiting_ = false;
    PictureRequest viewRequest_;
    // The stretch setting at the click that asked for the full-screen window.
    int fullScreenStretch_ = 0;
    PictureRequest fullScreenRequest_;
};

} // namespace gb
