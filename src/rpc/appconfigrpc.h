#pragma once

// A project's app_config.xml over GUI RPC: read it (get_app_config), have
// the client write one (set_app_config), and what the client said about
// it when it re-read its files (read_cc_config re-reads every project's
// app_config.xml as well). Also the client's state (get_state), from
// which the projects, their applications and plan classes are read.
//
// set_app_config does not store the text it is sent: the client reads it
// with its own reader and writes what it read with its own writer, every
// value spelt out and nothing else kept. Comments, unknown elements and
// the file's layout are lost, and a value the client did not take is
// written as its default.

#include "rpcclient.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kestrova {

// get_app_config: the file as the client has it (white space at both ends
// trimmed); no value when the project has none. A URL the client does not
// know fails with ClientFailed ("no such project").
void GetAppConfig(CRpcClient& client, const QString& url, CRpcClient::Callback<std::optional<QByteArray>> done);

// set_app_config with `text`, a whole app_config.xml (what stands before
// <app_config> is not sent; an empty <app_config/> is sent opened and
// closed, the only form of it the client's parser takes). Refused with RequestRefused, nothing sent,
// when it has no <app_config> element or is too large for one request;
// the client answers "XML parse failed" (ClientFailed) for a text its
// reader stops in.
void SetAppConfig(CRpcClient& client, const QString& url, const QByteArray& text, CRpcClient::Callback<RpcDone> done);

// get_state: the client's state as the reply carries it, <client_state>
// and all.
void GetClientState(CRpcClient& client, CRpcClient::Callback<QByteArray> done);

// What the client said about a project's app_config.xml while re-reading
// its files, from the messages after the re-read began: the project's own
// messages and any that name app_config.xml.
struct AppConfigAnswer
{
    bool reread = false;         // the client logged re-reading its configuration
    bool foundFile = false;      // "Found app_config.xml" for the project
    QList<RpcMessage> problems;  // notices: an unknown application, a plan class of no version, reader faults
    QList<RpcMessage> others;
    // "The client re-read app_config.xml: 2 problems" and the like.
    QString Text() const;
};
AppConfigAnswer SummariseAppConfigAnswer(const QList<RpcMessage>& messages, const QString& projectName);

// read_cc_config, then the client's messages until it has logged the
// re-read (at most `waitMs`), summarised for the project.
void ReadAppConfigAnswer(CRpcClient& client, const QString& projectName, CRpcClient::Callback<AppConfigAnswer> done,
                         int waitMs = 3000);

} // namespace kestrova
