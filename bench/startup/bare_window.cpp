// The yardstick for Marlune's start-up: a bare Qt window of Marlune's size
// with a menu bar, and nothing else. startup_vs_bare.sh starts it
// alternately with Marlune.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare window"));
    for (const char *title : {"Datei", "Einstellungen", "Extras", "?"})
        window.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Eintrag"));
    window.setFixedSize(473, 233 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
