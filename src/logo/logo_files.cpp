// The table of logo kinds, shared by the preview, apply, backup and restore.
#include "logo/logo_files.h"

#include "shell/main_window.h"

namespace gb {

// For kinds inside the Windows folder, the directory and the file name are simply joined. A
// WindowsDir of "c:\windows\" gives "c:\windows\logow.sys", while "c:\windows" would give
// "c:\windowslogow.sys".
QString LogoKind::logoPath(const QString& windowsDir) const {
    const QString file = QString::fromLatin1(logoFile);
    return inWindowsDir ? windowsDir + file : file;
}

const std::array<LogoKind, 3>& logoKinds() {
    // The entries run startup, shutdown, turn-off. shutdownLogoKind takes index 1, and the option
    // handlers take indexes 0 to 2, so all of them depend on this order.
    static const std::array<LogoKind, 3> kinds = {{
        {"startup", &Form1::Option5, "c:\\logo.sys", false, "c:\\backup1.bmp",
         "The startup logo has been changed and if the image has proper format it will show on "
         "next boot-up."},
        {"shutdown", &Form1::Option4, "logow.sys", true, "c:\\backup2.bmp",
         "The shutdown logo has been changed and if the image has proper format it will show on "
         "next shut-down."},
        {"turn-off", &Form1::Option3, "logos.sys", true, "c:\\backup3.bmp",
         "The turn-off logo has been changed and if the image has proper format it will show on "
         "next shut-down."},
    }};
    return kinds;
}

const LogoKind* selectedLogoKind(const Form1& form) {
    for (const LogoKind& kind : logoKinds())
        if ((form.*kind.option)->Value())
            return &kind;
    return nullptr;
}

const LogoKind& shutdownLogoKind() { return logoKinds()[1]; }

} // namespace gb
