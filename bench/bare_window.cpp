// A bare Qt Widgets program that shows a window with a given widget tree
// (written by bench_startup). It reports its first paint through the same
// probe as the program (platform/startup_probe, plain Qt), so both are
// measured alike; nothing else of the program is in it.
#include "platform/startup_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <vector>

namespace {

// Builds one widget of the class named by `cls` under `parent`, which Qt then owns. Classes it
// does not know become a plain QWidget. `text` is used only by the classes whose constructors take
// it. `rows` is used only by the combo box, the list widget and the menu bar.
QWidget* make(const QString& cls, const QString& text, const QJsonArray& rows, QWidget* parent) {
    if (cls == QLatin1String("QLabel"))
        return new QLabel(text, parent);
    if (cls == QLatin1String("QLineEdit"))
        return new QLineEdit(text, parent);
    if (cls == QLatin1String("QCheckBox"))
        return new QCheckBox(text, parent);
    if (cls == QLatin1String("QRadioButton"))
        return new QRadioButton(text, parent);
    if (cls == QLatin1String("QPushButton"))
        return new QPushButton(text, parent);
    if (cls == QLatin1String("QScrollBar"))
        return new QScrollBar(parent);
    if (cls == QLatin1String("QProgressBar"))
        return new QProgressBar(parent);
    if (cls == QLatin1String("QGroupBox"))
        return new QGroupBox(text, parent);
    if (cls == QLatin1String("QFrame"))
        return new QFrame(parent);
    if (cls == QLatin1String("QComboBox")) {
        auto* c = new QComboBox(parent);
        for (const QJsonValue& r : rows)
            c->addItem(r.toString());
        return c;
    }
    if (cls == QLatin1String("QMenuBar")) {
        auto* bar = new QMenuBar(parent);
        // Each row of a menu bar is an array: a menu title, then the texts of its actions. For
        // example ["File","Open","Quit"] gives a File menu with two actions. An empty row reads an
        // undefined value at index 0, which gives a menu with an empty title.
        for (const QJsonValue& m : rows) {
            const QJsonArray entries = m.toArray();
            QMenu* menu = bar->addMenu(entries.at(0).toString());
            for (qsizetype i = 1; i < entries.size(); ++i)
                menu->addAction(entries.at(i).toString());
        }
        return bar;
    }
    if (cls == QLatin1String("QListWidget")) {
        auto* l = new QListWidget(parent);
        for (const QJsonValue& r : rows)
            l->addItem(r.toString());
        return l;
    }
    return new QWidget(parent);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // QApplication is made before the argument check, and exit code 2 covers both a missing path
    // and a file that cannot be opened.
    if (argc < 2)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    // JSON that does not parse gives an empty object. The window then has an empty title, no
    // widgets and a size of 0 x 0, since missing numbers read as 0.
    const QJsonObject tree = QJsonDocument::fromJson(file.readAll()).object();
    // Called once the tree is read and before any widget of the window is made.
    gb::reportFirstPaintIfAsked();

    QWidget window;
    window.setWindowTitle(tree[QLatin1String("title")].toString());
    std::vector<QWidget*> made;
    // Entries are made in list order, and `made` holds them by index. "parent" must therefore be
    // negative (the window itself) or the index of an earlier entry.
    for (const QJsonValue& v : tree[QLatin1String("widgets")].toArray()) {
        const int parent = v[QLatin1String("parent")].toInt();
        QWidget* w = make(v[QLatin1String("class")].toString(), v[QLatin1String("text")].toString(),
                          v[QLatin1String("rows")].toArray(), parent < 0 ? &window : made[parent]);
        // The geometry is relative to the parent just chosen, not to the window.
        w->setGeometry(v[QLatin1String("x")].toInt(), v[QLatin1String("y")].toInt(),
                       v[QLatin1String("w")].toInt(), v[QLatin1String("h")].toInt());
        // An entry without "shown" reads false and is hidden.
        if (!v[QLatin1String("shown")].toBool())
            w->hide();
        made.push_back(w);
    }
    window.resize(tree[QLatin1String("w")].toInt(), tree[QLatin1String("h")].toInt());
    window.show();
    // Runs until the window is closed, and its result is the program's exit code.
    return app.exec();
}
