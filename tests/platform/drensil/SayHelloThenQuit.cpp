// A program that exports nothing but asks the desktop about the file given as its first argument,
// then ends as soon as the file named by its second argument exists (or after two seconds):
// while the desktop is still asked.
#include "platform/drensil/Drensil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString ready = QString::fromLocal8Bit(argv[2]);
    if (!drensil::SayHello(QString::fromLocal8Bit(argv[1]), 1, 1, QStringLiteral("报表"),
                           QStringLiteral("$")))
        return 1;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (QFileInfo(ready).size() > 0 || waited.elapsed() > 2000)
            app.quit();
    });
    poll.start(20);
    return app.exec();
}
