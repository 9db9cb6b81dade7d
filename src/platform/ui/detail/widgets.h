#pragma once
// The few widget classes the layer draws itself.

#include "platform/ui/description.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;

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

// Steps through its choices. Its value is the choice's index, or -1 while it shows a text
// that is none of them (a blank field, or a value stored before): that text stays as it is
// until the operator turns the spin.
class ChoiceSpin : public QSpinBox {
public:
    ChoiceSpin(std::vector<std::string> choices, QWidget* parent);
    // Shows `text` when it is one of the choices, else as it is (value -1).
    void show_text(const std::string& text);
    // What the spin holds: its choice, or the text it was given.
    std::string held() const;
    void stepBy(int steps) override;

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
    StepEnabled stepEnabled() const override;

private:
    std::vector<std::string> choices_;
    mutable QString other_;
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

// A drop list whose list opens as wide as the box, whatever width its columns have.
class DropBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

// A list: it shows one page of rows, which the program reads; its own vertical scroll bar
// asks the program to scroll (rows, pages, a thumb place from 0 to 100) instead of moving
// the rows itself, and shows where the program puts the thumb. The wheel asks for rows.
class ListTree : public QTreeWidget {
public:
    using Ask = std::function<void(int how, int amount)>; // ui::scroll codes
    explicit ListTree(QWidget* parent);

    void set_ask(Ask ask) { ask_ = std::move(ask); }
    // Where the thumb stands (0 to 100), and whether there is anywhere to scroll.
    void show_thumb(int place, bool scrolls);
    QScrollBar* rows_bar() const { return bar_; }
    // The rows that fit in the list's height, each row as high as the list draws one (with
    // an icon in lists that have icons).
    int fitting_rows(bool icons);

protected:
    void changeEvent(QEvent* event) override;
    void updateGeometries() override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint) override;

private:
    class Bar;
    void ask(int how, int amount);
    void wheel(QWheelEvent* event);

    QScrollBar* bar_;
    Ask ask_;
    int thumb_ = 0;      // the program's place, kept while the person drags the thumb
    int wheel_turn_ = 0; // eighths of a degree not yet a notch
    int row_height_ = 0; // measured once per font
    bool laying_out_ = false;
    bool showing_ = false;
};

// An edit's text kept within `bytes` bytes of UTF-8, the width of the field it edits: what
// was typed or pasted past that is taken back (the characters just before `cursor`, which
// were put there last, then the end), whole characters only. Moves `cursor` with the text.
QString fit_bytes(const QString& text, int& cursor, int bytes);

// The same limit on a multi-line text box, applied as it is edited.
void limit_bytes(QPlainTextEdit* edit, int bytes);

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

void render_picture(QPainter& painter, const std::string& resource, const QRectF& target);

} // namespace platform::ui::detail
