// Containers: the etched frame, the 3-D panel and the tabbed control.
#pragma once

#include "platform/controls/control.h"

#include <QFrame>
#include <QWidget>
#include <vector>

class QTabBar;

namespace gb {

// A frame with an etched border and an optional caption on its top edge.
class Frame : public QWidget, public Control {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);

signals:
    void MouseMove();
    void MouseDown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString caption_;
};

// A 3-D panel: a raised or inset bevel, an optional centred caption.
class Panel3D : public QWidget, public Control {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Inset };
    explicit Panel3D(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);
    void setBevelOuter(Bevel bevel);
    void setBevelInner(Bevel bevel);
    void setCaptionAlignment(Qt::Alignment alignment);

signals:
    void MouseMove();
    void MouseDown();
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    Qt::Alignment alignment_ = Qt::AlignCenter;
};

// The tabbed control: a strip of tabs 300 twips high and one page per tab.
// Every page covers the whole control, so controls on a page take positions
// relative to the tab control, as the classic tabbed dialog does. Overlay
// children belong to no page, lie above all pages and are seen only where
// they fall inside the control.
class TabControl : public QWidget, public Control {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr);

    // Adds a tab; the returned page is the parent of that tab's controls.
    QWidget* addTab(const QString& caption);
    QWidget* page(int index) const { return pages_.at(std::size_t(index)); }
    int Tabs() const { return int(pages_.size()); }
    QString TabCaption(int index) const;

    int Tab() const; // current tab, 0-based
    void setTab(int index);

    // Reparents a control so that it lies above every page.
    void addOverlay(QWidget* child);

    QTabBar* tabBar() const { return bar_; }

signals:
    void Click(int previousTab);
    void MouseMove();
    void MouseDown();

protected:
    void applyGeometry() override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPages();
    QTabBar* bar_;
    std::vector<QWidget*> pages_;
    std::vector<QWidget*> overlays_;
    int current_ = 0;
};

} // namespace gb
