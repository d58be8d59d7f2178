#pragma once

// What a BOINC client made of its cc_config.xml, read from the messages it
// logged while re-reading it.

#include "rpcclient.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kestrova {

struct RereadSummary
{
    // The client logged "Re-reading cc_config.xml"; everything else below
    // counts only messages from that one on.
    bool reread = false;
    // Problems with the file, in the client's order: messages of priority
    // kMsgUserAlert or higher (unrecognised tags, unexpected text, missing
    // start or end tags, elements that do not parse, bad GPU exclusions;
    // also an app_config.xml the client re-reads with it), and the
    // client's "cc_config.xml ..." remarks such as "cc_config.xml not found".
    QList<RpcMessage> problems;
    // Every other message, the "Re-reading" line included.
    QList<RpcMessage> others;
    // The settings the client reports as differing from its defaults: its
    // "Config: ..." lines (the client lists only options that are not at
    // their default) but the one that heads the hosts of remote_hosts.cfg,
    // its "Using HTTP/SOCKS proxy" lines, and each log flag
    // whose state differs from the client's default (the client lists the
    // flags that are on in "log flags: ..." lines; file_xfer, sched_ops
    // and task are on by default, so one of them missing from the list
    // counts as a change too).
    int optionsApplied = 0;
    QStringList logFlags;   // the log flags the client lists as on

    // One line: "The client re-read the file: 3 options applied, 1 problem";
    // without the re-read message "The client did not report re-reading
    // the file."
    QString Text() const;
};

// Summarises `messages` (the messages logged after the count taken before
// the file was sent, oldest first) from the first "Re-reading
// cc_config.xml" on; the messages before it are left out.
RereadSummary SummariseReread(const QList<RpcMessage>& messages);

// True when `messages` hold the client's "Re-reading cc_config.xml".
bool HasRereadMessage(const QList<RpcMessage>& messages);

} // namespace kestrova
