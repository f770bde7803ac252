// The icon and cursor decoder against outside icon files: reference pictures
// matched with their transparency, damaged files refused cleanly.
#include "platform/pictures/ico.h"
#include "platform/pictures/picture_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

namespace {

// Every path the tests build is relative to this folder; initTestCase skips the whole run when it
// is absent.
const QString kIcoDir = QStringLiteral(GB_CORPORA_DIR "/ico");

// A file that cannot be opened yields an empty array, so the decoder is handed empty input instead
// of the test failing at the open.
QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Views the array's bytes without copying them, so the view is valid only while that QByteArray
// lives; in reference() the array outlives both calls that use it.
std::span<const std::uint8_t> bytesOf(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

// Pixels that differ, fully transparent pixels matching whatever colour they carry.
int differingPixels(const QImage& a0, const QImage& b0) {
    // Both pictures are converted to ARGB32 so that palette and other formats compare as plain
    // 32-bit values; the caller must check first that the sizes agree, as reference() does.
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
    const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // A pixel counts unless the values are equal or both are fully transparent: 0x00FF0000
            // against 0x00000000 matches, but 0x01FF0000 against 0x00000000 differs.
            if (p != q && !(qAlpha(p) == 0 && qAlpha(q) == 0))
                ++n;
        }
    return n;
}

// Each result keeps its folder prefix, such as "gdk-pixbuf/fail/a.ico", which serves as the row
// name and is later joined to kIcoDir.
QStringList filesIn(const QString& folder) {
    QStringList out;
    const QDir dir(kIcoDir + "/" + folder);
    for (const QString& f : dir.entryList({"*.ico", "*.cur"}, QDir::Files, QDir::Name))
        out << folder + "/" + f;
    return out;
}

} // namespace

class IcoCorpusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!QFileInfo::exists(kIcoDir))
            QSKIP("the outside test files (../shared/corpora/ico) are not present");
    }

    // Each icon in reftests is paired with a reference picture named after it plus ".ref.png".
    void reference_data() {
        QTest::addColumn<QString>("path");
        for (const QString& f : filesIn("gdk-pixbuf/reftests"))
            QTest::newRow(qPrintable(f)) << f;
    }
    // The entry of the reference's size decodes to the reference, alpha included.
    void reference() {
        QFETCH(QString, path);
        const QImage ref(kIcoDir + "/" + path + ".ref.png");
        QVERIFY(!ref.isNull());
        const QByteArray bytes = readFile(kIcoDir + "/" + path);
        const auto dir = gb::readIconDirectory(bytesOf(bytes));
        QVERIFY2(dir.ok(), qPrintable(dir.reason()));
        // Picks the entry whose size equals the reference's, preferring a larger bitCount; because
        // the comparison is strict, the earliest of equal entries wins.
        const gb::IconEntry* best = nullptr;
        for (const gb::IconEntry& e : *dir)
            if (e.size == ref.size() && (!best || e.bitCount > best->bitCount))
                best = &e;
        QVERIFY2(best, "no entry of the reference's size");
        // Decodes that one entry directly, because decodePicture would choose an entry by its own
        // rule.
        const auto img = gb::decodeIconEntry(bytesOf(bytes), *best);
        QVERIFY2(img.ok(), qPrintable(img.reason()));
        QCOMPARE(img->image.size(), ref.size());
        QCOMPARE(differingPixels(img->image, ref), 0);
    }

    void mustFail_data() {
        QTest::addColumn<QString>("path");
        for (const QString& f : filesIn("gdk-pixbuf/fail"))
            QTest::newRow(qPrintable(f)) << f;
        // These two files sit outside the fail folder, so they are added by name.
        QTest::newRow("pillow/no_cursors.cur") << QStringLiteral("pillow/no_cursors.cur");
        QTest::newRow("pillow/decompression_bomb.ico")
            << QStringLiteral("pillow/decompression_bomb.ico");
    }
    // Broken icons, a cursor file without cursors and a decompression bomb are refused with a
    // reason.
    void mustFail() {
        QFETCH(QString, path);
        const auto pic = gb::decodePicture(readFile(kIcoDir + "/" + path));
        QVERIFY(!pic.ok());
        QVERIFY(!pic.reason().isEmpty());
        qInfo("%s refused: %s", qPrintable(path), qPrintable(pic.reason()));
    }

    void damaged_data() {
        QTest::addColumn<QString>("path");
        for (const QString& f : filesIn("gdk-pixbuf/randomly-modified"))
            QTest::newRow(qPrintable(f)) << f;
    }
    // Randomly damaged icons are refused with a reason or drawn, never crash.
    void damaged() {
        QFETCH(QString, path);
        const auto pic = gb::decodePicture(readFile(kIcoDir + "/" + path));
        // Damaged files need only be refused with a reason or report a non-empty size; their
        // pixels are not checked.
        if (!pic.ok())
            QVERIFY(!pic.reason().isEmpty());
        else
            QVERIFY(!(*pic)->pixelSize().isEmpty());
    }

    void ordinary_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("transparent");
        // Columns: file, expected natural size, and whether at least one rendered pixel has alpha
        // below 255.
        QTest::newRow("black_and_white") << "pillow/black_and_white.ico" << QSize(16, 16) << false;
        QTest::newRow("hopper") << "pillow/hopper.ico" << QSize(16, 16) << false;
        QTest::newRow("hopper_256x256 (PNG entry)")
            << "pillow/hopper_256x256.ico" << QSize(256, 256) << false;
        QTest::newRow("hopper_mask") << "pillow/hopper_mask.ico" << QSize(16, 16) << true;
        QTest::newRow("hopper_unexpected (directory size wrong)")
            << "pillow/hopper_unexpected.ico" << QSize(16, 16) << false;
        QTest::newRow("python (largest of several)")
            << "pillow/python.ico" << QSize(48, 48) << true;
        QTest::newRow("pillow (PNG, best entry)") << "pillow/pillow.ico" << QSize(256, 256) << true;
        QTest::newRow("deerstalker.cur") << "pillow/deerstalker.cur" << QSize(32, 32) << true;
        QTest::newRow("mask_1.cur") << "pillow/mask_1.cur" << QSize(1, 4) << true;
        QTest::newRow("bug785447 (256 PNG entry)")
            << "gdk-pixbuf/reftests/bug785447.ico" << QSize(256, 256) << true;
    }
    // Ordinary icons and cursors show their largest entry, with transparency where the
    // file has it; cursors keep their hot spot.
    void ordinary() {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, transparent);
        const auto pic = gb::decodePicture(readFile(kIcoDir + "/" + path));
        QVERIFY2(pic.ok(), qPrintable(pic.reason()));
        QCOMPARE((*pic)->pixelSize(), size);
        // Renders at the natural size and converts to ARGB32 so that alpha can be read per pixel.
        const QImage img = (*pic)->render(size).convertToFormat(QImage::Format_ARGB32);
        bool anyTransparent = false;
        // The inner break leaves the row, and the outer condition stops the scan at the first
        // transparent pixel found.
        for (int y = 0; y < img.height() && !anyTransparent; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) < 255) {
                    anyTransparent = true;
                    break;
                }
        QCOMPARE(anyTransparent, transparent);
        // A hot spot must be present exactly for .cur files and absent for icons.
        QCOMPARE((*pic)->hotspot().has_value(), path.endsWith(".cur"));
    }
};

QTEST_MAIN(IcoCorpusTest)
#include "test_ico.moc"
