// The six topics of the File Format Help window, word for word (the double
// and triple spaces between some sentences belong to the texts).
#include "formathelp/topics.h"

namespace gb {

// A new string is built on each call. The Logo Changer description joins it between two fixed
// texts, so the description holds whatever this returned when the table was first built.
QString programWebsite() {
    return QStringLiteral("https://glimmerbox.example.org/");
}

const std::array<FormatTopic, 6>& formatTopics() {
    // The table is a function-local static: it is built once, on the first call, and C++ makes
    // that first build safe when two threads call at once. Later calls return the same array, so
    // programWebsite is read only once for the description. The outer braces belong to std::array
    // and the inner ones to the plain array inside it. The entries must stay in the order of
    // SSOption1 to SSOption6, because Form11 sets captions and shows texts by index.
    static const std::array<FormatTopic, 6> topics = {{
        // SSOption1
        {QStringLiteral("Images"),
         QStringLiteral(
             "This format is mainly used for quickly browsing through Bitmaps (BMP,DIB,RLE), "
             "Clip Art (Wmf,Emf),  Icon Files (Ico) and Windows95 Cursor Files (Cur).   You "
             "can also view these formats in full screen, stretch them to fit your window "
             "area and zoom in on them to get a better look at the details of a certain image."),
         QStringLiteral("BMP , WMF , RLE , DIB , EMF , ICO , CUR")},
        // SSOption2
        {QStringLiteral("Music"),
         QStringLiteral(
             "This format is for playing MIDI files, which is a very common format used by "
             "many platforms.  When it comes to MIDI the better your sound card the better "
             "the result you get.  Such sound cards specifically designed to handle the "
             "playing of MIDI files have a feature called WAVE-TABLE.  If you enjoy MIDI you "
             "might want to look into this further."),
         QStringLiteral("MID , RMI")},
        // SSOption3
        {QStringLiteral("Sound"),
         QStringLiteral(
             "This format is the standard Microsoft Windows sound format used by most windows "
             "applications to generate sound effects and voice.  You can easily browse "
             "through your library of sound effects using glimmerbox's no-fuss click and play "
             "interface!  Glimmerbox automatically uses your soundcards BEST settings to play "
             "sound the way they are supposed to be played!"),
         QStringLiteral("WAV")},
        // SSOption4
        {QStringLiteral("Video"),
         QStringLiteral(
             "This format is for the playing of AVI and MOV files which are Video for Windows "
             "and Quicktime respectively.  These formats are movie formats used by most "
             "developers to show live motion video on your computer.  As always, the faster "
             "your computer the better the videos will display!  Glimmerbox will "
             "automatically take advantage of any new codecs (Video for Windows Formats) that "
             "are installed later by another application or yourself!"),
         QStringLiteral("AVI, MOV")},
        // SSOption5
        {QStringLiteral("CD Audio"),
         QStringLiteral(
             "Quite simply, this is a format used by all audio based CDs in the music store "
             "at the mall.  You can pop in your favourite album and use the Glimmerbox player "
             "to have quick access to all of your CD tracks!"),
         QStringLiteral("CD Audio tracks or Mixed Data CDs")},
        // SSOption6
        {QStringLiteral("Logo Changer"),
         QStringLiteral(
             "You can replace your Windows95 Startup, Shutdown, and Turn-Off Logo Screens "
             "with this feature.  NOTE: Files *must* be BMPs at 320x400 in 256 colors to "
             "work. You can use a shareware image editor to do this for you such as paintshop "
             "pro.  Look in ") +
             programWebsite() + QStringLiteral(" for such utilities."),
         QStringLiteral("Bitmap to logo conversion")},
    }};
    // The returned reference points at the static, which lives until the program ends, so callers
    // may keep it as long as they like.
    return topics;
}

} // namespace gb
