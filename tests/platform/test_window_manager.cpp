// A window brought to the front for the user (another start of the program
// asks for it) is shown, out of its minimised state, and active.
#include "platform/window_manager.h"

#include <QTest>
#include <QWidget>

class TestWindowManager : public QObject {
    Q_OBJECT

private slots:
    // Whatever state the window was left in, it ends up visible, normal and
    // holding the focus, in front of the window that had it.
    void bringToFront_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("minimised") << "minimised";
        QTest::newRow("hidden") << "hidden";
        QTest::newRow("behind another window") << "behind";
    }
    void bringToFront() {
        QFETCH(QString, state);
        QWidget window, other;
        window.setGeometry(100, 100, 300, 200);
        other.setGeometry(150, 150, 300, 200);
        window.show();
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        if (state == QLatin1String("minimised"))
            window.setWindowState(Qt::WindowMinimized);
        else if (state == QLatin1String("hidden"))
            window.hide();

        gb::bringToFront(&window);
        QVERIFY(window.isVisible());
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QTRY_VERIFY(window.isActiveWindow());
        QVERIFY(!other.isActiveWindow());
    }
};

QTEST_MAIN(TestWindowManager)
#include "test_window_manager.moc"
