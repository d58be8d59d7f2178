#pragma once

#include "fieldpage.h"

#include <vector>

namespace kestrova {

inline const QString kSaveProxyCaption = QStringLiteral("Save Proxy");

// The Proxy page: ten settings, each an edit field, and the client's five
// switches (use_http_proxy, use_socks_proxy, use_http_auth,
// socks5_remote_dns, no_autodetect), check boxes.
//
// The client reads them only inside a <proxy_info> element of options, and
// each proxy_info it reads starts from the defaults again: so the page reads
// the last proxy_info child of options, where the last element of each name
// counts, and writes one proxy_info element holding the non-empty settings
// in key order, then the switches that are on (nothing when there is
// neither). Settings standing straight in options are not the page's: the
// client skips them there, and they are kept as they are.
//
// The settings are texts as the file has them (an element without text
// empties its field), but for the two ports, which the client reads as
// numbers: they show the number it reads (a C literal: 010 is 8), an
// element it refuses leaves the field as it was, and a save writes the
// number in decimal and refuses ("Invalid <http_server_port> value: x",
// caption "Save Proxy") what the client would not read as one. The
// switches are read as flags (ReadFlag).
//
// The client turns use_http_proxy on whenever http_server_name is not
// empty, use_socks_proxy with socks_server_name and use_http_auth with
// http_user_name. While such a name is set its switch shows on and cannot
// be changed; what the switch was before, from the file or the user, comes
// back when the name is emptied, and is what a save writes for it.
//
// The page owns proxy_info in options, and the ten names and the switches
// in proxy_info; other children of proxy_info are kept.
class CPageOption4 : public CFieldPage
{
public:
    static constexpr const char* kWrapperName = "proxy_info";

    CPageOption4();

    void LoadSection(const TiXmlElement& section) override;
    void SaveSection(TiXmlElement& section) override;
    // The ten settings and the switches, inside proxy_info.
    std::vector<PageElement> Elements() const override;
    bool Owns(std::string_view name) const override { return name == kWrapperName; }
    const char* Container() const override { return kWrapperName; }
    bool OwnsInContainer(std::string_view name) const override;
    void ResetControls() override;
    void OnControlChanged(int id) override;

private:
    // A switch the client turns on by itself while a name is set.
    struct ForcedSwitch
    {
        int nameId;
        int switchId;
        bool forced = false;   // shown on because of the name
        bool own = false;      // its value apart from the name
    };
    // Shows the switch as its name field now demands.
    void Update(ForcedSwitch& forced);
    void UpdateAll();

    std::vector<ForcedSwitch> m_forced;
};

} // namespace kestrova
