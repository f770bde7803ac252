// Program entry: the application object, the classic look, the start-up sequence.
#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return 0;
}
