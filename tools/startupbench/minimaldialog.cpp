// The yardstick for the editor's start-up: the least a Qt program does to
// show a dialog. Started and measured the same way as the editor. With
// --message-first it shows an information box first, as the editor shows
// the result of its start-up load before its window.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--message-first"))) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Load cc_config.xml"),
                        QStringLiteral("cc_config.xml has been loaded successfully."), QMessageBox::Ok);
        box.exec();
    }
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Minimal dialog"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("A minimal Qt dialog."), &dialog));
    dialog.exec();
    return 0;
}
