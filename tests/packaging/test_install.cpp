// Installing the program puts the program, its media module, its menu
// entry, icons, AppStream data, manual page and help pages where desktops
// (and the program) look for them, and they validate.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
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
        QTest::newRow("manual page") << "share/man/man1/glimmerbox.1";
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            QTest::addRow("icon %d", size)
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/glimmerbox.png").arg(size);
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/glimmerbox.svg";
        QTest::newRow("help contents") << "share/glimmerbox/help/contents.html";
        // The media devices, where the installed program looks for them.
        QTest::newRow("media module") << QDir::cleanPath(QStringLiteral("bin/" GB_MEDIA_MODULE_FROM_BIN "/" GB_MEDIA_MODULE_FILE));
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

    // The manual page is one that man reads: it starts with its title line,
    // names the program in the form whatis lists, has the usual sections,
    // describes every option the program's own help lists, and formats
    // without a warning.
    void manualPage() {
        const QString page = root_.path() + QStringLiteral("/share/man/man1/glimmerbox.1");
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.startsWith(QLatin1String(".TH GLIMMERBOX 1 ")), qPrintable(text.left(80)));
        QVERIFY(text.contains(QLatin1String(".SH NAME\nglimmerbox \\- ")));
        for (const char* section :
             {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT", "EXIT STATUS"})
            QVERIFY2(text.contains(QStringLiteral("\n.SH %1\n").arg(QLatin1String(section))),
                     section);
        for (const char* mentioned : {"GLIMMERBOX_PREFIX", "dosdevices", "c:\\ewindir.cfg"})
            QVERIFY2(text.contains(QLatin1String(mentioned)), mentioned);

        int code = 0;
        const QString help =
            run(root_.path() + QStringLiteral("/bin/glimmerbox"), {"--help"}, &code);
        QCOMPARE(code, 0);
        static const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z]+)"));
        QStringList options;
        for (auto m = option.globalMatch(help); m.hasNext();)
            options << m.next().captured(1);
        QVERIFY(options.contains(QLatin1String("--help")));
        for (QString o : options) {
            // In roff a minus sign is written "\-".
            o.replace(QLatin1Char('-'), QLatin1String("\\-"));
            QVERIFY2(text.contains(o), qPrintable(o));
        }

        const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
        if (groff.isEmpty())
            QSKIP("groff is not installed");
        const QString warnings = run(groff, {"-man", "-ww", "-z", "-Tutf8", page}, &code);
        QCOMPARE(code, 0);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings));
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "test_install.moc"
