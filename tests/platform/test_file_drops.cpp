// The host paths a drag of files carries, read from its URL list.
#include "platform/controls/file_drops.h"

#include <QMimeData>
#include <QTest>

class TestFileDrops : public QObject {
    Q_OBJECT
private slots:
    // Local file URLs give their host paths in order, every byte of a name
    // kept (a byte that is not UTF-8 comes escaped, as the lists have it); a
    // drag with anything that is no local file gives nothing at all.
    void hostPathsOfUrls_data() {
        QTest::addColumn<QByteArray>("uriList"); // as a file manager puts it on the drag
        QTest::addColumn<QStringList>("expected");
        const QString esc = QString(QChar(0xDCE9));
        QTest::newRow("one file") << QByteArray("file:///tmp/a.bmp\r\n")
                                  << QStringList{"/tmp/a.bmp"};
        QTest::newRow("two files, in order")
            << QByteArray("file:///tmp/b.wav\r\nfile:///tmp/a.mid\r\n")
            << QStringList{"/tmp/b.wav", "/tmp/a.mid"};
        QTest::newRow("space") << QByteArray("file:///tmp/two%20words.bmp\r\n")
                               << QStringList{"/tmp/two words.bmp"};
        QTest::newRow("UTF-8 name") << QByteArray("file:///tmp/caf%C3%A9.bmp\r\n")
                                    << QStringList{QStringLiteral("/tmp/caf\u00e9.bmp")};
        QTest::newRow("name not UTF-8")
            << QByteArray("file:///tmp/caf%E9.bmp\r\n") << QStringList{"/tmp/caf" + esc + ".bmp"};
        QTest::newRow("localhost")
            << QByteArray("file://localhost/tmp/a.bmp\r\n") << QStringList{"/tmp/a.bmp"};
        QTest::newRow("another machine")
            << QByteArray("file://server/tmp/a.bmp\r\n") << QStringList{};
        QTest::newRow("web address")
            << QByteArray("https://example.org/a.bmp\r\n") << QStringList{};
        QTest::newRow("a file and a web address")
            << QByteArray("file:///tmp/a.bmp\r\nhttps://example.org/a.bmp\r\n") << QStringList{};
        QTest::newRow("no URLs") << QByteArray() << QStringList{};
    }
    void hostPathsOfUrls() {
        QFETCH(QByteArray, uriList);
        QFETCH(QStringList, expected);
        QMimeData data;
        if (!uriList.isEmpty())
            data.setData(QStringLiteral("text/uri-list"), uriList);
        else
            data.setText(QStringLiteral("just text"));
        QCOMPARE(gb::droppedHostPaths(data), expected);
    }
};

QTEST_MAIN(TestFileDrops)
#include "test_file_drops.moc"
