// The picture loader shares one decoded picture per file among everything
// that shows it, and reads a file again once it has changed.
#include "platform/pictures/picture_loader.h"
#include "support/solid_bmp.h"
#include "support/test_env.h"

#include <QtConcurrent>
#include <QtTest>

#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

namespace {

QRgb topLeft(const gb::PicturePtr& p) {
    return p->render(p->pixelSize()).pixel(0, 0);
}

} // namespace

class TestPictureLoader : public QObject {
    Q_OBJECT
private slots:
    // Two loads of one file, by any spelling of its path, give the same
    // picture while it is in use; once nobody shows it, it is freed.
    void oneFileOnePicture() {
        gbtest::TempPrefix prefix;
        prefix.writeC(QStringLiteral("PICS/A.BMP"), gbtest::solidBmp(QSize(40, 30), Qt::red));
        std::weak_ptr<const gb::Picture> watch;
        {
            const auto first = gb::loadPicture(QStringLiteral("C:\\PICS\\A.BMP"));
            QVERIFY2(first.ok(), qPrintable(first.reason()));
            const auto again = gb::loadPicture(QStringLiteral("c:\\pics\\a.bmp"));
            QVERIFY(again.ok());
            QCOMPARE(again->get(), first->get());
            watch = *first;
        }
        QVERIFY(watch.expired());
    }

    void changedFileIsReadAgain_data() {
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("new size") << false;
        QTest::newRow("same size, later time") << true;
    }
    // A file rewritten while its old picture is still shown is read afresh.
    void changedFileIsReadAgain() {
        QFETCH(bool, sameSize);
        gbtest::TempPrefix prefix;
        const std::filesystem::path host = prefix.writeC(QStringLiteral("PICS/A.BMP"), gbtest::solidBmp(QSize(40, 30), Qt::red));
        const auto before = gb::loadPicture(QStringLiteral("C:\\PICS\\A.BMP"));
        QVERIFY(before.ok());
        prefix.writeC(QStringLiteral("PICS/A.BMP"), gbtest::solidBmp(QSize(sameSize ? 40 : 41, 30), Qt::blue));
        // Some file systems keep times to the second: make the change visible.
        struct utimbuf times {time(nullptr) + 10, time(nullptr) + 10};
        QCOMPARE(::utime(host.c_str(), &times), 0);
        const auto after = gb::loadPicture(QStringLiteral("C:\\PICS\\A.BMP"));
        QVERIFY(after.ok());
        QVERIFY(after->get() != before->get());
        QCOMPARE(topLeft(*after), qRgb(0, 0, 255));
        QCOMPARE(topLeft(*before), qRgb(255, 0, 0));
    }

    // Several readers asking for one file at the same moment get one
    // picture: it is decoded once.
    void simultaneousLoadsDecodeOnce() {
        gbtest::TempPrefix prefix;
        prefix.writeC(QStringLiteral("PICS/BIG.BMP"), gbtest::solidBmp(QSize(1500, 1000), Qt::green));
        const gb::DriveMap drives = gb::DriveMap::system();
        QList<QFuture<gb::PicturePtr>> loads;
        for (int i = 0; i < 4; ++i)
            loads << QtConcurrent::run([drives] {
                const auto p = gb::loadPicture(QStringLiteral("C:\\PICS\\BIG.BMP"), drives);
                return p ? *p : gb::PicturePtr();
            });
        QList<gb::PicturePtr> pictures;
        for (auto& f : loads)
            pictures << f.result();
        QVERIFY(pictures.first());
        for (const auto& p : pictures)
            QCOMPARE(p.get(), pictures.first().get());
    }

    // A file that cannot be read is not remembered as a failure: once
    // mended it loads.
    void failureIsNotRemembered() {
        gbtest::TempPrefix prefix;
        prefix.writeC(QStringLiteral("PICS/A.BMP"), QByteArray(100, 'x'));
        QVERIFY(!gb::loadPicture(QStringLiteral("C:\\PICS\\A.BMP")).ok());
        prefix.writeC(QStringLiteral("PICS/A.BMP"), gbtest::solidBmp(QSize(5, 5), Qt::red));
        QVERIFY(gb::loadPicture(QStringLiteral("C:\\PICS\\A.BMP")).ok());
    }
};

QTEST_MAIN(TestPictureLoader)
#include "test_picture_loader.moc"
