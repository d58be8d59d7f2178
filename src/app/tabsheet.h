#pragma once

#include <QSize>
#include <QTabWidget>

#include <array>

namespace kestrova {

// The page host: one tab per option page. Pages are made once and only
// shown and hidden afterwards; the tab bar switches them by mouse and by
// keyboard. Each page sits in a scroll area of its own: the sheet asks for
// the size of the largest page, at which no page scrolls, and a sheet made
// smaller than a page (a small screen) scrolls that page rather than
// squeezing its controls below their sizes.
class CTabSheet : public QTabWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxPages = 16;

    explicit CTabSheet(QWidget* parent = nullptr);

    // Adds `page` under `title`; false, and the page is left alone, once the
    // sheet holds kMaxPages pages.
    bool AddPage(const QString& title, QWidget* page, int templateId);

    // The page on tab `index` (widget() is its scroll area), or null.
    QWidget* Page(int index) const;
    int TemplateId(int index) const;
    // The size the largest page asks for.
    QSize LargestPage() const;

private:
    std::array<int, kMaxPages> m_templateIds{};
};

} // namespace kestrova
