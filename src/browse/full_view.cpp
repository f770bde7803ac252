// The full-size picture views: the open sequence that fills them, the
// stretch boxes, scrolling, zooming, the close buttons and the full-screen
// window.
#include "browse/full_view.h"

#include "browse/file_panes.h"
#include "browse/full_screen.h"
#include "browse/preview.h"
#include "platform/dialogs.h"
#include "platform/screen.h"
#include "shell/main_window.h"

namespace gb {

namespace {

constexpr int kViewportWidth = 4515;
constexpr int kViewportHeight = 3315;
constexpr int kShownTop = 60;
constexpr int kParkedTop = 5000;
constexpr double kZoomFactor = 1.1;
// Zooming in stops once either scroll minimum has reached this.
constexpr int kZoomInLimit = -10000;

void reportUnreadable(const QString& path, const QString& reason) {
    Dialogs::current().messageBox(pictureNotShownTitle(), pictureNotShownText(path, reason));
}

} // namespace

int scrollMinimum(int viewportExtent, double pictureExtent) {
    return roundHalfEven(double(viewportExtent) - pictureExtent);
}

FullView::FullView(Form1& form)
    : form_(form), low_{form.Image1, form.HScroll1, form.VScroll1}, high_{form.Image3,
                                                                          form.HScroll2,
                                                                          form.VScroll2} {
    connect(form.File1, &FileList::DblClick, this, &FullView::File1_DblClick);
    connect(form.File1, &FileList::KeyDown, this, &FullView::File1_KeyDown);
    connect(form.Check1, &CheckBox::Click, this, &FullView::Check1_Click);
    connect(form.Check2, &CheckBox::Click, this, &FullView::Check2_Click);
    connect(form.HScroll1, &ScrollBar::Change, this, &FullView::HScroll1_Change);
    connect(form.VScroll1, &ScrollBar::Change, this, &FullView::VScroll1_Change);
    connect(form.HScroll2, &ScrollBar::Change, this, &FullView::HScroll2_Change);
    connect(form.VScroll2, &ScrollBar::Change, this, &FullView::VScroll2_Change);
    connect(form.SSCommand1, &CommandButton::Click, this, &FullView::SSCommand1_Click);
    connect(form.SSCommand2, &CommandButton::Click, this, &FullView::SSCommand2_Click);
    connect(form.SSCommand6, &CommandButton::Click, this, &FullView::SSCommand6_Click);
    connect(form.SSCommand8, &CommandButton::Click, this, &FullView::SSCommand8_Click);
    connect(form.Image1, &ImageBox::Click, this, &FullView::openFullScreen);
    connect(form.Image3, &ImageBox::Click, this, &FullView::openFullScreen);
    connect(form.SSPanel2, &Panel3D::Click, this, &FullView::openFullScreen);
    connect(form.SSPanel3, &Panel3D::Click, this, &FullView::openFullScreen);
    connect(form.SSCommand13, &CommandButton::Click, this, &FullView::openFullScreen);
    connect(form.SSCommand18, &CommandButton::Click, this, &FullView::openFullScreen);
    // A picture that cannot be read is reported once and the views keep the
    // picture they had.
    connect(&viewRequest_, &PictureRequest::loaded, this,
            [this](const QString&, PicturePtr picture) { pictureArrived(picture); });
    connect(&viewRequest_, &PictureRequest::failed, this, [this](const QString& path, const QString& reason) {
        highWaiting_ = lowWaiting_ = false;
        reportUnreadable(path, reason);
    });
    connect(&fullScreenRequest_, &PictureRequest::loaded, this,
            [this](const QString&, PicturePtr picture) { fullScreenPictureArrived(picture); });
    connect(&fullScreenRequest_, &PictureRequest::failed, this, &reportUnreadable);
}

FullView::~FullView() {
    delete form6_.data();
}

// ---- Opening

void FullView::File1_DblClick() {
    openSequence(OpenVariant::Open);
}

void FullView::File1_KeyDown(int keyCode) {
    if (keyCode == 13)
        openSequence(OpenVariant::Open);
}

// A click on one box copies its value into the other. The other box's own
// reaction would only repeat the same open sequence, so it is held back
// while the value is copied.
void FullView::Check1_Click() {
    if (mirroring_)
        return;
    mirroring_ = true;
    form_.Check2->setValue(form_.Check1->Value());
    mirroring_ = false;
    openSequence(OpenVariant::Stretch);
}

void FullView::Check2_Click() {
    if (mirroring_)
        return;
    mirroring_ = true;
    form_.Check1->setValue(form_.Check2->Value());
    mirroring_ = false;
    openSequence(OpenVariant::Stretch);
}

// The layout, the path in Text1 and the scroll ranges change at once; the
// picture is read in the background and goes into the views when it arrives,
// so a large picture never freezes the window. Only the latest sequence's
// picture is shown.
void FullView::openSequence(OpenVariant variant) {
    if (variant == OpenVariant::Open)
        form_.LCM->setEnabled(true);
    highWaiting_ = lowWaiting_ = false;
    if (form_.Option1->Value()) {
        applyWideLayout(form_);
        high_.image->setHeightF(kViewportHeight);
        high_.image->setWidthF(kViewportWidth);
        high_.image->setStretch(form_.Check1->Value() == 1);
        screenTestWithFallback(form_, variant);
        CenterOnScreen(form_);
        prepareView(high_);
        highWaiting_ = true;
    }
    // Tested anew: the screen test may just have selected Low-Resolution.
    if (form_.Option2->Value()) {
        form_.Frame17->setTop(kShownTop);
        low_.image->setHeightF(kViewportHeight);
        low_.image->setWidthF(kViewportWidth);
        low_.image->setStretch(form_.Check1->Value() == 1);
        prepareView(low_);
        lowWaiting_ = true;
    }
    form_.SSCommand1->setEnabled(true);
    form_.SSCommand2->setEnabled(true);
    if (highWaiting_ || lowWaiting_)
        viewRequest_.load(form_.Text1->Text());
}

// Path into Text1 and the scroll ranges to the box's size until the picture
// arrives.
void FullView::prepareView(const View& view) {
    SelectedFilePath(*form_.File1, *form_.Text1);
    setScrollRanges(view);
}

void FullView::setScrollRanges(const View& view) {
    view.vscroll->setMin(scrollMinimum(kViewportHeight, view.image->HeightF()));
    view.hscroll->setMin(scrollMinimum(kViewportWidth, view.image->WidthF()));
}

// One picture serves both views; each takes its natural size (unless
// stretched) and the scroll ranges follow.
void FullView::pictureArrived(const PicturePtr& picture) {
    for (const auto& [view, waiting] : {std::pair{&high_, highWaiting_}, std::pair{&low_, lowWaiting_}}) {
        if (!waiting)
            continue;
        view->image->setPicture(picture);
        setScrollRanges(*view);
    }
    highWaiting_ = lowWaiting_ = false;
}

// ---- Scrolling: a bar's value is the picture's offset in the viewport.

void FullView::HScroll1_Change() {
    form_.Image1->setLeft(form_.HScroll1->Value());
}
void FullView::VScroll1_Change() {
    form_.Image1->setTop(form_.VScroll1->Value());
}
void FullView::HScroll2_Change() {
    form_.Image3->setLeft(form_.HScroll2->Value());
}
void FullView::VScroll2_Change() {
    form_.Image3->setTop(form_.VScroll2->Value());
}

// ---- Zooming acts on both views, also the one out of sight.

void FullView::SSCommand1_Click() {
    zoomIn(low_);
    zoomIn(high_);
}

void FullView::SSCommand2_Click() {
    zoomOut(low_);
    zoomOut(high_);
}

void FullView::zoomIn(const View& view) {
    view.image->setStretch(true);
    if (view.hscroll->Min() > kZoomInLimit && view.vscroll->Min() > kZoomInLimit) {
        view.image->setWidthF(view.image->WidthF() * kZoomFactor);
        view.image->setHeightF(view.image->HeightF() * kZoomFactor);
        view.vscroll->setMin(scrollMinimum(kViewportHeight, view.image->HeightF()));
        view.hscroll->setMin(scrollMinimum(kViewportWidth, view.image->WidthF()));
    }
}

void FullView::zoomOut(const View& view) {
    view.image->setStretch(true);
    view.image->setWidthF(view.image->WidthF() / kZoomFactor);
    view.image->setHeightF(view.image->HeightF() / kZoomFactor);
    view.vscroll->setMin(scrollMinimum(kViewportHeight, view.image->HeightF()));
    view.hscroll->setMin(scrollMinimum(kViewportWidth, view.image->WidthF()));
}

// ---- Closing

void FullView::SSCommand8_Click() {
    form_.LCM->setEnabled(false);
    form_.SSPanel9->setPixelWidth(389);
    form_.Frame25->setWidth(5715);
    form_.setWidth(5955);
    form_.status->setPixelWidth(381);
    CenterOnScreen(form_);
}

void FullView::SSCommand6_Click() {
    form_.LCM->setEnabled(false);
    form_.Frame17->setTop(kParkedTop);
}

// ---- The full-screen window

// The window opens once its picture has been read; a picture that cannot be
// read opens no window.
void FullView::openFullScreen() {
    closeFullScreen();
    fullScreenStretch_ = form_.Check1->Value();
    fullScreenRequest_.load(form_.Text1->Text());
}

void FullView::fullScreenPictureArrived(const PicturePtr& picture) {
    closeFullScreen();
    auto* window = new Form6();
    window->Form_Load(fullScreenStretch_, picture);
    form6_ = window;
    connect(window, &Form6::Unload, this, &FullView::closeFullScreen);
    // The window covers the screen in the desktop's full-screen state, so
    // panels and docks stay beneath it; the place and size are also set
    // before it is shown, where no window manager keeps the state.
    const Screen& s = Screen::current();
    window->Move(0, 0, s.widthTwips(), s.heightTwips());
    window->showFullScreen();
    window->Move(0, 0, s.widthTwips(), s.heightTwips());
    window->activateWindow();
    window->setFocus();
}

void FullView::closeFullScreen() {
    if (!form6_)
        return;
    Form6* window = form6_.data();
    form6_.clear();
    window->hide();
    // The window may be inside one of its own handlers: let it go once
    // they have returned.
    window->deleteLater();
}

} // namespace gb
