// The handover point: a local socket the running program listens on, and the
// message a later start sends through it (the files' host paths as bytes).
#include "platform/single_instance.h"

#include "platform/host_names.h"
#include "platform/status.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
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
            reason_ = lock.error() == QLockFile::LockFailedError
                          ? QStringLiteral("Another start of Glimmerbox holds the lock file "
                                           "%1 and does not let go of it.")
                                .arg(readableName(name_ + QStringLiteral(".lock")))
                          : QStringLiteral("The lock file %1 cannot be created.")
                                .arg(readableName(name_ + QStringLiteral(".lock")));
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
    if (socket.state() != QLocalSocket::ConnectedState || answer.size() > 0)
        reason_ = QStringLiteral("The Glimmerbox that already runs ended the handover without "
                                 "taking the files.");
    else
        reason_ = QStringLiteral("Glimmerbox already runs, but it did not answer within %1 "
                                 "seconds.")
                      .arg(answerMs / 1000.0);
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

} // namespace gb
