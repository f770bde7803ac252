// Gives Form1's controls their behaviour: one object per subsystem, each
// connecting the handlers of the controls it drives.
#include "shell/main_window.h"

#include "browse/file_panes.h"
#include "browse/full_view.h"
#include "browse/preview.h"
#include "browse/resolution.h"
#include "logo/logo_changer.h"
#include "media/cd_player.h"
#include "media/music_player.h"
#include "media/sound_player.h"
#include "media/video_player.h"
#include "platform/controls/file_drops.h"
#include "shell/menus.h"
#include "shell/open_files.h"

#include "shell/hints.h"

namespace gb {

void attachSubsystems(Form1& form, std::vector<std::unique_ptr<QObject>>& owned) {
    // Browsing blocks of the four media pages.
    owned.push_back(std::make_unique<FilePanes>(form));
    // Picture preview.
    owned.push_back(std::make_unique<Preview>(form));

    // Full-size views and resolution modes.
    owned.push_back(std::make_unique<ResolutionModes>(form));
    owned.push_back(std::make_unique<FullView>(form));

    // Music and sound players.
    owned.push_back(std::make_unique<MusicPlayer>(form));
    owned.push_back(std::make_unique<SoundPlayer>(form));

    // Video player.
    owned.push_back(std::make_unique<VideoPlayer>(form));

    // CD player.
    owned.push_back(std::make_unique<CdPlayer>(form));

    // Logo changer.
    owned.push_back(std::make_unique<LogoChanger>(form));

    // Menus and window commands.
    owned.push_back(std::make_unique<Menus>(form));

    // Status-line hints.
    owned.push_back(std::make_unique<Hints>(form));

    // Files dropped onto the window open as if chosen in their pages' lists.
    auto* drops = new FileDrops(&form);
    QObject::connect(drops, &FileDrops::filesDropped, &form,
                     [&form](const QStringList& hostPaths) { openHostFiles(form, hostPaths); });
}

} // namespace gb
