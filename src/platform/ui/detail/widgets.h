#pragma once
// The few widget classes the layer draws itself.

#include "platform/ui/description.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace platform::ui::detail {

class WindowImpl;

// The client area of a child window or dialog: controls sit on it at window positions.
class Surface : public QWidget {
public:
    Surface(const std::string& wallpaper, QWidget* parent);
    QSize sizeHint() const override { return hint_.isValid() ? hint_ : QWidget::sizeHint(); }
    void setSizeHint(QSize s) { hint_ = s; }
    std::function<void()> resized; // after each change of size

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap wallpaper_;
    QSize hint_;
};

// Text drawn on the window by program code, above the controls.
class Overlay : public QWidget {
public:
    Overlay(WindowImpl* window, QWidget* surface);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WindowImpl* window_;
};

class ChoiceSpin : public QSpinBox {
public:
    ChoiceSpin(std::vector<std::string> choices, QWidget* parent);

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;

private:
    std::vector<std::string> choices_;
};

// A group's caption stands on its top border, as window groups have it, so that the border
// runs above the first row inside the group instead of through it.
class GroupFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A list's column headers, each drawn in by its column's header indent (pixels).
class ListHeader : public QHeaderView {
public:
    explicit ListHeader(QWidget* parent);
    std::vector<int> indents;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    QSize sectionSizeFromContents(int logical) const override;
};

// A list's cells, each drawn in by its column's data indent (pixels) on its aligned side.
class CellIndents : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::vector<int> indents;
    int indent(int column) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class PictureLabel : public QLabel {
public:
    PictureLabel(const std::string& resource, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string resource_;
};

// The frame's client area, with its background picture centred.
class FrameArea : public QMdiArea {
public:
    explicit FrameArea(const std::string& background);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string background_;
};

void fill_window_list(QMenu* menu);
void arrange_icons(QMdiArea* area);
void run_standard_action(WindowImpl& w, StandardAction action);
void render_picture(QPainter& painter, const std::string& resource, const QRectF& target);

} // namespace platform::ui::detail
