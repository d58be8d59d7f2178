#pragma once

#include <QSize>
#include <QTabWidget>

#include <array>

namespace kestrova {

// The page host: one tab per option page, the pages all as large as the
// largest one. Pages are made once and only shown and hidden afterwards;
// the tab bar switches them by mouse and by keyboard.
class CTabSheet : public QTabWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxPages = 16;

    explicit CTabSheet(QWidget* parent = nullptr);

    // Adds `page` under `title`; false, and the page is left alone, once the
    // sheet holds kMaxPages pages.
    bool AddPage(const QString& title, QWidget* page, int templateId);
    // Gives every page the size of the largest one added so far.
    void FitToLargestPage();

    int TemplateId(int index) const;
    QSize LargestPage() const { return m_largest; }

private:
    std::array<int, kMaxPages> m_templateIds{};
    QSize m_largest;
};

} // namespace kestrova
