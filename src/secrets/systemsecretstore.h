#pragma once

// The system's secret store of this platform, behind ISecretStore.

#ifdef _WIN32
#include "secrets/wincredstore.h"
namespace kestrova { using CSystemSecretStore = CWinCredSecretStore; }
#else
#include "secrets/keychainstore.h"
namespace kestrova { using CSystemSecretStore = CKeychainSecretStore; }
#endif
