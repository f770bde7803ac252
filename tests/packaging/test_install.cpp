// Installing the program puts the program, its menu entry, icons, AppStream
// data and help pages where desktops look for them, and they validate.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir root_;

    QString run(const QString& program, const QStringList& args, int* exitCode) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForFinished(120000);
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return QString::fromLocal8Bit(p.readAll());
    }

private slots:
    void initTestCase() {
        int code = 0;
        const QString out = run(QStringLiteral(GB_CMAKE_COMMAND),
                                {"--install", GB_BINARY_DIR, "--prefix", root_.path()}, &code);
        QVERIFY2(code == 0, qPrintable(out));
    }

    // Every file a desktop needs lands under the prefix.
    void installedFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "bin/glimmerbox";
        QTest::newRow("menu entry") << "share/applications/glimmerbox.desktop";
        QTest::newRow("metainfo") << "share/metainfo/glimmerbox.metainfo.xml";
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("icon %d", size)
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/glimmerbox.png").arg(size);
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/glimmerbox.svg";
        QTest::newRow("help contents") << "share/glimmerbox/help/contents.html";
    }
    void installedFiles() {
        QFETCH(QString, path);
        const QFileInfo info(root_.path() + QLatin1Char('/') + path);
        QVERIFY2(info.isFile() && info.size() > 0, qPrintable(path));
        if (path.startsWith(QLatin1String("bin/")))
            QVERIFY(info.isExecutable());
    }

    // The menu entry and the AppStream data pass their validators.
    void validators_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("desktop-file-validate")
            << "desktop-file-validate" << QStringList{"share/applications/glimmerbox.desktop"};
        QTest::newRow("appstreamcli")
            << "appstreamcli"
            << QStringList{"validate", "--no-net", "share/metainfo/glimmerbox.metainfo.xml"};
    }
    void validators() {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        const QString exe = QStandardPaths::findExecutable(tool);
        if (exe.isEmpty())
            QSKIP(qPrintable(tool + " is not installed"));
        for (QString& a : args)
            if (a.startsWith(QLatin1String("share/")))
                a = root_.path() + QLatin1Char('/') + a;
        int code = 0;
        const QString out = run(exe, args, &code);
        QVERIFY2(code == 0, qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
