// The media module: the program's devices loaded from glimmerbox-media. It
// is loaded here beside the devices this test links in, as the program's
// copy would be; each must keep to its own.
#include "platform/devices/media_backend.h"
#include "platform/media_module.h"
#include "support/media_fixtures.h"

#include <QFile>
#include <QLibraryInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sndfile.h>

class TestMediaModule : public QObject {
    Q_OBJECT

private slots:
    // Files that are not the module are refused with a reason naming them.
    void refusals_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reasonHas");
        QTest::newRow("missing") << "/nonexistent/glimmerbox-media.so" << "/nonexistent/glimmerbox-media.so";
        QTest::newRow("not a library") << "text" << "";
        QTest::newRow("a library without the entry point")
            << QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqoffscreen.so"
            << "is not a Glimmerbox media module";
    }
    void refusals() {
        QFETCH(QString, file);
        QFETCH(QString, reasonHas);
        QTemporaryDir dir;
        if (file == QLatin1String("text")) {
            file = dir.filePath(QStringLiteral("glimmerbox-media.so"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a shared library\n");
        }
        const gb::Expected<const gb::MediaBackend*> loaded = gb::loadMediaModule(file);
        QVERIFY(!loaded);
        QVERIFY(!loaded.reason().isEmpty());
        QVERIFY2(loaded.reason().contains(reasonHas), qPrintable(loaded.reason()));
    }

    // The built module hands out working devices, which play a sound file
    // to its end and report it once.
    void builtModulePlays() {
        const gb::Expected<const gb::MediaBackend*> loaded = gb::loadMediaModule(QStringLiteral(GB_MEDIA_MODULE_PATH));
        QVERIFY2(loaded, qPrintable(loaded.reason()));
        const gb::MediaBackend& module = **loaded;
        QVERIFY(&module != &gb::linkedMediaBackend());
        QCOMPARE(module.createDevice(QStringLiteral("scanner")), nullptr);
        for (const char* type : {"waveaudio", "sequencer", "avivideo", "cdaudio"}) {
            const auto device = module.createDevice(QString::fromLatin1(type));
            QVERIFY2(device, type);
            QCOMPARE(device->type(), QString::fromLatin1(type));
            QCOMPARE(device->mode(), gb::MediaDevice::Mode::NotOpen);
        }

        gbtest::MediaFolder folder;
        QVERIFY(folder.ok());
        QVERIFY(gbtest::writeWave(folder.hostPath(QStringLiteral("tone.wav")), SF_FORMAT_PCM_16, 22050, 1, 22050 / 4));
        const auto wave = module.createDevice(QStringLiteral("waveaudio"));
        QSignalSpy done(wave.get(), &gb::MediaDevice::done);
        const gb::Status opened = wave->open(folder.windowsPath(QStringLiteral("tone.wav")));
        QVERIFY2(opened, qPrintable(opened.reason()));
        QCOMPARE(wave->lengthMs(), qint64(250));
        QVERIFY(wave->play());
        QVERIFY(done.wait(5000));
        QCOMPARE(done.count(), 1);
        QCOMPARE(wave->mode(), gb::MediaDevice::Mode::Stopped);
        wave->close();
    }

    // GLIMMERBOX_MEDIA_MODULE names the one place to look. When the module
    // cannot be loaded, every device fails to open with the reason, and the
    // program goes on.
    void unavailableModule() {
        qputenv("GLIMMERBOX_MEDIA_MODULE", "/nonexistent/glimmerbox-media.so");
        QCOMPARE(gb::mediaModuleCandidates(), QStringList{"/nonexistent/glimmerbox-media.so"});
        const gb::MediaBackend& backend = gb::loadedMediaBackend();
        QCOMPARE(backend.createDevice(QStringLiteral("scanner")), nullptr);
        backend.prepare(QStringLiteral("sequencer"));
        for (const char* type : {"waveaudio", "sequencer", "avivideo", "cdaudio"}) {
            const auto device = backend.createDevice(QString::fromLatin1(type));
            QVERIFY2(device, type);
            const gb::Status opened = device->open(QStringLiteral("C:\\SONG.MID"));
            QVERIFY(!opened);
            QVERIFY2(opened.reason().contains(QLatin1String("cannot be loaded")) &&
                         opened.reason().contains(QLatin1String("/nonexistent/glimmerbox-media.so")),
                     qPrintable(opened.reason()));
            QVERIFY(!device->play());
            QCOMPARE(device->mode(), gb::MediaDevice::Mode::NotOpen);
        }
        qunsetenv("GLIMMERBOX_MEDIA_MODULE");
    }
};

QTEST_MAIN(TestMediaModule)
#include "test_media_module.moc"
