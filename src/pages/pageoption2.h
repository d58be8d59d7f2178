#pragma once

#include "fieldpage.h"

namespace kestrova {

// The entry kinds of the Text options page.
enum TextEntryKind : int {
    kPlainText = 0,     // any text; the first element of the name wins
    kProgramList = 1,   // program names; loaded elements are joined
    kWebAddress = 2,    // http:// or https:// addresses; first wins
    kNameList = 3,      // any names; loaded elements are joined
    kLastText = 4,      // any text; the last element of the name wins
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

// The Text options page: ten text fields and the force_auth list. Plain
// and web-address fields take the first element of their name, program
// and name lists join every element; every field is split at commas on
// save and each value written as one element.
//
// An element of a mapped name that carries no text (empty, white space
// only, a comment or an element first, an empty CDATA section)
// contributes nothing: the field is left as it was, so a later element of
// the name can still fill a first-wins field, and a program list gets no
// empty value. A force_auth element without text leaves the list at
// "none".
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
    // device_name is one name, commas and all.
    bool HoldsList(const FieldEntry& entry) const override { return entry.kind != kLastText; }
};

} // namespace kestrova
