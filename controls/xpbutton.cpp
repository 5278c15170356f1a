/*
 * Paints and drives a flat push button. Gradient images, rebuilt whenever the size changes, feed a
 * paint pass that layers the control colour, a coloured ring, the face, the focus dots, a rounded
 * outline, and the glyph with its caption into one image before it reaches the screen. Mouse and
 * Space input pass through the state hooks, which keep pressed_, inside_, focused_ and
 * otherFocused_ current and request repaints. Releases, Enter and the accelerator end in click().
 * A focus-change connection and an event filter on the owning window keep the Default ring and
 * window-level Enter handling in step with whichever control holds the focus.
 */
#include "controls/xpbutton.h"

#include "controls/property.h"

#include <QApplication>
#include <QBitmap>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <cmath>
#include <cstdint>

namespace {

// Fixed colours for the enabled outline, its corner pixels and the disabled look; they do not
// follow the widget palette.
const QColor kOutline(0, 60, 115);
const QColor kCorner(123, 150, 173);
const QColor kDisabledFill(240, 247, 239);
const QColor kDisabledOutline(207, 199, 191);
const QColor kDisabledCaption(160, 160, 144);
// Dynamic property that a click writes on a window that is not a QDialog; windowModalResult reads
// the same name, so the two must change together.
const char* const kModalResultProperty = "ModalResult";

// Small fixed generator for the edge shading, so every build paints the same pixels.
class EdgeNoise {
public:
    // Linear congruential step, then the upper 16 bits reduced modulo k, giving 0..k-1. k must be
    // positive, and the only caller passes 2 or more.
    int below(int k)
    {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) % static_cast<std::uint32_t>(k));
    }

private:
    // Each gradientBitmap call builds its own generator from this seed, so every bitmap and every
    // rebuild gets the same sequence of offsets.
    std::uint32_t state_ = 0x2545F491u;
};

// A vertical 32-step gradient whose band edges are shaded with the previous colour,
// the shading repeating every 16 columns.
QImage gradientBitmap(int w, int h, const QColor& top, const QColor& bottom)
{
    // A widget 2 pixels or less in either direction yields a null image here, which blit then
    // skips.
    if (w <= 0 || h <= 0)
        return QImage();
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(top);
    QRgb colours[32];
    for (int i = 0; i < 32; ++i) {
        // Band i sits i/31 of the way from top to bottom, rounded, so band 0 is exactly top and
        // band 31 exactly bottom.
        auto mix = [i](int a, int b) { return static_cast<int>(std::lround(a + i * (b - a) / 31.0)); };
        colours[i] = qRgb(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()),
                          mix(top.blue(), bottom.blue()));
    }
    // Band i covers rows rowOf(i) up to rowOf(i + 1), and rowOf(32) is exactly h, so the bands
    // tile every row. With h = 23, rowOf(1) = 39/32 = 1 and rowOf(2) = 62/32 = 1, so some bands
    // get no rows.
    auto rowOf = [h](int i) { return (i * h + 16) / 32; }; // multiply-divide, halves up
    EdgeNoise noise;
    for (int i = 0; i < 32; ++i) {
        for (int y = rowOf(i); y < rowOf(i + 1); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            std::fill(line, line + w, colours[i]);
        }
        // Band 0 has no previous colour to shade with.
        if (i == 0)
            continue;
        // Only the first 16 columns are shaded; the tiling loop below copies them across. With h =
        // 23, h / 31 is 0, so just each band's first row is shaded. From h = 62 on, extra pixels
        // land up to k - 1 rows lower.
        for (int x = 0; x < 16 && x < w; ++x)
            for (int k = 0; k <= h / 31; ++k) {
                const int y = rowOf(i) + (k > 1 ? noise.below(k) : 0);
                // Offsets that fall past the last row are dropped.
                if (y < h)
                    img.setPixel(x, y, colours[i - 1]);
            }
    }
    // Copies columns 0..15 into every later 16-column strip and cuts the last strip at w. With w =
    // 71 the strips start at 16, 32, 48 and 64, and the last is 7 columns wide.
    for (int t = 1; t <= w / 16; ++t)
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < 16 && 16 * t + x < w; ++x)
                line[16 * t + x] = line[x];
        }
    return img;
}

