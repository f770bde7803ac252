// The handover point: a local socket the running program listens on, and the
// message a later start sends through it (the files' host paths as bytes).
#include "platform/single_instance.h"

#include "platform/host_names.h"
#include "platform/status.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#ifdef Q_OS_WIN
#include <QLocalServer>
#include <QLocalSocket>
#else
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#endif
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace gb {

namespace {

// "GBH1", the number of paths, then each path's length and bytes; numbers
// are 32-bit big-endian.
constexpr char kMagic[4] = {'G', 'B', 'H', '1'};
constexpr qsizetype kHeaderSize = 8;
// A path is at most a few kilobytes and a command line at most a few
// megabytes; anything larger is no message of ours.
constexpr quint32 kMaxPathBytes = 1u << 16;
constexpr qsizetype kMaxMessageBytes = qsizetype(1) << 24;
// The running program's answer once it has the files.
const QByteArray kAnswer = QByteArrayLiteral("OK");

} // namespace

namespace {

// Why the lock around replacing a left-over handover point was not had.
QString lockFailure(const QLockFile& lock, const QString& pointName) {
    const QString file = readableName(pointName + QStringLiteral(".lock"));
    return lock.error() == QLockFile::LockFailedError
               ? QStringLiteral("Another start of Glimmerbox holds the lock file %1 and does not "
                                "let go of it.")
                     .arg(file)
               : QStringLiteral("The lock file %1 cannot be created.").arg(file);
}

// Why a handover did not end in the running program's answer: it ended the
// connection (or answered wrongly), or it said nothing in time.
QString handoverFailure(bool ended, int answerMs) {
    return ended ? QStringLiteral("The Glimmerbox that already runs ended the handover without "
                                  "taking the files.")
                 : QStringLiteral("Glimmerbox already runs, but it did not answer within %1 "
                                  "seconds.")
                       .arg(answerMs / 1000.0);
}

} // namespace

QByteArray encodeHandover(const QStringList& hostPaths) {
    QByteArray out(kMagic, sizeof kMagic);
    char number[4];
    qToBigEndian(quint32(hostPaths.size()), number);
    out.append(number, 4);
    for (const QString& path : hostPaths) {
        const std::string bytes = encodeHostName(path);
        qToBigEndian(quint32(bytes.size()), number);
        out.append(number, 4);
        out.append(bytes.data(), qsizetype(bytes.size()));
    }
    return out;
}

DecodedHandover decodeHandover(const QByteArray& bytes) {
    using State = DecodedHandover::State;
    const auto verdict = [](State state) { return DecodedHandover{state, {}}; };
    const qsizetype magicSeen = std::min<qsizetype>(bytes.size(), sizeof kMagic);
    if (bytes.size() > kMaxMessageBytes ||
        QByteArrayView(bytes).first(magicSeen) != QByteArrayView(kMagic, magicSeen))
        return verdict(State::Malformed);
    if (bytes.size() < kHeaderSize)
        return verdict(State::Incomplete);
    const quint32 count = qFromBigEndian<quint32>(bytes.constData() + 4);
    // Every path takes at least its length field.
    if (qsizetype(count) > (kMaxMessageBytes - kHeaderSize) / 4)
        return verdict(State::Malformed);
    DecodedHandover out{State::Complete, {}};
    qsizetype at = kHeaderSize;
    for (quint32 i = 0; i < count; ++i) {
        if (bytes.size() - at < 4)
            return verdict(State::Incomplete);
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > kMaxPathBytes || length == 0)
            return verdict(State::Malformed);
        at += 4;
        if (bytes.size() - at < qsizetype(length))
            return verdict(State::Incomplete);
        out.hostPaths << decodeHostName(std::string_view(bytes.constData() + at, length));
        at += length;
    }
    return at == bytes.size() ? out : verdict(State::Malformed);
}

QString handoverPointName(const fs::path& prefix) {
    std::error_code ec;
    // weakly_canonical resolves what exists and keeps the rest, so the name
    // is the same before the first start creates the prefix and after.
    fs::path canonical = fs::weakly_canonical(fs::absolute(prefix, ec), ec);
    if (ec)
        canonical = prefix.lexically_normal();
    std::string bytes = canonical.native();
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    // The runtime folder is the user's own (mode 0700); the user id in the
    // name keeps users apart where it falls back to a shared folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/glimmerbox-%1-%2").arg(::getuid()).arg(QLatin1String(hash));
}

