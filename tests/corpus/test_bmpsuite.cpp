// The BMP decoder against the outside BMP test suite: good files pixel-exact,
// questionable files shown as their reference or refused, bad files handled
// without a crash.
#include "platform/pictures/dib.h"
#include "platform/pictures/picture_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QtTest>

namespace {

const QString kBmpDir = QStringLiteral(GB_CORPORA_DIR "/bmp");

// The reference picture of each file whose reference is named otherwise;
// every other file's reference carries its own name.
const QMap<QString, QStringList>& referenceNames() {
    static const QMap<QString, QStringList> names = {
        {"pal1wb", {"pal1"}},
        {"pal4rle", {"pal4"}},
        {"pal8-0", {"pal8"}},
        {"pal8nonsquare", {"pal8nonsquare-e"}},
        {"pal8os2", {"pal8"}},
        {"pal8rle", {"pal8"}},
        {"pal8topdown", {"pal8"}},
        {"pal8v4", {"pal8"}},
        {"pal8v5", {"pal8"}},
        {"rgb16-565pal", {"rgb16-565"}},
        {"rgb16bfdef", {"rgb16"}},
        {"rgb24pal", {"rgb24"}},
        {"rgb32", {"rgb24"}},
        {"rgb32bf", {"rgb24"}},
        {"rgb32bfdef", {"rgb24"}},
        // questionable files
        {"pal1huffmsb", {"pal1"}},
        {"pal4rlecut", {"pal4rlecut", "pal4rlecut-0", "pal4rlecut-b"}},
        {"pal4rletrns", {"pal4rletrns", "pal4rletrns-0", "pal4rletrns-b"}},
        {"pal8rlecut", {"pal8rlecut", "pal8rlecut-0", "pal8rlecut-b"}},
        {"pal8rletrns", {"pal8rletrns", "pal8rletrns-0", "pal8rletrns-b"}},
        {"pal8offs", {"pal8"}},
        {"pal8os2-hs", {"pal8"}},
        {"pal8os2-sz", {"pal8"}},
        {"pal8os2sp", {"pal8"}},
        {"pal8os2v2", {"pal8"}},
        {"pal8os2v2-16", {"pal8"}},
        {"pal8os2v2-40sz", {"pal8"}},
        {"pal8os2v2-sz", {"pal8"}},
        {"pal8oversizepal", {"pal8"}},
        {"rgb16faketrns", {"rgb16"}},
        {"rgb24jpeg", {"rgb24.jpg"}},
        {"rgb24largepal", {"rgb24"}},
        {"rgb24lprof", {"rgb24"}},
        {"rgb24png", {"rgb24"}},
        {"rgb24prof", {"rgb24"}},
        {"rgb24prof2", {"rgb24"}},
        {"rgb24rle24", {"rgb24"}},
        {"rgb32-111110", {"rgb24"}},
        {"rgb32-xbgr", {"rgb24"}},
        {"rgb32fakealpha", {"rgb24"}},
        {"rgb32h52", {"rgb24"}},
        {"rgba32-1", {"rgba32"}},
        {"rgba32-2", {"rgba32"}},
        {"rgba32abf", {"rgba32"}},
        {"rgba32h56", {"rgba32"}},
        {"rgba64", {"rgba32"}},
        {"ba-bm", {"pal8"}},
    };
    return names;
}

// Largest channel difference allowed for files whose reference is only an
// approximation: channels wider than 8 bits that the reference rounds its own
// way, colours converted through an embedded ICC profile, and a run-length
// coded copy made with fewer colours (checked by mean).
int toleranceFor(const QString& base) {
    static const QMap<QString, int> tolerance = {
        {"rgb32-111110", 2}, {"rgba64", 2}, {"rgb24prof2", 10}};
    return tolerance.value(base, 0);
}

bool comparedByMean(const QString& base) {
    return base == QLatin1String("rgb24rle24");
}

// The mean channel difference between two pictures of the same size.
double meanDifference(const QImage& a0, const QImage& b0) {
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
    const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    return sum / (4.0 * a.width() * a.height());
}

QStringList bmpFiles(const QString& folder) {
    return QDir(kBmpDir + "/" + folder).entryList({"*.bmp"}, QDir::Files, QDir::Name);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The largest channel difference between two pictures of the same size;
// fully transparent pixels match whatever colour they carry.
int maxDifference(const QImage& a0, const QImage& b0, QPoint* where) {
    const QImage a = a0.convertToFormat(QImage::Format_ARGB32);
    const QImage b = b0.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAlpha(ra[x]) == 0 && qAlpha(rb[x]) == 0)
                continue;
            const int d = std::max(
                {std::abs(qRed(ra[x]) - qRed(rb[x])), std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                 std::abs(qBlue(ra[x]) - qBlue(rb[x])), std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
            if (d > worst) {
                worst = d;
                if (where)
                    *where = QPoint(x, y);
            }
        }
    }
    return worst;
}

QImage decodeFile(const QString& path, QString* reason) {
    const gb::Expected<gb::PicturePtr> pic = gb::decodePicture(readFile(path));
    if (!pic) {
        *reason = pic.reason();
        return {};
    }
    return (*pic)->render((*pic)->pixelSize());
}

// Compares a decoded picture with the first of its references of the same
// size it matches; returns an empty string on a match, else what differs.
QString compareWithReferences(const QString& base, const QImage& decoded) {
    const QStringList names = referenceNames().value(base, {base});
    QStringList notes;
    for (const QString& name : names) {
        const QString refPath = kBmpDir + "/reference/" + name + (name.contains('.') ? "" : ".png");
        const QImage ref(refPath);
        if (ref.isNull()) {
            notes << name + ": no reference";
            continue;
        }
        if (ref.size() != decoded.size()) {
            notes << QStringLiteral("%1: size %2x%3, decoded %4x%5")
                         .arg(name)
                         .arg(ref.width())
                         .arg(ref.height())
                         .arg(decoded.width())
                         .arg(decoded.height());
            continue;
        }
        if (comparedByMean(base)) {
            const double mean = meanDifference(decoded, ref);
            if (mean <= 12.0)
                return {};
            notes << QStringLiteral("%1: mean difference %2").arg(name).arg(mean);
            continue;
        }
        QPoint at;
        const int d = maxDifference(decoded, ref, &at);
        if (d <= toleranceFor(base))
            return {};
        notes << QStringLiteral("%1: differs by %2 at %3,%4 (decoded %5, reference %6)")
                     .arg(name)
                     .arg(d)
                     .arg(at.x())
                     .arg(at.y())
                     .arg(decoded.pixel(at), 8, 16, QLatin1Char('0'))
                     .arg(ref.convertToFormat(QImage::Format_ARGB32).pixel(at), 8, 16,
                          QLatin1Char('0'));
    }
    return notes.join(QStringLiteral("; "));
}

// Questionable files this decoder refuses on purpose, with the reason's gist.
const QSet<QString>& refusedOnPurpose() {
    static const QSet<QString> names = {"pal1huffmsb"};
    return names;
}

} // namespace

class BmpSuiteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (!QFileInfo::exists(kBmpDir))
            QSKIP("the outside test files (../shared/corpora/bmp) are not present");
    }

    void good_data() {
        QTest::addColumn<QString>("name");
        for (const QString& f : bmpFiles("g"))
            QTest::newRow(qPrintable(f)) << f;
    }
    // Every good file decodes and matches its reference pixel for pixel.
    void good() {
        QFETCH(QString, name);
        QString reason;
        const QImage img = decodeFile(kBmpDir + "/g/" + name, &reason);
        QVERIFY2(!img.isNull(), qPrintable(reason));
        const QString diff = compareWithReferences(QFileInfo(name).completeBaseName(), img);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void questionable_data() {
        QTest::addColumn<QString>("path");
        for (const QString& f : bmpFiles("q"))
            QTest::newRow(qPrintable("q/" + f)) << "q/" + f;
        for (const QString& f : bmpFiles("x"))
            QTest::newRow(qPrintable("x/" + f)) << "x/" + f;
    }
    // A questionable file either shows what its reference shows or is refused
    // with a reason (only the ones this decoder does not read on purpose).
    void questionable() {
        QFETCH(QString, path);
        const QString base = QFileInfo(path).completeBaseName();
        QString reason;
        const QImage img = decodeFile(kBmpDir + "/" + path, &reason);
        if (img.isNull()) {
            QVERIFY2(!reason.isEmpty(), "refused without a reason");
            QVERIFY2(refusedOnPurpose().contains(base), qPrintable("refused: " + reason));
            qInfo("%s refused: %s", qPrintable(path), qPrintable(reason));
            return;
        }
        const QString diff = compareWithReferences(base, img);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void bad_data() {
        QTest::addColumn<QString>("name");
        for (const QString& f : bmpFiles("b"))
            QTest::newRow(qPrintable(f)) << f;
    }
    // A bad file is refused with a reason or drawn as far as its data goes;
    // one whose reference exists is drawn like it.
    void bad() {
        QFETCH(QString, name);
        const QString base = QFileInfo(name).completeBaseName();
        QString reason;
        const QImage img = decodeFile(kBmpDir + "/b/" + name, &reason);
        if (img.isNull()) {
            QVERIFY2(!reason.isEmpty(), "refused without a reason");
            qInfo("b/%s refused: %s", qPrintable(name), qPrintable(reason));
            return;
        }
        QVERIFY(img.width() > 0 && img.height() > 0);
        if (QFileInfo::exists(kBmpDir + "/reference/" + base + ".png")) {
            const QString diff = compareWithReferences(base, img);
            QVERIFY2(diff.isEmpty(), qPrintable(diff));
        }
        qInfo("b/%s drawn %dx%d", qPrintable(name), img.width(), img.height());
    }
};

QTEST_MAIN(BmpSuiteTest)
#include "test_bmpsuite.moc"