// Copy the top-left part of src (at most w x h) to (x, y).
void blit(QPainter& p, int x, int y, const QImage& src, int w, int h)
{
    if (src.isNull() || w <= 0 || h <= 0)
        return;
    // Clipping the source to w x h means a larger image gives up only its top-left part, which is
    // how a highlighted face reuses the unhighlighted image.
    p.drawImage(QPoint(x, y), src, QRect(0, 0, std::min(w, src.width()), std::min(h, src.height())));
}

// Outline of a small rounded rectangle over (0, 0, w, h): straight edges with one diagonal
// pixel in each corner, as a 5 x 5 or 6 x 6 corner ellipse comes out at this size.
void roundOutline(QImage& img, const QColor& color)
{
    const int w = img.width(), h = img.height();
    const QRgb c = color.rgb();
    for (int x = 2; x <= w - 3; ++x) {
        img.setPixel(x, 0, c);
        img.setPixel(x, h - 1, c);
    }
    for (int y = 2; y <= h - 3; ++y) {
        img.setPixel(0, y, c);
        img.setPixel(w - 1, y, c);
    }
    // The three outer pixels of each corner stay untouched, so the background or the caller's
    // corner colour shows there.
    for (const QPoint pt : {QPoint(1, 1), QPoint(w - 2, 1), QPoint(1, h - 2), QPoint(w - 2, h - 2)})
        if (img.rect().contains(pt))
            img.setPixel(pt, c);
}

// The system's dotted focus rectangle: every other pixel of the outline inverted.
void invertDottedRect(QImage& img, int l, int t, int r, int b)
{
    // r and b are one past the last column and row; an empty rectangle draws nothing.
    if (r - l < 1 || b - t < 1)
        return;
    auto flip = [&img](int x, int y) {
        // Only pixels whose x + y is even flip, so the dots are anchored to the image, not to the
        // rectangle. The XOR inverts the colour bits and keeps the top byte.
        if (img.rect().contains(x, y) && (x + y) % 2 == 0)
            img.setPixel(x, y, img.pixel(x, y) ^ 0x00FFFFFFu);
    };
    for (int x = l; x < r; ++x) {
        flip(x, t);
        // A one-row or one-column rectangle would otherwise flip the same pixels twice and undo
        // them.
        if (b - 1 != t)
            flip(x, b - 1);
    }
    for (int y = t + 1; y < b - 1; ++y) {
        flip(l, y);
        if (r - 1 != l)
            flip(r - 1, y);
    }
}

} // namespace

TXPButton::TXPButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The paint pass fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(73, 25);
    // Any focus move into, out of or within this button's window refreshes otherFocused_, so a
    // Default button drops or regains its ring as other buttons take or lose the focus.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const QWidget* mine = window();
        if ((old && old->window() == mine) || (now && now->window() == mine))
            refreshFocusState();
    });
}

TXPButton::TXPButton(const QString& caption, QWidget* parent) : TXPButton(parent)
{
    setCaption(caption);
}

TXPButton::~TXPButton()
{
    // The widget's own teardown moves the focus; by then this button's part is gone.
    disconnect(focusWatch_);
}

void TXPButton::setCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    // The old accelerator's shortcut is removed before the new caption's mnemonic is registered; a
    // caption without "&" leaves none. Activation is ignored while the button cannot take the
    // focus.
    delete shortcut_;
    shortcut_ = nullptr;
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption_);
    if (!mnemonic.isEmpty()) {
        shortcut_ = new QShortcut(mnemonic, this);
        shortcut_->setContext(Qt::WindowShortcut);
        connect(shortcut_, &QShortcut::activated, this, [this] {
            if (canTakeFocus())
                click();
        });
    }
    captionChanged();
}

