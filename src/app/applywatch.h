#pragma once

#include "services.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QWidget;

namespace kestrova {

class CRpcActivity;
class IDialogs;

// What the file that a client is told about went through.
enum class ApplyWatchKind { Saved, Deleted };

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
    // content before the save (or deletion) was `previous`. `notWritten`:
    // the refused values the save left out, which the account names. After
    // a deletion the client's "cc_config.xml not found" is the expected
    // answer, no problem.
    void Follow(ApplyRequest request, const QString& path, const QByteArray& previous,
                const QStringList& notWritten = {}, ApplyWatchKind kind = ApplyWatchKind::Saved);

private:
    void WatchLocal(const std::function<bool()>& launch, const QByteArray& text, const QByteArray& previous);
    void AskRemote(ApplyRequest request, const QByteArray& text, const QByteArray& previous);
    void Report(HostResult result, const QByteArray& text, const QByteArray& previous);
    // A one-line outcome, with what the save left out.
    void ShowLine(const QString& text);

    QWidget& m_owner;
    IDialogs& m_dialogs;
    const ClientServices& m_services;
    CRpcActivity& m_activity;
    // Of the file being followed.
    QStringList m_notWritten;
    ApplyWatchKind m_kind = ApplyWatchKind::Saved;
};

} // namespace kestrova
