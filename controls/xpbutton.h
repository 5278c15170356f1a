// TXPButton: the flat-styled push button of the dialogs (rounded dark-blue outline, gradient
// face, orange ring under the pointer, blue ring while focused or default).
//
// Accessor style: the getter carries the property's name (Caption()), the setter is "set" + that
// name (setCaption()). "Color" is the palette's Window role and "the font colour" its WindowText
// role; both follow the parent, so a button inside a TXPGroupBox takes the box's caption colour.
//
// Wiring from a window:
//   connect(button, &TXPButton::clicked, this, &Window::onOk);     // OnClick
//   button->setDefault(true);                                      // Enter elsewhere clicks it
// A click first writes ModalResult into the owning window (QDialog::result, or see
// windowModalResult), then emits clicked(); a non-zero result afterwards closes the dialog.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QShortcut;

// Flat-styled push button; clicked by mouse, Space, Enter (focused or Default) and its accelerator.
class TXPButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Default READ Default WRITE setDefault)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE setModalResult)
    Q_PROPERTY(QPixmap Glyph READ Glyph WRITE setGlyph)
    Q_PROPERTY(bool ShowFocusRect READ ShowFocusRect WRITE setShowFocusRect)
    Q_PROPERTY(int FocusRectOffset READ FocusRectOffset WRITE setFocusRectOffset)
    Q_PROPERTY(int MouseBorderWidth READ MouseBorderWidth WRITE setMouseBorderWidth)
    Q_PROPERTY(int OffsetOnClick READ OffsetOnClick WRITE setOffsetOnClick)

public:
    // A 73 x 25 tab-stop button with an empty caption.
    explicit TXPButton(QWidget* parent = nullptr);
    // Convenience for windows: caption set at construction.
    TXPButton(const QString& caption, QWidget* parent = nullptr);
    ~TXPButton() override;

    // Text; "&" marks the underlined accelerator letter, "&&" shows one "&".
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);

    // Enter clicks this button while no flat-styled button in the window has the focus.
    bool Default() const { return default_; }
    virtual void setDefault(bool value);

    // Written to the owning window on every click, also when it is 0.
    int ModalResult() const { return modalResult_; }
    void setModalResult(int value) { modalResult_ = value; }

    // Picture left of the caption; without an alpha channel its bottom-left colour is transparent.
    QPixmap Glyph() const { return glyph_; }
    virtual void setGlyph(const QPixmap& glyph);

    // Dotted focus rectangle while focused.
    bool ShowFocusRect() const { return showFocusRect_; }
    virtual void setShowFocusRect(bool value);

    // Inset of the focus rectangle from the edges.
    int FocusRectOffset() const { return focusRectOffset_; }
    virtual void setFocusRectOffset(int value);

    // Width of the coloured ring shown while highlighted.
    int MouseBorderWidth() const { return mouseBorderWidth_; }
    virtual void setMouseBorderWidth(int value);

    // Glyph and caption shift right and down by this much while held down under the pointer.
    int OffsetOnClick() const { return offsetOnClick_; }
    virtual void setOffsetOnClick(int value);

    // Control colour, seen in the corners outside the rounded outline.
    QColor Color() const;
    void setColor(const QColor& color);

    // Writes the modal result to the window, emits clicked(), then closes a dialog on non-zero.
    void click();

    // The modal result a click last wrote into this window (QDialog::result for dialogs).
    static int windowModalResult(const QWidget* window);

    // Whether the coloured ring shows in the current state.
    bool isHighlighted() const;

signals:
    // OnClick.
    void clicked();
    // OnMouseEnter / OnMouseLeave (Space presses raise them too).
    void mouseEntered();
    void mouseLeft();

protected:
    // State hooks, in the order the control's life raises them.
    virtual void enabledChanged();
    virtual void focusChanged();
    virtual void pressedHook();
    virtual void pointerEntered();
    virtual void pointerLeft();
    virtual void pointerMoved(const QPoint& pos);
    virtual void releasedHook();
    virtual void parentColorChanged();
    virtual void resizedHook();
    virtual void captionChanged();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool highlightedBase() const;
    bool canTakeFocus() const;
    bool otherButtonFocused() const;
    QChar accelerator() const;
    void refreshFocusState();
    void requestRepaint();
    void rebuildBitmaps();
    void watchWindow();
    void paintEnabled(QImage& buffer);
    void paintDisabled(QImage& buffer);
    void drawContent(QPainter& p, QRect content, const QColor& captionColor, int glyphLeft, int glyphLift);

    QString caption_;
    bool default_ = false;
    int modalResult_ = 0;
    QPixmap glyph_;
    bool showFocusRect_ = true;
    int focusRectOffset_ = 3;
    int mouseBorderWidth_ = 2;
    int offsetOnClick_ = 0;

    QMetaObject::Connection focusWatch_;
    bool pressed_ = false;
    bool inside_ = false;
    bool focused_ = false;
    bool otherFocused_ = false;
    bool paintLock_ = false;

    QImage face_, pressedFace_, hotFrame_, focusFrame_;
    QShortcut* shortcut_ = nullptr;
    QPointer<QWidget> watchedWindow_;
};