void TXPButton::setDefault(bool value)
{
    if (value == default_)
        return;
    default_ = value;
    // A Default button needs the window event filter that catches unhandled Enter.
    watchWindow();
    // Every flat-styled button of the window recomputes whether it shows the ring.
    for (TXPButton* b : window()->findChildren<TXPButton*>())
        b->refreshFocusState();
    // findChildren never returns the window itself, so a button that is its own window still
    // refreshes here.
    refreshFocusState();
}

void TXPButton::setGlyph(const QPixmap& glyph)
{
    glyph_ = glyph;
    // A pixmap without an alpha channel gets a mask built from the colour of its bottom-left
    // pixel. Setting a glyph always repaints, even an identical one.
    if (!glyph_.isNull() && !glyph_.hasAlphaChannel()) {
        const QImage img = glyph_.toImage();
        const QColor transparent = img.pixelColor(0, img.height() - 1);
        glyph_.setMask(QBitmap::fromImage(img.createMaskFromColor(transparent.rgb(), Qt::MaskInColor)));
    }
    requestRepaint();
}

void TXPButton::setShowFocusRect(bool value)
{
    if (AssignIfChanged(showFocusRect_, value))
        requestRepaint();
}

void TXPButton::setFocusRectOffset(int value)
{
    if (AssignIfChanged(focusRectOffset_, value))
        requestRepaint();
}

void TXPButton::setMouseBorderWidth(int value)
{
    if (AssignIfChanged(mouseBorderWidth_, value))
        requestRepaint();
}

void TXPButton::setOffsetOnClick(int value)
{
    if (AssignIfChanged(offsetOnClick_, value))
        requestRepaint();
}

QColor TXPButton::Color() const
{
    return palette().color(QPalette::Window);
}

void TXPButton::setColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TXPButton::click()
{
    // Handlers of clicked() may delete the button or the dialog; the guarded pointers then turn
    // null and the closing step is skipped.
    QPointer<TXPButton> self(this);
    QWidget* owner = window();
    QPointer<QDialog> dialog = qobject_cast<QDialog*>(owner);
    if (dialog)
        dialog->setResult(modalResult_);
    else if (owner != this)
        owner->setProperty(kModalResultProperty, modalResult_);
    emit clicked();
    // A handler may have reset the result to keep the dialog open.
    if (self && dialog && modalResult_ != 0 && dialog->result() != 0 && dialog->isVisible())
        dialog->done(dialog->result());
}

int TXPButton::windowModalResult(const QWidget* window)
{
    if (const auto* dialog = qobject_cast<const QDialog*>(window))
        return dialog->result();
    // A null window, or one without the property, gives 0, since an invalid QVariant converts to
    // 0.
    return window ? window->property(kModalResultProperty).toInt() : 0;
}

bool TXPButton::highlightedBase() const
{
    // Held down with the pointer outside, the ring shows. Held down inside, the ring is off and
    // the pressed face is drawn. Not held, hovering or focus lights it.
    return pressed_ ? !inside_ : (inside_ || focused_);
}

bool TXPButton::isHighlighted() const
{
    // A Default button lights up while no flat-styled button holds the window focus.
    return highlightedBase() || (default_ && !otherFocused_);
}

bool TXPButton::canTakeFocus() const
{
    return isEnabled() && isVisible() && (focusPolicy() & Qt::TabFocus);
}

bool TXPButton::otherButtonFocused() const
{
    // Counts this button too; a focused Default button is lit through focused_ instead.
    return qobject_cast<TXPButton*>(window()->focusWidget()) != nullptr;
}

