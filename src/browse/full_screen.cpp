// The full-screen window: its one control, its load step and the gestures
// that close it.
#include "browse/full_screen.h"

#include "platform/screen.h"

namespace gb {

Form6::Form6() : Form(nullptr, Form::Border::FixedNoCaption) {
    setObjectName(QStringLiteral("Form6"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);
    full = place<ImageBox>(client(), "full", 0, 0, 4515, 3315);
    full->setStretch(false);
    full->setAccessibleName(QStringLiteral("Picture"));
    connect(this, &Form::Click, this, &Form6::Form_Click);
    connect(this, &Form::KeyDown, this, &Form6::Form_KeyDown);
    connect(full, &ImageBox::Click, this, &Form6::full_Click);
    // The desktop's close gesture closes the full-screen window as a click
    // does.
    connect(this, &Form::QueryClose, this, &Form6::Unload);
}

void Form6::Form_Load(int stretchSetting, const PicturePtr& picture) {
    if (stretchSetting == 0)
        full->setStretch(false);
    if (stretchSetting == 1) {
        const Screen& s = Screen::current();
        full->setWidth(s.widthTwips());
        full->setHeight(s.heightTwips());
        full->setStretch(true);
    }
    full->setPicture(picture);
}

void Form6::Form_Click() {
    emit Unload();
}

void Form6::Form_KeyDown(int keyCode) {
    if (keyCode == 27)
        emit Unload();
}

void Form6::full_Click() {
    emit Unload();
}

} // namespace gb
