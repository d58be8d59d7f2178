#pragma once

// What a BOINC client made of a file it re-read, as the window shows it.

#include <QString>
#include <QStringList>

namespace kestrova {

struct HostResult;

struct ClientReport
{
    QString caption;              // the window title: "Apply cc_config.xml"
    // "host:port: The client re-read the file: 3 options applied, 1 problem"
    QString headline;
    // The problem lines, in the client's order. Here and below, what the
    // client wrote is shown on one line, its control characters as
    // escapes (VisibleText).
    QStringList problems;
    // Options of the file the client applies only when it starts.
    QStringList restartOptions;
    // Every message from the re-read on, in the client's order:
    // "2026-08-01 12:00:00 [project] text".
    QStringList messages;
    // The values the save left out because a page refused them, each
    // with the page's message.
    QStringList notWritten;
};

inline const QString kApplyReportCaption = QStringLiteral("Apply cc_config.xml");

// The report of a finished apply, re-read or watch; `restartOptions` are
// the start-only options the file changed.
ClientReport MakeReport(const HostResult& result, const QStringList& restartOptions);

// The sentence that names the start-only options; empty for none.
QString RestartSentence(const QStringList& restartOptions);

} // namespace kestrova
