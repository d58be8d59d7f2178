#pragma once

#include "fieldpage.h"

namespace kestrova {

// The Proxy page: ten settings, each one edit field holding
// the setting's text exactly as the file has it; nothing is checked.
//
// Where the settings live: the BOINC client reads them only inside a
// <proxy_info> element of options. So the page writes one proxy_info
// element holding the non-empty settings in key order, then the switches
// that are on (nothing when there is neither), and reads the ten names
// both as direct children of options (the older form) and as children of
// the first proxy_info child of options, in document order, so that the
// last occurrence wins. An element without text empties its field.
//
// The client's five switches (use_http_proxy, use_socks_proxy,
// use_http_auth, socks5_remote_dns, no_autodetect) are check boxes, read
// only inside proxy_info as the client reads them, on as a flag is on,
// and written "1" after the settings when on.
//
// The page owns the ten names and proxy_info in options, and the ten
// names and the switches in proxy_info; other children of proxy_info are
// kept.
class CPageOption4 : public CFieldPage
{
public:
    static constexpr const char* kWrapperName = "proxy_info";

    CPageOption4();

    void LoadSection(const TiXmlElement& section) override;
    void SaveSection(TiXmlElement& section) override;
    // The ten settings and the switches, inside proxy_info.
    std::vector<PageElement> Elements() const override;
    bool Owns(std::string_view name) const override { return CFieldPage::Owns(name) || name == kWrapperName; }
    const char* Container() const override { return kWrapperName; }
    bool OwnsInContainer(std::string_view name) const override;
    void ResetControls() override;
};

} // namespace kestrova
