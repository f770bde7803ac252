// The classic look of the program: Windows style, light grey, Arial 8.25 pt bold.
#pragma once

class QApplication;
class QIcon;

namespace gb {

void applyClassicLook(QApplication& app);

// The program's icon, read once and shared by its windows.
const QIcon& programIcon();

} // namespace gb
