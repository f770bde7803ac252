// One running program per user and prefix: a later start hands its files to
// the program that runs already, through a local socket (the handover point),
// and ends.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace gb {

// The handover point of this user for the program working in `prefix`: a
// socket in the user's runtime folder, named after the user and the
// prefix's canonical path, so that the same prefix written another way (a
// link, a trailing slash, not yet created) meets the same program.
QString handoverPointName(const std::filesystem::path& prefix);

// How long a later start waits for the running program to take its files.
constexpr int kHandoverAnswerMs = 2000;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Role {
        Running,    // this is the running program: it listens for later starts
        HandedOver, // another one runs and has taken the files
        Failed,     // neither: reason() says why
    };

    // Hands `hostPaths` (host paths as text, hostPathText) to the program
    // that runs, or becomes that program when none does. A handover point
    // left by a program that ended without closing it is replaced. A program
    // that does not take the files within `answerMs` is reported, and this
    // start does not run beside it.
    Role start(const QStringList& hostPaths, int answerMs = kHandoverAnswerMs);

    // Why start() failed, in words for the user.
    QString reason() const { return reason_; }
    const QString& name() const { return name_; }

signals:
    // A later start handed these files over (none: it only asks for the
    // window), sent from the event loop after the start was answered.
    void handedOver(const QStringList& hostPaths);

private:
    enum class Listening { Yes, InUse, Failed };
    // Listens on the handover point; `replaceLeftOver` first removes a point
    // nobody listens on. InUse: another start has just begun listening.
    Listening listen(bool replaceLeftOver);
    void accept();

    QString name_;
    QString reason_;
#ifdef Q_OS_WIN
    void read(QLocalSocket* socket);
    std::unique_ptr<QLocalServer> server_;
#else
    enum class Connection { Connected, NotFound, Refused, Failed };
    Connection connectToPoint(int& fd);
    int serverFd_ = -1;
#endif
};

// A handover message: the files' host paths, each as its exact bytes,
// length-prefixed. Exposed for tests.
QByteArray encodeHandover(const QStringList& hostPaths);
// How a received message reads: complete (with the paths), incomplete (more
// bytes to come) or malformed.
struct DecodedHandover {
    enum class State { Complete, Incomplete, Malformed } state = State::Incomplete;
    QStringList hostPaths;
};
DecodedHandover decodeHandover(const QByteArray& bytes);

} // namespace gb
