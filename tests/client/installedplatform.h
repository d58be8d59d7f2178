#pragma once

#include "platform/posixplatform.h"
#include "scriptedplatform.h"

namespace kestrova::test {

// This machine as it is, except that the installer values are the test's:
// DATADIR and INSTALLDIR in the 64-bit view.
class CInstalledPlatform : public CPosixPlatform
{
public:
    CInstalledPlatform(const QString& dataFolder, const QString& installFolder)
    {
        m_values.SetText("DATADIR", dataFolder);
        m_values.SetText("INSTALLDIR", installFolder);
    }

    RegistryStatus OpenSetupKey(RegistryView view, std::unique_ptr<IRegistryKey>& key) override
    {
        if (view != RegistryView::Bits64)
            return RegistryStatus::NotFound;
        key = std::make_unique<CScriptedKey>(m_values.values);
        return RegistryStatus::Ok;
    }

private:
    CScriptedPlatform::View m_values;
};

} // namespace kestrova::test
