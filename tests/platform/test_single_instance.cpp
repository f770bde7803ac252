// One running program per user and prefix: a later start hands its files to
// the running one through the handover point, byte for byte, or asks for the
// window alone; a point left by a program that ended is replaced; a program
// that does not answer is reported; two starts at once never both run.
#include "platform/host_names.h"
#include "platform/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <latch>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;
using gb::SingleInstance;

namespace {

// The text of a host name given as bytes.
QString host(const QByteArray& bytes) {
    return gb::decodeHostName(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// Leaves a socket file at `path` that nobody listens on, as a program that
// crashed leaves its handover point.
bool leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (std::size_t(name.size()) >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// A later start, run on a thread of its own so that this thread's event
// loop can serve it as the running program's loop does.
class LaterStart {
public:
    LaterStart(const QString& name, const QStringList& paths)
        : thread_(QThread::create([this, name, paths] {
              SingleInstance later(name);
              role_ = later.start(paths, 20000);
              reason_ = later.reason();
          })) {
        thread_->start();
    }
    ~LaterStart() { thread_->wait(); }
    bool finished() const { return thread_->isFinished(); }
    SingleInstance::Role role() const { return role_; }
    const QString& reason() const { return reason_; }

private:
    std::unique_ptr<QThread> thread_;
    SingleInstance::Role role_ = SingleInstance::Role::Failed;
    QString reason_;
};

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int serial_ = 0;
    QString freshName() { return dir_.filePath(QStringLiteral("point-%1").arg(++serial_)); }

private slots:
    // Every handover point lies in the user's runtime folder, and the same
    // prefix, however it is written, has the same one; another has another.
    void pointNameFollowsThePrefix() {
        QTemporaryDir root;
        const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.path()));
        const auto restore = qScopeGuard([&] {
            if (previous.isEmpty())
                qunsetenv("XDG_RUNTIME_DIR");
            else
                qputenv("XDG_RUNTIME_DIR", previous);
        });
        const fs::path base(root.path().toStdString());
        const fs::path prefix = base / "prefix";
        const QString before = gb::handoverPointName(prefix);
        fs::create_directories(prefix / "dosdevices");
        fs::create_directory_symlink(prefix, base / "link");
        QCOMPARE(gb::handoverPointName(prefix), before);
        QCOMPARE(gb::handoverPointName(base / "prefix/"), before);
        QCOMPARE(gb::handoverPointName(base / "." / "prefix"), before);
        QCOMPARE(gb::handoverPointName(base / "link"), before);
        QVERIFY(gb::handoverPointName(base / "other") != before);
        QVERIFY2(before.startsWith(root.path() + QStringLiteral("/glimmerbox-%1-").arg(::getuid())),
                 qPrintable(before));
    }

    // A message is read only when it is whole and well formed; anything
    // else written to the point is refused without a request coming of it.
    void messagesAreCheckedBeforeUse_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        using State = gb::DecodedHandover::State;
        const QByteArray two = gb::encodeHandover({QStringLiteral("/a"), QStringLiteral("/bc")});
        QTest::newRow("whole") << two << int(State::Complete);
        QTest::newRow("no files") << gb::encodeHandover({}) << int(State::Complete);
        QTest::newRow("empty") << QByteArray() << int(State::Incomplete);
        QTest::newRow("half a header") << two.left(6) << int(State::Incomplete);
        QTest::newRow("half a length") << two.left(10) << int(State::Incomplete);
        QTest::newRow("half a name") << two.left(two.size() - 1) << int(State::Incomplete);
        QTest::newRow("bytes after it") << two + 'x' << int(State::Malformed);
        QTest::newRow("another program")
            << QByteArray("GET / HTTP/1.0\r\n") << int(State::Malformed);
        QTest::newRow("wrong first byte") << QByteArray("X") << int(State::Malformed);
        QByteArray huge = gb::encodeHandover({});
        qToBigEndian(quint32(0xFFFFFFFF), huge.data() + 4);
        QTest::newRow("billions of files") << huge << int(State::Malformed);
        QByteArray longName = gb::encodeHandover({QStringLiteral("/a")});
        qToBigEndian(quint32(0x7FFFFFFF), longName.data() + 8);
        QTest::newRow("a name of 2 GB") << longName << int(State::Malformed);
        QByteArray emptyName = gb::encodeHandover({QStringLiteral("/a")});
        qToBigEndian(quint32(0), emptyName.data() + 8);
        QTest::newRow("an empty name") << emptyName.left(12) << int(State::Malformed);
    }
    void messagesAreCheckedBeforeUse() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        const gb::DecodedHandover decoded = gb::decodeHandover(bytes);
        QCOMPARE(int(decoded.state), state);
        if (decoded.state != gb::DecodedHandover::State::Complete)
            QVERIFY(decoded.hostPaths.isEmpty());
    }

    // A later start hands its files over with every byte of their names
    // (Latin-1, cut-off UTF-8, a newline, a leading dash, a long name) and
    // ends as soon as the running program has them; with no files it only
    // asks for the window. The running program keeps serving later starts.
    void filesAreHandedOverExactly_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("no files: the window alone") << QStringList();
        QTest::newRow("names that are not UTF-8")
            << QStringList{host("/pics/caf\xE9.bmp"), host("/m\xC3/\xFF\xFE.mid")};
        QTest::newRow("odd but valid names")
            << QStringList{QStringLiteral("/a b/line\nbreak.wav"), QStringLiteral("/-x/--help"),
                           QStringLiteral("/\u00E9t\u00E9/\U0001F3B5.mid"),
                           QLatin1Char('/') + QString(4000, QLatin1Char('n'))};
    }
    void filesAreHandedOverExactly() {
        QFETCH(QStringList, paths);
        const QString name = freshName();
        SingleInstance running(name);
        QCOMPARE(running.start({QStringLiteral("/first.bmp")}), SingleInstance::Role::Running);
        QSignalSpy handed(&running, &SingleInstance::handedOver);

        for (int round = 0; round < 2; ++round) {
            LaterStart later(name, paths);
            QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
            QVERIFY2(later.role() == SingleInstance::Role::HandedOver, qPrintable(later.reason()));
            QTRY_COMPARE(handed.size(), round + 1);
            const QStringList got = handed.at(round).at(0).toStringList();
            QCOMPARE(got, paths);
            for (qsizetype i = 0; i < paths.size(); ++i)
                QCOMPARE(gb::encodeHostName(got.at(i)), gb::encodeHostName(paths.at(i)));
        }
    }

    // A handover point left by a program that ended without closing it
    // (nobody listens) is replaced: the next start runs and serves.
    void stalePointIsReplaced() {
        const QString name = freshName();
        QVERIFY(leaveStaleSocket(name));
        SingleInstance running(name);
        QCOMPARE(running.start({}), SingleInstance::Role::Running);
        QSignalSpy handed(&running, &SingleInstance::handedOver);
        LaterStart later(name, {QStringLiteral("/x.wav")});
        QTRY_VERIFY_WITH_TIMEOUT(later.finished(), 30000);
        QVERIFY2(later.role() == SingleInstance::Role::HandedOver, qPrintable(later.reason()));
        QTRY_COMPARE(handed.size(), 1);
    }

    // A running program that does not answer (hung, stopped) is reported
    // with the reason, and the start neither claims success nor takes its
    // place.
    void programThatDoesNotAnswerIsReported() {
        const QString name = freshName();
        QLocalServer hung; // accepts at the socket level, never reads
        QVERIFY(hung.listen(name));
        SingleInstance later(name);
        QCOMPARE(later.start({QStringLiteral("/a.bmp")}, 300), SingleInstance::Role::Failed);
        QVERIFY2(later.reason().contains(QLatin1String("did not answer")),
                 qPrintable(later.reason()));
        QVERIFY(hung.isListening());
        QLocalSocket probe;
        probe.connectToServer(name);
        QVERIFY(probe.waitForConnected(5000));
    }

    // A handover point that cannot be made is reported, not skipped.
    void pointThatCannotBeMadeIsReported() {
        SingleInstance start(dir_.filePath(QStringLiteral("missing-folder/point")));
        QCOMPARE(start.start({}), SingleInstance::Role::Failed);
        QVERIFY(!start.reason().isEmpty());
    }

    // Starts at the same moment, again and again, with and without a point
    // left behind: exactly one becomes the running program each time (the
    // others reach it; as it serves no event loop here, they report that it
    // does not answer).
    void startsAtOnceNeverBothRun() {
        constexpr int kStarts = 3;
        for (int round = 0; round < 20; ++round) {
            const QString name = freshName();
            if (round % 2)
                QVERIFY(leaveStaleSocket(name));
            std::latch ready(kStarts), done(kStarts);
            std::atomic<int> running = 0;
            std::vector<std::unique_ptr<QThread>> starts;
            for (int i = 0; i < kStarts; ++i) {
                starts.emplace_back(QThread::create([&] {
                    SingleInstance start(name);
                    ready.arrive_and_wait();
                    if (start.start({QStringLiteral("/f.mid")}, 300) ==
                        SingleInstance::Role::Running)
                        ++running;
                    // The running one stays until every start has decided.
                    done.arrive_and_wait();
                }));
                starts.back()->start();
            }
            for (auto& s : starts)
                s->wait();
            QCOMPARE(running.load(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
