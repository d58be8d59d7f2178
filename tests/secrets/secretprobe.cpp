// Asks the system's secret store whether it can be used, and reads a
// password that is not there, in a process of its own: which store
// QtKeychain uses is settled once per process, from the environment.
//
//   secretprobe [--gui] [--timeout-ms N]
//
// Prints "probe: ok" or "probe: unavailable", then "read: not found" or
// "read: failed" (the reasons follow on the same lines). --gui runs it in
// a QGuiApplication, on whatever QT_QPA_PLATFORM names.
#include "secrets/keychainstore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace kestrova;

namespace {

const char* StatusName(SecretStatus status)
{
    switch (status) {
    case SecretStatus::Ok:
        return "ok";
    case SecretStatus::NotFound:
        return "not found";
    case SecretStatus::Unavailable:
        return "unavailable";
    case SecretStatus::Failed:
        return "failed";
    }
    return "?";
}

void Print(const char* what, const SecretResult& result)
{
    std::printf("%s: %s (%s)\n", what, StatusName(result.status), qPrintable(result.error));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    bool gui = false;
    int timeoutMs = 10000;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--gui")
            gui = true;
        else if (arg == "--timeout-ms" && i + 1 < argc)
            timeoutMs = QByteArray(argv[++i]).toInt();
    }
    std::unique_ptr<QCoreApplication> app;
    if (gui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);

    CKeychainSecretStore store(timeoutMs, timeoutMs);
    QObject context;
    QTimer::singleShot(0, &context, [&] {
        store.Probe(&context, [&](const SecretResult& probe) {
            Print("probe", probe);
            store.Read({"probe.invalid", 31416}, &context, [&](const SecretResult& read) {
                Print("read", read);
                app->quit();
            });
        });
    });
    return app->exec();
}
