#pragma once

#include "services.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QWidget;

namespace kestrova {

class CRpcActivity;
class IDialogs;

// What follows a file saved (or deleted) where a client reads it: for this
// computer's client, its messages are watched while boinccmd tells it to
// re-read the file; a client on the server of a network share is asked
// over GUI RPC itself, then told about in the apply step's information
// message. Either way the client's account of the re-read follows as a
// report. Where no client answers, one line says so, in the window.
class CApplyWatch : public QObject
{
    Q_OBJECT

public:
    CApplyWatch(QWidget& owner, IDialogs& dialogs, const ClientServices& services, CRpcActivity& activity);

    // `request` comes from the apply step for the file at `path`, whose
    // content before the save (or deletion) was `previous`.
    void Follow(ApplyRequest request, const QString& path, const QByteArray& previous);

private:
    void WatchLocal(const std::function<bool()>& launch, const QByteArray& text, const QByteArray& previous);
    void AskRemote(ApplyRequest request, const QByteArray& text, const QByteArray& previous);
    void Report(const HostResult& result, const QByteArray& text, const QByteArray& previous);

    QWidget& m_owner;
    IDialogs& m_dialogs;
    const ClientServices& m_services;
    CRpcActivity& m_activity;
};

} // namespace kestrova
