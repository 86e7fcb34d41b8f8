// Vendrel: the fee office program of a cable-television operator.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel placeholder(QStringLiteral("Vendrel"));
    placeholder.show();
    return app.exec();
}
