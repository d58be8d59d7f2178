#pragma once

#include "catalogue/version.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace kestrova {

// The installed client's version, asked for once on a thread of its own:
// running `boinc --version` may take up to its time-out, and the window
// must not wait for it.
class CInstalledVersion : public QObject
{
    Q_OBJECT

public:
    using Lookup = std::function<std::optional<ClientVersion>()>;

    // `lookup` runs on the other thread; without one there is no client.
    explicit CInstalledVersion(Lookup lookup, QObject* parent = nullptr);
    // Waits for a lookup under way.
    ~CInstalledVersion() override;

    // Starts the lookup, unless it has started before.
    void Start();
    // Whether the lookup has ended; its answer is Version().
    bool IsKnown() const { return m_known; }
    const std::optional<ClientVersion>& Version() const { return m_version; }

signals:
    // The lookup has ended.
    void known();

private:
    Lookup m_lookup;
    std::unique_ptr<QThread> m_thread;
    bool m_known = false;
    std::optional<ClientVersion> m_version;
};

} // namespace kestrova