#ifdef Q_OS_WIN

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::start(const QStringList& hostPaths, int answerMs) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    bool connected = socket.waitForConnected(answerMs);
    // The usual first start: no program runs and none left its point
    // behind. Binding the point is atomic, so a start racing this one
    // either finds it listening or fails to bind and takes the way below.
    if (!connected && socket.error() == QLocalSocket::ServerNotFoundError &&
        listen(false) == Listening::Yes)
        return Role::Running;
    if (!connected) {
        // Only one start at a time replaces a point left behind, so that two
        // starts never both become the running program: the second finds
        // the first listening.
        QLockFile lock(name_ + QStringLiteral(".lock"));
        if (!lock.tryLock(2 * answerMs)) {
            reason_ = lockFailure(lock, name_);
            return Role::Failed;
        }
        // A start that began listening without the lock while this one
        // replaced the left-over point is found by connecting once more.
        for (int attempt = 0; attempt < 2 && !connected; ++attempt) {
            socket.abort();
            socket.connectToServer(name_);
            if (socket.waitForConnected(answerMs)) {
                connected = true;
                break;
            }
            const QLocalSocket::LocalSocketError error = socket.error();
            if (error == QLocalSocket::ServerNotFoundError ||
                error == QLocalSocket::ConnectionRefusedError) {
                const Listening listening = listen(true);
                if (listening == Listening::Yes)
                    return Role::Running;
                if (listening == Listening::InUse && attempt == 0)
                    continue;
                return Role::Failed;
            }
            reason_ = error == QLocalSocket::SocketTimeoutError
                          ? QStringLiteral("Glimmerbox already runs, but it did not answer "
                                           "within %1 seconds.")
                                .arg(answerMs / 1000.0)
                          : QStringLiteral("Glimmerbox cannot reach the Glimmerbox that "
                                           "already runs (%1): %2")
                                .arg(readableName(name_), libraryText(socket.errorString()));
            return Role::Failed;
        }
        if (!connected)
            return Role::Failed;
    }

    const QDeadlineTimer deadline(answerMs);
    const QByteArray message = encodeHandover(hostPaths);
    socket.write(message);
    while (socket.bytesToWrite() > 0 && socket.state() == QLocalSocket::ConnectedState &&
           !deadline.hasExpired())
        socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())));
    QByteArray answer;
    while (answer.size() < kAnswer.size() && !deadline.hasExpired()) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        answer += socket.read(kAnswer.size() - answer.size());
    }
    if (answer == kAnswer) {
        socket.disconnectFromServer();
        return Role::HandedOver;
    }
    reason_ = handoverFailure(socket.state() != QLocalSocket::ConnectedState || answer.size() > 0,
                              answerMs);
    return Role::Failed;
}

SingleInstance::Listening SingleInstance::listen(bool replaceLeftOver) {
    // Nobody listens: a point left behind by a program that ended without
    // closing it is replaced.
    if (replaceLeftOver)
        QLocalServer::removeServer(name_);
    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(name_)) {
        const bool inUse = server_->serverError() == QAbstractSocket::AddressInUseError;
        reason_ = QStringLiteral("Glimmerbox cannot open its handover point %1: %2")
                      .arg(readableName(name_), libraryText(server_->errorString()));
        server_.reset();
        return inUse ? Listening::InUse : Listening::Failed;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Listening::Yes;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    // The bytes so far travel with the socket until the message is whole.
    QByteArray received = socket->property("gbReceived").toByteArray() + socket->readAll();
    const DecodedHandover decoded = decodeHandover(received);
    switch (decoded.state) {
    case DecodedHandover::State::Incomplete:
        socket->setProperty("gbReceived", received);
        return;
    case DecodedHandover::State::Malformed:
        socket->abort();
        return;
    case DecodedHandover::State::Complete:
        socket->setProperty("gbReceived", QVariant());
        socket->write(kAnswer);
        socket->flush();
        // Handed on from the event loop: what the files open (messages,
        // dialogs) runs after this start has its answer.
        QMetaObject::invokeMethod(
            this, [this, paths = decoded.hostPaths] { emit handedOver(paths); },
            Qt::QueuedConnection);
        return;
    }
}

#else // local sockets of the system itself, without the network module

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
    if (serverFd_ >= 0) {
        ::close(serverFd_);
        // The point goes with the program, so the next start finds nothing
        // left behind.
        ::unlink(QFile::encodeName(name_).constData());
    }
}

namespace {

QString systemText(int error) { return QString::fromStdString(std::error_code(error, std::generic_category()).message()); }

// The socket address of the point; false when the name is too long for one.
bool addressOf(const QString& name, sockaddr_un& address) {
    const QByteArray path = QFile::encodeName(name);
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(std::max<qint64>(0, deadline.remainingTime())));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

SingleInstance::Connection SingleInstance::connectToPoint(int& fd) {
    sockaddr_un address;
    if (!addressOf(name_, address)) {
        reason_ = QStringLiteral("The handover point %1 has a name too long for a local socket.")
                      .arg(readableName(name_));
        return Connection::Failed;
    }
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        reason_ = QStringLiteral("Glimmerbox cannot make a local socket: %1").arg(systemText(errno));
        return Connection::Failed;
    }
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result < 0 && errno == EINTR);
    if (result == 0)
        return Connection::Connected;
    const int error = errno;
    ::close(fd);
    fd = -1;
    if (error == ENOENT)
        return Connection::NotFound;
    if (error == ECONNREFUSED)
        return Connection::Refused;
    reason_ = error == EAGAIN ? QStringLiteral("Glimmerbox already runs, but it did not answer.")
                              : QStringLiteral("Glimmerbox cannot reach the Glimmerbox that already "
                                               "runs (%1): %2")
                                    .arg(readableName(name_), systemText(error));
    return Connection::Failed;
}

