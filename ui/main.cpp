/*
 * Starts the Qt application with one widget style, reads an optional file and a --listen flag from
 * the command line, then builds and shows the main window from the program's folder and the user's
 * configuration folder. It opens the file or starts listening as asked, and runs the event loop.
 */
#include "corvessa_config.h"
#include "settings/settings.h"
#include "ui/audio_dock.h"
#include "ui/form1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvessa"));
    QApplication::setApplicationVersion(QStringLiteral(CORVESSA_VERSION));
    // Lets Wayland desktops match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(CORVESSA_APP_ID));
    // One style everywhere, so that the fixed layout fits its captions on every desktop.
    if (QStyle *style = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(style);

    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::translate(
        "main", "Decodes and plots the CW telemetry beacon of two cubesats."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QApplication::translate("main", "Beacon log or recording of the beacon to open."),
        QStringLiteral("[FILE]"));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QApplication::translate("main", "Listen to the chosen audio input device at once."));
    parser.addOption(listen);
    // Answers --help and --version by printing and exiting, and exits on an unknown option, before
    // any window is built.
    parser.process(app);

    const std::filesystem::path programFolder(
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());
    corvessa::Form1 window(programFolder, corvessa::userConfigFolder());
    window.show();
    // Only the first positional argument is opened; any further ones are ignored.
    if (!parser.positionalArguments().isEmpty())
        window.openFile(parser.positionalArguments().constFirst());
    // The audio dock is looked up by type among the window's descendants.
    if (parser.isSet(listen))
        window.findChild<corvessa::AudioDock *>()->setListening(true);
    return QApplication::exec();
}
