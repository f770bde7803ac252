// The classic look of the program: Windows style, light grey, Arial 8.25 pt bold.
#pragma once

class QApplication;

namespace gb {

void applyClassicLook(QApplication& app);

} // namespace gb
