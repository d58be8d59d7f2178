#pragma once

#include "fieldpage.h"

namespace kestrova {

// The entry kinds of the Text options page.
enum TextEntryKind : int {
    kPlainText = 0,     // one text, commas and all; the last element of the name wins
    kProgramList = 1,   // program names; every element adds one
    kWebAddress = 2,    // one http:// or https:// address; the last element wins
    kNameList = 3,      // any names; every element adds one
};

// Whether program names must end in ".exe": on Windows only. Elsewhere
// programs have no extension and the client matches exclusive_app against
// process names such as vlc.
#ifdef _WIN32
inline constexpr bool kProgramNamesEndInExe = true;
#else
inline constexpr bool kProgramNamesEndInExe = false;
#endif

// A value of a program list: with `endInExe`, valid when its last four
// characters, ASCII capitals made small, are ".exe"; otherwise always.
bool IsValidProgramName(QStringView value, bool endInExe = kProgramNamesEndInExe);
// A value of a web address: valid when it begins with "http://" or
// "https://", without regard to ASCII case.
bool IsValidWebAddress(QStringView value);

inline const QString kSaveOption2Caption = QStringLiteral("Save Option2");

// The Text options page: ten text fields and the force_auth list. The
// lists (alt_platform, exclusive_app, exclusive_gpu_app, ignore_tty,
// disallowed_wsl) take every element of their name, each one value,
// joined with ","; a save splits them at commas, drops the blanks around
// each value and writes each as one element. The single texts (data_dir,
// device_name and the three web addresses) are one value each, commas and
// all, and take the last element of their name, as the client's reader
// does (it reads the web addresses and ignores them; it does not read
// data_dir at all, which the tool tips say).
//
// An element of a list that carries no text (empty, white space only, an
// empty CDATA section) adds nothing: the field cannot show an empty value.
// One of a single text empties its field, as it empties the client's
// value. An element holding a child element is not read, as the client
// does not read it. Of force_auth the last element counts: one of the four
// methods in any case of ASCII letters, or else (no text included) "none",
// which is what the client makes of any other text.
class CPageOption2 : public CFieldPage
{
public:
    static constexpr int kForceAuthId = 1010;

    CPageOption2();

    void ResetControls() override;
    void LoadSection(const TiXmlElement& section) override;
    void SaveSection(TiXmlElement& section) override;
    // The fields, then the force_auth list.
    std::vector<PageElement> Elements() const override;

    // The element map's names and force_auth.
    bool Owns(std::string_view name) const override;

protected:
    void OnInitDialog() override;
    bool HoldsList(const FieldEntry& entry) const override
    {
        return entry.kind == kProgramList || entry.kind == kNameList;
    }
};

} // namespace kestrova