QChar TXPButton::accelerator() const
{
    // Returns the upper-cased character after the first single "&", skipping "&&". For "Save &&
    // &Quit", the pair at index 5 is skipped, then "&Q" gives 'Q'. A trailing "&" yields a null
    // QChar.
    for (qsizetype i = 0; i + 1 < caption_.size(); ++i) {
        if (caption_[i] != u'&')
            continue;
        if (caption_[i + 1] != u'&')
            return caption_[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

void TXPButton::refreshFocusState()
{
    // Losing the focus cancels a mouse or Space press in progress, so its release does not click.
    focused_ = hasFocus();
    if (!focused_)
        pressed_ = false;
    otherFocused_ = otherButtonFocused();
    focusChanged();
}

void TXPButton::requestRepaint()
{
    // paintLock_ merges several state changes into one repaint; whoever clears it must call
    // update() itself.
    if (!paintLock_)
        update();
}

void TXPButton::rebuildBitmaps()
{
    const int w = width(), h = height();
    // The face is always built for the unhighlighted layout; highlighted paints copy its top-left part.
    face_ = gradientBitmap(w - 2, h - 2, QColor(255, 255, 255), QColor(239, 235, 231));
    // The pressed face and the pointer-ring and focus-ring images share the inner size w - 2 by h
    // - 2.
    pressedFace_ = gradientBitmap(w - 2, h - 2, QColor(214, 207, 198), QColor(247, 243, 235));
    hotFrame_ = gradientBitmap(w - 2, h - 2, QColor(255, 243, 206), QColor(231, 150, 0));
    focusFrame_ = gradientBitmap(w - 2, h - 2, QColor(206, 231, 255), QColor(109, 132, 239));
}

void TXPButton::watchWindow()
{
    QWidget* w = window();
    // Runs on show, on reparenting and when Default changes. The filter moves to the current
    // window and is never installed on the button itself; the guarded pointer clears if the window
    // is destroyed.
    if (w == watchedWindow_)
        return;
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = (w != this) ? w : nullptr;
    if (watchedWindow_)
        watchedWindow_->installEventFilter(this);
}

// --- state hooks -----------------------------------------------------------------------------

void TXPButton::enabledChanged()
{
    // Disabling drops a press, so no click follows.
    if (!isEnabled())
        pressed_ = false;
    requestRepaint();
}

void TXPButton::focusChanged()
{
    requestRepaint();
}

void TXPButton::pressedHook()
{
    // In a window that is not yet active, setFocus may not hand over the application focus at
    // once; focused_ records what it got.
    setFocus(Qt::MouseFocusReason);
    focused_ = hasFocus();
    pressed_ = true;
    requestRepaint();
}

void TXPButton::pointerEntered()
{
    inside_ = true;
    requestRepaint();
    emit mouseEntered();
}

void TXPButton::pointerLeft()
{
    inside_ = false;
    requestRepaint();
    emit mouseLeft();
}

void TXPButton::pointerMoved(const QPoint& pos)
{
    // While held down the pointer is grabbed, so crossing the edge is seen here.
    if (!pressed_)
        return;
    const bool inside = rect().contains(pos);
    if (inside && !inside_)
        pointerEntered();
    else if (!inside && inside_)
        pointerLeft();
}

void TXPButton::releasedHook()
{
    if (!pressed_)
        return;
    // A press in a window that the system has not activated yet gives this button its window's
    // focus at once and the application focus only when activation arrives, which a quick click
    // can outrun; the button took the focus all the same.
    const bool clicks = inside_ && (focused_ || window()->focusWidget() == this);
    // The button is drawn released before click() runs its handlers, which may close the window.
    pressed_ = false;
    requestRepaint();
    if (clicks)
        click();
}

void TXPButton::parentColorChanged()
{
    // Palette changes repaint even while paintLock_ is set.
    update();
}

void TXPButton::resizedHook()
{
    // The bitmaps follow the size; paintEvent also rebuilds them if they do not match.
    rebuildBitmaps();
}

void TXPButton::captionChanged()
{
    requestRepaint();
}

// --- events ----------------------------------------------------------------------------------

void TXPButton::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // Only the left button presses.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        // The pointer is where it pressed, even if no enter was seen (shown under a still pointer).
        if (!inside_ && rect().contains(event->position().toPoint()))
            pointerEntered();
        pressedHook();
    }
}

void TXPButton::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    pointerMoved(event->position().toPoint());
}

