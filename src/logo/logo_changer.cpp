// The logo panel's handlers. The logo files belong to the Windows install
// the user manages, so every write goes through a copy beside the file that
// is renamed over it: a failed step leaves the old file exactly as it was,
// and the user is told which file was not written and why.
#include "logo/logo_changer.h"

#include "logo/logo_files.h"
#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/pictures/picture_loader.h"
#include "shell/main_window.h"

#include <QStringList>

namespace gb {

namespace {

// Tops of the panel and of the low-resolution view, in twips.
constexpr int kPanelOpenTop = 300;
constexpr int kPanelClosedTop = 5000;
constexpr int kLowResolutionViewShownTop = 60;

const QString kSuccessTitle = QStringLiteral("Success");

} // namespace

LogoChanger::LogoChanger(Form1& form) : form_(form) {
    // A disabled menu entry does not trigger, so the panel opens only while
    // a picture is shown in the full-size view.
    connect(form.LCM, &QAction::triggered, this, &LogoChanger::LCM_Click);
    connect(form.SSCommand11, &CommandButton::Click, this, &LogoChanger::SSCommand11_Click);
    connect(form.Option5, &OptionButton::Click, this, &LogoChanger::Option5_Click);
    connect(form.Option4, &OptionButton::Click, this, &LogoChanger::Option4_Click);
    connect(form.Option3, &OptionButton::Click, this, &LogoChanger::Option3_Click);
    connect(form.SSCommand12, &CommandButton::Click, this, &LogoChanger::SSCommand12_Click);
    connect(form.SSCommand10, &CommandButton::Click, this, &LogoChanger::SSCommand10_Click);
    connect(form.SSCommand5, &CommandButton::Click, this, &LogoChanger::SSCommand5_Click);
}

void LogoChanger::LCM_Click() {
    // The high-resolution view lies beside the tab control and stays; only
    // the view lying over the pages makes way for the panel.
    if (form_.Frame17->Top() == kLowResolutionViewShownTop)
        form_.Frame17->setVisibleFlag(false);
    form_.SSPanel10->setTop(kPanelOpenTop);
    // The preview shows the shutdown logo whichever option is selected.
    showLogo(shutdownLogoKind());
}

void LogoChanger::SSCommand11_Click() {
    form_.SSPanel10->setTop(kPanelClosedTop);
    // A view hidden on opening comes back where it was; a parked one stays
    // out of sight.
    form_.Frame17->setVisibleFlag(true);
}

void LogoChanger::Option5_Click() { showLogo(logoKinds()[0]); }
void LogoChanger::Option4_Click() { showLogo(logoKinds()[1]); }
void LogoChanger::Option3_Click() { showLogo(logoKinds()[2]); }

void LogoChanger::showLogo(const LogoKind& kind) {
    const Expected<PicturePtr> picture =
        loadPicture(kind.logoPath(form_.WindowsDir), DriveMap::system());
    form_.Image4->setPicture(picture ? *picture : nullptr);
}

void LogoChanger::SSCommand12_Click() {
    const LogoKind* kind = selectedLogoKind(form_);
    if (!kind)
        return;
    const QString logo = kind->logoPath(form_.WindowsDir);
    const QString picture = form_.Text1->Text();
    // The file is written only once the whole picture has been copied beside
    // it; the preview keeps what it showed.
    const Status copied = picture.isEmpty()
                              ? Status::failure(QStringLiteral("No picture has been chosen"))
                              : Files::system().copyReplacing(picture, logo);
    if (copied) {
        Dialogs::current().messageBox(kSuccessTitle, QString::fromLatin1(kind->appliedPrompt));
        return;
    }
    Dialogs::current().messageBox(
        QStringLiteral("Logo not changed"),
        QStringLiteral("The %1 logo file %2 has not been changed.\n\n%3.")
            .arg(QString::fromLatin1(kind->name), logo, copied.reason()));
}

void LogoChanger::SSCommand10_Click() { copyAll(Direction::Backup); }
void LogoChanger::SSCommand5_Click() { copyAll(Direction::Restore); }

void LogoChanger::copyAll(Direction direction) {
    const Files files = Files::system();
    QStringList copied;
    QStringList failed;
    // Every copy is tried, whatever became of the ones before it.
    for (const LogoKind& kind : logoKinds()) {
        const QString logo = kind.logoPath(form_.WindowsDir);
        const QString backup = kind.backupPath();
        const QString& from = direction == Direction::Backup ? logo : backup;
        const QString& to = direction == Direction::Backup ? backup : logo;
        const Status status = files.copyReplacing(from, to);
        const QString step = QStringLiteral("%1 to %2").arg(from, to);
        if (status)
            copied << step;
        else
            failed << QStringLiteral("%1 (%2)").arg(step, status.reason());
    }
    const bool backup = direction == Direction::Backup;
    if (failed.isEmpty()) {
        Dialogs::current().messageBox(
            kSuccessTitle,
            backup ? QStringLiteral(
                         "All logo files have been backed up in the root directory as "
                         "backup(1,2,3).bmp")
                   : QStringLiteral("All logo files have been restored to last previous state"));
        return;
    }
    QString prompt;
    if (copied.isEmpty())
        prompt = backup ? QStringLiteral("No logo file was backed up.")
                        : QStringLiteral("No logo file was restored.");
    else
        prompt = backup ? QStringLiteral("Some logo files were not backed up.")
                        : QStringLiteral("Some logo files were not restored.");
    prompt += QStringLiteral("\n\nNot copied:\n") + failed.join(QLatin1Char('\n'));
    if (!copied.isEmpty())
        prompt += QStringLiteral("\n\nCopied:\n") + copied.join(QLatin1Char('\n'));
    Dialogs::current().messageBox(backup ? QStringLiteral("Backup incomplete")
                                         : QStringLiteral("Restore incomplete"),
                                  prompt);
}

} // namespace gb
