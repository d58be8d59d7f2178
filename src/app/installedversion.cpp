#include "installedversion.h"

#include <QThread>

namespace kestrova {

CInstalledVersion::CInstalledVersion(Lookup lookup, QObject* parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{
}

CInstalledVersion::~CInstalledVersion()
{
    if (m_thread)
        m_thread->wait();
}

void CInstalledVersion::Start()
{
    if (m_thread || m_known)
        return;
    if (!m_lookup) {
        m_known = true;
        emit known();
        return;
    }
    m_thread.reset(QThread::create([this, lookup = m_lookup] {
        const std::optional<ClientVersion> version = lookup();
        // Handed over on this object's own thread; an answer that comes
        // after the object is gone is dropped with the object's events.
        QMetaObject::invokeMethod(
            this,
            [this, version] {
                m_version = version;
                m_known = true;
                emit known();
            },
            Qt::QueuedConnection);
    }));
    m_thread->start();
}

} // namespace kestrova