void TXPButton::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Only a press that started here ends in a release.
    if (pressed_) {
        event->accept();
        releasedHook();
    }
}

void TXPButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (!inside_)
        pointerEntered();
}

void TXPButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // While the button is held down, pointerMoved tracks the edge, so a leave during the grab is
    // ignored here.
    if (inside_ && !pressed_)
        pointerLeft();
}

void TXPButton::keyPressEvent(QKeyEvent* event)
{
    // Only Shift, Ctrl and Alt count; other modifiers are ignored.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Space && mods == Qt::NoModifier) {
        event->accept();
        // A held Space repeats presses; only the first counts, and the matching release clicks.
        if (event->isAutoRepeat())
            return;
        // One repaint for both state changes.
        paintLock_ = true;
        pointerEntered();
        pressedHook();
        paintLock_ = false;
        update();
        return;
    }
    // Enter clicks only the focused button. Otherwise the key travels on to the window, where a
    // Default button's filter may take it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && canTakeFocus() && hasFocus()) {
        event->accept();
        click();
        return;
    }
    const QChar accel = accelerator();
    // The typed character matches case-insensitively, with or without Alt, never with Ctrl.
    if (!accel.isNull() && event->text().size() == 1 && event->text()[0].toUpper() == accel
        && canTakeFocus() && !(mods & Qt::ControlModifier)) {
        event->accept();
        click();
        return;
    }
    event->ignore();
}

void TXPButton::keyReleaseEvent(QKeyEvent* event)
{
    // Only a press started here ends on key release; auto-repeat releases are ignored.
    if (!pressed_ || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    event->accept();
    releasedHook();
    // Undoes the enter that the Space press simulated, after releasedHook has decided on the click
    // using inside_.
    pointerLeft();
}

void TXPButton::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    refreshFocusState();
}

void TXPButton::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    refreshFocusState();
}

void TXPButton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window may differ from the one at construction, so the filter is placed again and the
    // focus flags are refreshed before the first paint.
    watchWindow();
    refreshFocusState();
}

void TXPButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    resizedHook();
}

void TXPButton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::EnabledChange:
        enabledChanged();
        break;
    case QEvent::PaletteChange:
        parentColorChanged();
        break;
    case QEvent::FontChange:
        requestRepaint();
        break;
    default:
        break;
    }
}

bool TXPButton::event(QEvent* event)
{
    // A reparented button moves its Enter filter to the new window.
    if (event->type() == QEvent::ParentChange)
        watchWindow();
    return QWidget::event(event);
}