SingleInstance::Role SingleInstance::start(const QStringList& hostPaths, int answerMs) {
    int fd = -1;
    Connection connection = connectToPoint(fd);
    // The usual first start: no program runs and none left its point
    // behind. Binding the point is atomic, so a start racing this one
    // either finds it listening or fails to bind and takes the way below.
    if (connection == Connection::NotFound && listen(false) == Listening::Yes)
        return Role::Running;
    if (connection == Connection::Failed)
        return Role::Failed;
    if (connection != Connection::Connected) {
        // Only one start at a time replaces a point left behind, so that two
        // starts never both become the running program: the second finds
        // the first listening.
        QLockFile lock(name_ + QStringLiteral(".lock"));
        if (!lock.tryLock(2 * answerMs)) {
            reason_ = lockFailure(lock, name_);
            return Role::Failed;
        }
        // A start that began listening without the lock while this one
        // replaced the left-over point is found by connecting once more.
        for (int attempt = 0; attempt < 2 && connection != Connection::Connected; ++attempt) {
            connection = connectToPoint(fd);
            if (connection == Connection::Failed)
                return Role::Failed;
            if (connection == Connection::Connected)
                break;
            const Listening listening = listen(true);
            if (listening == Listening::Yes)
                return Role::Running;
            if (listening == Listening::Failed || attempt == 1)
                return Role::Failed;
        }
    }

    // Connected: hand the files over and wait for the answer.
    const QDeadlineTimer deadline(answerMs);
    const QByteArray message = encodeHandover(hostPaths);
    qsizetype sent = 0;
    bool ended = false;
    while (sent < message.size() && !deadline.hasExpired()) {
        if (!waitFor(fd, POLLOUT, deadline))
            break;
        const ssize_t n = ::send(fd, message.constData() + sent, size_t(message.size() - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            ended = true;
            break;
        }
    }
    QByteArray answer;
    while (!ended && sent == message.size() && answer.size() < kAnswer.size() &&
           waitFor(fd, POLLIN, deadline)) {
        char buffer[8];
        const ssize_t n = ::recv(fd, buffer, size_t(kAnswer.size() - answer.size()), MSG_DONTWAIT);
        if (n > 0)
            answer.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            ended = true;
    }
    ::close(fd);
    if (answer == kAnswer)
        return Role::HandedOver;
    reason_ = handoverFailure(ended || answer.size() > 0, answerMs);
    return Role::Failed;
}

SingleInstance::Listening SingleInstance::listen(bool replaceLeftOver) {
    const QByteArray path = QFile::encodeName(name_);
    sockaddr_un address;
    if (!addressOf(name_, address)) {
        reason_ = QStringLiteral("The handover point %1 has a name too long for a local socket.")
                      .arg(readableName(name_));
        return Listening::Failed;
    }
    // Nobody listens: a point left behind by a program that ended without
    // closing it is replaced.
    if (replaceLeftOver)
        ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        error = errno;
    else if (fd >= 0 && ::listen(fd, 16) != 0) {
        error = errno;
        ::unlink(path.constData());
    }
    if (error != 0) {
        if (fd >= 0)
            ::close(fd);
        reason_ = QStringLiteral("Glimmerbox cannot open its handover point %1: %2")
                      .arg(readableName(name_), systemText(error));
        return error == EADDRINUSE ? Listening::InUse : Listening::Failed;
    }
    serverFd_ = fd;
    auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return Listening::Yes;
}

void SingleInstance::accept() {
    for (;;) {
        const int fd = ::accept4(serverFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: no more waiting; anything else: try at the next wake-up
        }
        // One later start: its bytes gather until the message is whole.
        auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        auto received = std::make_shared<QByteArray>();
        const auto finish = [notifier, fd] {
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(fd);
        };
        connect(notifier, &QSocketNotifier::activated, this, [this, fd, received, finish] {
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n > 0) {
                    received->append(buffer, n);
                    if (received->size() > kMaxMessageBytes)
                        return finish();
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0 && errno == EAGAIN)
                    break;
                return finish(); // the start went away, or the socket failed
            }
            const DecodedHandover decoded = decodeHandover(*received);
            switch (decoded.state) {
            case DecodedHandover::State::Incomplete:
                return;
            case DecodedHandover::State::Malformed:
                return finish();
            case DecodedHandover::State::Complete:
                ::send(fd, kAnswer.constData(), size_t(kAnswer.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
                finish();
                // Handed on from the event loop: what the files open
                // (messages, dialogs) runs after this start has its answer.
                QMetaObject::invokeMethod(
                    this, [this, paths = decoded.hostPaths] { emit handedOver(paths); },
                    Qt::QueuedConnection);
                return;
            }
        });
    }
}

#endif

} // namespace gb
