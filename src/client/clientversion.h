#pragma once

// Which version the BOINC client installed on this machine is: the default
// for checking a configuration against.

#include "catalogue/version.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace kestrova {

class IClientPlatform;

// The version a text begins with, blanks before it aside: "7.20.5" of
// "7.20.5 x86_64-pc-linux-gnu", "8.2.4" of "8.2.4.0"; a version needs a
// major and a minor part.
std::optional<ClientVersion> LeadingVersion(QStringView text);

// Where the client program is looked for on POSIX systems, in this order:
// the standard folders, then each folder of `pathVariable` that is an
// absolute path. An empty or relative entry of PATH names the current
// folder, which may hold anything, and is left out.
QStringList ClientProgramCandidates(const QString& pathVariable);

// Runs each of `programs` that is an executable file with --version in the
// root folder, in turn, and returns the version the first one prints. A
// program that does not end within `timeoutMs` is killed.
std::optional<ClientVersion> RunClientVersion(const QStringList& programs, int timeoutMs = 5000);

// The version the BOINC installer recorded (its UpgradingTo value, the
// product version it installed) on Windows.
std::optional<ClientVersion> InstallerClientVersion(IClientPlatform& platform);

// The installed client's version: on Windows the installer's value, on
// other systems what `boinc --version` prints. Nothing when there is none.
std::optional<ClientVersion> InstalledClientVersion();

// The installed client's version, else the newest the catalogue knows.
ClientVersion DefaultCheckVersion();

} // namespace kestrova
