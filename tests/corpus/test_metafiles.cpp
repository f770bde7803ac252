// The metafile player against outside WMF and EMF files: every file loads
// or is refused with a reason, hostile files stay harmless, and the two
// drawings that come with the system's own rendering match it.
#include "platform/pictures/metafile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QtTest>

using namespace gb;

namespace {

QString corpus() {
    return QStringLiteral(GB_CORPORA_DIR);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QImage onWhite(const Picture& picture, QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    picture.draw(p, whole, whole);
    p.end();
    return image;
}

// Mean absolute difference per channel of two images shrunk to a coarse grid.
double coarseDifference(const QImage& a, const QImage& b, int grid) {
    const QImage sa = a.scaled(grid, grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage sb = b.scaled(grid, grid, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x) {
            const QRgb p = sa.pixel(x, y), q = sb.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (grid * grid * 3);
}

} // namespace

class TestMetafileCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFileLoadsOrIsRefused_data();
    void everyFileLoadsOrIsRefused();
    void pillowDrawingsMatchTheSystemRendering_data();
    void pillowDrawingsMatchTheSystemRendering();
};

void TestMetafileCorpus::initTestCase() {
    if (!QDir(corpus() + "/wmf").exists() || !QDir(corpus() + "/emf").exists())
        QSKIP("the outside test files (../shared/corpora/wmf and emf) are not present");
}

// Each file in wmf/ and emf/ either loads and plays at natural and preview size, or is refused with a reason.
void TestMetafileCorpus::everyFileLoadsOrIsRefused_data() {
    QTest::addColumn<QString>("path");
    for (const QString& folder : {QStringLiteral("wmf"), QStringLiteral("emf")}) {
        QDirIterator it(corpus() + "/" + folder, {"*.wmf", "*.emf", "*.WMF", "*.EMF"}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext())
            paths << it.next();
        paths.sort();
        for (const QString& path : paths)
            QTest::newRow(qPrintable(QDir(corpus()).relativeFilePath(path))) << path;
    }
}

void TestMetafileCorpus::everyFileLoadsOrIsRefused() {
    QFETCH(QString, path);
    const QByteArray bytes = readFile(path);
    QVERIFY(!bytes.isEmpty());
    const Expected<PicturePtr> picture = decodeMetafile(bytes);
    if (!picture) {
        QVERIFY(!picture.reason().isEmpty());
        qInfo("refused: %s", qPrintable(picture.reason()));
        return;
    }
    const QSize natural = (*picture)->pixelSize();
    QVERIFY(natural.width() >= 1 && natural.height() >= 1);
    QVERIFY(natural.width() <= 16384 && natural.height() <= 16384);
    QSize shown = natural;
    if (shown.width() > 1024 || shown.height() > 1024)
        shown.scale(1024, 1024, Qt::KeepAspectRatio);
    const QImage full = onWhite(**picture, shown);
    QCOMPARE(full.size(), shown);
    const QImage preview = onWhite(**picture, QSize(49, 45));
    QCOMPARE(preview.size(), QSize(49, 45));
}

// drawing.wmf and drawing.emf look like the system's own rendering beside them: a red disc with a black rim, in the same place.
void TestMetafileCorpus::pillowDrawingsMatchTheSystemRendering_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::newRow("wmf") << corpus() + "/wmf/pillow/drawing.wmf" << corpus() + "/wmf/pillow/drawing_wmf_ref.png";
    QTest::newRow("emf") << corpus() + "/emf/pillow/drawing.emf" << corpus() + "/emf/pillow/drawing_emf_ref.png";
}

void TestMetafileCorpus::pillowDrawingsMatchTheSystemRendering() {
    QFETCH(QString, file);
    QFETCH(QString, reference);
    const Expected<PicturePtr> picture = decodeMetafile(readFile(file));
    QVERIFY2(picture.ok(), qPrintable(picture.reason()));
    QImage ref(reference);
    QVERIFY(!ref.isNull());
    const QImage ours = onWhite(**picture, ref.size());
    const QPoint centre(ref.width() / 2, ref.height() / 2);
    QCOMPARE(ours.pixel(centre) & 0xFFFFFF, 0xFF0000u);
    const double difference = coarseDifference(ours, ref.convertToFormat(QImage::Format_ARGB32), 22);
    QVERIFY2(difference < 12, qPrintable(QString::number(difference)));
}

QTEST_MAIN(TestMetafileCorpus)
#include "test_metafiles.moc"
