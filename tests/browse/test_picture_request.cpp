// Background picture requests: only the latest request's picture is
// delivered, and requests superseded before they started are never read.
#include "browse/picture_request.h"

#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

namespace {

gb::PicturePtr pictureOfWidth(int width) {
    return std::make_shared<gb::RasterPicture>(QImage(width, 1, QImage::Format_RGB32));
}

// A loader that records what it reads and holds the first read until the
// test lets it go, as a large picture holds the reading thread.
struct GatedLoader {
    QSemaphore firstMayFinish;
    QSemaphore firstStarted;
    QMutex mutex;
    QStringList read;

    gb::PictureRequest::Loader loader() {
        return [this](const QString& path) -> gb::Expected<gb::PicturePtr> {
            bool first;
            {
                QMutexLocker lock(&mutex);
                first = read.isEmpty();
                read << path;
            }
            if (first) {
                firstStarted.release();
                firstMayFinish.acquire();
            }
            if (path.startsWith(QLatin1String("bad")))
                return gb::Expected<gb::PicturePtr>::failure(QStringLiteral("damaged"));
            return pictureOfWidth(path.size());
        };
    }
};

} // namespace

class TestPictureRequest : public QObject {
    Q_OBJECT
private slots:
    // Arrowing through a folder while a large picture is read: the pictures
    // passed over are never read, the one being read is not shown, and only
    // the last selection arrives.
    void passedOverPicturesAreNotRead() {
        GatedLoader gate;
        gb::PictureRequest request(nullptr, gate.loader());
        QSignalSpy loaded(&request, &gb::PictureRequest::loaded);
        QSignalSpy failed(&request, &gb::PictureRequest::failed);
        request.load(QStringLiteral("a"));
        QVERIFY(gate.firstStarted.tryAcquire(1, 10000));
        for (const char* path : {"bb", "ccc", "dddd", "eeeee"})
            request.load(QString::fromLatin1(path));
        QVERIFY(request.busy());
        QVERIFY(gb::PictureRequest::anyBusy());
        gate.firstMayFinish.release();
        QTRY_VERIFY(!request.busy());
        QVERIFY(!gb::PictureRequest::anyBusy());
        QCOMPARE(gate.read, QStringList({QStringLiteral("a"), QStringLiteral("eeeee")}));
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().at(0).toString(), QStringLiteral("eeeee"));
        QCOMPARE(loaded.first().at(1).value<gb::PicturePtr>()->pixelSize().width(), 5);
        QCOMPARE(failed.size(), 0);
    }

    // A failure of a superseded request is not reported; the latest one's is.
    void onlyTheLatestFailureIsReported() {
        GatedLoader gate;
        gb::PictureRequest request(nullptr, gate.loader());
        QSignalSpy loaded(&request, &gb::PictureRequest::loaded);
        QSignalSpy failed(&request, &gb::PictureRequest::failed);
        request.load(QStringLiteral("bad-first"));
        QVERIFY(gate.firstStarted.tryAcquire(1, 10000));
        request.load(QStringLiteral("bad-second"));
        gate.firstMayFinish.release();
        QTRY_VERIFY(!request.busy());
        QCOMPARE(loaded.size(), 0);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), QStringLiteral("bad-second"));
        QCOMPARE(failed.first().at(1).toString(), QStringLiteral("damaged"));
    }

    // A cancelled request delivers nothing; a request dropped with its owner
    // while it reads leaves nothing behind.
    void cancelledAndDestroyed() {
        GatedLoader gate;
        auto request = std::make_unique<gb::PictureRequest>(nullptr, gate.loader());
        QSignalSpy loaded(request.get(), &gb::PictureRequest::loaded);
        request->load(QStringLiteral("a"));
        QVERIFY(gate.firstStarted.tryAcquire(1, 10000));
        request->cancel();
        gate.firstMayFinish.release();
        QTRY_VERIFY(!request->busy());
        QCOMPARE(loaded.size(), 0);

        GatedLoader gate2;
        request = std::make_unique<gb::PictureRequest>(nullptr, gate2.loader());
        request->load(QStringLiteral("a"));
        QVERIFY(gate2.firstStarted.tryAcquire(1, 10000));
        gate2.firstMayFinish.release();
        request.reset();
        QVERIFY(!gb::PictureRequest::anyBusy());
    }
};

QTEST_MAIN(TestPictureRequest)
#include "test_picture_request.moc"