bool TXPButton::eventFilter(QObject* watched, QEvent* event)
{
    // Enter that the focused control left unhandled reaches the window: the Default button takes it.
    if (watched == watchedWindow_ && event->type() == QEvent::KeyPress && default_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && canTakeFocus()
            && !otherButtonFocused()) {
            click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- painting --------------------------------------------------------------------------------

void TXPButton::paintEvent(QPaintEvent*)
{
    // Covers a paint that arrives before any resize event or before the resize hook ran.
    if (face_.size() != QSize(width() - 2, height() - 2))
        rebuildBitmaps();
    // Composed offscreen and drawn in one call, so the screen never shows a half-layered button.
    QImage buffer(size(), QImage::Format_RGB32);
    if (isEnabled())
        paintEnabled(buffer);
    else
        paintDisabled(buffer);
    QPainter p(this);
    p.drawImage(0, 0, buffer);
}

void TXPButton::paintEnabled(QImage& buffer)
{
    const int w = width(), h = height();
    const bool highlighted = isHighlighted();
    const bool sunk = pressed_ && inside_;
    buffer.fill(Color());
    {
        QPainter p(&buffer);
        if (highlighted)
            blit(p, 1, 1, inside_ ? hotFrame_ : focusFrame_, w - 2, h - 2);
        if (sunk) {
            blit(p, 1, 1, pressedFace_, w - 2, h - 2);
        } else if (highlighted) {
            // The face is inset by the ring width plus the 1-pixel outline. With MouseBorderWidth
            // 2 on 73 x 25, the face is the 67 x 19 top-left part of the 71 x 23 image, placed at
            // (3, 3).
            const int b = mouseBorderWidth_ + 1;
            blit(p, b, b, face_, w - 2 * b, h - 2 * b);
        } else {
            blit(p, 1, 1, face_, w - 2, h - 2);
        }
    }
    // The dots are inverted before the outline, so at offset 0 the outline covers them.
    if (focused_ && showFocusRect_) {
        const int o = focusRectOffset_;
        invertDottedRect(buffer, o, o, w - o, h - o);
    }
    roundOutline(buffer, kOutline);
    // The pixels beside each corner's diagonal get the softer corner colour; the outermost corner
    // pixel keeps Color().
    for (const QPoint pt : {QPoint(0, 1), QPoint(1, 0), QPoint(w - 2, 0), QPoint(w - 1, 1), QPoint(0, h - 2),
                            QPoint(1, h - 1), QPoint(w - 2, h - 1), QPoint(w - 1, h - 2)})
        if (buffer.rect().contains(pt))
            buffer.setPixel(pt, kCorner.rgb());

    // Columns 4 to w - 5 over the full height; a sunk button shifts it right and down by
    // OffsetOnClick.
    QRect content(QPoint(4, 0), QPoint(w - 5, h - 1));
    if (sunk)
        content.translate(offsetOnClick_, offsetOnClick_);
    QPainter p(&buffer);
    drawContent(p, content, palette().color(QPalette::WindowText), 3, 0);
}

void TXPButton::paintDisabled(QImage& buffer)
{
    const int w = width(), h = height();
    buffer.fill(Color());
    {
        QPainter p(&buffer);
        p.fillRect(QRect(2, 2, w - 4, h - 4), kDisabledFill);
        // The rounded shape's interior, then its outline.
        p.fillRect(QRect(1, 2, w - 2, h - 4), kDisabledFill);
        // Together with the row above, this leaves only the edges and the three pixels of each
        // corner unfilled; the outline then covers the edges and diagonals.
        p.fillRect(QRect(2, 1, w - 4, h - 2), kDisabledFill);
    }
    roundOutline(buffer, kDisabledOutline);
    QPainter p(&buffer);
    // glyphLeft 5 and glyphLift 2 put the glyph where the enabled paint does, as traced in
    // drawContent.
    drawContent(p, QRect(QPoint(2, 2), QPoint(w - 3, h - 3)), kDisabledCaption, 5, 2);
}

void TXPButton::drawContent(QPainter& p, QRect content, const QColor& captionColor, int glyphLeft, int glyphLift)
{
    if (!glyph_.isNull()) {
        // On a 25-pixel button with a 16-pixel glyph, enabled gives y = 0 + 4 - 0 = 4 and disabled
        // y = 2 + 4 - 2 = 4. x is 4 + 3 = 7 in both.
        const int gy = content.top() + (height() - glyph_.height()) / 2 - glyphLift;
        p.drawPixmap(content.left() + glyphLeft, gy, glyph_);
        // The caption area begins the glyph width plus 3 right of the content's left edge, not of
        // the glyph's left.
        content.setLeft(content.left() + glyph_.width() + 3);
    }
    if (caption_.isEmpty())
        return;
    p.setFont(font());
    p.setPen(captionColor);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    // The "&" markers take no width when eliding, and the underline survives.
    const QString shown = p.fontMetrics().elidedText(caption_, Qt::ElideRight, content.width(), Qt::TextShowMnemonic);
    p.drawText(content, flags, shown);
}
