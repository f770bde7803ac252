// The help viewer window: a browser over the help set's HTML pages with
// Contents, Back and Forward buttons.
#include "platform/help_viewer.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace gb {

namespace {

// The help sets the program ships: classic help-file name and the resource
// folder holding its pages.
struct HelpSet {
    const char* file;
    const char* folder;
};
// Only one help set is listed. helpSetFolder checks the entries in order and returns the first
// whose name matches and whose contents page exists.
constexpr HelpSet kHelpSets[] = {{"gbhelp.hlp", ":/help"}};

// Added to a set's folder both to check that the pages exist and to build the start page's URL:
// ":/help" gives ":/help/contents.html".
constexpr char kContentsPage[] = "/contents.html";

// The single viewer window. QPointer becomes null once the window is deleted (it is deleted on
// close), so current() then returns null and the next showContents builds a new window.
QPointer<HelpViewer>& viewer() {
    static QPointer<HelpViewer> v;
    return v;
}

// Keeps the text after the last backslash or slash. When there is neither, lastIndexOf gives -1
// and the whole string is kept. For example, "C:\WIN\GBHELP.HLP" gives "GBHELP.HLP".
QString fileNameOf(const QString& path) {
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

} // namespace

// Spaces around the request are trimmed before matching. A set counts only if its contents page is
// present in the resources, so a set whose pages are missing is treated like an unknown name.
QString HelpViewer::helpSetFolder(const QString& helpFile) {
    const QString name = fileNameOf(helpFile.trimmed());
    for (const HelpSet& set : kHelpSets) {
        const QString folder = QString::fromLatin1(set.folder);
        if (name.compare(QLatin1String(set.file), Qt::CaseInsensitive) == 0 &&
            QFileInfo::exists(folder + QLatin1String(kContentsPage)))
            return folder;
    }
    return {};
}

Status HelpViewer::showContents(const QString& helpFile) {
    const QString folder = helpSetFolder(helpFile);
    // A blank request is shown as "(none)" so the message does not quote an empty name.
    if (folder.isEmpty()) {
        const QString shown = helpFile.trimmed().isEmpty() ? QStringLiteral("(none)") : helpFile;
        return Status::failure(QStringLiteral("Cannot find the help file \"%1\".\n\n"
                                              "The help pages of this program are missing; "
                                              "reinstalling Glimmerbox brings them back.")
                                   .arg(shown));
    }
    if (!viewer())
        viewer() = new HelpViewer;
    HelpViewer* v = viewer();
    // "qrc" + ":/help" + "/contents.html" gives "qrc:/help/contents.html". The URL is set again on
    // every call, so the Contents button leads to the set asked for last.
    v->contentsUrl_ = QUrl(QStringLiteral("qrc") + folder + QLatin1String(kContentsPage));
    v->goToContents();
    v->show();
    v->raise();
    v->activateWindow();
    return Status::success();
}

void HelpViewer::closeViewer() {
    if (viewer())
        viewer()->close();
}

HelpViewer* HelpViewer::current() {
    return viewer();
}

// A top-level window with no parent, deleted when it is closed.
HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("HelpViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Glimmerbox Help"));

    contents_ = new QPushButton(QStringLiteral("&Contents"), this);
    contents_->setObjectName(QStringLiteral("contents"));
    back_ = new QPushButton(QStringLiteral("&Back"), this);
    back_->setObjectName(QStringLiteral("back"));
    forward_ = new QPushButton(QStringLiteral("&Forward"), this);
    forward_->setObjectName(QStringLiteral("forward"));
    for (QPushButton* b : {contents_, back_, forward_})
        b->setAutoDefault(false);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("browser"));
    // Pages are read in a plain, regular font, not the window font.
    QFont text = font();
    text.setBold(false);
    text.setPointSizeF(10);
    browser_->setFont(text);
    QFile css(QStringLiteral(":/help/help.css"));
    if (css.open(QIODevice::ReadOnly))
        browser_->document()->setDefaultStyleSheet(QString::fromUtf8(css.readAll()));
    // Links are followed inside the browser and are not handed to the system.
    browser_->setOpenExternalLinks(false);
    browser_->setOpenLinks(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents_);
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(buttons);
    layout->addWidget(browser_, 1);

    connect(contents_, &QPushButton::clicked, this, &HelpViewer::goToContents);
    connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    // Back and Forward follow the browser's history. They start disabled because there is no
    // history before the first page.
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::sourceChanged, this, &HelpViewer::updateTitle);
    back_->setEnabled(false);
    forward_->setEnabled(false);

    // A reading-sized window in the middle of the screen.
    resize(560, 480);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        // Centres the 560x480 window on the available screen area. For an area of 1920x1040 at
        // 0,0, the centre (959,519) minus (279,239) moves the window to (680,280).
        move(avail.center() - rect().center());
    }
}

QUrl HelpViewer::source() const {
    return browser_->source();
}

// When the contents page is already shown it is reloaded in place; otherwise the browser goes to
// it, which adds a history step.
void HelpViewer::goToContents() {
    if (browser_->source() == contentsUrl_)
        browser_->reload();
    else
        browser_->setSource(contentsUrl_);
}

// Uses the page's HTML title, falling back to the plain name when the page has none.
void HelpViewer::updateTitle() {
    const QString page = browser_->documentTitle();
    setWindowTitle(page.isEmpty() ? QStringLiteral("Glimmerbox Help")
                                  : QStringLiteral("Glimmerbox Help - ") + page);
}

} // namespace gb
